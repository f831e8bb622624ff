// BlockList.h: TBlockList, the interface and the common part of the two block lists,
// TDataList (DataList.h) and TInfoList (InfoList.h, a block list with a comment per block).
//
// Each list derives from TBlockList<the list, its block record, its base class, and for
// TInfoList the comment argument>: TBlock is TDataBlock, or TInfoBlock with its comment;
// TComment is empty for TDataList and `const std::string&` for TInfoList, so that the
// operations that make a block from a string or a file take the new block's comment there
// (TDataList's Add(Text), TInfoList's Add(Text, Comment)). The overridable operations are
// declared here once, in their fixed order; where one uses another, it calls it through
// the object, so a descendant's override sees every step. TInfoList overrides those that
// its comments change.
//
// Blocks: all blocks lie back to back in one buffer with a table of offsets (BlockStore.h);
// a block may hold any bytes, zero included, and may be empty. Only a block record's Data
// and Size count in a comparison or a search, never a comment. Views handed out (GetData,
// GetBlock) are valid until the list next changes; copies (CopyData, TextToData,
// DumpToData) belong to the caller, who releases them with FreeData().
//
// Events: OnChange fires before and OnChanged after each change, with the list as sender,
// only while the gate NotifyEnabled is true. Compound operations (Assign, Sort, AddList,
// RemoveList) fire one pair and close the gate while they work, opening it at the end;
// RemoveDuplicates and RemoveEmpty do the same when they have anything to examine but
// restore the gate as they found it; the others fire one pair per inner insert or delete.
//
// Errors: an index outside its range raises ERangeError "<i> is not within the valid range
// of <low>..<high>", a negative size "Illegal data size <n>", both before anything changes
// or any event fires. A duplicate refused while AllowOverlapping is off is silent. File
// errors are EFOpenError / EFCreateError / EReadError / EWriteError naming the path and the
// reason; the list is then unchanged. Saving replaces a file only once it is complete.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "datalist/BlockStore.h"
#include "datalist/DataBlock.h"
#include "platform/Exceptions.h"
#include "platform/Object.h"
#include "platform/Stream.h"

namespace karometto {

template <class TList, class TBlock, class TBase, class... TComment>
class TBlockList : public TBase {
 public:
  using TBase::TBase;

  // ---- Text conversions (Notation.h, Dump.h), with this list's options ----
  // A block's comment is not read; a block made from text has an empty one.

  // TextToData() decodes binary notation when BinaryOperation is on. Caller-owned copy.
  virtual TBlock TextToData(const std::string& Text);
  // DataToText() writes binary notation; DataOption makes bytes below 0x20 binary.
  virtual std::string DataToText(const TBlock& Block);
  virtual std::string DataArrayToText(std::span<const TBlock> Blocks);
  virtual std::string DataToPlainText(const TBlock& Block);
  virtual std::string DataArrayToPlainText(std::span<const TBlock> Blocks);
  // DumpToData() reads a hexadecimal dump back into bytes. Caller-owned copy.
  virtual TBlock DumpToData(const std::string& Text);
  virtual std::string DataToDump(const TBlock& Block, int32_t StartAddress);
  virtual std::string DataArrayToDump(std::span<const TBlock> Blocks, int32_t StartAddress);
  virtual std::string DataToDotText(const TBlock& Block);
  virtual std::string DataArrayToDotText(std::span<const TBlock> Blocks);

  // ---- Editing ----

