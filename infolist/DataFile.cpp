#include "infolist/DataFile.h"

#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <utility>

#include "infolist/EditJournal.h"
#include "infolist/InfoList.h"
#include "platform/Exceptions.h"
#include "platform/FileStream.h"
#include "platform/SafeSave.h"

namespace karometto {
namespace {

namespace fs = std::filesystem;

std::string InUseText(const fs::path& FileName, int64_t Pid) {
  std::string text = "Cannot change file \"" + FileName.string() +
                     "\": it is being edited by another program";
  if (Pid > 0) text += " (process " + std::to_string(Pid) + ")";
  return text;
}

// KeepUnderNewName() keeps FileName's file under FileName + ".bak" or ".1.bak", ".2.bak",
// ... whichever is free first, and returns that name. A file that is about to be replaced
// by a new one under its name (Link) gets a second name, which costs nothing; where the
// file system has no hard links, and for a file that is about to be rewritten in place, a
// copy is made.
enum class TKeep { Link, Copy };

fs::path KeepUnderNewName(const fs::path& FileName, TKeep How) {
  for (int n = 0;; ++n) {
    fs::path kept = FileName;
    if (n > 0) kept += '.' + std::to_string(n);
    kept += ".bak";
    if (How == TKeep::Link && ::link(FileName.c_str(), kept.c_str()) == 0) return kept;
    if (How == TKeep::Link && errno == EEXIST) continue;
    std::error_code error;
    if (fs::copy_file(FileName, kept, fs::copy_options::none, error)) return kept;
    if (error == std::errc::file_exists) continue;
    throw EFCreateError("Cannot create file", kept, error.value());
  }
}

// The view of a record body's bytes as a block of the list.
TDataBlock BlockOfView(std::string_view Bytes) {
  return {reinterpret_cast<uint8_t*>(const_cast<char*>(Bytes.data())),
          static_cast<int32_t>(Bytes.size())};
}

// LockJournal() opens (creating) the journal JournalName and takes its exclusive lock. Live
// comes back true when another program holds it; the journal is then open, unlocked, for
// reading. A journal whose holder removed it between our open and our lock is no longer
// the file's journal: the name is opened again.
std::unique_ptr<TEditJournal> LockJournal(const fs::path& JournalName, bool& Live) {
  for (;;) {
    std::unique_ptr<TEditJournal> journal = TEditJournal::Create(JournalName);
    Live = !journal->TryLock(true);
    if (Live || journal->StillNamed()) return journal;
  }
}

// HoldsEdits() tells whether a journal holds an edit record.
bool HoldsEdits(const TJournalContents& Contents) {
  if (!Contents.HeaderValid) return false;
  for (const TJournalRecord& record : Contents.Records)
    if (record.Kind != TJournalKind::Saved) return true;
  return false;
}

std::string RawComment(const TInfoList& List, int32_t Index) {
  const TDataBlock comment = List.Comments().GetData(Index);
  return {reinterpret_cast<const char*>(comment.Data), static_cast<size_t>(comment.Size)};
}

}  // namespace

TDataFile::TDataFile(TInfoList& List, fs::path FileName)
    : List(List), FFileName(std::move(FileName)) {}

TDataFile::~TDataFile() {
  if (FJournal != nullptr && FEditable && !FUnsaved) FJournal->Remove();
}

TOpenReport TDataFile::Open(TDataFileAccess Access, const TProgress& Progress) {
  TOpenReport report;
  FJournal.reset();
  FEditable = false;
  FUnsaved = false;
  FKeepBeforeSave = false;
  FReadOnlyReason.clear();
  FOpened = true;
  std::unique_ptr<TEditJournal> journal;
  bool live = false;  // another program holds the journal and writes it now

  if (Access == TDataFileAccess::Edit) {
    try {
      journal = LockJournal(JournalName(), live);
    } catch (const EStreamError& e) {
      journal.reset();
      report.JournalError = e.what();
    }
    FEditable = !live;
  } else {
    journal = TEditJournal::OpenExisting(JournalName());
    live = journal != nullptr && !journal->TryLock(false);
  }
  const TJournalContents contents =
      journal != nullptr ? journal->Read() : TJournalContents();
  if (live) {
    report.InUse = true;
    report.HolderPid = contents.HeaderValid ? contents.Pid : 0;
    FReadOnlyReason = InUseText(FFileName, report.HolderPid);
    FReadOnlyError = EWOULDBLOCK;
  } else if (Access == TDataFileAccess::Read) {
    FReadOnlyReason = "Cannot change file \"" + FFileName.string() + "\": it was opened for reading";
    FReadOnlyError = EPERM;
  }

  try {
    Load(report, Progress);
  } catch (...) {
    // A file that is there but cannot be read is kept before anything replaces it, and
    // the edits of a journal left for it wait beside it.
    if (FEditable) {
      FKeepBeforeSave = true;
      if (journal != nullptr) {
        if (!contents.Records.empty()) report.SetAsideJournal = KeepUnderNewName(JournalName(), TKeep::Copy);
        journal->Start(FLoaded);
        FJournal = std::move(journal);
      }
    }
    throw;
  }
  if (journal == nullptr) return report;
  if (!contents.HeaderValid || (contents.Records.empty() && !contents.Torn)) {
    // An empty journal, or one cut short while it was started: it holds no edit.
    if (FEditable) {
      journal->Start(FLoaded);
      FJournal = std::move(journal);
    }
    return report;
  }

  // Which records are not yet in the loaded file: all of them when the journal was
  // started on it, those after the saved record that names it otherwise.
  bool belongs = contents.Base == FLoaded;
  size_t first = 0;
  for (size_t i = 0; i < contents.Records.size(); ++i) {
    if (contents.Records[i].Kind != TJournalKind::Saved) continue;
    TFileIdentity saved;
    if (DecodeIdentity(journal->Body(contents.Records[i]), saved) && saved == FLoaded) {
      belongs = true;
      first = i + 1;
    }
  }
  if (!belongs) {
    // Left for a file that is no longer there: its edits may matter to someone, so the
    // journal is kept, but they are not applied to another file.
    if (FEditable) {
      report.SetAsideJournal = KeepUnderNewName(JournalName(), TKeep::Copy);
      journal->Start(FLoaded);
      FJournal = std::move(journal);
    }
    return report;
  }

  const int64_t end = Replay(*journal, contents, first, live, report, Progress);
  if (FEditable) {
    // Kept as it is, less a damaged tail: new records follow the old ones.
    journal->Resume(contents.Base, end);
    FUnsaved = report.RecoveredEdits > 0;
    FJournal = std::move(journal);
  }
  return report;
}

// Replay() applies the records from First on to the list and returns where the records
// that were applied end.
int64_t TDataFile::Replay(TEditJournal& Journal, const TJournalContents& Contents, size_t First,
                          bool Live, TOpenReport& Report, const TProgress& Progress) {
  // Replayed with duplicates allowed: the journal holds only the blocks that were taken,
  // and its option records repeat the removals of duplicates where they happened.
  const bool allowOverlapping = List.AllowOverlapping();
  const bool binaryOperation = List.BinaryOperation();
  List.SetAllowOverlapping(true);
  int32_t applied = 0;
  int64_t end = Contents.End;
  for (size_t i = First; i < Contents.Records.size(); ++i) {
    const TJournalRecord& record = Contents.Records[i];
    if (record.Kind == TJournalKind::Saved) continue;
    if (!Apply(record.Kind, Journal.Body(record), Report)) {
      // A whole record that does not fit the list is damage all the same: the edits
      // before it stand, it and those after it are left out.
      Report.TornTail = !Live;
      Report.TornReason = "a record does not fit the list";
      end = record.Start;
      break;
    }
    ++applied;
    if (Progress) Progress(FLoaded.Size + record.BodyOffset, FLoaded.Size + Contents.End);
  }
  // As after a clean save and a new start, the list keeps the options of its program; a
  // list with duplicates keeps allowing them, as loading one does.
  List.SetBinaryOperation(binaryOperation);
  if (allowOverlapping || !List.HasDuplicates()) List.SetAllowOverlapping(allowOverlapping);

  // An editor that is still at work may be writing its last record right now.
  if (!Live) {
    Report.RecoveredEdits = applied;
    if (Contents.Torn && end == Contents.End) {
      Report.TornTail = true;
      Report.TornReason = Contents.TornReason;
    }
  }
  return end;
}

// Apply() makes the edit of one record; false for a record that does not fit the list.
bool TDataFile::Apply(TJournalKind Kind, std::string_view Body, TOpenReport& Report) {
  switch (Kind) {
    case TJournalKind::Insert: {
      TJournalInsert insert;
      if (!DecodeInsert(Body, insert) || insert.Index < 0 || insert.Index > List.Count())
        return false;
      const int32_t before = List.Count();
      const TDataBlock data = BlockOfView(insert.Data);
      List.InsertData(insert.Index, {data.Data, data.Size, std::string(insert.Comment)});
      return List.Count() == before + 1;
    }
    case TJournalKind::Delete:
    case TJournalKind::Comment: {
      int32_t index = 0;
      std::string_view rest;
      if (!DecodeIndex(Body, index, rest) || index < 0 || index >= List.Count()) return false;
      if (Kind == TJournalKind::Comment) {
        List.SetComment(index, std::string(rest));
        return true;
      }
      if (!rest.empty()) return false;
      List.Delete(index);
      return true;
    }
    case TJournalKind::AllowOverlapping:
    case TJournalKind::BinaryOperation: {
      if (Body.size() != 1) return false;
      const bool value = Body[0] != 0;
      if (Kind == TJournalKind::AllowOverlapping) {
        List.SetAllowOverlapping(value);
        Report.AllowOverlapping = value;
      } else {
        List.SetBinaryOperation(value);
        Report.BinaryOperation = value;
      }
      return true;
    }
    case TJournalKind::Saved:
      return true;
  }
  return false;
}

void TDataFile::Load(TOpenReport& Report, const TProgress& Progress) {
  FLoaded = IdentityOf(FFileName);
  if (!FLoaded.Exists) {
    Report.Missing = true;
    List.Clear();
    return;
  }
  TFileStream file(FFileName, TFileMode::OpenRead);
  FLoaded = IdentityOf(file.Descriptor());  // the file opened, should the name have moved
  Report.Damaged = !TInfoList::IsWholeImage(&file);
  FKeepBeforeSave = Report.Damaged && FEditable;
  TProgressStream stream(file, FLoaded.Size, Progress);
  List.LoadFromStream(&stream);
}

void TDataFile::CheckEditable() const {
  // Before Open() the list is the program's own: its edits have no file to go to yet.
  if (FOpened && !FEditable) throw EFCreateError(FReadOnlyReason, {FFileName, FReadOnlyError});
}

// Record() journals an edit that was just made, undoing it when the journal fails.
void TDataFile::Record(const std::function<void()>& Append, const std::function<void()>& Undo) {
  FUnsaved = true;
  if (FJournal == nullptr) return;
  try {
    Append();
  } catch (...) {
    Undo();
    throw;
  }
}

int32_t TDataFile::Insert(int32_t Index, const std::string& Text, const std::string& Comment) {
  CheckEditable();
  const int32_t before = List.Count();
  List.Insert(Index, Text, Comment);
  if (List.Count() == before) return List.IndexOf(Text);
  Record([&] { FJournal->AppendInsert(Index, List.Storage().Block(Index), RawComment(List, Index)); },
         [&] { List.Delete(Index); });
  return -1;
}

int32_t TDataFile::InsertData(int32_t Index, const TDataBlock& Data, const std::string& Comment,
                              const TProgress& Progress) {
  CheckEditable();
  const int32_t before = List.Count();
  List.InsertData(Index, {Data.Data, Data.Size, Comment});
  if (List.Count() == before) return List.IndexOfData({Data.Data, Data.Size, {}});
  Record([&] {
    FJournal->AppendInsert(Index, List.Storage().Block(Index), RawComment(List, Index), Progress);
  }, [&] { List.Delete(Index); });
  return -1;
}

int32_t TDataFile::InsertFile(int32_t Index, const fs::path& FileName, const std::string& Comment,
                           const TProgress& Progress) {
  CheckEditable();
  CheckRange(Index, 0, List.Count());  // before a long read, not after it
  TFileStream file(FileName, TFileMode::OpenRead);
  const int64_t size = file.Size();
  List.Storage().CheckRoom(size);
  std::string bytes(static_cast<size_t>(size), '\0');
  // Reading is the first half of the work, journalling the second.
  TProgressStream stream(file, 2 * size, Progress);
  stream.ReadBuffer(bytes.data(), size);
  const TProgress second = Progress ? TProgress([&](int64_t Done, int64_t Total) {
    Progress(size + (Total > 0 ? size * Done / Total : size), 2 * size);
  }) : TProgress();
  return InsertData(Index, BlockOfView(bytes), Comment, second);
}

void TDataFile::Delete(int32_t Index) {
  CheckEditable();
  CheckRange(Index, 0, List.Count() - 1);
  // Journalled first: undoing a delete would need a copy of the block.
  if (FJournal != nullptr) FJournal->AppendDelete(Index);
  FUnsaved = true;
  List.Delete(Index);
}

void TDataFile::SetComment(int32_t Index, const std::string& Comment) {
  CheckEditable();
  CheckRange(Index, 0, List.Count() - 1);
  const std::string old = RawComment(List, Index);
  List.SetComment(Index, Comment);
  Record([&] { FJournal->AppendComment(Index, Comment); }, [&] { List.SetComment(Index, old); });
}

void TDataFile::SetAllowOverlapping(bool Value) {
  CheckEditable();
  // Journalled first: switching it off removes duplicates, which cannot be undone.
  if (FJournal != nullptr) FJournal->AppendOption(TJournalKind::AllowOverlapping, Value);
  FUnsaved = true;
  List.SetAllowOverlapping(Value);
}

void TDataFile::SetBinaryOperation(bool Value) {
  CheckEditable();
  const bool old = List.BinaryOperation();
  List.SetBinaryOperation(Value);
  Record([&] { FJournal->AppendOption(TJournalKind::BinaryOperation, Value); },
         [&] { List.SetBinaryOperation(old); });
}

bool TDataFile::JournalHoldsEdits(const fs::path& FileName) {
  const std::unique_ptr<TEditJournal> journal = TEditJournal::OpenExisting(JournalNameFor(FileName));
  return journal != nullptr && HoldsEdits(journal->Read());
}

TDataFileLock::TDataFileLock(fs::path FileName) : FFileName(std::move(FileName)) {
  for (;;) {
    bool live = false;
    std::unique_ptr<TEditJournal> journal = LockJournal(TDataFile::JournalNameFor(FFileName), live);
    if (live) {
      const TJournalContents contents = journal->Read();
      throw EFCreateError(InUseText(FFileName, contents.HeaderValid ? contents.Pid : 0),
                          {FFileName, EWOULDBLOCK});
    }
    if (!HoldsEdits(journal->Read())) {
      // Marked with this process, so that a window that tries to open the file says who
      // holds it.
      journal->Start(IdentityOf(FFileName));
      FJournal = std::move(journal);
      return;
    }
    // Edits left behind by a program that ended without saving: applied and saved first,
    // through a data file that takes the lock itself.
    journal.reset();
    TInfoList list;
    TDataFile data(list, FFileName);
    const TOpenReport report = data.Open(TDataFileAccess::Edit);
    if (!data.Editable()) throw EFCreateError(InUseText(FFileName, report.HolderPid),
                                              {FFileName, EWOULDBLOCK});
    data.Save();
    FRecoveredEdits += report.RecoveredEdits;
    FTornTail = FTornTail || report.TornTail;
  }
}

TDataFileLock::~TDataFileLock() {
  if (FJournal != nullptr) FJournal->Remove();
}

fs::path TDataFile::KeepCurrentFile() { return KeepUnderNewName(FFileName, TKeep::Link); }

TSaveReport TDataFile::Save(const TProgress& Progress) {
  // Saving a file that was never read could replace what it holds.
  if (!FOpened)
    throw EFCreateError("Cannot save file \"" + FFileName.string() + "\": it was not opened",
                        {FFileName, EPERM});
  CheckEditable();
  TSaveReport report;
  const TFileIdentity found = IdentityOf(FFileName);
  if (found.Exists && (FKeepBeforeSave || found != FLoaded)) {
    report.Replaced = found != FLoaded;
    report.KeptFile = KeepCurrentFile();
  }
  FKeepBeforeSave = false;
  TFileIdentity saved;
  SaveFileSafely(
      FFileName,
      [&](TStream& File) {
        TProgressStream stream(File, List.ImageSize(), Progress);
        List.SaveToStream(&stream);
      },
      [&](const TFileIdentity& NewFile) {
        // Should the program die between the rename and the fresh journal, this tells the
        // next opener that the journal's edits are in the file already.
        if (FJournal != nullptr) FJournal->AppendSaved(NewFile);
        saved = NewFile;
      });
  FLoaded = saved;
  FUnsaved = false;
  if (FJournal != nullptr) {
    try {
      FJournal->Start(FLoaded);
    } catch (const EStreamError&) {
      // The old records stay, behind the saved record that says they are in the file.
    }
  }
  return report;
}

}  // namespace karometto
