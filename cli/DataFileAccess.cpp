#include "cli/DataFileAccess.h"

#include <string>
#include <system_error>

#include "platform/Exceptions.h"
#include "platform/SafeSave.h"

namespace karometto::cli {

using std::filesystem::path;

TDataFile::TDataFile(path Path, std::unique_ptr<TFileStream> Stream, bool ForEdit)
    : FPath(std::move(Path)), Stream(std::move(Stream)) {
  if (this->Stream != nullptr && !FImage.Read(*this->Stream))
    throw EStreamError("Cannot load data file \"" + FPath.string() +
                       "\": it is not a whole data file image (damaged, cut short or another "
                       "kind of file)" + (ForEdit ? "; left unchanged" : ""));
}

std::unique_ptr<TDataFile> OpenDataFile(const path& File) {
  return std::make_unique<TDataFile>(File, std::make_unique<TFileStream>(File, TFileMode::OpenRead),
                                     false);
}

std::unique_ptr<TDataFile> OpenDataFileForEdit(const path& File, bool CreateMissing) {
  std::error_code error;
  if (CreateMissing &&
      std::filesystem::status(File, error).type() == std::filesystem::file_type::not_found)
    return std::make_unique<TDataFile>(File, nullptr, true);
  // No lock is taken: the safe save refuses to replace a file that a reader holds locked,
  // and the old image is read while the new one is written.
  return std::make_unique<TDataFile>(File, std::make_unique<TFileStream>(OpenForReading(File), File),
                                     true);
}

void SaveDataFile(TDataFile& File, const TImageSplice& Splice) {
  SaveFileSafely(File.Path(), [&](TStream& Out) { WriteSplicedImage(File.Image(), Splice, Out); });
}

}  // namespace karometto::cli
