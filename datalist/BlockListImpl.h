// BlockListImpl.h: the members of TBlockList (BlockList.h), the part of TDataList and
// TInfoList written once; and CutIntoBlocks, the cut of the chunked import.
//
// Included by the lists' sources (and by the image splice, for CutIntoBlocks) only. Each
// list instantiates TBlockList for itself once (DataList.cpp, InfoListStorage.cpp); its
// header declares that instantiation extern.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "datalist/BlockList.h"
#include "datalist/ByteClasses.h"
#include "datalist/Dump.h"
#include "datalist/ListImageFormat.h"
#include "datalist/Notation.h"
#include "platform/Component.h"
#include "platform/Exceptions.h"
#include "platform/FileStream.h"
#include "platform/SafeSave.h"
#include "platform/Stream.h"

namespace karometto {

// CutIntoBlocks() cuts the whole of Stream, from its start, into blocks as the lists'
// ImportFromStream does, and hands each to AddChunk(Number, Data, Size) (a buffer of its
// own, valid during the call). Count is the most blocks (-1: as many as needed; 0: one
// block of everything), Length the length of a block. Parameters out of range (Count
// -1..1024, Length a multiple of 1024 in 1024..262144) make it do nothing at all;
// otherwise Start() runs once the stream's size is known, before the first block. A cut
// never separates CR from what follows it, nor a lead byte (by the system rule) from its
// second byte: the block then takes one more byte. Raises ERangeError, before Start(),
// when Count is 0 and the stream is too long for one block.
template <class FStart, class FAdd>
void CutIntoBlocks(TStream& Stream, int32_t Count, int32_t Length, FStart Start, FAdd AddChunk) {
  if (Count < -1 || Count > 1024) return;
  if (Length < 1024 || Length > 262144 || Length % 1024 != 0) return;
  // The import starts at byte 0 wherever the caller left the stream, and the position is not put
  // back afterwards.
  Stream.SetPosition(0);
  const int64_t total = Stream.Size();
  if (Count == 0 && total > INT32_MAX) RaiseCapacityError(0, total);
  Start();
  // An empty stream ends here with Start() already run, so an import from it leaves the list
  // cleared. With Count 0 this also keeps the division below from having a chunk of 0.
  if (total == 0) return;
  const int64_t chunk = Count == 0 ? total : Length;
  // Rounded up, so that a shorter rest gets a block too: 2500 bytes at Length 1024 give (2500 +
  // 1023) / 1024 = 3 blocks. A positive Count caps this, and bytes beyond the capped blocks are
  // not imported.
  const int64_t needed = (total + chunk - 1) / chunk;
  const int64_t blocks = Count <= 0 ? needed : std::min<int64_t>(Count, needed);
  // The spare room takes the byte that may be read beyond the chunk length below. The one buffer
  // serves all the blocks, so AddChunk has to copy what it wants to keep.
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[static_cast<size_t>(chunk) + 4]);
  for (int64_t k = 0; k < blocks; ++k) {
    int64_t got = Stream.Read(buffer.get(), chunk);
    // The last block takes no extra byte, because no block follows that the cut could separate it
    // from. An extra byte moves the later cuts along: 2048 bytes at Length 1024 with CR as byte
    // 1023 give blocks of 1025 and 1023 bytes.
    if (k < blocks - 1 && got > 0) {
      const uint8_t last = buffer[got - 1];
      const auto position = static_cast<int32_t>(got - 1);
      if (last == '\r' || SystemByteType(buffer.get(), position) == kLeadByte)
        got += Stream.Read(buffer.get() + got, 1);
    }
    AddChunk(k, buffer.get(), static_cast<int32_t>(got));
  }
}

namespace detail {

// The bytes of a block record, without its comment.
inline TDataBlock Bytes(const TDataBlock& Block) { return Block; }
inline TDataBlock Bytes(const TInfoBlock& Block) { return {Block.Data, Block.Size}; }

// The bytes of block records: the records themselves when they are TDataBlock.
inline std::span<const TDataBlock> Bytes(std::span<const TDataBlock> Blocks) { return Blocks; }
// Only the records are copied; their Data still points at the caller's bytes. Passed on as a
// temporary, the vector lives until the conversion it is given to has returned.
inline std::vector<TDataBlock> Bytes(std::span<const TInfoBlock> Blocks) {
  std::vector<TDataBlock> out;
  out.reserve(Blocks.size());
  for (const TInfoBlock& block : Blocks) out.push_back(Bytes(block));
  return out;
}

}  // namespace detail

