// The image after a splice, copied piece by piece from the image before it.
//
//   image := list-image("TInfoList") comment-image("TDataList")      (ListImageFormat.h)
#include "infolist/InfoListImageSplice.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "datalist/BlockListImpl.h"
#include "datalist/ListImageFormat.h"
#include "platform/Exceptions.h"

namespace karometto {
namespace {

// The bytes copied at once, and the writes gathered into one.
constexpr size_t kPieceSize = 1 << 20;

// TGatheredOut gathers small writes into large ones.
class TGatheredOut {
 public:
  explicit TGatheredOut(TStream& Out) : Out(Out) { Pending.reserve(kPieceSize); }

  // Keeps the bytes in call order: whatever is pending goes out before a block too large to gather
  // is written directly. Pending never grows beyond kPieceSize.
  void Put(const void* Data, size_t Size) {
    if (Pending.size() + Size > kPieceSize) Flush();
    if (Size >= kPieceSize) {
      Out.WriteBuffer(Data, static_cast<int64_t>(Size));
      return;
    }
    Pending.append(static_cast<const char*>(Data), Size);
  }
  void PutInt32(int32_t Value) {
    uint8_t bytes[4];
    PutInt32LE(bytes, Value);
    Put(bytes, 4);
  }
  // The destructor does not flush, so the last call on this object must be Flush(), or the
  // gathered tail is lost.
  void Flush() {
    Out.WriteBuffer(Pending.data(), static_cast<int64_t>(Pending.size()));
    Pending.clear();
  }

