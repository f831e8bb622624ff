// DataFile.h: TDataFile, a file that holds a TInfoList (the viewer's "Ormel.dat") as the
// programs that keep one use it. One object serves one list and one file:
//
//   - The file is known by what it is, not by the name used: its real path (symbolic
//     links resolved) names its journal, its lock, its temporary and its kept files, so
//     that two names of one file share them. A file with a second name (a hard link) is
//     opened for reading only: a save would part the two names.
//   - Open() loads the file, after checking that it holds one whole image; a file that
//     does not is still loaded as far as the list takes it, and kept under another name
//     before it is first overwritten ("Ormel.dat.bak", "Ormel.dat.1.bak", ...).
//   - Opened for editing, it locks the file: other programs open it for reading only.
//   - Every edit goes through this object, which records it in the edit journal beside the
//     file (EditJournal.h) before it returns; a crash, a kill or a power cut loses at most
//     the edit being made. Each edit hands back what undoing it needs. The next Open() of
//     the file replays the edits that were never saved. A journal that cannot be read whole
//     is kept under another name, never cut, and Open() says so.
//   - Save() replaces the file only when the new one is complete (SafeSave.h), keeping a
//     file that another program put there since Open() under another name first; then the
//     journal starts afresh. A journal grown past kFoldBytes or kFoldRecords is folded
//     into the file by a save as the edit that grew it ends. The destructor removes a
//     journal that holds no unsaved edit.
//
// A file that was saved and closed cleanly needs no journal: the format of the data file
// is the list's image and nothing else.
//
//   TInfoList list;
//   TDataFile file(list, "Ormel.dat");
//   const TOpenReport report = file.Open(TDataFileAccess::Edit);
//   file.Insert(list.Count(), "text", "comment");  // on disk in the journal
//   file.Save();                                      // in Ormel.dat, journal emptied
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "datalist/DataBlock.h"
#include "platform/FileIdentity.h"
#include "platform/ProgressStream.h"

namespace karometto {

class TEditJournal;
class TInfoList;
struct TJournalScan;

enum class TDataFileAccess {
  Edit,  // lock the file and journal every edit; fall back to Read when another holds it
  Read,  // only read it, with the edits that its editor has journalled so far
};

// Why a journal was set aside (kept under another name) rather than applied.
enum class TSetAsideReason {
  None,
  OtherFile,     // it was left for another file than the one found (the file was replaced)
  Damaged,       // it could not be read whole: its header, or a record with more behind it
  OtherVersion,  // another version of the program wrote it
  Unloadable,    // the file could not be loaded, so its edits could not be applied to it
};

// What Open() found.
struct TOpenReport {
  bool Missing = false;   // there was no file: the list starts empty
  bool Damaged = false;   // the file is not one whole image; what the list took was loaded
  // Opened for reading only because another program holds the file: an editor (whose
  // process id is HolderPid when it is alive and known, else 0), or a reader.
  bool InUse = false;
  bool InUseByReader = false;
  int64_t HolderPid = 0;
  // Opened for reading only because the file has OtherNames names besides this one
  // (hard links): a save would part them.
  int32_t OtherNames = 0;
  // Edits that a program which ended without saving left in the journal, now applied.
  int32_t RecoveredEdits = 0;
  // The journal ended in a write cut short (an edit that never returned), which was left
  // out; TornReason says what was wrong with it.
  bool TornTail = false;
  std::string TornReason;
  // Edits of the journal that could not be applied: a damaged record and those behind it
  // (-1: a number that cannot be told, as for a damaged header). JournalProblem says what
  // was wrong.
  int32_t UnreadEdits = 0;
  std::string JournalProblem;
  // A journal kept under this name instead of being applied (in whole or in part), and
  // why. Opened for reading, a damaged journal is left where it is (the name stays empty).
  std::filesystem::path SetAsideJournal;
  TSetAsideReason SetAsideReason = TSetAsideReason::None;
  // Edit access without a journal (it could not be created): edits are not protected
  // against a crash. The reason, else empty.
  std::string JournalError;
  // Why the file was opened for reading only, when it was although edit access was asked
  // (in use, other names, a journal that is no file of the user's); else empty.
  std::string ReadOnlyReason;
  // The options as the recovered edits left them, when they changed them.
  std::optional<bool> AllowOverlapping;
  std::optional<bool> BinaryOperation;
};

// What Save() did beside writing the file.
struct TSaveReport {
  // The file found in the list's place, kept under this name before it was replaced: it
  // was damaged when loaded, or another program replaced it since. Empty when none.
  std::filesystem::path KeptFile;
  bool Replaced = false;  // the kept file was put there by another program since Open()
  // The journal could not start afresh after the save: the reason. The old one goes on
  // (its records are in the saved file); edits stay protected.
  std::string JournalRestartError;
};

// What folding the journal into the file did.
struct TFoldReport {
  TSaveReport Save;
  std::string Error;  // why the save failed, empty when it did not
};

// A block taken out of the list by an edit, with what undoing it needs.
struct TRemovedBlock {
  int32_t Index = 0;     // where it was, counted in the list as it was before the edit
  std::string Data;
  std::string Comment;   // the bytes the list keeps (binary notation where it has binary)
};

class TDataFile {
 public:
  // The journal is folded into the file by a save once it passes either bound.
  static constexpr int64_t kFoldBytes = int64_t{64} << 20;
  static constexpr int64_t kFoldRecords = 10000;