// ---- Common steps ----

template <class TList, class TBlock, class TBase, class... TComment>
TBlockList<TList, TBlock, TBase, TComment...>::TTextBlock::TTextBlock(TBlockList& List,
                                                                      const std::string& Text)
    : Block(List.FBinaryOperation ? List.Self().TextToData(Text) : MakeBlock(BlockOf(Text))),
      Owned(List.FBinaryOperation) {}

// Frees only what TextToData() made. Without FBinaryOperation the block was made over the caller's
// Text, which has to outlive this object. Owned keeps the mode of the moment of construction, so
// that a later change of FBinaryOperation cannot lead to the wrong choice here.
template <class TList, class TBlock, class TBase, class... TComment>
TBlockList<TList, TBlock, TBase, TComment...>::TTextBlock::~TTextBlock() {
  if (Owned) FreeData(Block);
}

// Takes over the pointer, not the bytes, so the result is good for as long as Bytes.Data is. The
// braces also give a record that has a Comment an empty one.
template <class TList, class TBlock, class TBase, class... TComment>
TBlock TBlockList<TList, TBlock, TBase, TComment...>::MakeBlock(const TDataBlock& Bytes) {
  TBlock block{};
  block.Data = Bytes.Data;
  block.Size = Bytes.Size;
  return block;
}

// The fold assigns the comment when TComment holds one and expands to nothing when the pack is
// empty, so one body serves lists with and without comments.
template <class TList, class TBlock, class TBase, class... TComment>
TBlock TBlockList<TList, TBlock, TBase, TComment...>::Commented(TBlock Block, TComment... Comment) {
  ((Block.Comment = Comment), ...);
  return Block;
}

// Reads through the list's own getter. For a list of commented blocks GetBlock() brings the
// comment along, which Move() and AddList() need to carry it to the new place.
template <class TList, class TBlock, class TBase, class... TComment>
TBlock TBlockList<TList, TBlock, TBase, TComment...>::Item(int32_t Index) {
  if constexpr (std::is_same_v<TBlock, TDataBlock>)
    return Self().GetData(Index);
  else
    return Self().GetBlock(Index);
}

// On an empty list the range is 0..-1, so every index is refused. The result is a view of the
// store, to be used before the next change to the list.
template <class TList, class TBlock, class TBase, class... TComment>
TDataBlock TBlockList<TList, TBlock, TBase, TComment...>::CheckedBlock(int32_t Index) const {
  CheckRange(Index, 0, Count() - 1);
  return Store.Block(Index);
}

// Makes every check of an insert before DoChange() is called, so that a refused or failing one
// changes nothing and tells no handler. Index may equal Count(), which appends. False means a
// duplicate that the list does not allow; the other refusals raise.
template <class TList, class TBlock, class TBase, class... TComment>
bool TBlockList<TList, TBlock, TBase, TComment...>::AcceptsInsert(int32_t Index,
                                                                  const TBlock& Block) {
  CheckRange(Index, 0, Count());
  if (Block.Size < 0) RaiseDataSizeError(Block.Size);
  // While Move() runs, the block is still at its old place and would be found as its own
  // duplicate; FMoving lifts the check for that insert.
  if (!FAllowOverlapping && !FMoving && Self().IndexOfData(Block) != -1) return false;
  Store.CheckRoom(Block.Data != nullptr ? Block.Size : 0);
  return true;
}

// Runs Work as one change: the handlers hear of it once before and once after, and not of the
// single inserts and deletes within. The gate is open afterwards whatever it was before, so a step
// that runs inside another one's Work has to use Restoring() instead.
template <class TList, class TBlock, class TBase, class... TComment>
template <class F>
auto TBlockList<TList, TBlock, TBase, TComment...>::Compound(F Work) {
  DoChange();
  FNotifyEnabled = false;
  struct TReopen {
    bool& Gate;
    ~TReopen() { Gate = true; }
  };
  // The inner scope ends, and the gate opens, before DoChanged(), which would otherwise stay
  // silent. It opens as well when Work throws, but then DoChanged() is not reached. The result is
  // kept in a variable, so Work must return a value; those with nothing to tell return 0.
  auto result = [&] {
    TReopen reopen{FNotifyEnabled};
    return Work();
  }();
  DoChanged();
  return result;
}