 private:
  TStream& Out;
  std::string Pending;
};

// The offset table of a list whose block sizes run as the old table's up to At, then
// Sizes, then the old table's from At + Removed on.
std::vector<int32_t> SplicedTable(int32_t Count, const auto& OldOffset, int32_t At,
                                  int32_t Removed, const std::vector<int64_t>& Sizes) {
  // Old sizes 3, 5, 2 have the offsets 0, 3, 8, 10. Replacing block 1 by one of 4 bytes keeps 0,
  // 3, adds 7, and shifts the rest by 7 - 8 = -1, giving 0, 3, 7, 9. The casts to 32 bits rely on
  // the caller having checked the new total.
  std::vector<int32_t> table;
  table.reserve(static_cast<size_t>(Count - Removed) + Sizes.size() + 1);
  for (int32_t i = 0; i <= At; ++i) table.push_back(OldOffset(i));
  int64_t at = table.back();
  for (const int64_t size : Sizes) table.push_back(static_cast<int32_t>(at += size));
  const int64_t shift = at - OldOffset(At + Removed);
  for (int32_t i = At + Removed + 1; i <= Count; ++i)
    table.push_back(static_cast<int32_t>(OldOffset(i) + shift));
  return table;
}

void PutHeader(TGatheredOut& Out, const char* Name, const std::vector<int32_t>& Table) {
  Out.Put(Name, kNameFieldSize);
  // The table's closing entry is no block, hence the minus one; that entry is also the data size.
  // The table 0, 3, 7, 9 gives the count 3 and the size 9.
  Out.PutInt32(static_cast<int32_t>(Table.size() - 1));
  Out.PutInt32(Table.back());
  for (const int32_t offset : Table) Out.PutInt32(offset);
}

}  // namespace

TImageSplice InsertSplice(int32_t At, int64_t Size, std::string Comment, TStream& Data) {
  TImageSplice splice;
  splice.At = At;
  splice.Sizes = {Size};
  splice.Comments = {std::move(Comment)};
  // Only the pointer is kept: Data must live until WriteSplicedImage() runs and stand at the first
  // of the Size bytes by then.
  splice.Data = &Data;
  return splice;
}

TImageSplice RemoveSplice(int32_t At) {
  TImageSplice splice;
  splice.At = At;
  // Without Sizes nothing is added, so Data is not needed.
  splice.Removed = 1;
  return splice;
}

TImageSplice ImportSplice(int32_t At, TStream& Input, int32_t Length) {
  TImageSplice splice;
  splice.At = At;
  splice.Data = &Input;
  // This pass only measures the blocks and numbers their comments; the bytes are dropped.
  // WriteSplicedImage() reads them again, which is why the input is rewound afterwards and must be
  // seekable.
  CutIntoBlocks(Input, -1, Length, [] {}, [&](int64_t Number, uint8_t*, int32_t Size) {
    splice.Sizes.push_back(Size);
    splice.Comments.push_back(std::to_string(Number));
  });
  Input.SetPosition(0);
  return splice;
}

// Every check on the splice comes before the first write, so a refused one leaves Out untouched; a
// read or write error later can leave a partial image. Out and Splice.Data must be streams other
// than the one Old reads, because copying moves that one's position.
void WriteSplicedImage(TInfoListImageReader& Old, const TImageSplice& Splice, TStream& Out) {
  const int32_t count = Old.Count();
  CheckRange(Splice.At, 0, count);
  // At is already known to lie within 0..count, so the upper limit cannot be negative. At equal to
  // count with nothing removed appends.
  CheckRange(Splice.Removed, 0, count - Splice.At);
  if (Splice.Comments.size() != Splice.Sizes.size())
    RaiseRangeError(static_cast<int64_t>(Splice.Comments.size()),
                    static_cast<int64_t>(Splice.Sizes.size()),
                    static_cast<int64_t>(Splice.Sizes.size()));
  const int32_t end = Splice.At + Splice.Removed;
  int64_t adding = 0, commentBytes = 0;
  for (const int64_t size : Splice.Sizes) {
    if (size < 0) RaiseDataSizeError(size);
    adding += size;
  }
  std::vector<int64_t> commentSizes;
  for (const std::string& comment : Splice.Comments) {
    commentSizes.push_back(static_cast<int64_t>(comment.size()));
    commentBytes += commentSizes.back();
  }
  // With the offsets 0, 3, 8, 10 and block 1 removed, 10 - (8 - 3) = 5 bytes are kept.
  const int64_t kept = Old.Size() - (Old.Offset(end) - Old.Offset(Splice.At));
  // Offsets are stored in 32 bits, so the new total must fit; the comments have the same limit.
  if (kept + adding > INT32_MAX) RaiseCapacityError(kept, adding);
  const int64_t keptComments =
      Old.CommentSize() - (Old.CommentOffset(end) - Old.CommentOffset(Splice.At));
  if (keptComments + commentBytes > INT32_MAX) RaiseCapacityError(keptComments, commentBytes);
  // The count must stay below INT32_MAX because the table needs one entry more.
  if (int64_t{count} - Splice.Removed + static_cast<int64_t>(Splice.Sizes.size()) >= INT32_MAX)
    RaiseCapacityError(count, static_cast<int64_t>(Splice.Sizes.size()));

  TGatheredOut out(Out);
  auto copy = [&](TImageRange Range) {
    Old.ReadRange(Range, kPieceSize, [&](const uint8_t* Data, size_t Size) {
      out.Put(Data, Size);
      return true;
    });
  };

  PutHeader(out, kInfoListName,
            SplicedTable(count, [&](int32_t i) { return Old.Offset(i); }, Splice.At,
                         Splice.Removed, Splice.Sizes));
  const TImageRange data = Old.BlockRange(count);
  copy({data.Position, Old.Offset(Splice.At)});
  // Splice.Data is touched only when there are bytes to add, so removals and empty blocks do
  // without it.
  if (adding > 0) {
    std::vector<uint8_t> piece(static_cast<size_t>(std::min<int64_t>(adding, kPieceSize)));
    for (int64_t left = adding; left > 0;) {
      const int64_t size = std::min<int64_t>(left, static_cast<int64_t>(piece.size()));
      Splice.Data->ReadBuffer(piece.data(), size);
      out.Put(piece.data(), static_cast<size_t>(size));
      left -= size;
    }
  }
  copy({data.Position + Old.Offset(end), Old.Size() - Old.Offset(end)});

  // The comments are in memory: the new ones' table is made from their sizes.
  PutHeader(out, kDataListName,
            SplicedTable(count, [&](int32_t i) { return Old.CommentOffset(i); }, Splice.At,
                         Splice.Removed, commentSizes));
  // The comments must follow the order used for their table: those before At, the new ones, then
  // those from end on.
  for (int32_t i = 0; i < Splice.At; ++i) out.Put(Old.Comment(i).data(), Old.Comment(i).size());
  for (const std::string& comment : Splice.Comments) out.Put(comment.data(), comment.size());
  for (int32_t i = end; i < count; ++i) out.Put(Old.Comment(i).data(), Old.Comment(i).size());
  out.Flush();
}

}  // namespace karometto
