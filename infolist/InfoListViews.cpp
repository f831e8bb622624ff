// TInfoList: the four views of an index: -1 the file image, 0..Count-1 one block, Count
// all data in one run.
#include <algorithm>
#include <vector>

#include "datalist/Dump.h"
#include "datalist/ListImageFormat.h"
#include "infolist/EmptyDumpView.h"
#include "infolist/InfoList.h"
#include "platform/Exceptions.h"
#include "platform/MemoryStream.h"

namespace karometto {
namespace {

TInfoBlock Piece(const TDataBlock& Block) { return {Block.Data, Block.Size, {}}; }

int64_t TotalSize(std::span<const TDataBlock> Blocks) {
  int64_t total = 0;
  for (const TDataBlock& block : Blocks)
    if (block.Data != nullptr && block.Size > 0) total += block.Size;
  return total;
}

// The length of a dump without its last line break.
size_t DumpViewLength(int32_t StartAddress, int64_t Bytes) {
  const int64_t first = static_cast<uint32_t>(StartAddress) % 16;
  return static_cast<size_t>((first + Bytes + 15) / 16 * kDumpLineLength - 2);
}

}  // namespace

std::string TInfoList::GetTextView(int32_t Index, size_t Limit) {
  return GetView(TViewMode::Text, Index, Limit);
}

std::string TInfoList::GetDumpView(int32_t Index, size_t Limit) {
  return GetView(TViewMode::Dump, Index, Limit);
}

std::string TInfoList::GetBinaryView(int32_t Index, size_t Limit) {
  return GetView(TViewMode::Binary, Index, Limit);
}

std::string TInfoList::GetCrystalView(int32_t Index, size_t Limit) {
  return GetView(TViewMode::Crystal, Index, Limit);
}

std::string TInfoList::GetView(TViewMode Mode, int32_t Index, size_t Limit) {
  CheckRange(Index, -1, Count());
  // Unlimited views go through the overridable conversions; limited ones through the
  // conversions themselves, which can stop early.
  const bool whole = Limit == kNoLimit;
  const int32_t start =
      FBlockOption && Index >= 0 && Index < Count() ? Store.Offset(Index) : 0;
  auto dumpView = [&](std::string dump) {
    if (dump.empty()) return EmptyDumpView(start).substr(0, Limit);
    if (dump.size() >= kDumpLineLength && dump.size() % kDumpLineLength == 0)
      dump.resize(dump.size() - 2);
    return dump;
  };

  if (Index == -1) {
    TMemoryStream comments;
    FComments->SaveToStream(&comments);
    const TListImageFields fields(kInfoListName, Store);
    std::vector<TDataBlock> pieces(fields.Pieces().begin(), fields.Pieces().end());
    pieces.push_back({comments.Memory(), static_cast<int32_t>(comments.Size())});
    if (whole) {
      std::vector<TInfoBlock> blocks;
      for (const TDataBlock& piece : pieces) blocks.push_back(Piece(piece));
      switch (Mode) {
        case TViewMode::Text: return DataArrayToText(blocks);
        case TViewMode::Dump: return dumpView(DataArrayToDump(blocks, 0));
        case TViewMode::Binary: return DataArrayToDotText(blocks);
        case TViewMode::Crystal: return DataArrayToPlainText(blocks);
      }
    }
    switch (Mode) {
      case TViewMode::Text: return karometto::DataArrayToText(pieces, FDataOption, Limit);
      case TViewMode::Dump:
        return karometto::DataArrayToDump(
            pieces, 0, std::min(Limit, DumpViewLength(0, TotalSize(pieces))));
      case TViewMode::Binary: return karometto::DataArrayToDotText(pieces, Limit);
      case TViewMode::Crystal: return karometto::DataArrayToPlainText(pieces, Limit);
    }
  }

  const TInfoBlock block = Index == Count() ? Piece(Store.All()) : GetBlock(Index);
  if (whole) {
    switch (Mode) {
      case TViewMode::Text: return DataToText(block);
      case TViewMode::Dump: return dumpView(DataToDump(block, start));
      case TViewMode::Binary: return DataToDotText(block);
      case TViewMode::Crystal: return DataToPlainText(block);
    }
  }
  const TDataBlock bytes{block.Data, block.Size};
  switch (Mode) {
    case TViewMode::Text: return karometto::DataToText(bytes, FDataOption, Limit);
    case TViewMode::Dump:
      if (bytes.Size <= 0) return EmptyDumpView(start).substr(0, Limit);
      return karometto::DataToDump(bytes, start,
                                   std::min(Limit, DumpViewLength(start, bytes.Size)));
    case TViewMode::Binary: return karometto::DataToDotText(bytes, Limit);
    case TViewMode::Crystal: return karometto::DataToPlainText(bytes, Limit);
  }
  return {};
}

}  // namespace karometto
