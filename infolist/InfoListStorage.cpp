// TInfoList: creation, properties, access, editing with comments, duplicate control,
// assignment and notification.

#include <map>
#include <mutex>
#include <utility>

#include "datalist/BlockListImpl.h"
#include "infolist/InfoList.h"
#include "platform/Exceptions.h"

namespace karometto {

// Explicit instantiation: the template bodies from BlockListImpl.h are compiled here for exactly
// these arguments.
template class TBlockList<TInfoList, TInfoBlock, TComponent, const std::string&>;

// The forms of all data found, by index (Count) and DataOption.
struct TInfoList::TRunBytes {
  // Guards Holds. It is needed even for the const methods, because KeepRunByte() writes to the map
  // through a const list.
  std::mutex Lock;
  // A pair without an entry is not known yet, which differs from a kept false.
  std::map<std::pair<int32_t, bool>, bool> Holds;
};

TInfoList::TInfoList(TComponent* AOwner)
    : TBlockList(AOwner), FComments(new TDataList), FRunBytes(std::make_unique<TRunBytes>()) {
  FComments->SetAllowOverlapping(true);
  FComments->SetBinaryOperation(false);
  FComments->SetDataOption(false);
  // Must come last: Clear() empties FComments, and its DoChange() locks FRunBytes, so both have to
  // exist by now.
  Clear();
}

// The editing methods call this before they touch the storage, so no answer kept for the old data
// outlives it.
void TInfoList::DoChange() {
  {
    // The lock ends with this scope, before the inherited call: std::mutex is not recursive, and a
    // handler run from there may ask KnownRunByte().
    const std::lock_guard<std::mutex> lock(FRunBytes->Lock);
    FRunBytes->Holds.clear();
  }
  TBlockList::DoChange();
}

std::optional<bool> TInfoList::KnownRunByte(int32_t Index, bool DataOption) const {
  const std::lock_guard<std::mutex> lock(FRunBytes->Lock);
  const auto found = FRunBytes->Holds.find({Index, DataOption});
  if (found == FRunBytes->Holds.end()) return std::nullopt;
  return found->second;
}

void TInfoList::KeepRunByte(int32_t Index, bool DataOption, bool Holds) const {
  const std::lock_guard<std::mutex> lock(FRunBytes->Lock);
  FRunBytes->Holds[{Index, DataOption}] = Holds;
}

TInfoList::~TInfoList() {
  FComments.reset();
  FOnChange = nullptr;
  FOnChanged = nullptr;
}

// Each property is a pair of closures that read and write its value as text, plus an optional
// default. The casts are unchecked, so the component passed in must be a TInfoList.
std::vector<TPropertyInfo> TInfoList::PublishedProperties() const {
  auto self = [](TComponent& c) -> TInfoList& { return static_cast<TInfoList&>(c); };
  auto view = [](const TComponent& c) -> const TInfoList& {
    return static_cast<const TInfoList&>(c);
  };
  auto boolean = [&](const char* Name, bool (TInfoList::*Get)() const,
                     void (TInfoList::*Set)(bool), std::optional<bool> Default) {
    // The closures outlive this call, so they capture by value; a reference to Get, Set or the
    // cast helpers would dangle.
    return TPropertyInfo{
        Name, [=](const TComponent& c) { return BooleanText((view(c).*Get)()); },
        [=](TComponent& c, const std::string& text) { (self(c).*Set)(ParseBoolean(text)); },
        Default ? std::optional<std::string>(BooleanText(*Default)) : std::nullopt};
  };
  return {
      boolean("AllowOverlapping", &TInfoList::AllowOverlapping, &TInfoList::SetAllowOverlapping,
              true),
      boolean("BinaryOperation", &TInfoList::BinaryOperation, &TInfoList::SetBinaryOperation,
              false),
      boolean("DataOption", &TInfoList::DataOption, &TInfoList::SetDataOption, false),
      boolean("BlockOption", &TInfoList::BlockOption, &TInfoList::SetBlockOption, std::nullopt),
      TPropertyInfo{"TagStr", [=](const TComponent& c) { return QuotedText(view(c).TagStr()); },
                    [=](TComponent& c, const std::string& text) {
                      self(c).SetTagStr(ParseQuoted(text));
                    },
                    QuotedText("")},
  };
}

void TInfoList::Assign(TPersistent* Source) {
  AssignFrom(Source, [this](TInfoList& Other) { FComments->Assign(Other.FComments.get()); });
}

TInfoBlock TInfoList::GetBlock(int32_t Index) const {
  const TDataBlock data = CheckedBlock(Index);
  return {data.Data, data.Size, FComments->GetText(Index)};
}

void TInfoList::InsertData(int32_t Index, const TInfoBlock& Block) {
  if (!AcceptsInsert(Index, Block)) return;
  // Raises, if at all, before DoChange(), while nothing has been changed or announced.
  FComments->Storage().CheckRoom(static_cast<int64_t>(Block.Comment.size()));
  DoChange();
  // The comment goes in first: should the data not fit in memory, it comes out again and
  // blocks and comments still match.
  FComments->Insert(Index, Block.Comment);
  try {
    // Null data goes in as an empty block, whatever Block.Size says.
    Store.Insert(Index, Block.Data, Block.Data != nullptr ? Block.Size : 0);
  } catch (...) {
    FComments->Delete(Index);
    throw;
  }
  DoChanged();
}

// Returns -1 when the block is kept, or the index of an equal block when duplicates are not
// allowed. Fill writes straight into the storage, so the bytes can be compared only after the
// insertion; a duplicate is then taken out again with its comment.
int32_t TInfoList::InsertFilled(int32_t Index, int32_t Size, const std::string& Comment,
                                const std::function<void(uint8_t* Into)>& Fill) {
  CheckRange(Index, 0, Count());
  if (Size < 0) RaiseDataSizeError(Size);
  Store.CheckRoom(Size);
  FComments->Storage().CheckRoom(static_cast<int64_t>(Comment.size()));
  DoChange();
  FComments->Insert(Index, Comment);
  try {
    Store.InsertFilled(Index, Size, Fill);
  } catch (...) {
    FComments->Delete(Index);
    throw;
  }
  int32_t equal = -1;
  for (int32_t i = 0; !FAllowOverlapping && equal < 0 && i < Count(); ++i)
    if (i != Index && Store.Equal(i, Index)) equal = i;
  if (equal >= 0) {
    Store.Delete(Index);
    FComments->Delete(Index);
    // Taking the new block out moves the later ones down. Inserting C at 1 into A, B, C gives A,
    // C, B, C with equal 3; after the deletion that C is at 2.
    if (equal > Index) --equal;
  }
  DoChanged();
  return equal;
}

void TInfoList::Delete(int32_t Index) {
  CheckRange(Index, 0, Count() - 1);
  DoChange();
  Store.Delete(Index);
  FComments->Delete(Index);
  DoChanged();
}

void TInfoList::Clear() {
  DoChange();
  Store.Clear();
  FComments->Clear();
  DoChanged();
}

// When duplicates are not allowed, data already at Index changes only the comment, and data found
// elsewhere changes nothing, the comment included.
void TInfoList::ReplaceData(int32_t Index, const TInfoBlock& Block) {
  CheckRange(Index, 0, Count() - 1);
  if (!FAllowOverlapping) {
    const int32_t found = IndexOfData(Block);
    if (found == Index) SetComment(Index, Block.Comment);
    if (found != -1) return;
  }
  // The new block goes in before the old one, by then at Index + 1, is deleted, so a failed
  // insertion leaves the old block in place. Both steps notify.
  InsertData(Index, Block);
  Delete(Index + 1);
}

void TInfoList::SetComment(int32_t Index, const std::string& Comment) {
  FComments->Replace(Index, Comment);
}

// The comments of the duplicates go in the same pass as their blocks.
int32_t TInfoList::RemoveDuplicates() {
  return RemoveDuplicateBlocks(
      [this](const std::vector<int32_t>& Indexes) { StoreOf(*FComments).Remove(Indexes); });
}

}  // namespace karometto
