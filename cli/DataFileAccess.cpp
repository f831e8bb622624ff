/*
 * Opens data files for the commands and saves their edits. For reading, a file whose journal holds
 * edits is first rebuilt with them in a temporary copy, and the file itself is not written. For
 * editing, the lock comes first, then the report on the journal, then the file is opened and its
 * identity noted. SaveDataFile() hands that identity to the safe save and builds the new image
 * from the old one, so the opened file must live until the save returns.
 */
#include "cli/DataFileAccess.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

#include "cli/Io.h"
#include "infolist/InfoList.h"
#include "platform/Exceptions.h"
#include "platform/FileIo.h"
#include "platform/SafeSave.h"

namespace karometto::cli {

using std::filesystem::path;

namespace {

EStreamError NotWholeImage(const path& File, bool ForEdit) {
  const std::string name = File == "-" ? "standard input" : "\"" + File.string() + "\"";
  return EStreamError("Cannot load data file " + name +
                      ": it is not a whole data file image (damaged, cut short or another "
                      "kind of file)" + (ForEdit ? "; left unchanged" : ""));
}

// Notes go to standard error, so they never mix with a command's output.
void Note(const std::string& Text) { std::fprintf(stderr, "karometto-cli: %s\n", Text.c_str()); }

std::string Quoted(const path& File) { return "\"" + File.string() + "\""; }

std::string Edits(int32_t Count) { return std::to_string(Count) + (Count == 1 ? " edit" : " edits"); }

const char* SetAsideWhy(TSetAsideReason Reason) {
  switch (Reason) {
    case TSetAsideReason::OtherFile: return "it holds edits of another file (this one was replaced since)";
    case TSetAsideReason::Damaged: return "it could not be read whole";
    case TSetAsideReason::OtherVersion: return "another version of the program wrote it";
    case TSetAsideReason::Unloadable: return "the file could not be loaded";
    case TSetAsideReason::None: break;
  }
  return "";
}

// NoteJournal() says on standard error what happened to the edits a journal held: Done is
// said of those applied ("shown with it", "applied and saved first").
void NoteJournal(const path& File, const TOpenReport& Report, const char* Done) {
  // The journal's name is derived from the resolved path, so a file reached through a symbolic
  // link is reported with the journal beside its target.
  const std::string journal = Quoted(TDataFile::JournalNameFor(RealPath(File)));
  // A torn tail is worth a note even when no whole edit was recovered.
  if (Report.RecoveredEdits > 0 || Report.TornTail) {
    std::string text = Quoted(File) + ": " + Edits(Report.RecoveredEdits) +
                       " that a program left unsaved in " + journal +
                       (Report.RecoveredEdits == 1 ? " is " : " are ") + Done;
    if (Report.TornTail) text += "; a last edit that was cut short was left out";
    Note(text);
  }
  // A journal may have both applied edits and ones that could not be, so this note can follow the
  // first. A negative UnreadEdits means that the journal could not be read at all.
  if (Report.UnreadEdits != 0 || Report.SetAsideReason != TSetAsideReason::None) {
    std::string text = Quoted(File) + ": its journal " + journal;
    text += Report.UnreadEdits < 0 ? " could not be read"
                                   : " holds " + Edits(Report.UnreadEdits) + " that could not be applied";
    // The specific problem, when there is one, takes the place of the general reason.
    if (!Report.JournalProblem.empty()) text += " (" + Report.JournalProblem + ")";
    else if (Report.SetAsideReason != TSetAsideReason::None) text += std::string(" (") + SetAsideWhy(Report.SetAsideReason) + ")";
    text += Report.SetAsideJournal.empty() ? "; it is left as it is"
                                           : "; it was kept as " + Quoted(Report.SetAsideJournal);
    Note(text);
  }
}

// ImageWithJournal() loads File with the edits its journal holds and returns the image of
// the list that results, in an unnamed temporary file: memory holds the list once.
std::unique_ptr<TStream> ImageWithJournal(const path& File) {
  TInfoList list;
  TDataFile data(list, File);
  const TOpenReport report = data.Open(TDataFileAccess::Read);
  // This comes before the note, so that a damaged file is not said to be shown with its edits.
  if (report.Damaged) throw NotWholeImage(File, false);
  NoteJournal(File, report, "shown with it");
  auto image = std::make_unique<TFileStream>(OpenSpool(), "a temporary copy of " + File.string());
  list.SaveToStream(image.get());
  // Writing left the position at the end of the image; the reader has to start at its first byte.
  image->SetPosition(0);
  return image;
}

}  // namespace

double WaitOf(const TArguments& Args) {
  const std::string* text = Args.Value("--wait");
  if (text == nullptr) return kDefaultWait;
  char* end = nullptr;
  const double seconds = std::strtod(text->c_str(), &end);
  // strtod() also accepts "inf" and "nan", which isfinite() refuses, and stops at the first
  // character it cannot use, so "5s" fails on *end. An empty text converts nothing and yet ends at
  // '\0', hence its own test.
  if (text->empty() || *end != '\0' || !std::isfinite(seconds) || seconds < 0 || seconds > 1e6)
    throw EUsage("--wait takes seconds (0 or more, a fraction allowed), not " + cli::Quoted(std::string_view(*text)));
  return seconds;
}

TOpenedFile::TOpenedFile(path Path, std::unique_ptr<TStream> Stream, bool ForEdit,
                         std::unique_ptr<TDataFileLock> Lock, TFileIdentity Identity, double WaitSeconds)
    : Lock(std::move(Lock)), FPath(std::move(Path)), Stream(std::move(Stream)), FIdentity(Identity),
      FWaitSeconds(WaitSeconds) {
  // The parameter Stream hides the member and has been moved from, so this-> is needed. A null
  // stream stands for a file that does not exist yet; no image is read for it.
  if (this->Stream != nullptr && !FImage.Read(*this->Stream)) throw NotWholeImage(FPath, ForEdit);
}

std::unique_ptr<TOpenedFile> OpenDataFile(const path& File) {
  // Standard input has no name to look up a journal by, so it is read as it comes.
  if (File == "-") {
    TInput input("-");
    return std::make_unique<TOpenedFile>(File, input.Stream(), false);
  }
  bool journalled = false;
  try {
    // Failing to examine the journal does not stop a reading command: journalled stays false, and
    // the file is opened directly after the note.
    journalled = TDataFile::JournalHoldsEdits(File);
  } catch (const EStreamError& e) {
    Note(std::string(e.what()) + "; the file is shown without the edits it may hold");
  }
  if (journalled) return std::make_unique<TOpenedFile>(File, ImageWithJournal(File), false);
  return std::make_unique<TOpenedFile>(File, std::make_unique<TFileStream>(File, TFileMode::OpenRead),
                                       false);
}

std::unique_ptr<TOpenedFile> OpenDataFileForEdit(const path& File, bool CreateMissing, double WaitSeconds) {
  // The lock is taken before anything else is looked at, because edits left in a journal are
  // applied to the file first and the image must be read after that. The opened file then owns the
  // lock.
  auto lock = std::make_unique<TDataFileLock>(File, WaitSeconds);
  NoteJournal(File, lock->Recovery(), "applied and saved first");
  const path real = lock->RealName();
  std::error_code error;
  // Only a definite "not found" counts as missing. If status() fails for another reason, such as a
  // directory that may not be searched, the code goes on to open the file rather than treat it as
  // new.
  if (CreateMissing && std::filesystem::status(real, error).type() == std::filesystem::file_type::not_found)
    return std::make_unique<TOpenedFile>(File, nullptr, true, std::move(lock), TFileIdentity(), WaitSeconds);
  // No reader's lock is taken on the file itself: the safe save refuses to replace a file
  // that a reader holds locked, and the old image is read while the new one is written.
  TFile opened = OpenRegularFile(real);
  if (!opened.IsOpen()) throw EFOpenError("Cannot open file", File, ENOENT);
  // The identity comes from the open descriptor, not the name, so it belongs to the very file the
  // old image is read from even if the name is given to another file meanwhile. It must be taken
  // before Release() gives the descriptor to the stream.
  const TFileIdentity identity = IdentityOf(opened.Descriptor());
  return std::make_unique<TOpenedFile>(File, std::make_unique<TFileStream>(opened.Release(), File), true,
                                       std::move(lock), identity, WaitSeconds);
}

void SaveDataFile(TOpenedFile& File, const TImageSplice& Splice) {
  TSaveOptions options;
  // For a file that did not exist this is the default identity set when it was opened.
  options.Replaces = File.Identity();
  options.WaitSeconds = File.WaitSeconds();
  SaveFileSafely(File.Path(), [&](TStream& Out) { WriteSplicedImage(File.Image(), Splice, Out); }, options);
}

}  // namespace karometto::cli
