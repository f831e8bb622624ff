// TDataFile: opening a data file, in steps: lock it through its journal, load it, then
// adopt the journal (replay what it holds for the file, or set it aside).
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string_view>

#include "infolist/DataFile.h"
#include "infolist/DataFileSupport.h"
#include "infolist/EditJournal.h"
#include "infolist/InfoList.h"
#include "platform/CrcStream.h"
#include "platform/Exceptions.h"
#include "platform/FileIo.h"
#include "platform/FileStream.h"
#include "platform/SafeSave.h"

namespace karometto {
namespace {

namespace fs = std::filesystem;

bool IsEdit(TJournalKind Kind) {
  return Kind != TJournalKind::Saved && Kind != TJournalKind::GroupBegin &&
         Kind != TJournalKind::GroupEnd;
}

// ApplyRecord() makes the edit of one record; false for a record that does not fit the list.
bool ApplyRecord(TInfoList& List, TEditJournal::TRecordReader& Record, TOpenReport& Report) {
  switch (Record.Kind) {
    case TJournalKind::Insert: {
      uint8_t head[8];
      TJournalInsert insert;
      if (Record.Length < 8) return false;
      Record.Read(0, head, 8);
      if (!DecodeInsertHead(head, Record.Length, insert) || insert.Index < 0 || insert.Index > List.Count())
        return false;
      std::string comment(static_cast<size_t>(insert.CommentLength), '\0');
      Record.Read(insert.CommentAt, comment.data(), comment.size());
      // Read straight into its place: a huge block is never held twice.
      List.InsertFilled(insert.Index, insert.DataSize, comment, [&](uint8_t* Into) {
        Record.Read(8, Into, static_cast<size_t>(insert.DataSize));
      });
      return true;
    }
    case TJournalKind::Delete:
    case TJournalKind::Comment: {
      if (Record.Length < 4 || (Record.Kind == TJournalKind::Delete && Record.Length != 4)) return false;
      const std::string body = Record.Body();
      int32_t index = 0;
      std::string_view rest;
      if (!DecodeIndex(body, index, rest) || index < 0 || index >= List.Count()) return false;
      if (Record.Kind == TJournalKind::Comment)
        List.SetComment(index, std::string(rest));
      else
        List.Delete(index);
      return true;
    }
    case TJournalKind::AllowOverlapping:
    case TJournalKind::BinaryOperation: {
      if (Record.Length != 1) return false;
      uint8_t value = 0;
      Record.Read(0, &value, 1);
      if (Record.Kind == TJournalKind::AllowOverlapping) {
        List.SetAllowOverlapping(value != 0);
        Report.AllowOverlapping = value != 0;
      } else {
        List.SetBinaryOperation(value != 0);
        Report.BinaryOperation = value != 0;
      }
      return true;
    }
    case TJournalKind::Saved:
    case TJournalKind::GroupBegin:
    case TJournalKind::GroupEnd:
      return true;
  }
  return false;
}

}  // namespace

void TDataFile::Reset() {
  FJournal.reset();
  FOpened = true;
  FEditable = false;
  FUnsaved = false;
  FKeepBeforeSave = false;
  FGroupOpen = false;
  FGroupUndo.clear();
  FReadOnlyReason.clear();
  FReadOnlyError = 0;
  FJournalProblem.clear();
  FOwner = FGroup = -1;
  FLoaded = {};
}

TOpenReport TDataFile::Open(TDataFileAccess Access, const TProgress& Progress) {
  Reset();
  TOpenReport report;
  FRealName = RealPath(FFileName);
  bool live = false;  // another program holds the journal and writes it now
  std::unique_ptr<TEditJournal> journal;
  if (Access == TDataFileAccess::Edit) {
    journal = LockForEditing(report);
    live = report.InUse;
  } else {
    FReadOnlyReason = RefusalText(FFileName, "it was opened for reading");
    FReadOnlyError = EPERM;
    journal = LockForReading(report, live);
  }

  try {
    LoadFile(report, Progress);
  } catch (...) {
    // A file that is there but cannot be read is kept before anything replaces it, and the
    // edits of a journal left for it wait beside it for a program that can read it.
    if (FEditable) {
      FKeepBeforeSave = true;
      try {
        if (journal != nullptr && journal->Scan({}).Size > 0)
          SetJournalAside(*journal, TSetAsideReason::Unloadable, 0, 0, report);
        else
          FJournal = std::move(journal);
      } catch (const EStreamError& Error) {
        // Edits made now would follow records of a file that could not be read.
        FEditable = false;
        FReadOnlyReason = RefusalText(FFileName, std::string("its journal could not be set aside: ") + Error.what());
        FReadOnlyError = Error.ErrorCode();
      }
    }
    throw;
  }
  if (journal != nullptr) {
    const TJournalScan scan = journal->Scan(FLoaded);
    AdoptJournal(std::move(journal), scan, live, report, Progress);
  }
  return report;
}

// LockForEditing() opens the journal, creating it, and takes its lock. It returns the
// journal unlocked, to be read, when another program holds it; none when it is no file of
// the user's (a link, a FIFO...), or cannot be made at all.
std::unique_ptr<TEditJournal> TDataFile::LockForEditing(TOpenReport& Report) {
  struct stat info {};
  const bool exists = ::stat(FRealName.c_str(), &info) == 0;
  if (exists) {
    FOwner = info.st_uid;
    FGroup = info.st_gid;
  }
  std::unique_ptr<TEditJournal> journal;
  for (;;) {
    try {
      journal = TEditJournal::Open(JournalName(), FOwner);
    } catch (const EStreamError& Error) {
      const int code = Error.ErrorCode();
      if (code == EINVAL || code == EMLINK || code == EPERM) {
        // Another user's file, or a link to one, at the journal's name: not written, not
        // trusted, and no lock to be had.
        FReadOnlyReason = Report.ReadOnlyReason = Error.what();
        FReadOnlyError = code;
        return nullptr;
      }
      Report.JournalError = Error.what();
      FEditable = true;
      return nullptr;
    }
    if (!journal->Lock(true, FLockWait)) {
      Report.InUse = true;
      Report.InUseByReader = journal->HeldByReaders();
      Report.HolderPid = Report.InUseByReader ? 0 : journal->Holder();
      FReadOnlyReason = Report.ReadOnlyReason = RefusalText(FFileName, journal->HolderText());
      FReadOnlyError = EWOULDBLOCK;
      return journal;
    }
    // Its last holder may have replaced or removed it between our open and our lock.
    if (journal->StillNamed()) break;
  }
  if (exists) {
    Report.OtherNames = OtherNames(FRealName, info);
    if (Report.OtherNames > 0) {
      FReadOnlyReason = Report.ReadOnlyReason = RefusalText(FFileName, OtherNamesText(Report.OtherNames));
      FReadOnlyError = EMLINK;
      journal->Lock(false);  // read, never written
      return journal;
    }
  }
  FEditable = true;
  RemoveLeftovers(FRealName, FOwner);
  return journal;
}

// LockForReading() opens the journal, when there is one, and takes a shared lock, so that no
// editor starts while the file is read. Live comes back true when an editor holds it.
std::unique_ptr<TEditJournal> TDataFile::LockForReading(TOpenReport& Report, bool& Live) {
  std::unique_ptr<TEditJournal> journal;
  try {
    journal = TEditJournal::OpenForReading(JournalName());
  } catch (const EStreamError& Error) {
    // A link or a FIFO at the journal's name is no journal: the file is read without it.
    Report.JournalProblem = Error.what();
    return nullptr;
  }
  Live = journal != nullptr && !journal->Lock(false);
  return journal;
}

// LoadFile() loads the file into the list and learns its identity, its content's CRC
// computed on the way.
void TDataFile::LoadFile(TOpenReport& Report, const TProgress& Progress) {
  TFile opened;
  try {
    opened = OpenRegularFile(FRealName);
  } catch (const EStreamError& Error) {
    // A FIFO there would hang the reader; a link is no longer one after RealPath().
    throw EFOpenError("Cannot open file \"" + FFileName.string() + "\": it is not a regular file",
                      {FFileName, Error.ErrorCode()});
  }
  if (!opened.IsOpen()) {
    Report.Missing = true;
    List.Clear();
    return;
  }
  // A save in progress holds it for a moment.
  if (!LockWithin(opened.Descriptor(), false, FLockWait, FRealName))
    throw EFOpenError("Cannot open file", FFileName, EWOULDBLOCK);
  TFileStream file(opened.Release(), FFileName);
  FLoaded = IdentityOf(file.Descriptor());
  TCrcStream checked(file);
  Report.Damaged = !TInfoList::IsWholeImage(&checked);
  FKeepBeforeSave = Report.Damaged && FEditable;
  {
    TProgressStream stream(checked, FLoaded.Size, Progress);
    List.LoadFromStream(&stream);
  }
  checked.ReadRest();  // what the list left of a damaged file counts in its content
  FLoaded.Crc = checked.Crc();
  FLoaded.CrcKnown = checked.Covered() == FLoaded.Size;
}

// AdoptJournal() applies what the journal holds for the loaded file, and keeps it as the
// journal of the edits to come (editing), or lets it go (reading).
void TDataFile::AdoptJournal(std::unique_ptr<TEditJournal> Journal, const TJournalScan& Scan,
                             bool Live, TOpenReport& Report, const TProgress& Progress) {
  const bool editable = FEditable;
  const auto nothingApplicable = [&](TSetAsideReason Reason, int32_t Unread) {
    Report.UnreadEdits = Unread;
    Report.JournalProblem = Scan.Problem;
    if (editable) {
      SetJournalAside(*Journal, Reason, 0, 0, Report);
    } else {
      Report.SetAsideReason = Reason;
    }
  };
  if (Scan.Condition == TJournalCondition::OtherVersion) {
    nothingApplicable(TSetAsideReason::OtherVersion, -1);
    return;
  }
  if (Scan.Condition == TJournalCondition::Damaged && Scan.Unreadable < 0) {
    nothingApplicable(TSetAsideReason::Damaged, -1);
    return;
  }
  if (!Scan.Belongs) {
    if (Scan.HoldsEdits || Scan.Condition == TJournalCondition::Damaged) {
      // Left for a file that is no longer there: its edits may matter to someone, so the
      // journal is kept, but they are not applied to another file.
      nothingApplicable(TSetAsideReason::OtherFile, Scan.Edits + std::max(Scan.Unreadable, 0));
      if (Scan.Problem.empty()) Report.JournalProblem = "it holds edits of another file";
      return;
    }
    // No edit in it: made anew at the first edit.
    if (editable) FJournal = std::move(Journal);
    return;
  }

  const int64_t applied = Replay(*Journal, Scan, Report, Progress);
  if (Live) {
    // An editor at work may be writing its last record right now: nothing is reported.
    Report.RecoveredEdits = 0;
    return;
  }
  if (applied < Scan.End || Scan.Condition == TJournalCondition::Damaged) {
    // What could not be applied stays in the journal set aside; the new one holds the
    // records that were.
    if (applied < Scan.End) Report.JournalProblem = "a record does not fit the list";
    else Report.JournalProblem = Scan.Problem;
    Report.UnreadEdits = (Scan.Edits - Report.RecoveredEdits) + std::max(Scan.Unreadable, 0);
    if (editable) SetJournalAside(*Journal, TSetAsideReason::Damaged, Scan.ApplyFrom, applied, Report);
    FUnsaved = editable && Report.RecoveredEdits > 0;
    return;
  }
  if (Scan.Condition == TJournalCondition::TornTail) {
    Report.TornTail = true;
    Report.TornReason = Scan.Problem;
  }
  if (editable) {
    // Kept as it is, less a torn tail: new records follow the old ones.
    Journal->ContinueAt(Scan.End);
    FJournal = std::move(Journal);
    FUnsaved = Report.RecoveredEdits > 0;
  }
}

// Replay() applies the records from Scan.ApplyFrom on to the list and returns where the
// records that were applied end: Scan.End, or the start of the first one that does not
// fit the list (or of the group it is in).
int64_t TDataFile::Replay(TEditJournal& Journal, const TJournalScan& Scan, TOpenReport& Report,
                          const TProgress& Progress) {
  // Replayed with duplicates allowed: the journal holds only the blocks that were taken,
  // and its option records repeat the removals of duplicates where they happened.
  const bool allowOverlapping = List.AllowOverlapping();
  const bool binaryOperation = List.BinaryOperation();
  List.SetAllowOverlapping(true);
  int64_t group = -1;  // where the group being applied began
  int64_t end = Journal.ForEachRecord(Scan.ApplyFrom, Scan.End, [&](TEditJournal::TRecordReader& Record) {
    if (Record.Kind == TJournalKind::GroupBegin) group = Record.Start;
    if (Record.Kind == TJournalKind::GroupEnd) group = -1;
    if (!ApplyRecord(List, Record, Report)) return false;
    if (IsEdit(Record.Kind)) ++Report.RecoveredEdits;
    if (Progress) Progress(FLoaded.Size + Record.Start, FLoaded.Size + Scan.End);
    return true;
  });
  if (end < Scan.End && group >= 0) end = group;
  // As after a clean save and a new start, the list keeps the options of its program; a
  // list with duplicates keeps allowing them, as loading one does.
  List.SetBinaryOperation(binaryOperation);
  if (allowOverlapping || !List.HasDuplicates()) List.SetAllowOverlapping(allowOverlapping);
  return end;
}

// SetJournalAside() keeps the journal under the first free name of JournalName().bak, ...
// and puts in its place a new one for the loaded file, holding the records [From, To).
void TDataFile::SetJournalAside(TEditJournal& Journal, TSetAsideReason Reason, int64_t From, int64_t To,
                                TOpenReport& Report) {
  for (int n = 0;; ++n) {
    const fs::path aside = BackupName(JournalName(), n);
    struct stat info {};
    if (::lstat(aside.c_str(), &info) == 0) continue;
    try {
      FJournal = Journal.Replace(FLoaded, From, To, aside, FOwner, FGroup);
    } catch (const EFCreateError& Error) {
      if (Error.ErrorCode() == EEXIST && Error.Path() == aside) continue;  // taken meanwhile
      throw;
    }
    Report.SetAsideJournal = aside;
    Report.SetAsideReason = Reason;
    return;
  }
}

bool TDataFile::JournalHoldsEdits(const fs::path& FileName) {
  const std::unique_ptr<TEditJournal> journal = TEditJournal::OpenForReading(JournalNameFor(RealPath(FileName)));
  if (journal == nullptr) return false;
  const TJournalScan scan = journal->Scan({});
  return scan.HoldsEdits || scan.Condition == TJournalCondition::Damaged ||
         scan.Condition == TJournalCondition::OtherVersion;
}

}  // namespace karometto
