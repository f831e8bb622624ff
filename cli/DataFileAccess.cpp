#include "cli/DataFileAccess.h"

#include <cstdio>
#include <string>
#include <system_error>

#include "infolist/InfoList.h"
#include "platform/Exceptions.h"
#include "platform/MemoryStream.h"
#include "platform/SafeSave.h"

namespace karometto::cli {

using std::filesystem::path;

namespace {

EStreamError NotWholeImage(const path& File, bool ForEdit) {
  return EStreamError("Cannot load data file \"" + File.string() +
                      "\": it is not a whole data file image (damaged, cut short or another "
                      "kind of file)" + (ForEdit ? "; left unchanged" : ""));
}

void Note(const std::string& Text) { std::fprintf(stderr, "karometto-cli: %s\n", Text.c_str()); }

// Recovered() says what happened to the edits a journal held: Done is said of them
// ("shown with it", ...), after "is" or "are" as their number asks.
std::string Recovered(const path& File, int32_t Edits, bool TornTail, const char* Done) {
  std::string text = "\"";
  text += File.string();
  text += "\": ";
  text += std::to_string(Edits);
  text += Edits == 1 ? " edit" : " edits";
  text += " that a program left unsaved in \"";
  text += TDataFile::JournalNameFor(File).string();
  text += '"';
  text += Edits == 1 ? " is " : " are ";
  text += Done;
  if (TornTail) text += "; a last edit that was cut short was left out";
  return text;
}

// ImageWithJournal() loads File with the edits its journal holds and returns the image of
// the list that results, in memory.
std::unique_ptr<TStream> ImageWithJournal(const path& File) {
  TInfoList list;
  TDataFile data(list, File);
  const TOpenReport report = data.Open(TDataFileAccess::Read);
  if (report.Damaged) throw NotWholeImage(File, false);
  if (report.RecoveredEdits > 0 || report.TornTail)
    Note(Recovered(File, report.RecoveredEdits, report.TornTail, "shown with it"));
  auto image = std::make_unique<TMemoryStream>();
  list.SaveToStream(image.get());
  image->SetPosition(0);
  return image;
}

}  // namespace

TOpenedFile::TOpenedFile(path Path, std::unique_ptr<TStream> Stream, bool ForEdit,
                         std::unique_ptr<TDataFileLock> Lock)
    : Lock(std::move(Lock)), FPath(std::move(Path)), Stream(std::move(Stream)) {
  if (this->Stream != nullptr && !FImage.Read(*this->Stream)) throw NotWholeImage(FPath, ForEdit);
}

std::unique_ptr<TOpenedFile> OpenDataFile(const path& File) {
  bool journalled = false;
  try {
    journalled = TDataFile::JournalHoldsEdits(File);
  } catch (const EStreamError& e) {
    Note(std::string(e.what()) + "; the file is shown without the edits it may hold");
  }
  if (journalled) return std::make_unique<TOpenedFile>(File, ImageWithJournal(File), false);
  return std::make_unique<TOpenedFile>(File, std::make_unique<TFileStream>(File, TFileMode::OpenRead),
                                       false);
}

std::unique_ptr<TOpenedFile> OpenDataFileForEdit(const path& File, bool CreateMissing) {
  auto lock = std::make_unique<TDataFileLock>(File);
  if (lock->RecoveredEdits() > 0 || lock->TornTail())
    Note(Recovered(File, lock->RecoveredEdits(), lock->TornTail(), "applied and saved first"));
  std::error_code error;
  if (CreateMissing &&
      std::filesystem::status(File, error).type() == std::filesystem::file_type::not_found)
    return std::make_unique<TOpenedFile>(File, nullptr, true, std::move(lock));
  // No reader's lock is taken on the file itself: the safe save refuses to replace a file
  // that a reader holds locked, and the old image is read while the new one is written.
  return std::make_unique<TOpenedFile>(
      File, std::make_unique<TFileStream>(OpenForReading(File), File), true, std::move(lock));
}

void SaveDataFile(TOpenedFile& File, const TImageSplice& Splice) {
  SaveFileSafely(File.Path(), [&](TStream& Out) { WriteSplicedImage(File.Image(), Splice, Out); });
}

}  // namespace karometto::cli
