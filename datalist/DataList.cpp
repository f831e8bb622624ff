// TDataList: what it has beyond the common part of both lists, and the one instantiation
// of that part for it.
#include "datalist/DataList.h"

#include "datalist/BlockListImpl.h"
#include "datalist/ListImageFormat.h"

namespace karometto {

template class TBlockList<TDataList, TDataBlock, TPersistent>;

TDataList::TDataList() { Clear(); }

TDataList::~TDataList() {
  FOnChange = nullptr;
  FOnChanged = nullptr;
}

void TDataList::Assign(TPersistent* Source) {
  AssignFrom(Source, [](TDataList&) {});
}

TDataBlock TDataList::GetData(int32_t Index) const { return CheckedBlock(Index); }

// The duplicate test must come first: if InsertData refused the block silently, Delete(Index + 1)
// would remove an unrelated block or raise. Inserting before deleting keeps a Block that is a view
// of this list readable until it is copied; the old block has then moved to Index + 1.
void TDataList::ReplaceData(int32_t Index, const TDataBlock& Block) {
  CheckRange(Index, 0, Count() - 1);
  if (!FAllowOverlapping && IndexOfData(Block) != -1) return;
  InsertData(Index, Block);
  Delete(Index + 1);
}

void TDataList::Replace(int32_t Index, const std::string& Text) {
  CheckRange(Index, 0, Count() - 1);
  const TTextBlock block(*this, Text);
  ReplaceData(Index, block.Block);
}

// With three blocks, -1 gives the image, 0 to 2 a block and 3 all data.
std::string TDataList::GetText(int32_t Index) {
  CheckRange(Index, -1, Count());
  if (Index == -1) {
    const TListImageFields fields(kDataListName, Store);
    return DataArrayToText(fields.Pieces());
  }
  if (Index == Count()) return DataToText(Store.All());
  return DataToText(Store.Block(Index));
}

}  // namespace karometto