// Like Compound(), but puts the gate back as it was found. Called with the gate closed, as when
// AssignFrom() removes duplicates, it tells nobody and leaves the gate closed for the rest of the
// outer work.
template <class TList, class TBlock, class TBase, class... TComment>
template <class F>
auto TBlockList<TList, TBlock, TBase, TComment...>::Restoring(F Work) {
  const bool remembered = FNotifyEnabled;
  DoChange();
  if (remembered) FNotifyEnabled = false;
  struct TRestore {
    bool& Gate;
    bool Value;
    ~TRestore() { Gate = Value; }
  };
  auto result = [&] {
    TRestore restore{FNotifyEnabled, remembered};
    return Work();
  }();
  DoChanged();
  return result;
}

template <class TList, class TBlock, class TBase, class... TComment>
template <class F>
void TBlockList<TList, TBlock, TBase, TComment...>::AssignFrom(TPersistent* Source, F CopyMore) {
  Compound([&] {
    // Must come before Clear(), which would empty the source along with the list.
    if (Source == this) return 0;
    // The cast gives null for a null Source as well as for one of another class. Both leave
    // through the raise below, while the list still has its blocks.
    auto* source = dynamic_cast<TList*>(Source);
    if (source == nullptr) Self().TPersistent::Assign(Source);  // raises
    Self().Clear();
    Store.CopyFrom(source->Store);
    FAllowOverlapping = source->FAllowOverlapping;
    FBinaryOperation = source->FBinaryOperation;
    // CopyMore runs before RemoveDuplicates(), so that anything it copies for single blocks is in
    // place and can be taken out together with them.
    CopyMore(*source);
    if (!FAllowOverlapping) Self().RemoveDuplicates();
    return 0;
  });
}

// Keeps the first of equal blocks and removes the later ones: of A B A A, the indexes 2 and 3 go
// and the result is 2. Only the bytes count, so blocks that differ in their comments alone are
// duplicates. With fewer than two blocks it returns without telling the handlers.
template <class TList, class TBlock, class TBase, class... TComment>
template <class F>
int32_t TBlockList<TList, TBlock, TBase, TComment...>::RemoveDuplicateBlocks(F AlsoRemove) {
  if (Count() < 2) return 0;
  return Restoring([&] {
    const std::vector<int32_t> duplicates = Store.Duplicates();
    if (typeid(*this) == typeid(TList)) {
      // No override to tell: take them all out at once rather than by one Delete each,
      // which would move the rest of the list every time.
      AlsoRemove(duplicates);
      // AlsoRemove was given the same ascending indexes, counted before any removal.
      // Store.Remove() cannot throw, so once AlsoRemove has returned, the two stay in step.
      Store.Remove(duplicates);
    } else {
      // From the last, so that the indexes still to come stay where they were.
      for (auto i = duplicates.rbegin(); i != duplicates.rend(); ++i) Self().Delete(*i);
    }
    return static_cast<int32_t>(duplicates.size());
  });
}

template <class TList, class TBlock, class TBase, class... TComment>
template <class F>
void TBlockList<TList, TBlock, TBase, TComment...>::LoadImage(TStream* Stream, int64_t Smallest,
                                                              F Read) {
  // A stream with fewer bytes left than the smallest image leaves the list as it is, without an
  // error and without telling the handlers.
  if (Stream->Size() - Stream->Position() < Smallest) return;
  DoChange();
  Read();
  // A list without duplicates cannot be promised for an image that holds them: keep the
  // blocks and allow duplicates instead.
  if (!FAllowOverlapping && HasDuplicates()) FAllowOverlapping = true;
  DoChanged();
}

// ---- Text conversions ----

template <class TList, class TBlock, class TBase, class... TComment>
TBlock TBlockList<TList, TBlock, TBase, TComment...>::TextToData(const std::string& Text) {
  // The bytes are new ones that belong to the caller; ~TTextBlock() gives them back with
  // FreeData().
  return MakeBlock(karometto::TextToData(Text, FBinaryOperation));
}