  // The object edits List (which must outlive it) and keeps it in FileName.
  TDataFile(TInfoList& List, std::filesystem::path FileName);
  // Releases the lock; removes the journal when every edit in it was saved.
  ~TDataFile();
  TDataFile(const TDataFile&) = delete;
  TDataFile& operator=(const TDataFile&) = delete;

  // SetLockWait() sets how long Open() waits for another program to let the file go
  // before it opens it for reading only (default 0: not at all).
  void SetLockWait(double Seconds) { FLockWait = Seconds; }

  // Open() loads the file into the list (replacing what it held) and replays a journal
  // left behind. A missing file leaves the list empty. Raises the file errors of the file
  // (EFOpenError, EReadError) and of the journal; the list is then as the failed load left
  // it. Progress follows the bytes read.
  TOpenReport Open(TDataFileAccess Access, const TProgress& Progress = {});

  // ---- Edits: each does what the list's operation of the same name does, records it in
  // the journal before it returns, and hands back what undoing it needs. The list's errors
  // (ERangeError) come before any change; when the journal cannot be written
  // (EWriteError), the edit is undone or never made. Opened for reading only, they raise
  // EFCreateError saying why. A journal that broke (its end unknown after a failed write
  // or sync) is first made anew, after a save of the list where it held unsaved edits;
  // when that fails, the edit is refused (EWriteError) and JournalProblem() says why.

  // The inserts return -1 when they added the block at Index (undo: Delete(Index)), or
  // the index of the block it equals when the list refused it as a duplicate
  // (AllowOverlapping off): nothing changed then.
  int32_t Insert(int32_t Index, const std::string& Text, const std::string& Comment);
  int32_t InsertData(int32_t Index, const TDataBlock& Data, const std::string& Comment,
                     const TProgress& Progress = {});
  // InsertFile() reads a file (other writers denied) straight into its place in the list,
  // whose buffer grows once. Raises the file errors of TFileStream (EFOpenError with
  // EINVAL for a FIFO, a device or another file that is not a regular one, without waiting
  // on it), and what Progress raises (to cancel): the list is then as it was. Progress
  // follows the bytes read and then those journalled.
  int32_t InsertFile(int32_t Index, const std::filesystem::path& FileName,
                     const std::string& Comment, const TProgress& Progress = {});
  // Delete() returns the block removed (undo: InsertData at its Index with its comment).
  TRemovedBlock Delete(int32_t Index);
  // SetComment() returns the comment replaced.
  std::string SetComment(int32_t Index, const std::string& Comment);
  // SetAllowOverlapping() returns the blocks that switching it off removed, in ascending
  // order of their indexes before the removal (undo: switch it on, then insert each at its
  // index, in that order).
  std::vector<TRemovedBlock> SetAllowOverlapping(bool Value);
  // SetBinaryOperation() returns the value replaced.
  bool SetBinaryOperation(bool Value);

  // ---- Groups: several edits as one step of the journal, which a replay applies wholly
  // or not at all (an undo that puts several blocks back). Edits inside a group are synced
  // together when it ends. Groups do not nest; Save() is refused inside one.

  // BeginGroup() starts a group; EndGroup() ends it, on disk when it returns (EWriteError
  // when not: then the group's edits are undone as by CancelGroup()). CancelGroup() undoes
  // the group's edits in the list, in reverse order, and takes them out of the journal.
  void BeginGroup();
  void EndGroup();
  void CancelGroup();

  // Save() writes the list to the file, safely. Raises EFCreateError or EWriteError with
  // the file left as it was; EFCreateError also when the file was opened for reading only
  // or not opened at all, inside a group, and for a file that got a second name.
  TSaveReport Save(const TProgress& Progress = {});

  // TakeFoldReport() hands over what the last fold of the journal into the file did (or
  // why it failed: the journal then keeps every edit, and the fold is tried again after
  // the next edit), when one happened since the last call.
  std::optional<TFoldReport> TakeFoldReport();

  // Editable() tells whether the file was opened for editing (and not found in use).
  bool Editable() const { return FEditable; }
  // Journalled() tells whether edits are recorded in a journal.
  bool Journalled() const { return FJournal != nullptr && FEditable; }
  // Unsaved() tells whether edits were made since the last Open() or Save(): only then
  // does a save write anything new (or a damaged file is still to be kept).
  bool Unsaved() const { return FUnsaved; }
  // NeedsSave() tells whether a save would change the file: edits not saved yet, or a
  // missing file to create.
  bool NeedsSave() const { return FEditable && (FUnsaved || !FLoaded.Exists); }
  // EditCount() counts the edits made through this object (a cancelled group counts once
  // more): a view of the list that compares it with the count it last saw knows whether
  // the list may have changed since.
  int64_t EditCount() const { return FEditCount; }
  // JournalProblem() says why edits are not protected by the journal now (it broke and
  // could not be made anew), empty while they are.
  const std::string& JournalProblem() const { return FJournalProblem; }

