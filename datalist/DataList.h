// DataList.h: TDataList, an ordered list of variable-length byte blocks.
//
// All blocks live back to back in one buffer with a table of offsets (BlockStore.h);
// a block may hold any bytes, zero included, and may be empty. The list reports every
// change through OnChange (before) and OnChanged (after), fired only while the gate
// NotifyEnabled is open. With AllowOverlapping off, no two blocks are equal: inserts and
// replacements of data already present are refused silently.
//
// Ownership: the list owns its buffer and table. GetData() hands out views, valid until
// the list next changes; CopyData(), TextToData() and DumpToData() hand out copies that
// the caller releases with FreeData().
//
// Errors: an index outside its range raises ERangeError "<i> is not within the valid range
// of <low>..<high>", a negative size "Illegal data size <n>", both before anything changes
// or any event fires. File errors are EFOpenError / EFCreateError / EReadError /
// EWriteError naming the path and the reason; the list is then unchanged.
//
//   TDataList list;
//   list.SetBinaryOperation(true);
//   list.Add("abc~00~");                          // the block 61 62 63 00
//   EXPECT_EQ(list.GetText(0), "abc~00~");
//   EXPECT_EQ(list.DataToDotText(list.GetData(0)), "abc.");
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "datalist/BlockStore.h"
#include "datalist/ByteClasses.h"
#include "datalist/DataBlock.h"
#include "datalist/Dump.h"
#include "datalist/Notation.h"
#include "platform/Exceptions.h"
#include "platform/Object.h"
#include "platform/Stream.h"

namespace karometto {

struct TListAlgorithms;

class TDataList : public TPersistent {
 public:
  // A new list is empty, with AllowOverlapping on, BinaryOperation and DataOption off,
  // the gate open and no handlers.
  TDataList();
  ~TDataList() override;
  TDataList(const TDataList&) = delete;
  TDataList& operator=(const TDataList&) = delete;

  const char* ClassName() const override { return "TDataList"; }

  // Assign() copies the blocks, AllowOverlapping and BinaryOperation of another TDataList
  // (then removes duplicates when AllowOverlapping is off); DataOption, the gate and the
  // handlers stay this list's own. One pair of events. Any other source raises
  // EConvertError after OnChange, leaving the list unchanged.
  void Assign(TPersistent* Source) override;

  // ---- Text conversions (Notation.h, Dump.h), with this list's options ----

  // TextToData() decodes binary notation when BinaryOperation is on. Caller-owned copy.
  virtual TDataBlock TextToData(const std::string& Text);
  // DataToText() writes binary notation; DataOption makes bytes below 0x20 binary.
  virtual std::string DataToText(const TDataBlock& Block);
  virtual std::string DataArrayToText(std::span<const TDataBlock> Blocks);
  virtual std::string DataToPlainText(const TDataBlock& Block);
  virtual std::string DataArrayToPlainText(std::span<const TDataBlock> Blocks);
  // DumpToData() reads a hexadecimal dump back into bytes. Caller-owned copy.
  virtual TDataBlock DumpToData(const std::string& Text);
  virtual std::string DataToDump(const TDataBlock& Block, int32_t StartAddress);
  virtual std::string DataArrayToDump(std::span<const TDataBlock> Blocks, int32_t StartAddress);
  virtual std::string DataToDotText(const TDataBlock& Block);
  virtual std::string DataArrayToDotText(std::span<const TDataBlock> Blocks);

  // ---- Editing ----

  // Clear() removes every block; fires one pair of events, also on an empty list.
  virtual void Clear();
  // RemoveDuplicates() deletes every block equal to an earlier one and returns how many it
  // deleted. One pair of events when Count >= 2, none otherwise.
  virtual int32_t RemoveDuplicates();
  // RemoveEmpty() deletes every empty block and returns how many. One pair of events when
  // the list is not empty.
  virtual int32_t RemoveEmpty();
  // IsBinary() tells whether block Index holds a binary byte; Index < 0 gives true,
  // Index >= Count looks at all data. Never raises.
  virtual bool IsBinary(int32_t Index);
  // HasBinaryData() tells whether block Index holds a binary byte, or with DataOption a
  // byte below 0x20. Raises ERangeError unless 0 <= Index < Count.
  virtual bool HasBinaryData(int32_t Index);
  // InsertData() inserts a copy of Block before block Index (Index == Count appends).
  // Block may be a view of this list. Raises ERangeError unless 0 <= Index <= Count, for a
  // negative size, or when Size would pass 2^31 - 1. A duplicate refused while
  // AllowOverlapping is off is silent and fires nothing.
  virtual void InsertData(int32_t Index, const TDataBlock& Block);
  // Delete() removes block Index. Raises ERangeError unless 0 <= Index < Count.
  virtual void Delete(int32_t Index);
  // Exchange() swaps blocks A and B by one or two moves (two or four pairs of events).
  virtual void Exchange(int32_t A, int32_t B);
  // Move() takes block From out and puts it back at index To (two pairs of events); never
  // refused as a duplicate. Raises ERangeError for a bad From, or To outside 0..Count-1
  // (reported as the insertion index To + 1 when To > From).
  virtual void Move(int32_t From, int32_t To);
  // CopyData() returns a caller-owned copy of block Index (Size + 2 bytes allocated, the
  // last two zero). Raises ERangeError unless 0 <= Index < Count.
  virtual TDataBlock CopyData(int32_t Index);
  // IndexOfData() returns the index of the first block equal to Block, or -1.
  virtual int32_t IndexOfData(const TDataBlock& Block);
  // IndexOf() looks for the block of a string (decoded when BinaryOperation is on).
  virtual int32_t IndexOf(const std::string& Text);
  // Add() appends the block of a string and returns Count - 1.
  virtual int32_t Add(const std::string& Text);
  // Insert() inserts the block of a string (decoded when BinaryOperation is on) at Index.
  virtual void Insert(int32_t Index, const std::string& Text);
  // AddFile() appends the bytes of a file, never decoded, and returns Count - 1.
  virtual int32_t AddFile(const std::filesystem::path& FileName);
  // InsertFile() inserts the bytes of a file at Index. The file is read first, so a file
  // error comes before a range error.
  virtual void InsertFile(int32_t Index, const std::filesystem::path& FileName);