template <class TList, class TBlock, class TBase, class... TComment>
std::string TBlockList<TList, TBlock, TBase, TComment...>::DataToText(const TBlock& Block) {
  return karometto::DataToText(detail::Bytes(Block), FDataOption);
}

template <class TList, class TBlock, class TBase, class... TComment>
std::string TBlockList<TList, TBlock, TBase, TComment...>::DataArrayToText(
    std::span<const TBlock> Blocks) {
  return karometto::DataArrayToText(detail::Bytes(Blocks), FDataOption);
}

template <class TList, class TBlock, class TBase, class... TComment>
std::string TBlockList<TList, TBlock, TBase, TComment...>::DataToPlainText(const TBlock& Block) {
  return karometto::DataToPlainText(detail::Bytes(Block));
}

template <class TList, class TBlock, class TBase, class... TComment>
std::string TBlockList<TList, TBlock, TBase, TComment...>::DataArrayToPlainText(
    std::span<const TBlock> Blocks) {
  return karometto::DataArrayToPlainText(detail::Bytes(Blocks));
}

template <class TList, class TBlock, class TBase, class... TComment>
TBlock TBlockList<TList, TBlock, TBase, TComment...>::DumpToData(const std::string& Text) {
  return MakeBlock(karometto::DumpToData(Text));
}

template <class TList, class TBlock, class TBase, class... TComment>
std::string TBlockList<TList, TBlock, TBase, TComment...>::DataToDump(const TBlock& Block,
                                                                      int32_t StartAddress) {
  return karometto::DataToDump(detail::Bytes(Block), StartAddress);
}

template <class TList, class TBlock, class TBase, class... TComment>
std::string TBlockList<TList, TBlock, TBase, TComment...>::DataArrayToDump(
    std::span<const TBlock> Blocks, int32_t StartAddress) {
  return karometto::DataArrayToDump(detail::Bytes(Blocks), StartAddress);
}

template <class TList, class TBlock, class TBase, class... TComment>
std::string TBlockList<TList, TBlock, TBase, TComment...>::DataToDotText(const TBlock& Block) {
  return karometto::DataToDotText(detail::Bytes(Block));
}

template <class TList, class TBlock, class TBase, class... TComment>
std::string TBlockList<TList, TBlock, TBase, TComment...>::DataArrayToDotText(
    std::span<const TBlock> Blocks) {
  return karometto::DataArrayToDotText(detail::Bytes(Blocks));
}

// ---- Editing ----

template <class TList, class TBlock, class TBase, class... TComment>
void TBlockList<TList, TBlock, TBase, TComment...>::Clear() {
  DoChange();
  Store.Clear();
  DoChanged();
}

// The empty function suits a list that keeps nothing for its blocks outside the store. One that
// does has to pass RemoveDuplicateBlocks() a function that removes its own entries too.
template <class TList, class TBlock, class TBase, class... TComment>
int32_t TBlockList<TList, TBlock, TBase, TComment...>::RemoveDuplicates() {
  return RemoveDuplicateBlocks([](const std::vector<int32_t>&) {});
}

template <class TList, class TBlock, class TBase, class... TComment>
int32_t TBlockList<TList, TBlock, TBase, TComment...>::RemoveEmpty() {
  if (Count() == 0) return 0;
  return Restoring([&] {
    int32_t removed = 0;
    // Going down, a removal moves only blocks that were looked at already. Sizes 0, 5, 0 lose
    // index 2, then index 0, and the result is 2. Going up, the block after a removed one would be
    // skipped.
    for (int32_t i = Count() - 1; i >= 0; --i)
      if (Store.BlockSize(i) == 0) {
        Self().Delete(i);
        ++removed;
      }
    return removed;
  });
}

template <class TList, class TBlock, class TBase, class... TComment>
bool TBlockList<TList, TBlock, TBase, TComment...>::IsBinary(int32_t Index) {
  // Index chooses the question: a negative one is answered true without reading, one of a block
  // asks about that block, and anything from Count() on asks about the bytes of the whole list.
  if (Index < 0) return true;
  // The result can be taken unchecked, since a reading comes back without an answer only when a
  // Progress function stops it, and none is given here.
  if (Index < Count()) return *Store.HoldsRunByte(Index, false);
  return ContainsBinary(Store.All().Data, Store.Size());
}

