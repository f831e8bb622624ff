// DataFile.h: TDataFile, a file that holds a TInfoList (the viewer's "Ormel.dat") as the
// programs that keep one use it. One object serves one list and one file:
//
//   - Open() loads the file, after checking that it holds one whole image; a file that
//     does not is still loaded as far as the list takes it, and kept under another name
//     before it is first overwritten ("Ormel.dat.bak", "Ormel.dat.1.bak", ...).
//   - Opened for editing, it locks the file: other programs open it for reading only.
//   - Every edit goes through this object, which records it in the edit journal beside the
//     file (EditJournal.h) before it returns; a crash or kill loses at most the edit being
//     made. The next Open() of the file replays the edits that were never saved.
//   - Save() replaces the file only when the new one is complete (SafeSave.h), keeping a
//     file that another program put there since Open() under another name first; then the
//     journal starts afresh. The destructor removes a journal that holds no unsaved edit.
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
#include <string_view>

#include "datalist/DataBlock.h"
#include "platform/FileIdentity.h"
#include "platform/ProgressStream.h"

namespace karometto {

class TEditJournal;
class TInfoList;
struct TJournalContents;
enum class TJournalKind : uint8_t;

enum class TDataFileAccess {
  Edit,  // lock the file and journal every edit; fall back to Read when another holds it
  Read,  // only read it, with the edits that its editor has journalled so far
};

// What Open() found.
struct TOpenReport {
  bool Missing = false;   // there was no file: the list starts empty
  bool Damaged = false;   // the file is not one whole image; what the list took was loaded
  // Opened for reading only because another program edits the file; its process id, when
  // known (else 0).
  bool InUse = false;
  int64_t HolderPid = 0;
  // Edits that a program which ended without saving left in the journal, now applied.
  int32_t RecoveredEdits = 0;
  // The journal ended in a record that is incomplete or damaged (a write cut short), which
  // was left out; TornReason says what was wrong with it.
  bool TornTail = false;
  std::string TornReason;
  // A journal left for another file than the one found (the file was replaced meanwhile):
  // its edits were not applied, and it was kept under this name.
  std::filesystem::path SetAsideJournal;
  // Edit access without a journal (it could not be created): edits are not protected
  // against a crash. The reason, else empty.
  std::string JournalError;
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
};

class TDataFile {
 public:
  // The object edits List (which must outlive it) and keeps it in FileName.
  TDataFile(TInfoList& List, std::filesystem::path FileName);
  // Releases the lock; removes the journal when every edit in it was saved.
  ~TDataFile();
  TDataFile(const TDataFile&) = delete;
  TDataFile& operator=(const TDataFile&) = delete;

  // Open() loads the file into the list (replacing what it held) and replays a journal
  // left behind. A missing file leaves the list empty. Raises the file errors of the file
  // (EFOpenError, EReadError) and of the journal; the list is then as the failed load left
  // it. Progress follows the bytes read.
  TOpenReport Open(TDataFileAccess Access, const TProgress& Progress = {});

  // ---- Edits: each does what the list's operation of the same name does, and records
  // it in the journal before it returns. The list's errors (ERangeError) come before any
  // change; when the journal cannot be written (EWriteError), the edit is undone or never
  // made. Opened for reading only, they raise EFCreateError saying that the file is in use.

  // The inserts return -1 when they added the block, or the index of the block it equals
  // when the list refused it as a duplicate (AllowOverlapping off): nothing changed then.
  int32_t Insert(int32_t Index, const std::string& Text, const std::string& Comment);
  int32_t InsertData(int32_t Index, const TDataBlock& Data, const std::string& Comment,
                     const TProgress& Progress = {});
  // InsertFile() inserts the bytes of a file, read with other writers denied. Raises the
  // file errors of TFileStream. Progress follows the bytes read and journalled.
  int32_t InsertFile(int32_t Index, const std::filesystem::path& FileName,
                     const std::string& Comment, const TProgress& Progress = {});
  void Delete(int32_t Index);
  void SetComment(int32_t Index, const std::string& Comment);
  void SetAllowOverlapping(bool Value);
  void SetBinaryOperation(bool Value);

  // Save() writes the list to the file, safely. Raises EFCreateError or EWriteError with
  // the file left as it was; EFCreateError also when the file was opened for reading only
  // or not opened at all. Before Open() the edits above change the list only.
  TSaveReport Save(const TProgress& Progress = {});

  // Editable() tells whether the file was opened for editing (and not found in use).
  bool Editable() const { return FEditable; }
  // Journalled() tells whether edits are recorded in a journal.
  bool Journalled() const { return FJournal != nullptr && FEditable; }
  // Unsaved() tells whether edits were made since the last Open() or Save().
  bool Unsaved() const { return FUnsaved; }

  // JournalHoldsEdits() tells whether the journal of FileName holds edits that the file
  // does not: a program edits it now, or one ended without saving. Raises EFOpenError or
  // EReadError when the journal cannot be read.
  static bool JournalHoldsEdits(const std::filesystem::path& FileName);

  const std::filesystem::path& FileName() const { return FFileName; }
  // JournalName() names the journal: the file's name followed by ".journal".
  std::filesystem::path JournalName() const { return JournalNameFor(FFileName); }
  static std::filesystem::path JournalNameFor(const std::filesystem::path& FileName) {
    std::filesystem::path journal = FileName;
    journal += ".journal";
    return journal;
  }

 private:
  void Load(TOpenReport& Report, const TProgress& Progress);
  int64_t Replay(TEditJournal& Journal, const TJournalContents& Contents, size_t First,
                 bool Live, TOpenReport& Report, const TProgress& Progress);
  bool Apply(TJournalKind Kind, std::string_view Body, TOpenReport& Report);
  void CheckEditable() const;
  std::filesystem::path KeepCurrentFile();
  void Record(const std::function<void()>& Append, const std::function<void()>& Undo);

  TInfoList& List;
  std::filesystem::path FFileName;
  std::unique_ptr<TEditJournal> FJournal;
  bool FOpened = false;
  bool FEditable = false;
  bool FUnsaved = false;
  bool FKeepBeforeSave = false;  // the file was damaged or unreadable: keep it once
  std::string FReadOnlyReason;   // why edits are refused, when they are
  int FReadOnlyError = 0;        // and the system's reason for it
  TFileIdentity FLoaded;         // the file as Open() or the last Save() left it
};

// TDataFileLock is the lock of a data file for a program that rewrites the file by other
// means than a TDataFile (karometto-cli edits a big file piece by piece, without loading
// it): while it lives, a window opens the file for reading only. Taking it first applies
// and saves the edits that a journal left behind, so that the file holds them all.
class TDataFileLock {
 public:
  // Raises EFCreateError, naming the file and the holder's process, while another program
  // edits FileName; and the errors of TDataFile::Open() and Save() when left edits are
  // applied.
  explicit TDataFileLock(std::filesystem::path FileName);
  ~TDataFileLock();  // releases the lock and removes the journal
  TDataFileLock(const TDataFileLock&) = delete;
  TDataFileLock& operator=(const TDataFileLock&) = delete;

  // The edits that a journal left behind and that were applied and saved, and whether its
  // last record was left out as torn.
  int32_t RecoveredEdits() const { return FRecoveredEdits; }
  bool TornTail() const { return FTornTail; }

 private:
  std::filesystem::path FFileName;
  std::unique_ptr<TEditJournal> FJournal;
  int32_t FRecoveredEdits = 0;
  bool FTornTail = false;
};

}  // namespace karometto
