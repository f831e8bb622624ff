// InfoList.h: TInfoList, the block list with a comment per block, as a component.
//
// TInfoList offers every operation of TDataList on blocks that carry a comment, a byte
// string kept in the inner comment list Comments() (entry i belongs to block i). The
// operations that both lists share are described in BlockList.h (over TInfoBlock, the
// operations that make a block from a string or a file with a comment argument); below
// are those that the comments change and those of its own. Blocks go in and out as
// TInfoBlock: GetBlock() hands out a view of the bytes with a copy of the comment,
// CopyData() a caller-owned copy (FreeData). A comment that holds a binary byte comes back
// in binary notation. Comments never count in a comparison or a search.
//
// The published properties AllowOverlapping (default True), BinaryOperation (False),
// DataOption (False), BlockOption (always stored), TagStr ('') and the events OnChange
// and OnChanged can be stored in and read from a component description (Component.h).
//
// Errors are those of TDataList: ERangeError with "<i> is not within the valid range of
// <low>..<high>" or "Illegal data size <n>" before any change or event; file errors name
// the path and leave the list unchanged; saving replaces a file only once it is complete.
//
//   TInfoList list(nullptr);
//   list.SetBinaryOperation(true);
//   list.Add("abc~00~", "a comment");
//   EXPECT_EQ(list.GetBlock(0).Comment, "a comment");
//   EXPECT_EQ(list.GetTextView(0), "abc~00~");
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "datalist/BlockList.h"
#include "datalist/BlockStore.h"
#include "datalist/DataBlock.h"
#include "datalist/DataList.h"
#include "datalist/Notation.h"
#include "infolist/ViewMode.h"
#include "platform/Component.h"
#include "platform/Stream.h"

namespace karometto {

class TInfoList : public TBlockList<TInfoList, TInfoBlock, TComponent, const std::string&> {
 public:
  // Create: an empty list with the default options; owned by AOwner when given (then it
  // must be created with new).
  explicit TInfoList(TComponent* AOwner = nullptr);
  ~TInfoList() override;

  const char* ClassName() const override { return "TInfoList"; }
  std::vector<TPropertyInfo> PublishedProperties() const override;

  // Assign() copies blocks, comments, AllowOverlapping and BinaryOperation of another
  // TInfoList (then removes duplicates when AllowOverlapping is off), in one pair of
  // events. DataOption, BlockOption, TagStr, owner, name and handlers stay. Another source
  // raises EConvertError after OnChange, the list unchanged.
  void Assign(TPersistent* Source) override;

  // ---- The operations whose comments make them differ from TDataList's ----
  // The others (BlockList.h) work the same on the blocks; each block keeps its comment
  // through them, a block made from text or a file gets the comment argument, a block of
  // ImportFromStream the number k of its chunk in decimal ("0", "1", ...). Text
  // conversions read no comment and give an empty one.

  // Clear() removes every block and every comment.
  void Clear() override;
  // RemoveDuplicates() deletes, with its comment, every block whose data equal an earlier
  // block's; the first of each group stays with its own comment.
  int32_t RemoveDuplicates() override;
  // InsertData() inserts a copy of Block's bytes and comment before block Index. A
  // duplicate refused while AllowOverlapping is off drops the comment too.
  void InsertData(int32_t Index, const TInfoBlock& Block) override;
  // Delete() removes block Index with its comment.
  void Delete(int32_t Index) override;
  // The image: the TInfoList header, table and data, then the comment list's TDataList
  // image (ListImageFormat.h). LoadFromStream does nothing at all with fewer than 44 bytes
  // left, refuses a bad image leaving blocks, comments and options as they were (with one
  // pair of events), and fits the comments to the blocks: missing ones are empty, surplus
  // ones go, and a bad comment image keeps the comments there were.
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) override;