template <class TList, class TBlock, class TBase, class... TComment>
bool TBlockList<TList, TBlock, TBase, TComment...>::HasBinaryData(int32_t Index) {
  // Called for its range check alone. Unlike IsBinary(), this method raises for an index that is
  // no block's.
  CheckedBlock(Index);
  return *Store.HoldsRunByte(Index, FDataOption);
}

template <class TList, class TBlock, class TBase, class... TComment>
void TBlockList<TList, TBlock, TBase, TComment...>::InsertData(int32_t Index, const TBlock& Block) {
  if (!AcceptsInsert(Index, Block)) return;
  DoChange();
  // Null Data gives an empty block whatever Size says. The store copies the bytes before it
  // resizes its buffer, so Block may point into this very list, as it does in Move() and in adding
  // a list to itself.
  Store.Insert(Index, Block.Data, Block.Data != nullptr ? Block.Size : 0);
  DoChanged();
}

template <class TList, class TBlock, class TBase, class... TComment>
void TBlockList<TList, TBlock, TBase, TComment...>::Delete(int32_t Index) {
  CheckRange(Index, 0, Count() - 1);
  DoChange();
  Store.Delete(Index);
  DoChanged();
}

// The first Move() takes A to its place and shifts the blocks between by one, so the second
// fetches B's block from beside its old index. For a b c d e with A = 1 and B = 4, Move(1, 4)
// gives a c d e b and Move(3, 1) gives a e c d b. Neighbours are done after the first.
template <class TList, class TBlock, class TBase, class... TComment>
void TBlockList<TList, TBlock, TBase, TComment...>::Exchange(int32_t A, int32_t B) {
  if (A == B) return;
  Self().Move(A, B);
  if (A < B - 1)
    Self().Move(B - 1, A);
  else if (A > B + 1)
    Self().Move(B + 1, A);
}

// Move is an insert of the block (never refused as a duplicate) and a delete.
template <class TList, class TBlock, class TBase, class... TComment>
void TBlockList<TList, TBlock, TBase, TComment...>::Move(int32_t From, int32_t To) {
  if (From == To) return;
  const TBlock block = Item(From);
  {
    // The destructor takes the flag back even when InsertData() throws; left set, it would let
    // duplicates in from then on.
    struct TMoving {
      bool& Moving;
      explicit TMoving(bool& Flag) : Moving(Flag) { Moving = true; }
      ~TMoving() { Moving = false; }
    } moving(FMoving);
    // Moving up, the old copy still stands in front, so the insert goes one further and the delete
    // brings it back to To. In a b c d, Move(1, 3) inserts at 4, giving a b c d b, then deletes 1:
    // a c d b. Moving down, the insert pushes the old copy to From + 1. Both copies are in the
    // store for a moment, so there must be room for the block twice.
    Self().InsertData(To > From ? To + 1 : To, block);
  }
  Self().Delete(To > From ? From : From + 1);
}

// Only Data is replaced; the size and any comment stay as Item() gave them. The copy is the
// caller's and outlasts later changes to the list.
template <class TList, class TBlock, class TBase, class... TComment>
TBlock TBlockList<TList, TBlock, TBase, TComment...>::CopyData(int32_t Index) {
  TBlock block = Item(Index);
  block.Data = CopyBlock(detail::Bytes(block)).Data;
  return block;
}

// Finds the first block with the same bytes, or -1; a comment plays no part. Null Data or a size
// of 0 finds the first empty block.
template <class TList, class TBlock, class TBase, class... TComment>
int32_t TBlockList<TList, TBlock, TBase, TComment...>::IndexOfData(const TBlock& Block) {
  return Store.IndexOf(Block.Data, Block.Size);
}

template <class TList, class TBlock, class TBase, class... TComment>
int32_t TBlockList<TList, TBlock, TBase, TComment...>::IndexOf(const std::string& Text) {
  const TTextBlock block(*this, Text);
  return Self().IndexOfData(block.Block);
}

template <class TList, class TBlock, class TBase, class... TComment>
int32_t TBlockList<TList, TBlock, TBase, TComment...>::Add(const std::string& Text,
                                                           TComment... Comment) {
  Self().Insert(Count(), Text, Comment...);
  return Count() - 1;
}

