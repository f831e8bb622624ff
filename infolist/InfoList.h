// InfoList.h: TInfoList, the block list with a comment per block, as a component.
//
// TInfoList offers every operation of TDataList (DataList.h) on blocks that carry a
// comment, a byte string kept in the inner comment list Comments() (entry i belongs to
// block i). Blocks go in and out as TInfoBlock: GetBlock() hands out a view of the bytes
// with a copy of the comment, CopyData() a caller-owned copy (FreeData). A comment that
// holds a binary byte comes back in binary notation.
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
#include <memory>
#include <span>
#include <string>

#include "datalist/BlockStore.h"
#include "datalist/DataBlock.h"
#include "datalist/DataList.h"
#include "datalist/Notation.h"
#include "platform/Component.h"
#include "platform/Stream.h"

namespace karometto {

struct TListAlgorithms;

class TInfoList : public TComponent {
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

  // ---- Text conversions, with this list's options (comments ignored / left empty) ----
  virtual TInfoBlock TextToData(const std::string& Text);
  virtual std::string DataToText(const TInfoBlock& Block);
  virtual std::string DataArrayToText(std::span<const TInfoBlock> Blocks);
  virtual std::string DataToPlainText(const TInfoBlock& Block);
  virtual std::string DataArrayToPlainText(std::span<const TInfoBlock> Blocks);
  virtual TInfoBlock DumpToData(const std::string& Text);
  virtual std::string DataToDump(const TInfoBlock& Block, int32_t StartAddress);
  virtual std::string DataArrayToDump(std::span<const TInfoBlock> Blocks, int32_t StartAddress);
  virtual std::string DataToDotText(const TInfoBlock& Block);
  virtual std::string DataArrayToDotText(std::span<const TInfoBlock> Blocks);

  // ---- Editing: as TDataList, each block with its comment ----
  virtual void Clear();
  virtual int32_t RemoveDuplicates();
  virtual int32_t RemoveEmpty();
  virtual bool IsBinary(int32_t Index);
  virtual bool HasBinaryData(int32_t Index);
  // InsertData() inserts a copy of Block's bytes and comment before block Index. A
  // duplicate refused while AllowOverlapping is off drops the comment too.
  virtual void InsertData(int32_t Index, const TInfoBlock& Block);
  virtual void Delete(int32_t Index);
  virtual void Exchange(int32_t A, int32_t B);
  virtual void Move(int32_t From, int32_t To);
  // CopyData() returns a caller-owned copy of block Index (FreeData) with its comment.
  virtual TInfoBlock CopyData(int32_t Index);
  virtual int32_t IndexOfData(const TInfoBlock& Block);
  virtual int32_t IndexOf(const std::string& Text);
  virtual int32_t Add(const std::string& Text, const std::string& Comment);
  virtual void Insert(int32_t Index, const std::string& Text, const std::string& Comment);
  virtual int32_t AddFile(const std::filesystem::path& FileName, const std::string& Comment);
  virtual void InsertFile(int32_t Index, const std::filesystem::path& FileName,
                          const std::string& Comment);

  // ---- Persistence and algebra ----
  // The image: the TInfoList header, table and data, then the comment list's TDataList
  // image. LoadFromStream refuses a bad image leaving blocks, comments and options as
  // they were (with one pair of events), and fits the comments to the blocks.
  virtual void LoadFromStream(TStream* Stream);
  virtual void LoadFromFile(const std::filesystem::path& FileName);
  virtual void ReplaceFromFile(int32_t Index, const std::filesystem::path& FileName,
                               const std::string& Comment);
  virtual void SaveToStream(TStream* Stream);
  virtual void SaveToFile(const std::filesystem::path& FileName);
  virtual void SaveDataToFile(int32_t Index, const std::filesystem::path& FileName);
  virtual void Sort(bool Ascending);
  virtual int32_t AddList(TInfoList* Other);
  virtual int32_t RemoveList(TInfoList* Other);
  virtual int32_t AddListFromFile(const std::filesystem::path& FileName);
  virtual int32_t RemoveListFromFile(const std::filesystem::path& FileName);
  // ImportFromStream() cuts the whole stream into blocks as TDataList's does; block k gets
  // the comment k in decimal ("0", "1", ...).
  virtual void ImportFromStream(TStream* Stream, int32_t Count, int32_t Length);
  virtual void ImportFromFile(const std::filesystem::path& FileName, int32_t Count,
                              int32_t Length);
  virtual void WriteDataToStream(TStream* Stream);
  virtual void WriteDataToFile(const std::filesystem::path& FileName);

