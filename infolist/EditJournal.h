// EditJournal.h: TEditJournal, the file beside a data file that records the edits made
// since the data file was last saved. Each record is on disk before its edit counts as
// done, so a crash or kill loses at most the edit being made; the next program to open the
// data file replays the records (DataFile.h). The journal's lock (flock) also tells other
// programs that the data file is being edited.
//
//   journal  := header record*
//   header   := magic[8] pid:int64le base:identity crc:uint32le
//   magic    := "KRMTJRN" 0x01
//   identity := exists:uint8 device:uint64le inode:uint64le size:int64le mtime-ns:int64le
//   record   := kind:uint8 length:uint64le body[length] crc:uint32le
//   body     := insert:            index:int32le data-size:int32le data comment
//            |  delete:            index:int32le
//            |  comment:           index:int32le comment
//            |  allow-overlapping: value:uint8
//            |  binary-operation:  value:uint8
//            |  saved:             identity
// base names the data file that the edits apply to; pid is the process that writes the
// journal. Each crc is the CRC-32C of the bytes before it in its header or record. The
// first record that ends early or fails its crc ends the journal: a write cut short by a
// kill leaves one. A saved record says that the data file was about to be replaced by a
// file with that identity holding every edit before it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "datalist/DataBlock.h"
#include "platform/FileIdentity.h"
#include "platform/ProgressStream.h"

namespace karometto {

enum class TJournalKind : uint8_t {
  Insert = 1,
  Delete = 2,
  Comment = 3,
  AllowOverlapping = 4,
  BinaryOperation = 5,
  Saved = 6,
};

// One whole record as found in the file: its kind, and where its body lies.
struct TJournalRecord {
  TJournalKind Kind;
  int64_t Start;  // where the record begins
  int64_t BodyOffset;
  int64_t BodyLength;
};

// What a journal holds.
struct TJournalContents {
  bool HeaderValid = false;  // false for an empty file or a damaged header
  int64_t Pid = 0;
  TFileIdentity Base;
  std::vector<TJournalRecord> Records;  // the whole records, in order
  int64_t End = 0;     // where the whole records end (the header's end when none)
  bool Torn = false;   // bytes follow End that are no whole record
  std::string TornReason;  // what is wrong with them, in words
};

class TEditJournal {
 public:
  // Create() opens the journal for writing, creating it (owner-only) when missing; the
  // caller then locks it. Raises EFCreateError naming the path and the reason.
  static std::unique_ptr<TEditJournal> Create(const std::filesystem::path& FileName);

  // OpenExisting() opens a journal for reading; returns null when there is none. Raises
  // EFOpenError for other failures.
  static std::unique_ptr<TEditJournal> OpenExisting(const std::filesystem::path& FileName);

  ~TEditJournal();  // closes the file, which releases its lock
  TEditJournal(const TEditJournal&) = delete;
  TEditJournal& operator=(const TEditJournal&) = delete;

  // TryLock() takes the lock without waiting: exclusive for a writer, shared for a reader.
  // Returns false when another program holds a lock that conflicts.
  bool TryLock(bool Exclusive);

  // StillNamed() tells whether the journal's name still leads to this open file; after a
  // lock is won it may not, when its last holder removed it meanwhile.
  bool StillNamed() const;

  // Read() scans the whole file: header and whole records (their checksums checked).
  // Raises EReadError.
  TJournalContents Read();

  // Body() reads the body of a record that Read() found. Raises EReadError.
  std::string Body(const TJournalRecord& Record);

  // Start() empties the journal and writes a header for the data file Base, synced.
  // Resume() rewrites the header for this process and cuts the file at End, keeping the
  // whole records before it, synced. Both raise EWriteError.
  void Start(const TFileIdentity& Base);
  void Resume(const TFileIdentity& Base, int64_t End);

  // The appends write one record and sync it before they return. When that fails, the
  // journal is cut back to where it was and EWriteError raised. Progress, when given,
  // follows the bytes of a long record.
  void AppendInsert(int32_t Index, TDataBlock Data, std::string_view Comment,
                    const TProgress& Progress = {});
  void AppendDelete(int32_t Index);
  void AppendComment(int32_t Index, std::string_view Comment);
  void AppendOption(TJournalKind Option, bool Value);
  void AppendSaved(const TFileIdentity& File);

  // Records() tells how many records were appended or kept since Start() or Resume().
  int64_t Records() const { return Count; }

  // Remove() deletes the journal's name; the open file stays usable until destruction.
  void Remove();

  const std::filesystem::path& FileName() const { return Path; }

 private:
  TEditJournal(int Descriptor, std::filesystem::path FileName);
  void Append(TJournalKind Kind, const std::vector<std::string_view>& Pieces,
              const TProgress& Progress);
  void WriteAt(int64_t Offset, const void* Data, size_t Length);
  void Sync();

  int Fd;
  std::filesystem::path Path;
  int64_t End = 0;    // where the next record goes
  int64_t Count = 0;  // records since Start() or Resume()
};

// The fields of an insert record's body.
struct TJournalInsert {
  int32_t Index;
  std::string_view Data;
  std::string_view Comment;
};

// DecodeInsert() and the like read a record body; they return false for a body that does
// not have the shape of its kind.
bool DecodeInsert(std::string_view Body, TJournalInsert& Out);
bool DecodeIndex(std::string_view Body, int32_t& Index, std::string_view& Rest);
bool DecodeIdentity(std::string_view Body, TFileIdentity& Out);

}  // namespace karometto
