#include "EditSteps.h"

#include <algorithm>
#include <exception>

#include "infolist/DataFile.h"
#include "infolist/InfoList.h"
#include "platform/Crc32c.h"

namespace karometto {
namespace {

// The bytes a kept block stands for, from memory or the history file.
std::string BytesOf(const TKeptBytes& Kept, const TKeptReader& Read) {
  return Kept.Offset >= 0 ? Read(Kept) : Kept.Memory;
}

TKeptBytes Keep(std::string Bytes) {
  TKeptBytes kept;
  kept.Known = true;
  kept.Size = static_cast<int64_t>(Bytes.size());
  kept.Memory = std::move(Bytes);
  return kept;
}

// PutBack() inserts a block that an earlier edit took out, at its old place, whatever
// the duplicate control says: a list that held it holds it again.
void PutBack(TDataFile& File, TInfoList& List, int32_t Index, const std::string& Bytes,
             const std::string& Comment) {
  const TDataBlock block{reinterpret_cast<uint8_t*>(const_cast<char*>(Bytes.data())),
                         static_cast<int32_t>(Bytes.size())};
  if (!List.AllowOverlapping() && List.Storage().IndexOf(block.Data, block.Size) >= 0)
    File.SetAllowOverlapping(true);
  File.InsertData(Index, block, Comment);
}

// InGroup() runs Edits as one group of the journal, given up wholly on an error.
void InGroup(TDataFile& File, const std::function<void()>& Edits) {
  File.BeginGroup();
  try {
    Edits();
  } catch (...) {
    try {
      File.CancelGroup();
    } catch (...) {
      // The list is as it was; what the journal could not take back, it says itself.
    }
    throw;
  }
  File.EndGroup();
}

void Redo(TDataFile& File, TInfoList& List, TEditAction& Action, const TKeptReader& Read) {
  switch (Action.Kind) {
    case TEditAction::TKind::Insert:
      PutBack(File, List, Action.Index, BytesOf(Action.Data, Read), Action.Comment);
      break;
    case TEditAction::TKind::Delete:
      File.Delete(Action.Index);
      break;
    case TEditAction::TKind::Comment:
      File.SetComment(Action.Index, Action.Comment);
      break;
    case TEditAction::TKind::AllowOverlapping:
      File.SetAllowOverlapping(Action.Value);
      break;
    case TEditAction::TKind::BinaryOperation:
      File.SetBinaryOperation(Action.Value);
      break;
  }
}

void Undo(TDataFile& File, TInfoList& List, TEditAction& Action, const TKeptReader& Read) {
  switch (Action.Kind) {
    case TEditAction::TKind::Insert: {
      TRemovedBlock removed = File.Delete(Action.Index);
      if (!Action.Data.Known) Action.Data = Keep(std::move(removed.Data));
      break;
    }
    case TEditAction::TKind::Delete:
      PutBack(File, List, Action.Index, BytesOf(Action.Data, Read), Action.Comment);
      break;
    case TEditAction::TKind::Comment:
      File.SetComment(Action.Index, Action.OldComment);
      break;
    case TEditAction::TKind::AllowOverlapping:
      // Switching duplicates off again must not remove a block that no step recorded.
      if (!Action.OldValue && Action.Removed.empty() && List.HasDuplicates())
        throw EHistoryMismatch("The list holds equal blocks: duplicates cannot be switched off again");
      // The removed blocks go back with duplicates allowed, then the option as it was.
      if (!Action.Removed.empty()) File.SetAllowOverlapping(true);
      for (const TRemovedEntry& entry : Action.Removed)
        File.InsertData(entry.Index,
                        {reinterpret_cast<uint8_t*>(const_cast<char*>(
                             BytesOf(entry.Data, Read).data())),
                         static_cast<int32_t>(entry.Data.Size)},
                        entry.Comment);
      if (Action.OldValue != List.AllowOverlapping()) File.SetAllowOverlapping(Action.OldValue);
      break;
    case TEditAction::TKind::BinaryOperation:
      File.SetBinaryOperation(Action.OldValue);
      break;
  }
}

}  // namespace

int64_t TEditStep::KeptBytes() const {
  int64_t bytes = 0;
  for (const TEditAction& action : Actions) {
    bytes += action.Data.Size + static_cast<int64_t>(action.Comment.size() + action.OldComment.size());
    for (const TRemovedEntry& entry : action.Removed)
      bytes += entry.Data.Size + static_cast<int64_t>(entry.Comment.size());
  }
  return bytes;
}

std::string RawComment(const TInfoList& List, int32_t Index) {
  const TDataBlock comment = List.Comments().Storage().Block(Index);
  return {reinterpret_cast<const char*>(comment.Data), static_cast<size_t>(comment.Size)};
}

std::string BlockBytes(const TInfoList& List, int32_t Index) {
  const TDataBlock block = List.Storage().Block(Index);
  return {reinterpret_cast<const char*>(block.Data), static_cast<size_t>(block.Size)};
}

namespace {

// The hash of a block with its comment; Done is told of the block's bytes as they go.
uint64_t HashBlock(const TInfoList& List, int32_t Index, const std::function<void(int64_t)>& Done) {
  constexpr size_t kPiece = size_t{16} << 20;
  const TDataBlock data = List.Storage().Block(Index);
  const TDataBlock comment = List.Comments().Storage().Block(Index);
  // The sizes go in too, so that bytes moved between a block and its comment tell.
  uint32_t dataCrc = static_cast<uint32_t>(data.Size);
  for (size_t at = 0; at < static_cast<size_t>(data.Size); at += kPiece) {
    const size_t n = std::min(kPiece, static_cast<size_t>(data.Size) - at);
    dataCrc = Crc32c(dataCrc, data.Data + at, n);
    if (Done) Done(static_cast<int64_t>(n));
  }
  const uint32_t commentCrc =
      Crc32c(static_cast<uint32_t>(comment.Size), comment.Data, static_cast<size_t>(comment.Size));
  return uint64_t{dataCrc} << 32 | commentCrc;
}

}  // namespace

uint64_t TBlockHashes::BlockHash(const TInfoList& List, int32_t Index) {
  return HashBlock(List, Index, {});
}

void TBlockHashes::Build(const TInfoList& List, const std::function<void(int64_t, int64_t)>& Progress) {
  FHashes.clear();
  FHashes.reserve(static_cast<size_t>(List.Count()));
  int64_t done = 0;
  const int64_t total = List.Size();
  for (int32_t i = 0; i < List.Count(); ++i) {
    FHashes.push_back(HashBlock(List, i, [&](int64_t Bytes) {
      done += Bytes;
      if (Progress) Progress(done, total);
    }));
  }
  FBuilt = true;
}

void TBlockHashes::Clear() {
  FHashes.clear();
  FBuilt = false;
}

void TBlockHashes::Inserted(const TInfoList& List, int32_t Index) {
  FHashes.insert(FHashes.begin() + Index, BlockHash(List, Index));
}

void TBlockHashes::Erased(int32_t Index) { FHashes.erase(FHashes.begin() + Index); }

void TBlockHashes::Follow(const TInfoList& List, const TEditAction& Action, bool Undone) {
  if (!FBuilt) return;
  using TKind = TEditAction::TKind;
  switch (Action.Kind) {
    case TKind::Insert:
    case TKind::Delete:
      if ((Action.Kind == TKind::Insert) != Undone)
        Inserted(List, Action.Index);
      else
        Erased(Action.Index);
      break;
    case TKind::Comment:
      FHashes[static_cast<size_t>(Action.Index)] = BlockHash(List, Action.Index);
      break;
    case TKind::AllowOverlapping:
      if (Undone) {
        for (const TRemovedEntry& entry : Action.Removed) Inserted(List, entry.Index);
      } else {
        for (auto entry = Action.Removed.rbegin(); entry != Action.Removed.rend(); ++entry)
          Erased(entry->Index);
      }
      break;
    case TKind::BinaryOperation:
      break;
  }
}

TListState TBlockHashes::State(const TInfoList& List) const {
  return {List.Count(), List.Size(),
          Crc32c(0, FHashes.data(), FHashes.size() * sizeof(uint64_t))};
}

void RedoStep(TDataFile& File, TInfoList& List, TEditStep& Step, TBlockHashes& Hashes,
              const TKeptReader& Read) {
  InGroup(File, [&] {
    for (TEditAction& action : Step.Actions) Redo(File, List, action, Read);
  });
  for (const TEditAction& action : Step.Actions) Hashes.Follow(List, action, false);
}

void UndoStep(TDataFile& File, TInfoList& List, TEditStep& Step, TBlockHashes& Hashes,
              const TKeptReader& Read) {
  // The bytes an undo keeps count only once the whole step is taken back.
  std::vector<TKeptBytes> before;
  for (const TEditAction& action : Step.Actions) before.push_back(action.Data);
  try {
    InGroup(File, [&] {
      for (auto action = Step.Actions.rbegin(); action != Step.Actions.rend(); ++action)
        Undo(File, List, *action, Read);
    });
  } catch (...) {
    for (size_t k = 0; k < before.size(); ++k) Step.Actions[k].Data = std::move(before[k]);
    throw;
  }
  for (auto action = Step.Actions.rbegin(); action != Step.Actions.rend(); ++action)
    Hashes.Follow(List, *action, true);
}

}  // namespace karometto