  // ---- Plain operations ----
  // GetBlock() returns a view of block Index with a copy of its comment.
  TInfoBlock GetBlock(int32_t Index) const;
  int32_t GetOffset(int32_t Index) const;
  void SetOffset(int32_t Index, int32_t Value);
  int32_t AddData(const TInfoBlock& Block);
  // ReplaceData(): with AllowOverlapping off, data equal to block Index's own changes only
  // its comment, data equal to another block's changes nothing.
  void ReplaceData(int32_t Index, const TInfoBlock& Block);
  // SetComment() replaces the comment of block Index; fires no event.
  void SetComment(int32_t Index, const std::string& Comment);
  bool HasDuplicates() const;
  void SetAllowOverlapping(bool Value);
  static int32_t CompareData(const TInfoBlock& A, const TInfoBlock& B);
  void QuickSort(int32_t Low, int32_t High, bool Ascending);
  int32_t SortCompare(int32_t X, int32_t Y, bool Ascending);

  // ---- Views of an index: -1 the file image, 0..Count-1 a block, Count all data ----
  // Raise ERangeError unless -1 <= Index <= Count. With a Limit, only the first Limit
  // bytes are made, by the conversions as written here (not a descendant's overrides).
  // GetTextView() is the binary notation, GetBinaryView() the dotted text,
  // GetCrystalView() the plain text, GetDumpView() the dump without its last line break
  // (addressed from the block's place in the data when BlockOption is on; an empty
  // result is the start address as eight hexadecimal digits and seven blanks).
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

  int32_t Count() const { return Store.Count(); }
  int32_t Size() const { return Store.Size(); }
  const TDataList& Comments() const { return *FComments; }
  const TBlockStore& Storage() const { return Store; }

  bool AllowOverlapping() const { return FAllowOverlapping; }
  bool BinaryOperation() const { return FBinaryOperation; }
  void SetBinaryOperation(bool Value) { FBinaryOperation = Value; }
  bool DataOption() const { return FDataOption; }
  void SetDataOption(bool Value) { FDataOption = Value; }
  bool BlockOption() const { return FBlockOption; }
  void SetBlockOption(bool Value) { FBlockOption = Value; }
  const std::string& TagStr() const { return FTagStr; }
  void SetTagStr(std::string Value) { FTagStr = std::move(Value); }
  bool NotifyEnabled() const { return FNotifyEnabled; }
  const TNotifyEvent& OnChange() const { return FOnChange; }
  void SetOnChange(TNotifyEvent Handler) { FOnChange = std::move(Handler); }
  const TNotifyEvent& OnChanged() const { return FOnChanged; }
  void SetOnChanged(TNotifyEvent Handler) { FOnChanged = std::move(Handler); }

 protected:
  virtual void DoChange();
  virtual void DoChanged();

 private:
  friend struct TListAlgorithms;
  enum class TView { Text, Dump, Binary, Crystal };

  std::string View(TView Mode, int32_t Index, size_t Limit);
  void FitComments();

  TBlockStore Store;
  std::unique_ptr<TDataList> FComments;
  bool FAllowOverlapping = true;
  bool FBinaryOperation = false;
  bool FDataOption = false;
  bool FNotifyEnabled = true;
  bool FBlockOption = false;
  bool FMoving = false;  // Move's insert is never refused as a duplicate
  std::string FTagStr;
  TNotifyEvent FOnChange;
  TNotifyEvent FOnChanged;
};

// ListBlock() gives block Index as the list hands it out (GetBlock), for ListAlgorithms.h.
inline TInfoBlock ListBlock(TInfoList& List, int32_t Index) { return List.GetBlock(Index); }

}  // namespace karometto
