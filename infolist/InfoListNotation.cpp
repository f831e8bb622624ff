// TInfoList: the text conversions with this list's options, and the binary queries.
#include <vector>

#include "datalist/ByteClasses.h"
#include "datalist/Dump.h"
#include "infolist/InfoList.h"

namespace karometto {
namespace {

// Connects the list's conversion methods to the free functions of the same names, which know
// nothing of comments. Blocks are reduced to pointer and size on the way in, and results get an
// empty comment on the way out. The list's options are passed along where a conversion depends on
// them. The karometto:: prefix is needed throughout, since the member names hide the free
// functions.
TDataBlock Bytes(const TInfoBlock& Block) { return {Block.Data, Block.Size}; }

// Only pointers and sizes are gathered, so the result is valid no longer than the blocks' own
// bytes.
std::vector<TDataBlock> Bytes(std::span<const TInfoBlock> Blocks) {
  std::vector<TDataBlock> out;
  out.reserve(Blocks.size());
  for (const TInfoBlock& block : Blocks) out.push_back(Bytes(block));
  return out;
}

TInfoBlock WithoutComment(const TDataBlock& Block) { return {Block.Data, Block.Size, {}}; }

}  // namespace

TInfoBlock TInfoList::TextToData(const std::string& Text) {
  return WithoutComment(karometto::TextToData(Text, FBinaryOperation));
}

std::string TInfoList::DataToText(const TInfoBlock& Block) {
  return karometto::DataToText(Bytes(Block), FDataOption);
}

std::string TInfoList::DataArrayToText(std::span<const TInfoBlock> Blocks) {
  return karometto::DataArrayToText(Bytes(Blocks), FDataOption);
}

std::string TInfoList::DataToPlainText(const TInfoBlock& Block) {
  return karometto::DataToPlainText(Bytes(Block));
}

std::string TInfoList::DataArrayToPlainText(std::span<const TInfoBlock> Blocks) {
  return karometto::DataArrayToPlainText(Bytes(Blocks));
}

TInfoBlock TInfoList::DumpToData(const std::string& Text) {
  return WithoutComment(karometto::DumpToData(Text));
}

std::string TInfoList::DataToDump(const TInfoBlock& Block, int32_t StartAddress) {
  return karometto::DataToDump(Bytes(Block), StartAddress);
}

std::string TInfoList::DataArrayToDump(std::span<const TInfoBlock> Blocks, int32_t StartAddress) {
  return karometto::DataArrayToDump(Bytes(Blocks), StartAddress);
}

std::string TInfoList::DataToDotText(const TInfoBlock& Block) {
  return karometto::DataToDotText(Bytes(Block));
}

std::string TInfoList::DataArrayToDotText(std::span<const TInfoBlock> Blocks) {
  return karometto::DataArrayToDotText(Bytes(Blocks));
}

bool TInfoList::IsBinary(int32_t Index) {
  // A negative index counts as binary without a look at any data. An index of Count() or more
  // tests all data together, so no index is refused here.
  if (Index < 0) return true;
  const TDataBlock block = Index >= Count() ? Store.All() : Store.Block(Index);
  return ContainsBinary(block.Data, block.Size);
}

bool TInfoList::HasBinaryData(int32_t Index) {
  // Goes through GetBlock(), so unlike IsBinary() it gives no special meaning to an index outside
  // the blocks.
  const TInfoBlock block = GetBlock(Index);
  return ContainsBinaryOrControl(block.Data, block.Size, FDataOption);
}

}  // namespace karometto