  // Clear() removes every block; fires one pair of events, also on an empty list.
  virtual void Clear();
  // RemoveDuplicates() deletes every block equal to an earlier one and returns how many it
  // deleted; the first of each group stays, and the survivors keep their order. One pair
  // of events when Count >= 2, none otherwise. Found by hashing, in time linear in the
  // list's size; a descendant's Delete sees each deletion, from the last.
  virtual int32_t RemoveDuplicates();
  // RemoveEmpty() deletes every empty block and returns how many. One pair of events when
  // the list is not empty.
  virtual int32_t RemoveEmpty();
  // IsBinary() tells whether block Index holds a binary byte; Index < 0 gives true,
  // Index >= Count looks at all data. Never raises.
  virtual bool IsBinary(int32_t Index);
  // HasBinaryData() tells whether block Index holds a binary byte, or with DataOption a
  // byte below 0x20. Raises ERangeError unless 0 <= Index < Count.
  // Both read a block of 1 MiB or more once and keep the answer while it stays as it is
  // (TBlockStore::HoldsRunByte()).
  virtual bool HasBinaryData(int32_t Index);
  // InsertData() inserts a copy of Block before block Index (Index == Count appends); a
  // null Data pointer is an empty block. Block may be a view of this list. Raises
  // ERangeError unless 0 <= Index <= Count, for a negative size, or when Size would pass
  // 2^31 - 1. A duplicate refused while AllowOverlapping is off is silent and fires
  // nothing.
  virtual void InsertData(int32_t Index, const TBlock& Block);
  // Delete() removes block Index. Raises ERangeError unless 0 <= Index < Count.
  virtual void Delete(int32_t Index);
  // Exchange() swaps blocks A and B by one or two moves (two or four pairs of events).
  virtual void Exchange(int32_t A, int32_t B);
  // Move() takes block From out and puts it back at index To (an insert and a delete: two
  // pairs of events); never refused as a duplicate. Raises ERangeError for a bad From, or
  // To outside 0..Count-1 (reported as the insertion index To + 1 when To > From).
  virtual void Move(int32_t From, int32_t To);
  // CopyData() returns a caller-owned copy of block Index (Size + 2 bytes allocated, the
  // last two zero). Raises ERangeError unless 0 <= Index < Count.
  virtual TBlock CopyData(int32_t Index);
  // IndexOfData() returns the index of the first block with Block's data, or -1.
  virtual int32_t IndexOfData(const TBlock& Block);
  // IndexOf() looks for the block of a string (decoded when BinaryOperation is on).
  virtual int32_t IndexOf(const std::string& Text);
  // Add() appends the block of a string and returns Count - 1.
  virtual int32_t Add(const std::string& Text, TComment... Comment);
  // Insert() inserts the block of a string (decoded when BinaryOperation is on) at Index.
  virtual void Insert(int32_t Index, const std::string& Text, TComment... Comment);
  // AddFile() appends the bytes of a file, never decoded, and returns Count - 1.
  virtual int32_t AddFile(const std::filesystem::path& FileName, TComment... Comment);
  // InsertFile() inserts the bytes of a file at Index. The file is read first, so a file
  // error comes before a range error.
  virtual void InsertFile(int32_t Index, const std::filesystem::path& FileName,
                          TComment... Comment);

  // ---- Persistence and algebra ----

  // LoadFromStream() replaces the list by the list image at the stream's position
  // (ListImageFormat.h). With fewer bytes left than the smallest image it does nothing at
  // all; an image that is not accepted (a wrong name, count, size or offset table) leaves
  // the list unchanged, with one pair of events all the same. When the loaded blocks hold
  // duplicates while AllowOverlapping is off, the option turns on and nothing is removed.
  virtual void LoadFromStream(TStream* Stream);
  virtual void LoadFromFile(const std::filesystem::path& FileName);
  // ReplaceFromFile() replaces block Index by the bytes of a file (ReplaceData).
  virtual void ReplaceFromFile(int32_t Index, const std::filesystem::path& FileName,
                               TComment... Comment);
  // SaveToStream() writes the list image; SaveToFile() replaces the file only once the
  // whole image is written.
  virtual void SaveToStream(TStream* Stream);
  virtual void SaveToFile(const std::filesystem::path& FileName);
  // SaveDataToFile() writes the bytes of block Index alone to a file. Raises ERangeError
  // before the file is touched.
  virtual void SaveDataToFile(int32_t Index, const std::filesystem::path& FileName);
  // Sort() orders the blocks by CompareData, ascending or descending. One pair of events.
  virtual void Sort(bool Ascending);
  // AddList() appends every block of Other (refusing duplicates when AllowOverlapping is
  // off) and returns how many were added. One pair of events.
  virtual int32_t AddList(TList* Other);
  // RemoveList() deletes every block equal to a block of Other; returns how many.
  virtual int32_t RemoveList(TList* Other);
  // AddListFromFile() and RemoveListFromFile() are AddList and RemoveList of the list
  // that a file holds (loaded into a temporary list, which is gone afterwards).
  virtual int32_t AddListFromFile(const std::filesystem::path& FileName);
  virtual int32_t RemoveListFromFile(const std::filesystem::path& FileName);
  // ImportFromStream() replaces the list by the whole stream cut into blocks of Length
  // bytes (at most Count blocks; -1: as many as needed; 0: one block of everything). A cut
  // never parts CR from what follows it, nor the two bytes of a character: the block then
  // takes one more byte. Parameters out of range (Count -1..1024, Length a multiple of
  // 1024 in 1024..262144) make it do nothing.
  virtual void ImportFromStream(TStream* Stream, int32_t Count, int32_t Length);
  virtual void ImportFromFile(const std::filesystem::path& FileName, int32_t Count,
                              int32_t Length);
  // WriteDataToStream() writes all data bytes, back to back, with nothing else.
  virtual void WriteDataToStream(TStream* Stream);
  virtual void WriteDataToFile(const std::filesystem::path& FileName);