template <class TList, class TBlock, class TBase, class... TComment>
void TBlockList<TList, TBlock, TBase, TComment...>::Insert(int32_t Index, const std::string& Text,
                                                           TComment... Comment) {
  // The converted text is freed when this method returns, which is why an insert has to copy the
  // bytes and may not keep the pointer.
  const TTextBlock block(*this, Text);
  Self().InsertData(Index, Commented(block.Block, Comment...));
}

template <class TList, class TBlock, class TBase, class... TComment>
int32_t TBlockList<TList, TBlock, TBase, TComment...>::AddFile(
    const std::filesystem::path& FileName, TComment... Comment) {
  Self().InsertFile(Count(), FileName, Comment...);
  return Count() - 1;
}

template <class TList, class TBlock, class TBase, class... TComment>
void TBlockList<TList, TBlock, TBase, TComment...>::InsertFile(
    int32_t Index, const std::filesystem::path& FileName, TComment... Comment) {
  // The whole file is read before the list is touched, so one that cannot be opened or has no room
  // raises with the blocks unchanged and no handler called.
  const std::string bytes = Store.ReadBlockFile(FileName);
  Self().InsertData(Index, Commented(MakeBlock(BlockOf(bytes)), Comment...));
}

// ---- Persistence and algebra ----

template <class TList, class TBlock, class TBase, class... TComment>
void TBlockList<TList, TBlock, TBase, TComment...>::LoadFromStream(TStream* Stream) {
  LoadImage(Stream, kSmallestListImage, [&] { ReadListImage(*Stream, kDataListName, 0, Store); });
}

template <class TList, class TBlock, class TBase, class... TComment>
void TBlockList<TList, TBlock, TBase, TComment...>::LoadFromFile(
    const std::filesystem::path& FileName) {
  TFileStream file(FileName, TFileMode::OpenRead);
  Self().LoadFromStream(&file);
}

template <class TList, class TBlock, class TBase, class... TComment>
void TBlockList<TList, TBlock, TBase, TComment...>::ReplaceFromFile(
    int32_t Index, const std::filesystem::path& FileName, TComment... Comment) {
  // The room check counts the file on top of everything stored, the block to be replaced included.
  const std::string bytes = Store.ReadBlockFile(FileName);
  Self().ReplaceData(Index, Commented(MakeBlock(BlockOf(bytes)), Comment...));
}

template <class TList, class TBlock, class TBase, class... TComment>
void TBlockList<TList, TBlock, TBase, TComment...>::SaveToStream(TStream* Stream) {
  WriteListImage(*Stream, kDataListName, Store);
}

template <class TList, class TBlock, class TBase, class... TComment>
void TBlockList<TList, TBlock, TBase, TComment...>::SaveToFile(
    const std::filesystem::path& FileName) {
  SaveFileSafely(FileName, [this](TStream& File) { Self().SaveToStream(&File); });
}

template <class TList, class TBlock, class TBase, class... TComment>
void TBlockList<TList, TBlock, TBase, TComment...>::SaveDataToFile(
    int32_t Index, const std::filesystem::path& FileName) {
  // Taken before the file is opened for saving, so a wrong index raises without touching the file.
  const TDataBlock block = CheckedBlock(Index);
  SaveFileSafely(FileName, [&](TStream& File) { File.WriteBuffer(block.Data, block.Size); });
}

// The many exchanges reach the handlers as one change, told even when there are too few blocks to
// sort. Equal blocks may change their order, which shows where their comments differ.
template <class TList, class TBlock, class TBase, class... TComment>
void TBlockList<TList, TBlock, TBase, TComment...>::Sort(bool Ascending) {
  Compound([&] {
    if (Count() > 1) QuickSort(0, Count() - 1, Ascending);
    return 0;
  });
}

template <class TList, class TBlock, class TBase, class... TComment>
int32_t TBlockList<TList, TBlock, TBase, TComment...>::AddList(TList* Other) {
  return Compound([&] {
    const int32_t before = Count();
    // The count is taken once, so adding a list to itself ends after its original blocks.
    // Duplicates may be refused on the way, hence the result is the growth of Count() rather than
    // n.
    const int32_t n = Other->Count();
    for (int32_t i = 0; i < n; ++i) AddData(Other->Item(i));
    return Count() - before;
  });
}

