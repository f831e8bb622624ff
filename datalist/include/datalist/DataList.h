// DataList.h: TDataList, an ordered list of variable-length byte blocks.
//
// All blocks live back to back in one buffer with a table of offsets (BlockStore.h);
// a block may hold any bytes, zero included, and may be empty. The list reports every
// change through OnChange (before) and OnChanged (after), fired only while the gate
// NotifyEnabled is open. With AllowOverlapping off, no two blocks are equal: inserts and
// replacements of data already present are refused silently.
//
// TDataList's operations, those it shares with TInfoList, are described in BlockList.h
// (over TDataBlock, without a comment argument); below are those of its own.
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
#include <string>

#include "datalist/BlockList.h"
#include "datalist/ByteClasses.h"
#include "datalist/DataBlock.h"
#include "datalist/Dump.h"
#include "datalist/Notation.h"
#include "platform/Exceptions.h"
#include "platform/Object.h"

namespace karometto {

class TDataList : public TBlockList<TDataList, TDataBlock, TPersistent> {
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

  // GetData() returns a view of block Index, valid until the list next changes.
  // Raises ERangeError unless 0 <= Index < Count.
  TDataBlock GetData(int32_t Index) const;
  // ReplaceData() replaces block Index by Block (insert, then delete: two pairs of
  // events). With AllowOverlapping off, data already present makes it do nothing.
  void ReplaceData(int32_t Index, const TDataBlock& Block);
  // Replace() replaces block Index by the block of a string. Checks Index first.
  void Replace(int32_t Index, const std::string& Text);
  // GetText() returns index -1 as the list image in binary notation (each of its five
  // fields converted on its own), index Count as all data, any other as that block.
  // Raises ERangeError unless -1 <= Index <= Count.
  std::string GetText(int32_t Index);
};

extern template class TBlockList<TDataList, TDataBlock, TPersistent>;

}  // namespace karometto