  // ---- Plain operations ----

  // GetOffset() returns the table entry Index: where block Index starts, Size for Count.
  // Raises ERangeError unless 0 <= Index <= Count.
  int32_t GetOffset(int32_t Index) const;
  // SetOffset() stores a table entry: Index in 0..Count, Value in 0..Size, else
  // ERangeError. Writing an entry that breaks the order of the table corrupts the list:
  // it is meant for code that rebuilds the table.
  void SetOffset(int32_t Index, int32_t Value);
  // AddData() appends a copy of Block (InsertData at Count) and returns Count - 1: the new
  // block's index, or the last index when the block was refused as a duplicate.
  int32_t AddData(const TBlock& Block);
  // HasDuplicates() tells whether two blocks hold equal data.
  bool HasDuplicates() const;
  // CompareData() orders two blocks by their data (CompareBlocks, DataBlock.h): byte by
  // byte, unsigned, a block that begins a longer one first; 0 exactly for equal data. A
  // null pointer or a negative size counts as an empty block.
  //   EXPECT_LT(TDataList::CompareData(BlockOf("ab"), BlockOf("abc")), 0);
  static int32_t CompareData(const TBlock& A, const TBlock& B) {
    return CompareBlocks({A.Data, A.Size}, {B.Data, B.Size});
  }
  // QuickSort() sorts the blocks Low..High in place through the list's Exchange;
  // SortCompare() is its comparison of blocks I and P (CompareData, negated for
  // descending order; ERangeError for a bad index). Sort's inner steps, for descendants.
  void QuickSort(int32_t Low, int32_t High, bool Ascending);
  int32_t SortCompare(int32_t I, int32_t P, bool Ascending);

  int32_t Count() const { return Store.Count(); }
  int32_t Size() const { return Store.Size(); }
  // Storage() gives read access to the buffer and table (for viewers and the image).
  const TBlockStore& Storage() const { return Store; }

  // AllowOverlapping: true (the default) allows equal blocks; false refuses data that is
  // already present. SetAllowOverlapping(false) removes the duplicates there are
  // (RemoveDuplicates), also when the option was off already.
  bool AllowOverlapping() const { return FAllowOverlapping; }
  void SetAllowOverlapping(bool Value);
  // BinaryOperation (default false): the string variants decode binary notation.
  bool BinaryOperation() const { return FBinaryOperation; }
  void SetBinaryOperation(bool Value) { FBinaryOperation = Value; }
  // DataOption (default false): bytes below 0x20 count as binary in HasBinaryData and in
  // the binary notation writer.
  bool DataOption() const { return FDataOption; }
  void SetDataOption(bool Value) { FDataOption = Value; }
  // NotifyEnabled (default true): the gate of the events; a single flag, not a counter.
  bool NotifyEnabled() const { return FNotifyEnabled; }
  void SetNotifyEnabled(bool Value) { FNotifyEnabled = Value; }
  const TNotifyEvent& OnChange() const { return FOnChange; }
  void SetOnChange(TNotifyEvent Handler) { FOnChange = std::move(Handler); }
  const TNotifyEvent& OnChanged() const { return FOnChanged; }
  void SetOnChanged(TNotifyEvent Handler) { FOnChanged = std::move(Handler); }