// Removes every block equal to one of Other's, not just the first: x y x x less a list of one x
// leaves y and returns 3. Comments are not compared.
template <class TList, class TBlock, class TBase, class... TComment>
int32_t TBlockList<TList, TBlock, TBase, TComment...>::RemoveList(TList* Other) {
  return Compound([&] {
    const int32_t before = Count();
    const int32_t n = Other->Count();
    for (int32_t i = 0; i < n; ++i) {
      int32_t j = 0;
      // After a delete the next block has moved to j, so j goes on only when nothing was deleted.
      while (j < Count()) {
        if (CompareBlocks(CheckedBlock(j), Other->CheckedBlock(i)) == 0)
          Self().Delete(j);
        else
          ++j;
      }
      if (Count() == 0) break;
    }
    return before - Count();
  });
}

// The list of a file variant, with the settings of a new list; a component is owned by this
// list while it exists. The caller's pointer destroys it however the call ends.
template <class TList, class TBlock, class TBase, class... TComment>
std::unique_ptr<TList> TBlockList<TList, TBlock, TBase, TComment...>::ListFromFile(
    const std::filesystem::path& FileName) {
  std::unique_ptr<TList> list;
  if constexpr (std::is_base_of_v<TComponent, TList>)
    list.reset(new TList(&Self()));
  else
    list = std::make_unique<TList>();
  list->LoadFromFile(FileName);
  return list;
}

template <class TList, class TBlock, class TBase, class... TComment>
int32_t TBlockList<TList, TBlock, TBase, TComment...>::AddListFromFile(
    const std::filesystem::path& FileName) {
  // The temporary list lives until the end of the statement, thus through the whole of AddList().
  return Self().AddList(ListFromFile(FileName).get());
}

template <class TList, class TBlock, class TBase, class... TComment>
int32_t TBlockList<TList, TBlock, TBase, TComment...>::RemoveListFromFile(
    const std::filesystem::path& FileName) {
  return Self().RemoveList(ListFromFile(FileName).get());
}

template <class TList, class TBlock, class TBase, class... TComment>
void TBlockList<TList, TBlock, TBase, TComment...>::ImportFromStream(TStream* Stream, int32_t Count,
                                                                     int32_t Length) {
  // Clear() is handed over as the start step, so parameters out of range leave the old blocks in
  // place. The gate stays open here: the handlers hear of the clearing and of each block added.
  CutIntoBlocks(
      *Stream, Count, Length, [this] { Self().Clear(); },
      [this](int64_t Number, uint8_t* Data, int32_t Size) {
        TBlock block = MakeBlock({Data, Size});
        // A block of TInfoList is commented with its number: "0", "1", ...
        if constexpr (!std::is_same_v<TBlock, TDataBlock>) block.Comment = std::to_string(Number);
        // A block refused as a duplicate still uses up its number: when the second of three blocks
        // equals the first, the comments left are "0" and "2".
        AddData(block);
      });
}

template <class TList, class TBlock, class TBase, class... TComment>
void TBlockList<TList, TBlock, TBase, TComment...>::ImportFromFile(
    const std::filesystem::path& FileName, int32_t Count, int32_t Length) {
  TFileStream file(FileName, TFileMode::OpenRead);
  Self().ImportFromStream(&file, Count, Length);
}

template <class TList, class TBlock, class TBase, class... TComment>
void TBlockList<TList, TBlock, TBase, TComment...>::WriteDataToStream(TStream* Stream) {
  // Writes the bytes of the blocks end to end without their offsets, so the blocks cannot be told
  // apart again from this output; SaveToStream() is the one to load back.
  Stream->WriteBuffer(Store.Data(), Size());
}

template <class TList, class TBlock, class TBase, class... TComment>
void TBlockList<TList, TBlock, TBase, TComment...>::WriteDataToFile(
    const std::filesystem::path& FileName) {
  SaveFileSafely(FileName, [this](TStream& File) { Self().WriteDataToStream(&File); });
}

// ---- Plain operations ----

