// DataFileAccess.h: where the commands of karometto-cli open the data file and save it.
//
// A command that reads a data file opens it with OpenDataFile(); one that edits it opens
// it with OpenDataFileForEdit() and writes the new image with SaveDataFile(). Nothing else
// opens or writes a data file. The image is read for what is shown of it
// (TInfoListImageReader): the headers, tables and comments, the bytes of blocks only when
// they are asked for. A file that is there but is not one whole image is refused by every
// command and never saved over: a save would lose what could not be read.
#pragma once

#include <filesystem>
#include <memory>

#include "infolist/InfoListImageReader.h"
#include "infolist/InfoListImageSplice.h"
#include "platform/FileStream.h"

namespace karometto::cli {

// TDataFile is an opened data file: its path and its image.
class TDataFile {
 public:
  // Reads the image from Stream (none: an empty list), raising the refusal of
  // OpenDataFile(); ForEdit adds "; left unchanged" to it.
  TDataFile(std::filesystem::path Path, std::unique_ptr<TFileStream> Stream, bool ForEdit);
  TDataFile(const TDataFile&) = delete;
  TDataFile& operator=(const TDataFile&) = delete;

  const std::filesystem::path& Path() const { return FPath; }
  // The image; an empty list for a file that does not exist yet (see OpenDataFileForEdit).
  TInfoListImageReader& Image() { return FImage; }

 private:
  std::filesystem::path FPath;
  std::unique_ptr<TFileStream> Stream;  // none for a missing file
  TInfoListImageReader FImage;
};

// OpenDataFile() opens File for reading, other writers denied while it is open, and reads
// the frame of its image. Raises EFOpenError naming the path and the reason, or
// EStreamError 'Cannot load data file "<path>": it is not a whole data file image ...'.
std::unique_ptr<TDataFile> OpenDataFile(const std::filesystem::path& File);

// OpenDataFileForEdit() opens File as OpenDataFile() does, for SaveDataFile() to replace;
// the refusal of a damaged file adds "; left unchanged". With CreateMissing a file that
// does not exist is an empty list (every other failure, a folder or no permission, still
// raises).
std::unique_ptr<TDataFile> OpenDataFileForEdit(const std::filesystem::path& File,
                                               bool CreateMissing);

// SaveDataFile() replaces the file of File by its image with Splice applied, through a
// temporary file that takes its place only when complete (SaveFileSafely). Raises what
// WriteSplicedImage() and SaveFileSafely() raise; the file is then left as it was.
void SaveDataFile(TDataFile& File, const TImageSplice& Splice);

}  // namespace karometto::cli
