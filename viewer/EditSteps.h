// EditSteps.h: the steps of the window's undo history. A step is what one command changed
// in the list (a block typed, files dropped, a deletion, a comment, an option and the
// duplicates it removed), kept as the edits that make it again and take it back. Both go
// through the data file (DataFile.h), as one step of its journal: an undo or a redo is an
// edit like any other, and a crash after it keeps it.
//
// Plain C++: the undo stack of the window (UndoHistory.h) and its file (HistoryFile.h)
// hold the steps.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Exceptions.h"

namespace karometto {

// EHistoryMismatch: the list is not as the undo history expects it (a step cannot be
// taken back without changing what no step recorded); the history cannot go on from here.
class EHistoryMismatch : public Exception {
 public:
  using Exception::Exception;
};

class TDataFile;
class TInfoList;

// The bytes of a block that a step keeps: in memory until they are written to the history
// file, then only there, at Offset. The bytes of a block that a step inserted are not kept
// at first (the list has them): an undo, which takes the block out, keeps them for a redo.
struct TKeptBytes {
  bool Known = false;
  int64_t Size = 0;
  std::string Memory;   // while Offset is -1
  int64_t Offset = -1;  // in the history file
};

// A block that switching "重複文字列" off removed.
struct TRemovedEntry {
  int32_t Index = 0;  // where it was, in the list before the removal
  std::string Comment;
  TKeptBytes Data;
};

// One edit of a step.
struct TEditAction {
  enum class TKind : uint8_t {
    Insert = 1,            // block Data with Comment put in at Index
    Delete = 2,            // block Index (Data, Comment) taken out
    Comment = 3,           // the comment of block Index from OldComment to Comment
    AllowOverlapping = 4,  // the option from OldValue to Value; Removed: what that removed
    BinaryOperation = 5,   // the option from OldValue to Value
  };
  TKind Kind = TKind::Insert;
  int32_t Index = 0;
  std::string Comment;     // as the list keeps it (binary notation where it has binary)
  std::string OldComment;
  TKeptBytes Data;
  bool Value = false;
  bool OldValue = false;
  std::vector<TRemovedEntry> Removed;
};

// The list as a step leaves it, known without its bytes: its count, its size and the
// CRC-32C of the hashes of its blocks with their comments (TBlockHashes).
struct TListState {
  int32_t Count = 0;
  int64_t Size = 0;
  uint32_t BlocksCrc = 0;
  friend bool operator==(const TListState&, const TListState&) = default;
};

struct TEditStep {
  std::string Caption;  // what the step did, in UTF-8 ("インデックス番号 3 の削除")
  std::vector<TEditAction> Actions;
  TListState After;     // the list after the step
  int32_t Focus = 0;    // the index that shows the step best

  // KeptBytes() is how many bytes of blocks and comments the step keeps.
  int64_t KeptBytes() const;
};

// TBlockHashes holds a hash of every block of a list with its comment, kept up to date
// edit by edit, so that the state of a list (TListState) is known at the cost of its block
// count, not of its bytes. Only building it reads every byte.
class TBlockHashes {
 public:
  // Build() hashes every block of List; Progress is told the bytes done of the total.
  void Build(const TInfoList& List, const std::function<void(int64_t, int64_t)>& Progress = {});
  bool Built() const { return FBuilt; }
  void Clear();

  // Follow() brings the hashes up to date after Action was made (Undone: taken back) in
  // List, which now holds the result.
  void Follow(const TInfoList& List, const TEditAction& Action, bool Undone);

  TListState State(const TInfoList& List) const;

  // BlockHash() is the hash of block Index of List with its comment.
  static uint64_t BlockHash(const TInfoList& List, int32_t Index);

 private:
  void Inserted(const TInfoList& List, int32_t Index);
  void Erased(int32_t Index);

  std::vector<uint64_t> FHashes;
  bool FBuilt = false;
};

// The reader of kept bytes that live in the history file.
using TKeptReader = std::function<std::string(const TKeptBytes&)>;

// RedoStep() makes the step's edits again, in order; UndoStep() takes them back in the
// reverse order, keeping the bytes of the blocks it takes out (inserted ones) in the step.
// Each is one group of the data file's journal: on an error (raised on), nothing of it
// stays in the list or the journal. A block that must go back in while duplicates are not
// allowed and an equal one is there allows them first: the list is put back as it was.
// Hashes follows every edit.
void RedoStep(TDataFile& File, TInfoList& List, TEditStep& Step, TBlockHashes& Hashes,
              const TKeptReader& Read);
void UndoStep(TDataFile& File, TInfoList& List, TEditStep& Step, TBlockHashes& Hashes,
              const TKeptReader& Read);

// RawComment() is the comment of block Index as the list keeps its bytes.
std::string RawComment(const TInfoList& List, int32_t Index);
// BlockBytes() is a copy of the bytes of block Index.
std::string BlockBytes(const TInfoList& List, int32_t Index);

}  // namespace karometto