template <class TList, class TBlock, class TBase, class... TComment>
int32_t TBlockList<TList, TBlock, TBase, TComment...>::GetOffset(int32_t Index) const {
  // Count() is allowed: the table has one entry more than there are blocks, and the last is the
  // total size. Blocks of 3, 0 and 5 bytes have the offsets 0, 3, 3, 8.
  CheckRange(Index, 0, Count());
  return Store.Offset(Index);
}

// Moves the border between two blocks while the bytes stay: with offsets 0, 3, 8, setting entry 1
// to 5 turns blocks of 3 and 5 bytes into 5 and 3. Callers must keep the entries ascending, since
// block sizes are their differences. No handler is told.
template <class TList, class TBlock, class TBase, class... TComment>
void TBlockList<TList, TBlock, TBase, TComment...>::SetOffset(int32_t Index, int32_t Value) {
  CheckRange(Index, 0, Count());
  CheckRange(Value, 0, Size());
  Store.SetOffset(Index, Value);
}

// When InsertData() refuses a duplicate, the result is still the index of the last block; a caller
// that must know compares Count() before and after.
template <class TList, class TBlock, class TBase, class... TComment>
int32_t TBlockList<TList, TBlock, TBase, TComment...>::AddData(const TBlock& Block) {
  Self().InsertData(Count(), Block);
  return Count() - 1;
}

template <class TList, class TBlock, class TBase, class... TComment>
bool TBlockList<TList, TBlock, TBase, TComment...>::HasDuplicates() const {
  return Store.HasDuplicates();
}

template <class TList, class TBlock, class TBase, class... TComment>
int32_t TBlockList<TList, TBlock, TBase, TComment...>::SortCompare(int32_t I, int32_t P,
                                                                   bool Ascending) {
  const int32_t order = CompareBlocks(CheckedBlock(I), CheckedBlock(P));
  return Ascending ? order : -order;
}

// A partition sort that exchanges real blocks through the list's own Exchange and keeps
// track of the pivot block by its index as it moves.
template <class TList, class TBlock, class TBase, class... TComment>
void TBlockList<TList, TBlock, TBase, TComment...>::QuickSort(int32_t Low, int32_t High,
                                                              bool Ascending) {
  // Each round splits l..High around a pivot, sorts the left part by recursion and goes on with
  // the right part in the loop, until fewer than two blocks are left there.
  int32_t l = Low;
  int32_t i;
  do {
    i = l;
    int32_t j = High;
    // Added in 64 bits, because the sum of two large indexes can pass the range of int32_t.
    int32_t p = static_cast<int32_t>((int64_t{l} + High) / 2);
    do {
      while (SortCompare(i, p, Ascending) < 0) ++i;
      while (SortCompare(j, p, Ascending) > 0) --j;
      // Equal indexes count too: Exchange() then does nothing, but i and j still have to step past
      // each other for the loop to end.
      if (i <= j) {
        Self().Exchange(i, j);
        // The pivot is known by index only, so it has to follow its block. For c a b the pivot is
        // a at 1; exchanging 0 and 1 gives a c b and p becomes 0. Without this the scans would
        // compare with a different block.
        if (p == i)
          p = j;
        else if (p == j)
          p = i;
        ++i;
        --j;
      }
    } while (i <= j);
    if (l < j) QuickSort(l, j, Ascending);
    l = i;
  } while (i < High);
}

// The flag is set first, so it holds already when handlers run during the removal. Turning it on
// changes no block.
template <class TList, class TBlock, class TBase, class... TComment>
void TBlockList<TList, TBlock, TBase, TComment...>::SetAllowOverlapping(bool Value) {
  FAllowOverlapping = Value;
  if (!Value) Self().RemoveDuplicates();
}

// Called before the data changes, and after the checks that can refuse, so a handler still sees
// the old blocks. Silent while Compound() or Restoring() holds the gate closed.
template <class TList, class TBlock, class TBase, class... TComment>
void TBlockList<TList, TBlock, TBase, TComment...>::DoChange() {
  if (FOnChange && FNotifyEnabled) FOnChange(this);
}

// Called once the data is consistent again. A change that throws does not get here, so a handler
// cannot count on one call of this for each DoChange().
template <class TList, class TBlock, class TBase, class... TComment>
void TBlockList<TList, TBlock, TBase, TComment...>::DoChanged() {
  if (FOnChanged && FNotifyEnabled) FOnChanged(this);
}

}  // namespace karometto