  // ---- Persistence and algebra (ListImage.cpp, DataListAlgebra.cpp) ----

  // LoadFromStream() replaces the list by the list image at the stream's position. An
  // image that is not accepted leaves the list unchanged; see ListImage.cpp.
  virtual void LoadFromStream(TStream* Stream);
  virtual void LoadFromFile(const std::filesystem::path& FileName);
  // ReplaceFromFile() replaces block Index by the bytes of a file.
  virtual void ReplaceFromFile(int32_t Index, const std::filesystem::path& FileName);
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
  virtual int32_t AddList(TDataList* Other);
  // RemoveList() deletes every block equal to a block of Other; returns how many.
  virtual int32_t RemoveList(TDataList* Other);
  virtual int32_t AddListFromFile(const std::filesystem::path& FileName);
  virtual int32_t RemoveListFromFile(const std::filesystem::path& FileName);
  // ImportFromStream() replaces the list by the whole stream cut into blocks of Length
  // bytes (at most Count blocks; -1: as many as needed; 0: one block of everything).
  // Parameters out of range (Count -1..1024, Length a multiple of 1024 in 1024..262144)
  // make it do nothing.
  virtual void ImportFromStream(TStream* Stream, int32_t Count, int32_t Length);
  virtual void ImportFromFile(const std::filesystem::path& FileName, int32_t Count,
                              int32_t Length);
  // WriteDataToStream() writes all data bytes, back to back, with nothing else.
  virtual void WriteDataToStream(TStream* Stream);
  virtual void WriteDataToFile(const std::filesystem::path& FileName);

  // ---- Plain operations ----

  // GetData() returns a view of block Index, valid until the list next changes.
  // Raises ERangeError unless 0 <= Index < Count.
  TDataBlock GetData(int32_t Index) const;
  // GetOffset() returns the table entry Index (0..Count).
  int32_t GetOffset(int32_t Index) const;
  // SetOffset() stores a table entry: Index in 0..Count, Value in 0..Size, else
  // ERangeError. Writing an entry that breaks the order of the table corrupts the list:
  // it is meant for code that rebuilds the table.
  void SetOffset(int32_t Index, int32_t Value);
  // AddData() appends a copy of Block and returns Count - 1 (the last index, also when the
  // block was refused as a duplicate).
  int32_t AddData(const TDataBlock& Block);
  // ReplaceData() replaces block Index by Block (insert, then delete: two pairs of
  // events). With AllowOverlapping off, data already present makes it do nothing.
  void ReplaceData(int32_t Index, const TDataBlock& Block);
  // Replace() replaces block Index by the block of a string. Checks Index first.
  void Replace(int32_t Index, const std::string& Text);
  // HasDuplicates() tells whether two blocks are equal.
  bool HasDuplicates() const;
  // SetAllowOverlapping() stores the option; switching it off removes duplicates.
  void SetAllowOverlapping(bool Value);
  // CompareData() orders two blocks byte by byte (unsigned); a block that begins a longer
  // one sorts first. 0 exactly for equal data. A null pointer or negative size counts as
  // an empty block.
  //   EXPECT_LT(TDataList::CompareData(BlockOf("ab"), BlockOf("abc")), 0);
  static int32_t CompareData(const TDataBlock& A, const TDataBlock& B);
  // GetText() returns index -1 as the list image in binary notation (each of its five
  // fields converted on its own), index Count as all data, any other as that block.
  // Raises ERangeError unless -1 <= Index <= Count.
  std::string GetText(int32_t Index);

  // QuickSort() and SortCompare() are Sort()'s inner steps, exposed for descendants.
  void QuickSort(int32_t Low, int32_t High, bool Ascending);
  int32_t SortCompare(int32_t I, int32_t P, bool Ascending);

  int32_t Count() const { return Store.Count(); }
  int32_t Size() const { return Store.Size(); }
  // Storage() gives read access to the buffer and table (for viewers and the image).
  const TBlockStore& Storage() const { return Store; }

  bool AllowOverlapping() const { return FAllowOverlapping; }
  bool BinaryOperation() const { return FBinaryOperation; }
  void SetBinaryOperation(bool Value) { FBinaryOperation = Value; }
  bool DataOption() const { return FDataOption; }
  void SetDataOption(bool Value) { FDataOption = Value; }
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
  friend struct TListAlgorithms;

  // The bytes of a string for the string variants: decoded (and owned) or in place.
  struct TStringBlock;

  TBlockStore Store;
  bool FAllowOverlapping = true;
  bool FBinaryOperation = false;
  bool FDataOption = false;
  bool FNotifyEnabled = true;
  bool FMoving = false;  // Move's insert is never refused as a duplicate
  TNotifyEvent FOnChange;
  TNotifyEvent FOnChanged;
};

// ListBlock() gives block Index as the list hands it out (its GetData view), for the
// algorithms shared with TInfoList (ListAlgorithms.h).
inline TDataBlock ListBlock(TDataList& List, int32_t Index) { return List.GetData(Index); }

}  // namespace karometto