 protected:
  // DoChange() / DoChanged() call OnChange / OnChanged with this list as sender while a
  // handler is set and NotifyEnabled is true.
  virtual void DoChange();
  virtual void DoChanged();

 private:
  friend TList;
  // A list reaches another list's storage only to edit its comment list in step with its
  // own (StoreOf).
  template <class, class, class, class...>
  friend class TBlockList;

  // The members below are the common steps of the operations (BlockListImpl.h).

  TList& Self() { return static_cast<TList&>(*this); }
  template <class L>
  static TBlockStore& StoreOf(L& List) {
    return List.Store;
  }

  // Compound() runs Work as one change: DoChange; close the gate; Work; open the gate
  // (also when Work raises, and whatever it was before); DoChanged only when Work ended.
  template <class F>
  auto Compound(F Work);
  // Restoring() is Compound, but closes the gate only if it was open, and restores it.
  template <class F>
  auto Restoring(F Work);

  // Item() is block Index as the list hands it out: GetData, or GetBlock with its comment.
  TBlock Item(int32_t Index);
  // CheckedBlock() is a view of block Index; ERangeError unless 0 <= Index < Count.
  TDataBlock CheckedBlock(int32_t Index) const;
  // MakeBlock() makes a block record of bytes (with an empty comment); Commented() gives
  // Block with the comment argument of TInfoList's operations.
  static TBlock MakeBlock(const TDataBlock& Bytes);
  static TBlock Commented(TBlock Block, TComment... Comment);
  // AcceptsInsert() makes InsertData's checks: ERangeError for a bad Index, a negative
  // size or a list that would pass 2^31 - 1 bytes; false for a duplicate refused silently.
  bool AcceptsInsert(int32_t Index, const TBlock& Block);

  // TTextBlock is the block of a string for the string variants: decoded by TextToData
  // into a copy, released with it, when BinaryOperation is on; else the string's bytes.
  struct TTextBlock {
    TBlock Block;
    bool Owned;
    TTextBlock(TBlockList& List, const std::string& Text);
    ~TTextBlock();
    TTextBlock(const TTextBlock&) = delete;
    TTextBlock& operator=(const TTextBlock&) = delete;
  };

  // Assign's frame: CopyMore(Source) copies what the list keeps besides the blocks.
  template <class F>
  void AssignFrom(TPersistent* Source, F CopyMore);
  // RemoveDuplicateBlocks() is RemoveDuplicates. A list of exactly this class removes them
  // all in one pass, calling AlsoRemove(Indexes) first; a descendant sees each removal
  // through its Delete.
  template <class F>
  int32_t RemoveDuplicateBlocks(F AlsoRemove);
  // ListFromFile() is a new list loaded from a file, for AddListFromFile and
  // RemoveListFromFile (for TInfoList owned by this one).
  std::unique_ptr<TList> ListFromFile(const std::filesystem::path& FileName);
  // LoadImage() is LoadFromStream's frame: nothing at all when fewer than Smallest bytes
  // remain; else DoChange, Read, allow duplicates when the loaded blocks hold some,
  // DoChanged.
  template <class F>
  void LoadImage(TStream* Stream, int64_t Smallest, F Read);

  TBlockStore Store;
  bool FAllowOverlapping = true;
  bool FBinaryOperation = false;
  bool FDataOption = false;
  bool FNotifyEnabled = true;
  bool FMoving = false;  // Move's insert is never refused as a duplicate
  TNotifyEvent FOnChange;
  TNotifyEvent FOnChanged;
};

}  // namespace karometto
