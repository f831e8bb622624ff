// TDataList: the text conversions with this list's options, the binary queries, the
// string variants of the editing operations and GetText.
#include "datalist/DataList.h"
#include "datalist/ListImageFormat.h"

namespace karometto {

// The block of a string: decoded into an owned copy when BinaryOperation is on, otherwise
// the string's own bytes. The copy is released however the operation ends.
struct TDataList::TStringBlock {
  TDataBlock Block;
  // Kept from construction on, so that the destructor's choice matches how Block was made even if
  // a change handler switches BinaryOperation during the operation.
  bool Owned;
  TStringBlock(TDataList& List, const std::string& Text)
      : Block(List.BinaryOperation() ? List.TextToData(Text) : BlockOf(Text)),
        Owned(List.BinaryOperation()) {}
  ~TStringBlock() {
    if (Owned) FreeData(Block);
  }
  // A copy would free the same decoded block twice.
  TStringBlock(const TStringBlock&) = delete;
  TStringBlock& operator=(const TStringBlock&) = delete;
};

TDataBlock TDataList::TextToData(const std::string& Text) {
  return karometto::TextToData(Text, FBinaryOperation);
}

std::string TDataList::DataToText(const TDataBlock& Block) {
  return karometto::DataToText(Block, FDataOption);
}

std::string TDataList::DataArrayToText(std::span<const TDataBlock> Blocks) {
  return karometto::DataArrayToText(Blocks, FDataOption);
}

std::string TDataList::DataToPlainText(const TDataBlock& Block) {
  // The namespace must be named here: a plain DataToPlainText(Block) would find this member first
  // and call itself without end.
  return karometto::DataToPlainText(Block);
}

std::string TDataList::DataArrayToPlainText(std::span<const TDataBlock> Blocks) {
  return karometto::DataArrayToPlainText(Blocks);
}

TDataBlock TDataList::DumpToData(const std::string& Text) { return karometto::DumpToData(Text); }

// StartAddress sets the column as well as the address: with 19 (hexadecimal 13) the first line is
// headed 00000010 and its first three columns stay blank.
std::string TDataList::DataToDump(const TDataBlock& Block, int32_t StartAddress) {
  return karometto::DataToDump(Block, StartAddress);
}

std::string TDataList::DataArrayToDump(std::span<const TDataBlock> Blocks, int32_t StartAddress) {
  return karometto::DataArrayToDump(Blocks, StartAddress);
}

std::string TDataList::DataToDotText(const TDataBlock& Block) {
  return karometto::DataToDotText(Block);
}

std::string TDataList::DataArrayToDotText(std::span<const TDataBlock> Blocks) {
  return karometto::DataArrayToDotText(Blocks);
}

bool TDataList::IsBinary(int32_t Index) {
  if (Index < 0) return true;
  // Any index from Count() on means the bytes of all blocks together, so no range check is made
  // here; HasBinaryData() raises for such an index.
  const TDataBlock block = Index >= Count() ? Store.All() : Store.Block(Index);
  return ContainsBinary(block.Data, block.Size);
}

bool TDataList::HasBinaryData(int32_t Index) {
  const TDataBlock block = GetData(Index);
  return ContainsBinaryOrControl(block.Data, block.Size, FDataOption);
}

void TDataList::Insert(int32_t Index, const std::string& Text) {
  TStringBlock block(*this, Text);
  InsertData(Index, block.Block);
}

int32_t TDataList::Add(const std::string& Text) {
  Insert(Count(), Text);
  return Count() - 1;
}

void TDataList::Replace(int32_t Index, const std::string& Text) {
  // Checked ahead of the decoding, so a bad index is reported before the text is looked at.
  CheckRange(Index, 0, Count() - 1);
  TStringBlock block(*this, Text);
  ReplaceData(Index, block.Block);
}

int32_t TDataList::IndexOf(const std::string& Text) {
  TStringBlock block(*this, Text);
  return IndexOfData(block.Block);
}

// The index also selects two special texts. In a list of three blocks, -1 gives the list image, 0
// to 2 give one block each, and 3 gives all blocks joined. In an empty list only -1 and 0 pass the
// check.
std::string TDataList::GetText(int32_t Index) {
  CheckRange(Index, -1, Count());
  if (Index == -1) {
    const TListImageFields fields(kDataListName, Store);
    return DataArrayToText(fields.Pieces());
  }
  // Must come before the last line, as Count() is not the index of a block.
  if (Index == Count()) return DataToText(Store.All());
  return DataToText(Store.Block(Index));
}

}  // namespace karometto
