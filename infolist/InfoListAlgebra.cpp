// TInfoList: empty-block removal, sorting and list algebra; comments travel with their
// blocks and never take part in a comparison.
#include <memory>

#include "datalist/ListAlgorithms.h"
#include "infolist/InfoList.h"

namespace karometto {

int32_t TInfoList::RemoveEmpty() { return TListAlgorithms::RemoveEmpty(*this); }

int32_t TInfoList::SortCompare(int32_t X, int32_t Y, bool Ascending) {
  return TListAlgorithms::SortCompare(*this, X, Y, Ascending);
}

void TInfoList::QuickSort(int32_t Low, int32_t High, bool Ascending) {
  TListAlgorithms::QuickSort(*this, Low, High, Ascending);
}

void TInfoList::Sort(bool Ascending) { TListAlgorithms::Sort(*this, Ascending); }

int32_t TInfoList::AddList(TInfoList* Other) { return TListAlgorithms::AddList(*this, *Other); }

int32_t TInfoList::RemoveList(TInfoList* Other) {
  return TListAlgorithms::RemoveList(*this, *Other);
}

// The temporary list is owned by this one while it exists, and destroyed however the
// call ends.
int32_t TInfoList::AddListFromFile(const std::filesystem::path& FileName) {
  std::unique_ptr<TInfoList> other(new TInfoList(this));
  other->LoadFromFile(FileName);
  return AddList(other.get());
}

int32_t TInfoList::RemoveListFromFile(const std::filesystem::path& FileName) {
  std::unique_ptr<TInfoList> other(new TInfoList(this));
  other->LoadFromFile(FileName);
  return RemoveList(other.get());
}

}  // namespace karometto
