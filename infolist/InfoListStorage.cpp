// TInfoList: creation, properties, access, editing with comments, duplicate control,
// assignment and notification.

#include "datalist/ListAlgorithms.h"
#include "infolist/InfoList.h"
#include "platform/Exceptions.h"

namespace karometto {
namespace {

// A decoded block that is released however the operation ends.
struct TDecoded {
  TInfoBlock Block;
  ~TDecoded() { FreeData(Block); }
};

}  // namespace

TInfoList::TInfoList(TComponent* AOwner) : TComponent(AOwner), FComments(new TDataList) {
  FComments->SetAllowOverlapping(true);
  FComments->SetBinaryOperation(false);
  FComments->SetDataOption(false);
  Clear();
}

TInfoList::~TInfoList() {
  FComments.reset();
  FOnChange = nullptr;
  FOnChanged = nullptr;
}

std::vector<TPropertyInfo> TInfoList::PublishedProperties() const {
  auto self = [](TComponent& c) -> TInfoList& { return static_cast<TInfoList&>(c); };
  auto view = [](const TComponent& c) -> const TInfoList& {
    return static_cast<const TInfoList&>(c);
  };
  auto boolean = [&](const char* Name, bool (TInfoList::*Get)() const,
                     void (TInfoList::*Set)(bool), std::optional<bool> Default) {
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

void TInfoList::DoChange() {
  if (FOnChange && FNotifyEnabled) FOnChange(this);
}

void TInfoList::DoChanged() {
  if (FOnChanged && FNotifyEnabled) FOnChanged(this);
}

void TInfoList::Assign(TPersistent* Source) {
  TListAlgorithms::Compound(*this, [&] {
    if (Source == this) return 0;
    auto* source = dynamic_cast<TInfoList*>(Source);
    if (source == nullptr) TPersistent::Assign(Source);
    Clear();
    Store.CopyFrom(source->Store);
    FAllowOverlapping = source->FAllowOverlapping;
    FBinaryOperation = source->FBinaryOperation;
    FComments->Assign(source->FComments.get());
    if (!FAllowOverlapping) RemoveDuplicates();
    return 0;
  });
}

TInfoBlock TInfoList::GetBlock(int32_t Index) const {
  CheckRange(Index, 0, Count() - 1);
  const TDataBlock data = Store.Block(Index);
  return {data.Data, data.Size, FComments->GetText(Index)};
}

int32_t TInfoList::GetOffset(int32_t Index) const {
  CheckRange(Index, 0, Count());
  return Store.Offset(Index);
}

void TInfoList::SetOffset(int32_t Index, int32_t Value) {
  CheckRange(Index, 0, Count());
  CheckRange(Value, 0, Size());
  Store.SetOffset(Index, Value);
}

TInfoBlock TInfoList::CopyData(int32_t Index) {
  TInfoBlock block = GetBlock(Index);
  block.Data = CopyBlock({block.Data, block.Size}).Data;
  return block;
}

int32_t TInfoList::CompareData(const TInfoBlock& A, const TInfoBlock& B) {
  return TDataList::CompareData({A.Data, A.Size}, {B.Data, B.Size});
}

int32_t TInfoList::IndexOfData(const TInfoBlock& Block) {
  return Store.IndexOf(Block.Data, Block.Size);
}

int32_t TInfoList::IndexOf(const std::string& Text) {
  if (!FBinaryOperation) {
    const TDataBlock bytes = BlockOf(Text);
    return IndexOfData({bytes.Data, bytes.Size, {}});
  }
  const TDecoded decoded{TextToData(Text)};
  return IndexOfData(decoded.Block);
}

void TInfoList::InsertData(int32_t Index, const TInfoBlock& Block) {
  CheckRange(Index, 0, Count());
  if (Block.Size < 0) RaiseDataSizeError(Block.Size);
  const int32_t size = Block.Data != nullptr ? Block.Size : 0;
  if (!FAllowOverlapping && !FMoving && IndexOfData(Block) != -1) return;
  Store.CheckRoom(size);
  FComments->Storage().CheckRoom(static_cast<int64_t>(Block.Comment.size()));
  DoChange();
  // The comment goes in first: should the data not fit in memory, it comes out again and
  // blocks and comments still match.
  FComments->Insert(Index, Block.Comment);
  try {
    Store.Insert(Index, Block.Data, size);
  } catch (...) {
    FComments->Delete(Index);
    throw;
  }
  DoChanged();
}

int32_t TInfoList::AddData(const TInfoBlock& Block) {
  InsertData(Count(), Block);
  return Count() - 1;
}

void TInfoList::Insert(int32_t Index, const std::string& Text, const std::string& Comment) {
  if (!FBinaryOperation) {
    const TDataBlock bytes = BlockOf(Text);
    InsertData(Index, {bytes.Data, bytes.Size, Comment});
    return;
  }
  TDecoded decoded{TextToData(Text)};
  decoded.Block.Comment = Comment;
  InsertData(Index, decoded.Block);
}

int32_t TInfoList::Add(const std::string& Text, const std::string& Comment) {
  Insert(Count(), Text, Comment);
  return Count() - 1;
}

void TInfoList::InsertFile(int32_t Index, const std::filesystem::path& FileName,
                           const std::string& Comment) {
  std::string bytes = Store.ReadBlockFile(FileName);
  const TDataBlock block = BlockOf(bytes);
  InsertData(Index, {block.Data, block.Size, Comment});
}

int32_t TInfoList::AddFile(const std::filesystem::path& FileName, const std::string& Comment) {
  InsertFile(Count(), FileName, Comment);
  return Count() - 1;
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

void TInfoList::ReplaceData(int32_t Index, const TInfoBlock& Block) {
  CheckRange(Index, 0, Count() - 1);
  if (!FAllowOverlapping) {
    const int32_t found = IndexOfData(Block);
    if (found == Index) SetComment(Index, Block.Comment);
    if (found != -1) return;
  }
  InsertData(Index, Block);
  Delete(Index + 1);
}

void TInfoList::ReplaceFromFile(int32_t Index, const std::filesystem::path& FileName,
                                const std::string& Comment) {
  std::string bytes = Store.ReadBlockFile(FileName);
  const TDataBlock block = BlockOf(bytes);
  ReplaceData(Index, {block.Data, block.Size, Comment});
}

void TInfoList::SetComment(int32_t Index, const std::string& Comment) {
  FComments->Replace(Index, Comment);
}

void TInfoList::Move(int32_t From, int32_t To) { TListAlgorithms::Move(*this, From, To); }

void TInfoList::Exchange(int32_t A, int32_t B) { TListAlgorithms::Exchange(*this, A, B); }

bool TInfoList::HasDuplicates() const { return Store.HasDuplicates(); }

int32_t TInfoList::RemoveDuplicates() { return TListAlgorithms::RemoveDuplicates(*this); }

void TInfoList::SetAllowOverlapping(bool Value) {
  FAllowOverlapping = Value;
  if (!Value) RemoveDuplicates();
}

}  // namespace karometto