  // ---- Plain operations ----
  // GetBlock() returns a view of block Index with a copy of its comment.
  TInfoBlock GetBlock(int32_t Index) const;
  // ReplaceData(): with AllowOverlapping off, data equal to block Index's own changes only
  // its comment, data equal to another block's changes nothing.
  void ReplaceData(int32_t Index, const TInfoBlock& Block);
  // InsertFilled() inserts before block Index a block of Size bytes that Fill writes straight
  // into their place in the list's buffer, which grows once, with Comment: a large block
  // read from a file or a journal is never held twice. Raises ERangeError as InsertData()
  // before anything changes. With AllowOverlapping off, a block equal to another one is
  // known only once its bytes are in: it goes again, and the other's index is returned;
  // -1 when the block was added. What Fill raises leaves the list as it was. One pair of
  // events, also for a block refused as a duplicate (none when Fill raises).
  int32_t InsertFilled(int32_t Index, int32_t Size, const std::string& Comment,
                       const std::function<void(uint8_t* Into)>& Fill);
  // SetComment() replaces the comment of block Index; fires no event.
  void SetComment(int32_t Index, const std::string& Comment);

  // ---- Views of an index: -1 the file image, 0..Count-1 a block, Count all data ----
  // GetView() renders index Index in the view Mode (ViewMode.h). Raises ERangeError unless
  // -1 <= Index <= Count. With a Limit, only the first Limit bytes are made, by the
  // conversions as written here (not a descendant's overrides). The dump view leaves out
  // its last line break; it is addressed from the block's place in the data when
  // BlockOption is on, and an empty one is the start address as eight hexadecimal digits
  // and seven blanks.
  std::string GetView(TViewMode Mode, int32_t Index, size_t Limit = kNoLimit);
  // GetTextView(), GetDumpView(), GetBinaryView() and GetCrystalView() are GetView() of
  // TViewMode::Text, Dump, Binary and Crystal.
  std::string GetTextView(int32_t Index, size_t Limit = kNoLimit);
  std::string GetDumpView(int32_t Index, size_t Limit = kNoLimit);
  std::string GetBinaryView(int32_t Index, size_t Limit = kNoLimit);
  std::string GetCrystalView(int32_t Index, size_t Limit = kNoLimit);

  // ImageSize() returns the length of the file image without building it.
  int64_t ImageSize() const;

  // IsWholeImage() tells whether the bytes from the stream's position to its end are one
  // image that LoadFromStream takes whole: the blocks and a comment list with one comment
  // per block, and nothing behind them. The position is left where it was. A false answer
  // means that loading would lose or leave out part of the bytes. Raises EReadError when
  // the stream cannot be read.
  static bool IsWholeImage(TStream* Stream);

  // Comments() is the comment list: entry i holds the bytes of block i's comment.
  const TDataList& Comments() const { return *FComments; }

  bool BlockOption() const { return FBlockOption; }
  void SetBlockOption(bool Value) { FBlockOption = Value; }
  const std::string& TagStr() const { return FTagStr; }
  void SetTagStr(std::string Value) { FTagStr = std::move(Value); }

 protected:
  // DoChange() also forgets the forms of the views found so far.
  void DoChange() override;

 private:
  friend class TViewInput;
  struct TRunBytes;

  void FitComments();
  // The form of the text view of all data (index Count), as a view model found it:
  // whether the binary notation spells a byte of it out, with DataOption. Kept until the
  // list next changes, so that the next view need not read it all again; under a lock,
  // since views of one list may be made in several threads. (The store keeps the forms of
  // the blocks: TBlockStore::HoldsRunByte().)
  std::optional<bool> KnownRunByte(int32_t Index, bool DataOption) const;
  void KeepRunByte(int32_t Index, bool DataOption, bool Holds) const;

  std::unique_ptr<TDataList> FComments;
  std::unique_ptr<TRunBytes> FRunBytes;
  bool FBlockOption = false;
  std::string FTagStr;
};

extern template class TBlockList<TInfoList, TInfoBlock, TComponent, const std::string&>;

}  // namespace karometto
