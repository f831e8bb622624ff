// TDataList: ordering, sorting, empty-block removal and list algebra.
#include <algorithm>
#include <cstring>

#include "datalist/DataList.h"
#include "datalist/ListAlgorithms.h"

namespace karometto {

// Compares the common length first and falls back on the sizes, so equal prefixes put the shorter
// block first. Bytes count as unsigned: 0x80 against 0x7F gives 1. Views that start at the same
// address skip the byte comparison, since one must be a prefix of the other.
int32_t TDataList::CompareData(const TDataBlock& A, const TDataBlock& B) {
  const int32_t a = A.Data != nullptr && A.Size > 0 ? A.Size : 0;
  const int32_t b = B.Data != nullptr && B.Size > 0 ? B.Size : 0;
  if (A.Data != nullptr && B.Data != nullptr && A.Data != B.Data) {
    const int32_t n = std::min(a, b);
    // memcmp finds the first difference; its byte values give the result.
    const auto* p = static_cast<const uint8_t*>(A.Data);
    const auto* q = static_cast<const uint8_t*>(B.Data);
    for (int32_t i = 0; i < n;) {
      // memcmp promises only a sign, so the differing byte is searched for again, within this
      // piece alone.
      const int32_t piece = std::min(n - i, 4096);
      if (std::memcmp(p + i, q + i, static_cast<size_t>(piece)) != 0) {
        while (p[i] == q[i]) ++i;
        return int32_t{p[i]} - int32_t{q[i]};
      }
      i += piece;
    }
  }
  return a - b;
}

int32_t TDataList::SortCompare(int32_t I, int32_t P, bool Ascending) {
  return TListAlgorithms::SortCompare(*this, I, P, Ascending);
}

void TDataList::QuickSort(int32_t Low, int32_t High, bool Ascending) {
  TListAlgorithms::QuickSort(*this, Low, High, Ascending);
}

void TDataList::Sort(bool Ascending) { TListAlgorithms::Sort(*this, Ascending); }

int32_t TDataList::RemoveEmpty() { return TListAlgorithms::RemoveEmpty(*this); }

int32_t TDataList::AddList(TDataList* Other) { return TListAlgorithms::AddList(*this, *Other); }

int32_t TDataList::RemoveList(TDataList* Other) {
  return TListAlgorithms::RemoveList(*this, *Other);
}

// The file is loaded into a temporary list first, so a load that raises leaves this list untouched
// and fires none of its events.
int32_t TDataList::AddListFromFile(const std::filesystem::path& FileName) {
  TDataList other;
  other.LoadFromFile(FileName);
  return AddList(&other);
}

// Loads before removing, as AddListFromFile does before adding; the temporary list is released on
// return.
int32_t TDataList::RemoveListFromFile(const std::filesystem::path& FileName) {
  TDataList other;
  other.LoadFromFile(FileName);
  return RemoveList(&other);
}

}  // namespace karometto
