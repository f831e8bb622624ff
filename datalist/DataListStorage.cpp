// TDataList: creation, access, editing, duplicate control, assignment and notification.

#include "datalist/DataList.h"
#include "datalist/ListAlgorithms.h"

namespace karometto {

TDataList::TDataList() { Clear(); }

TDataList::~TDataList() {
  // Dropped first, so nothing that runs in the rest of the destruction can call a handler with a
  // half-destroyed list.
  FOnChange = nullptr;
  FOnChanged = nullptr;
}

void TDataList::DoChange() {
  if (FOnChange && FNotifyEnabled) FOnChange(this);
}

void TDataList::DoChanged() {
  if (FOnChanged && FNotifyEnabled) FOnChanged(this);
}

void TDataList::Assign(TPersistent* Source) {
  TListAlgorithms::Compound(*this, [&] {
    // Without this test, Clear() would empty the source before it is copied.
    if (Source == this) return 0;
    auto* source = dynamic_cast<TDataList*>(Source);
    // The base method must not return here, because source is null and is dereferenced below.
    if (source == nullptr) TPersistent::Assign(Source);
    Clear();
    Store.CopyFrom(source->Store);
    FAllowOverlapping = source->FAllowOverlapping;
    FBinaryOperation = source->FBinaryOperation;
    // Needed because the option was copied after the blocks, and the copy itself makes no
    // duplicate test.
    if (!FAllowOverlapping) RemoveDuplicates();
    return 0;
  });
}

TDataBlock TDataList::GetData(int32_t Index) const {
  CheckRange(Index, 0, Count() - 1);
  return Store.Block(Index);
}

int32_t TDataList::GetOffset(int32_t Index) const {
  CheckRange(Index, 0, Count());
  return Store.Offset(Index);
}

void TDataList::SetOffset(int32_t Index, int32_t Value) {
  CheckRange(Index, 0, Count());
  CheckRange(Value, 0, Size());
  Store.SetOffset(Index, Value);
}

TDataBlock TDataList::CopyData(int32_t Index) { return CopyBlock(GetData(Index)); }

void TDataList::InsertData(int32_t Index, const TDataBlock& Block) {
  CheckRange(Index, 0, Count());
  if (Block.Size < 0) RaiseDataSizeError(Block.Size);
  // A null Data makes an empty block whatever its Size says: {nullptr, 5} inserts 0 bytes.
  const int32_t size = Block.Data != nullptr ? Block.Size : 0;
  // While FMoving is set the test is passed over, so that a block can stand in the list twice for
  // a moment.
  if (!FAllowOverlapping && !FMoving && IndexOfData(Block) != -1) return;
  // The last check before DoChange(): an insertion refused up to here notifies nobody and leaves
  // the list as it was.
  Store.CheckRoom(size);
  DoChange();
  Store.Insert(Index, Block.Data, size);
  DoChanged();
}

int32_t TDataList::AddData(const TDataBlock& Block) {
  InsertData(Count(), Block);
  return Count() - 1;
}

void TDataList::Delete(int32_t Index) {
  CheckRange(Index, 0, Count() - 1);
  DoChange();
  Store.Delete(Index);
  DoChanged();
}

void TDataList::Clear() {
  DoChange();
  Store.Clear();
  DoChanged();
}

void TDataList::Move(int32_t From, int32_t To) { TListAlgorithms::Move(*this, From, To); }

void TDataList::Exchange(int32_t A, int32_t B) { TListAlgorithms::Exchange(*this, A, B); }

void TDataList::ReplaceData(int32_t Index, const TDataBlock& Block) {
  CheckRange(Index, 0, Count() - 1);
  // InsertData() would skip such a block silently, and the Delete() below would then remove the
  // neighbour at Index + 1 instead of the old block.
  if (!FAllowOverlapping && IndexOfData(Block) != -1) return;
  InsertData(Index, Block);
  // The insertion has pushed the old block up by one: replacing block 2 puts the new one at 2 and
  // the old one at 3, which goes now.
  Delete(Index + 1);
}

int32_t TDataList::IndexOfData(const TDataBlock& Block) {
  return Store.IndexOf(Block.Data, Block.Size);
}

bool TDataList::HasDuplicates() const { return Store.HasDuplicates(); }

int32_t TDataList::RemoveDuplicates() { return TListAlgorithms::RemoveDuplicates(*this); }

void TDataList::SetAllowOverlapping(bool Value) {
  FAllowOverlapping = Value;
  // Switching duplicates off also cleans out those already there; switching them on changes no
  // block.
  if (!Value) RemoveDuplicates();
}

void TDataList::InsertFile(int32_t Index, const std::filesystem::path& FileName) {
  // The block refers to the bytes of this string, which must therefore live until InsertData()
  // returns. A file that cannot be read fails before the list is touched.
  const std::string bytes = Store.ReadBlockFile(FileName);
  InsertData(Index, BlockOf(bytes));
}

int32_t TDataList::AddFile(const std::filesystem::path& FileName) {
  InsertFile(Count(), FileName);
  return Count() - 1;
}

void TDataList::ReplaceFromFile(int32_t Index, const std::filesystem::path& FileName) {
  const std::string bytes = Store.ReadBlockFile(FileName);
  ReplaceData(Index, BlockOf(bytes));
}

}  // namespace karometto
