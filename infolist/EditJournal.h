// EditJournal.h: TEditJournal, the file beside a data file that records the edits made
// since the data file was last saved. Each record is on disk before its edit counts as
// done, so a crash, a kill or a power cut loses at most the edit being made; the next
// program to open the data file replays the records (DataFile.h). The journal's lock
// (flock) also tells other programs that the data file is being edited.
//
//   journal  := header record*
//   header   := magic[8] base:identity crc:uint32le
//   magic    := "KRMTJRN" version:uint8                           (version 2)
//   identity := exists:uint8 size:int64le content-crc:uint32le
//               device:uint64le inode:uint64le mtime-ns:int64le
//   record   := kind:uint8 length:uint64le body[length] crc:uint32le
//   body     := insert:            index:int32le data-size:int32le data comment
//            |  delete:            index:int32le
//            |  comment:           index:int32le comment
//            |  allow-overlapping: value:uint8
//            |  binary-operation:  value:uint8
//            |  saved:             identity
//            |  group-begin | group-end:   (empty)
//
// - base is the data file that the records apply to, known by its content: its size and
//   the CRC-32C of its bytes. Device, inode and modification time say where it was found.
// - Each crc is the CRC-32C of the bytes before it in its header or record.
// - A saved record says that the data file was about to be replaced by a file with that
//   identity holding every edit before it: the records after it apply to that file.
// - The records between a group-begin and its group-end are one step: they are synced
//   together at its end, and replay applies them only when the end is there.
// - The header is written once, by the program that makes the journal; a journal is never
//   rewritten in place. A new one is made under another name and renamed over it.
// - Reading stops at the first record that is not whole. When nothing but that record
//   follows (it runs past the end, fails its crc at the end, or only zero bytes follow:
//   a write cut short by a kill or a power cut) it is a torn tail, left out and cut off.
//   A damaged record with more behind it, a header that cannot be read or another version
//   makes the journal damaged: it is kept under another name (SetAside()) and never cut.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "datalist/DataBlock.h"
#include "platform/FileIdentity.h"
#include "platform/FileIo.h"
#include "platform/ProgressStream.h"

namespace karometto {

enum class TJournalKind : uint8_t {
  Insert = 1,
  Delete = 2,
  Comment = 3,
  AllowOverlapping = 4,
  BinaryOperation = 5,
  Saved = 6,
  GroupBegin = 7,
  GroupEnd = 8,
};

// What Scan() found in a journal, by the worst of it.
enum class TJournalCondition {
  Empty,         // no header yet (or one cut short or never synced while it was made)
  Whole,         // a header and whole records
  TornTail,      // whole records, then a last write cut short
  Damaged,       // a damaged header, or a damaged record with more behind it
  OtherVersion,  // written by another version of the program
};

// What a journal holds for the data file that was loaded.
struct TJournalScan {
  TJournalCondition Condition = TJournalCondition::Empty;
  std::string Problem;     // what is wrong, in words; empty for Empty and Whole
  TFileIdentity Base;      // the data file of the header
  // Whether the records apply to the loaded file: its content is the base's, or that of a
  // saved record; ApplyFrom is where the records begin that it does not hold yet.
  bool Belongs = false;
  int64_t ApplyFrom = 0;
  // Where the records end that can be applied: whole ones, and groups with their end.
  int64_t End = 0;
  int64_t Size = 0;        // the journal's length
  int32_t Edits = 0;       // edit records in [ApplyFrom, End) (not saved records or group marks)
  bool HoldsEdits = false; // some whole edit record, whichever file it belongs to
  // Edit records that could not be applied: the damaged one and the whole ones behind it,
  // or a group cut short. -1 when they cannot be counted (a damaged header).
  int32_t Unreadable = 0;
};

class TEditJournal {
 public:
  // Open() opens the journal FileName for writing without following a link (OpenOwnFile: a
  // regular file with one name, of this user or of Owner), creating an empty one when it is
  // missing; OpenForReading() opens it for reading only (OpenRegularFile), and returns null
  // when it is missing. Raise EFCreateError or EFOpenError naming the journal and what is
  // wrong with it.
  static std::unique_ptr<TEditJournal> Open(const std::filesystem::path& FileName, int64_t Owner = -1);
  static std::unique_ptr<TEditJournal> OpenForReading(const std::filesystem::path& FileName);

  ~TEditJournal();  // closes the file, which releases its lock
  TEditJournal(const TEditJournal&) = delete;
  TEditJournal& operator=(const TEditJournal&) = delete;

  // Lock() takes the lock, exclusive for a writer, shared for a reader, waiting up to
  // WaitSeconds; false when another program holds one that conflicts.
  bool Lock(bool Exclusive, double WaitSeconds = 0);

  // StillNamed() tells whether the journal's name still leads to this open file; after a
  // lock is won it may not, when its last holder replaced or removed it meanwhile.
  bool StillNamed() const;

  // Scan() reads the whole journal, checking every checksum, for the data file Loaded
  // (whose content identity must be known to match; else Belongs stays false). It reads
  // piece by piece and keeps nothing of the records. Raises EReadError.
  TJournalScan Scan(const TFileIdentity& Loaded);