  // JournalHoldsEdits() tells whether the journal of FileName holds edits (or may: it is
  // damaged or of another version), so that a reader must go through Open(). Raises
  // EFOpenError or EReadError when the journal cannot be read.
  static bool JournalHoldsEdits(const std::filesystem::path& FileName);

  // FileName() is the name the object was given; RealName() the file's real path, known
  // after Open().
  const std::filesystem::path& FileName() const { return FFileName; }
  const std::filesystem::path& RealName() const { return FRealName; }
  // JournalName() names the journal: the real path followed by ".journal".
  std::filesystem::path JournalName() const { return JournalNameFor(FRealName); }
  static std::filesystem::path JournalNameFor(const std::filesystem::path& RealName) {
    std::filesystem::path journal = RealName;
    journal += ".journal";
    return journal;
  }

 private:
  void Reset();
  std::unique_ptr<TEditJournal> LockForEditing(TOpenReport& Report);
  std::unique_ptr<TEditJournal> LockForReading(TOpenReport& Report, bool& Live);
  void LoadFile(TOpenReport& Report, const TProgress& Progress);
  void AdoptJournal(std::unique_ptr<TEditJournal> Journal, const TJournalScan& Scan,
                    bool Live, TOpenReport& Report, const TProgress& Progress);
  int64_t Replay(TEditJournal& Journal, const TJournalScan& Scan, TOpenReport& Report,
                 const TProgress& Progress);
  void SetJournalAside(TEditJournal& Journal, TSetAsideReason Reason, int64_t From,
                       int64_t To, TOpenReport& Report);
  void CheckEditable() const;
  void PrepareJournal();
  void Record(const std::function<void()>& Append, std::function<void()> Undo);
  void Fold();
  void InsertAlways(int32_t Index, const std::string& Data, const std::string& Comment);

  TInfoList& List;
  std::filesystem::path FFileName;
  std::filesystem::path FRealName;
  std::unique_ptr<TEditJournal> FJournal;
  bool FOpened = false;
  bool FEditable = false;
  bool FUnsaved = false;
  bool FKeepBeforeSave = false;  // the file was damaged or unreadable: keep it once
  bool FGroupOpen = false;
  int64_t FEditCount = 0;
  double FLockWait = 0;
  int64_t FOwner = -1, FGroup = -1;  // of the data file, whose user a journal belongs to
  std::string FReadOnlyReason;   // why edits are refused, when they are
  int FReadOnlyError = 0;        // and the system's reason for it
  std::string FJournalProblem;
  TFileIdentity FLoaded;         // the file as Open() or the last Save() left it
  std::vector<std::function<void()>> FGroupUndo;  // undoes the open group's edits
  std::optional<TFoldReport> FFoldReport;
};

// TEditGroup is a group of edits for as long as it lives: it begins one, and ends it when
// Commit() is called, or cancels it when it goes without (an edit of the group raised).
//   TEditGroup group(File);
//   File.SetAllowOverlapping(true);
//   File.InsertData(2, Block, Comment);
//   group.Commit();
class TEditGroup {
 public:
  explicit TEditGroup(TDataFile& File) : File(File) { File.BeginGroup(); }
  ~TEditGroup() {
    if (!Done) File.CancelGroup();
  }
  TEditGroup(const TEditGroup&) = delete;
  TEditGroup& operator=(const TEditGroup&) = delete;
  // Commit() ends the group (TDataFile::EndGroup()).
  void Commit() {
    Done = true;
    File.EndGroup();
  }

 private:
  TDataFile& File;
  bool Done = false;
};

// TDataFileLock is the lock of a data file for a program that rewrites the file by other
// means than a TDataFile (karometto-cli edits a big file piece by piece, without loading
// it): while it lives, a window opens the file for reading only. Taking it first applies
// and saves the edits that a journal left behind, so that the file holds them all, sets a
// damaged journal aside, and removes temporary files that a crash left.
class TDataFileLock {
 public:
  // Waits up to WaitSeconds for another program to let the file go. Raises EFCreateError
  // naming the file and who holds it ('Cannot change file "F": it is being edited by another
  // program (process N)', '...: it is in use by a reader') with EWOULDBLOCK, or saying that
  // the file has another name; and the errors of TDataFile::Open() and Save() when left
  // edits are applied.
  explicit TDataFileLock(std::filesystem::path FileName, double WaitSeconds = 0);
  ~TDataFileLock();  // releases the lock and removes the journal
  TDataFileLock(const TDataFileLock&) = delete;
  TDataFileLock& operator=(const TDataFileLock&) = delete;

  // What was found and done to a journal left behind: edits applied and saved, a torn
  // tail left out, a journal set aside.
  const TOpenReport& Recovery() const { return FRecovery; }
  // The file's real path, where its edits go.
  const std::filesystem::path& RealName() const { return FRealName; }

 private:
  std::filesystem::path FFileName;
  std::filesystem::path FRealName;
  std::unique_ptr<TEditJournal> FJournal;
  TOpenReport FRecovery;
};

}  // namespace karometto
