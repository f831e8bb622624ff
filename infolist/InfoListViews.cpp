// TInfoList: the four views of an index: -1 the file image, 0..Count-1 one block, Count
// all data in one run.
#include <vector>

#include "datalist/ListImageFormat.h"
#include "infolist/InfoList.h"
#include "infolist/ViewWriter.h"
#include "platform/Exceptions.h"
#include "platform/MemoryStream.h"

namespace karometto {
namespace {

TInfoBlock Piece(const TDataBlock& Block) { return {Block.Data, Block.Size, {}}; }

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
  const int32_t start =
      FBlockOption && Index >= 0 && Index < Count() ? Store.Offset(Index) : 0;
  // Index -1 shows the six pieces of the image: the fields and the data in the list's
  // storage, and the comment list's image made for the purpose.
  const TListImageFields fields(kInfoListName, Store);
  TMemoryStream comments;
  std::vector<TDataBlock> pieces;
  if (Index == -1) {
    FComments->SaveToStream(&comments);
    pieces.assign(fields.Pieces().begin(), fields.Pieces().end());
    pieces.push_back({comments.Memory(), static_cast<int32_t>(comments.Size())});
  } else {
    const TDataBlock block = Index == Count() ? Store.All() : Store.Block(Index);
    pieces.push_back(block);
  }

  // Limited views go through the view writer, which can stop early; unlimited ones through
  // the overridable conversions, so that a descendant's overrides take effect.
  if (Limit != kNoLimit) {
    TViewWriter writer(Mode, {FDataOption, FBlockOption}, start);
    std::string view;
    AppendView(writer, pieces, Limit, view);
    return view;
  }
  auto dumpView = [&](std::string dump) {
    if (dump.empty()) return EmptyDumpView(start);
    if (dump.size() >= kDumpLineLength && dump.size() % kDumpLineLength == 0)
      dump.resize(dump.size() - 2);
    return dump;
  };
  if (Index == -1) {
    std::vector<TInfoBlock> blocks;
    for (const TDataBlock& piece : pieces) blocks.push_back(Piece(piece));
    switch (Mode) {
      case TViewMode::Text: return DataArrayToText(blocks);
      case TViewMode::Dump: return dumpView(DataArrayToDump(blocks, 0));
      case TViewMode::Binary: return DataArrayToDotText(blocks);
      case TViewMode::Crystal: return DataArrayToPlainText(blocks);
    }
  }
  const TInfoBlock block = Piece(pieces.front());
  switch (Mode) {
    case TViewMode::Text: return DataToText(block);
    case TViewMode::Dump: return dumpView(DataToDump(block, start));
    case TViewMode::Binary: return DataToDotText(block);
    case TViewMode::Crystal: return DataToPlainText(block);
  }
  return {};
}

}  // namespace karometto