  // TRecordReader reads the body of one record during ForEachRecord().
  class TRecordReader {
   public:
    virtual ~TRecordReader() = default;
    // Read() copies Size bytes of the body from its byte At. Raises EReadError.
    virtual void Read(int64_t At, void* Into, size_t Size) = 0;
    // Body() is the whole body, for the small ones.
    std::string Body();
    TJournalKind Kind = TJournalKind::Insert;
    int64_t Start = 0;   // where the record begins
    int64_t Length = 0;  // of its body
  };
  // ForEachRecord() calls Each for every record in [From, To) of a journal that Scan()
  // found whole up to To, in order; Each returns false to stop there. Returns where the
  // records that Each took end. Raises EReadError.
  int64_t ForEachRecord(int64_t From, int64_t To, const std::function<bool(TRecordReader&)>& Each);

  // ---- Writing: the journal must be locked exclusively ----

  // Start() writes the header for the data file Base into an empty journal, synced with
  // the folder's entry of the journal. Raises EWriteError.
  void Start(const TFileIdentity& Base);
  // ContinueAt() makes new records go at End, where the whole records that Scan() found
  // end, first dropping what follows (a torn tail), synced. Raises EWriteError.
  void ContinueAt(int64_t End);

  // The appends write one record; outside a group they sync it before they return. When
  // that fails the journal is cut back to where it was and EWriteError raised; when even
  // that fails, or the sync failed, the journal is broken (Broken()): its end is unknown
  // and it takes no more records. Progress, when given, follows the bytes of a long record.
  void AppendInsert(int32_t Index, TDataBlock Data, std::string_view Comment,
                    const TProgress& Progress = {});
  void AppendDelete(int32_t Index);
  void AppendComment(int32_t Index, std::string_view Comment);
  void AppendOption(TJournalKind Option, bool Value);
  void AppendSaved(const TFileIdentity& File);
  // BeginGroup() starts a group of records; EndGroup() writes its end and syncs them all.
  // CancelGroup() cuts the journal back to where the group began. Groups do not nest.
  void BeginGroup();
  void EndGroup();
  void CancelGroup();

  // Broken() gives why the journal takes no more records, empty while it does.
  const std::string& Broken() const { return FBroken; }
  bool Started() const { return End > 0; }
  // Records() counts the records written since the journal was opened; Length() is where
  // the next one goes.
  int64_t Records() const { return Count; }
  int64_t Length() const { return End; }

  // Replace() makes a new journal for the data file Base beside this one: under a
  // temporary name, holding a copy of this journal's records [From, To), synced and
  // locked; then it takes this journal's name. With SetAsideAs, this journal keeps that
  // name first (exchanged with the new one in one step where the file system can, else
  // copied and synced before its name is given away). This journal stays open, with its
  // lock, until it goes. Owner: the user whom a journal made by root is given. Raises
  // EFCreateError or EWriteError; this journal's name is then as it was.
  std::unique_ptr<TEditJournal> Replace(const TFileIdentity& Base, int64_t From, int64_t To,
                                        const std::filesystem::path& SetAsideAs = {},
                                        int64_t Owner = -1, int64_t Group = -1);

  // Remove() deletes the journal's name, synced; the open file stays usable until it goes.
  // Raises nothing.
  void Remove();

  // HolderText() says who holds the journal's lock when Lock() failed: "it is being edited
  // by another program (process N)", "it is in use by a reader" or "it is being edited by
  // another program".
  std::string HolderText() const;
  // HeldByReaders() tells whether only readers hold it (shared locks).
  bool HeldByReaders() const;
  // Holder() is the process that holds it exclusively, when alive; else 0.
  int64_t Holder() const;

  const std::filesystem::path& FileName() const { return File.Name(); }
  int Descriptor() const { return File.Descriptor(); }

 private:
  explicit TEditJournal(TFile File);
  void Append(TJournalKind Kind, std::initializer_list<std::string_view> Pieces,
              const TProgress& Progress);
  void Sync();

  TFile File;
  int64_t End = 0;        // where the next record goes; 0 before the header
  int64_t Count = 0;      // records written since opened
  int64_t GroupStart = -1;  // where the open group began, -1 outside one
  std::string FBroken;
};

// The fields of an insert record's body.
struct TJournalInsert {
  int32_t Index;
  int32_t DataSize;
  int64_t CommentAt;  // where the comment starts in the body
  int64_t CommentLength;
};

// DecodeInsertHead() reads the fixed fields of an insert record from the first 8 bytes of
// its body of Length bytes; false when they do not fit it.
bool DecodeInsertHead(const uint8_t* Head, int64_t Length, TJournalInsert& Out);
// DecodeIndex() reads the index that begins a delete or comment body; false when short.
bool DecodeIndex(std::string_view Body, int32_t& Index, std::string_view& Rest);
// DecodeIdentity() reads the body of a saved record; false when it has another length.
bool DecodeIdentity(std::string_view Body, TFileIdentity& Out);

}  // namespace karometto
