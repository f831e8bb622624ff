// BlockStore.h: the storage of a block list, shared by TDataList and TInfoList.
//
// All blocks lie back to back in one buffer, followed by two zero bytes; a table of
// Count + 1 offsets marks where each block begins and ends. Both are kept at their exact
// length: every change resizes them (realloc), there is no spare capacity.
// Invariant: Offsets[0] == 0, Offsets[Count] == Size, the entries never decrease,
//            Data holds Size + 2 bytes of which the last two are zero.
// The store checks no index: the lists check, raise and notify, then call it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "datalist/DataBlock.h"

namespace karometto {

namespace detail {
class TBinaryScans;
}

class TBlockStore {
 public:
  TBlockStore();  // empty: two zero bytes, one offset 0
  ~TBlockStore();
  TBlockStore(const TBlockStore&) = delete;
  TBlockStore& operator=(const TBlockStore&) = delete;

  int32_t Count() const { return FCount; }
  int32_t Size() const { return FSize; }
  const uint8_t* Data() const { return FData; }
  const int32_t* Offsets() const { return FOffsets; }
  int32_t Offset(int32_t Index) const { return FOffsets[Index]; }
  void SetOffset(int32_t Index, int32_t Value);
  int32_t BlockSize(int32_t Index) const { return FOffsets[Index + 1] - FOffsets[Index]; }

  // Block() returns a view of block Index (0 <= Index < Count).
  TDataBlock Block(int32_t Index) const { return {FData + FOffsets[Index], BlockSize(Index)}; }
  // All() returns a view of all data bytes.
  TDataBlock All() const { return {FData, FSize}; }

  // CheckRoom() raises ERangeError when adding a block of Bytes bytes would take Size or
  // Count past 2^31 - 1. Insert() checks the same; lists call it before they notify.
  void CheckRoom(int64_t Bytes) const;

  // Insert() puts a copy of the Size bytes at Data before block Index (0 <= Index <=
  // Count). Data may point into this store's own buffer. Raises std::bad_alloc (store
  // unchanged) or ERangeError as CheckRoom().
  void Insert(int32_t Index, const uint8_t* Data, int32_t Size);

  // InsertFilled() makes room for a block of Size bytes before block Index (0 <= Index <=
  // Count), growing the buffer once, and lets Fill write the block's bytes into their place
  // (Fill gets it): a large block read from a file is never held twice. What Fill raises
  // takes the room away again, the store as it was. Raises std::bad_alloc (store unchanged)
  // or ERangeError as CheckRoom().
  void InsertFilled(int32_t Index, int32_t Size, const std::function<void(uint8_t* Into)>& Fill);

  // Delete() removes block Index (0 <= Index < Count).
  void Delete(int32_t Index);

  // Remove() removes the blocks of Indexes (ascending, each 0 <= Index < Count) in one
  // pass; the others keep their order. Raises nothing.
  void Remove(std::span<const int32_t> Indexes) noexcept;

  // Clear() leaves the store empty.
  void Clear();

  // CopyFrom() makes this store an exact copy of Source (which may be itself).
  void CopyFrom(const TBlockStore& Source);

  // Adopt() replaces the content by Count blocks of Size bytes held in buffers allocated
  // with malloc, which the store takes over: Offsets with Count + 1 valid entries, Data
  // with Size + 2 bytes whose last two the store sets to zero.
  void Adopt(int32_t Count, int32_t Size, int32_t* Offsets, uint8_t* Data);

  // Swap() exchanges the contents of two stores.
  void Swap(TBlockStore& Other) noexcept;

  // IndexOf() returns the index of the first block equal to (Data, Size), or -1.
  int32_t IndexOf(const uint8_t* Data, int32_t Size) const;

  // Equal() tells whether blocks A and B have the same size and bytes.
  bool Equal(int32_t A, int32_t B) const;

  // HasDuplicates() tells whether some two blocks are equal.
  bool HasDuplicates() const;

  // Duplicates() returns, in ascending order, the index of every block that is equal to a
  // block before it: what is left when they go holds each content once, at its first place.
  std::vector<int32_t> Duplicates() const;

  // HoldsRunByte() tells whether block Index holds a byte that binary notation spells out:
  // a binary byte (ContainsBinary()), or with Control also a byte below 0x20
  // (ContainsBinaryOrControl()). A block of 1 MiB or more is read once, and what was found
  // is kept while the block stays as it is: inserts and deletes of other blocks keep it,
  // any other change of the store forgets it. Progress(Done, Total) is told of each piece
  // of a long reading and may return false to stop it: nothing is returned then, and the
  // next call goes on from where it stopped. KnownRunByte() is the answer when it is known
  // without reading. Both are safe in several threads at once (but not beside a change).
  std::optional<bool> HoldsRunByte(
      int32_t Index, bool Control,
      const std::function<bool(int64_t Done, int64_t Total)>& Progress = {}) const;
  std::optional<bool> KnownRunByte(int32_t Index, bool Control) const;
  // LosslessRunForm() tells, in the same way, whether DataToLosslessText() writes block
  // Index in the run form (LosslessRunForm() of Notation.h).
  std::optional<bool> LosslessRunForm(
      int32_t Index, bool Control,
      const std::function<bool(int64_t Done, int64_t Total)>& Progress = {}) const;

  // ScanSome() reads, for about Bytes bytes, in the blocks of 1 MiB or more that
  // HoldsRunByte() would have to read, so that it answers them at once later; it returns
  // true once none is left. For idle time: a viewer calls it until it returns true, and
  // again after each change.
  bool ScanSome(int64_t Bytes) const;

  // ReadBlockFile() reads a whole file that is to become one block of this store (opened
  // for reading, other writers denied). Raises the file errors of TFileStream, or
  // ERangeError as CheckRoom() before reading a file too large to fit.
  std::string ReadBlockFile(const std::filesystem::path& FileName) const;

 private:
  // EachDuplicate() calls Found(Index) for every block equal to an earlier one, in
  // ascending order, while Found returns true.
  template <class F>
  void EachDuplicate(F Found) const;

  std::unique_ptr<detail::TBinaryScans> FScans;  // what HoldsRunByte() found
  int32_t FCount = 0;
  uint8_t* FData = nullptr;
  int32_t FSize = 0;
  int32_t* FOffsets = nullptr;
};

}  // namespace karometto
