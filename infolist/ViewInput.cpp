/*
 * Lays a view out as consecutive parts and turns view positions into bytes, straight from memory
 * or through one window cached from the stream. The constructors fill the part table through
 * Add(), which also makes room for the answers about each part's form; after that the table stays
 * fixed. HoldsRunByte() tries the remembered answers first and reads the part only when there is
 * none.
 */
#include "infolist/ViewInput.h"

#include <algorithm>

#include "datalist/ListImageFormat.h"
#include "datalist/Notation.h"
#include "infolist/InfoList.h"
#include "platform/Exceptions.h"

namespace karometto {
namespace {

// The bytes read at once when a part's form is looked for.
constexpr size_t kFormPiece = 256 << 10;
// The bytes of a stream read at once for the view.
constexpr int64_t kReadWindow = 256 << 10;

}  // namespace

TViewInput::TViewInput(const TInfoList& List, int32_t Index) : List(&List) {
  CheckRange(Index, -1, List.Count());
  const TBlockStore& store = List.Storage();
  if (Index == -1) {
    Fields = std::make_unique<TListImageFields>(kInfoListName, store);
    for (const TDataBlock& piece : Fields->Pieces()) Add(piece.Data, {}, piece.Size);
    // The part keeps a bare pointer and length, so the image is written in full before they are
    // taken.
    WriteListImage(CommentImage, kDataListName, List.Comments().Storage());
    Add(CommentImage.Memory(), {}, CommentImage.Size());
  } else {
    const TDataBlock block = Index == List.Count() ? store.All() : store.Block(Index);
    // Only this part carries its index; the file image's parts keep -1, so their forms are
    // remembered in Forms alone.
    Add(block.Data, {}, block.Size, Index);
  }
}

TViewInput::TViewInput(TInfoListImageReader& Image, int32_t Index) : Image(&Image) {
  CheckRange(Index, -1, Image.Count());
  if (Index == -1) {
    for (const TImageRange& piece : Image.ImagePieces()) Add(nullptr, piece, piece.Length);
  } else {
    const TImageRange block = Image.BlockRange(Index);
    Add(nullptr, block, block.Length);
  }
}

TViewInput::~TViewInput() = default;

// Each part starts where the one before ended: lengths 10, 0 and 5 give starts 0 and 10 and a size
// of 15. Leaving out empty parts keeps the starts strictly rising, as the search in PartOf()
// needs.
void TViewInput::Add(const uint8_t* Memory, TImageRange Range, int64_t Length, int32_t Index) {
  if (Length <= 0) return;
  FParts.push_back({FSize, Length, Memory, Range, Index});
  FSize += Length;
  Forms.resize(2 * FParts.size(), -1);
}

size_t TViewInput::PartOf(int64_t Position) const {
  // Finds the first part that starts after Position; the one before it is the candidate. With
  // parts at 0..9 and 10..14, position 10 gives part 1 and position 15 gives 2, the part count.
  const auto after = std::upper_bound(FParts.begin(), FParts.end(), Position,
                                      [](int64_t At, const TViewPart& Part) { return At < Part.Start; });
  if (after == FParts.begin()) return 0;
  const auto part = static_cast<size_t>(after - FParts.begin()) - 1;
  return Position < PartEnd(part) ? part : FParts.size();
}

// Position must be below Size(), because PartOf() otherwise returns an index past the last part.
const uint8_t* TViewInput::Bytes(int64_t Position, size_t Size) {
  const size_t index = PartOf(Position);
  const TViewPart& part = FParts[index];
  if (part.Memory != nullptr) return part.Memory + (Position - part.Start);
  // The stream is read in windows, so that the many short reads of a view cost few.
  const int64_t end = Position + static_cast<int64_t>(Size);
  if (Position < CacheStart || end > CacheStart + static_cast<int64_t>(Cache.size())) {
    // The window stops at the part's end, since the next part may lie elsewhere in the stream.
    const int64_t length = std::min(std::max(static_cast<int64_t>(Size), kReadWindow), PartEnd(index) - Position);
    Cache.resize(static_cast<size_t>(length));
    TImageRange range{part.Range.Position + (Position - part.Start), length};
    CacheStart = -1;  // nothing cached should the read fail
    Image->ReadFront(range, Cache.data(), Cache.size());
    CacheStart = Position;
  }
  return Cache.data() + (Position - CacheStart);
}

int TViewInput::KnownRunByte(size_t Part, bool DataOption) {
  // Two slots per part, the one without DataOption first: part 3 with DataOption uses slot 7.
  signed char& known = Forms[2 * Part + (DataOption ? 1 : 0)];
  const int32_t index = FParts[Part].Index;
  if (known < 0 && List != nullptr && index >= 0) {
    const std::optional<bool> kept = index < List->Count()
                                         ? List->Storage().KnownRunByte(index, DataOption)
                                         : List->KnownRunByte(index, DataOption);
    if (kept) known = *kept ? 1 : 0;
  }
  return known;
}

bool TViewInput::HoldsRunByte(size_t Part, bool DataOption,
                              const std::function<bool(int64_t, int64_t)>& Progress) {
  signed char& known = Forms[2 * Part + (DataOption ? 1 : 0)];
  // KnownRunByte() fills the same slot that known refers to, so known is current here.
  if (KnownRunByte(Part, DataOption) >= 0) return known != 0;
  const TViewPart& part = FParts[Part];
  // A block: the store reads it and keeps what it found while the block stays as it is.
  if (List != nullptr && part.Index >= 0 && part.Index < List->Count()) {
    const std::optional<bool> holds =
        List->Storage().HoldsRunByte(part.Index, DataOption, Progress);
    // Thrown before known is set, so a stopped look leaves the slot at -1 and a later call looks
    // again.
    if (!holds) throw EAbort();
    known = *holds ? 1 : 0;
    return *holds;
  }
  TRunByteFinder finder(DataOption);
  std::string none;
  for (int64_t done = 0; done < part.Length && !finder.Found();) {
    const auto size = static_cast<size_t>(std::min<int64_t>(kFormPiece, part.Length - done));
    finder.Write(Bytes(part.Start + done, size), size, none);
    done += static_cast<int64_t>(size);
    // Asked only between pieces: a part of 600 KiB without a hit asks at 256 and 512 KiB, not at
    // its end.
    if (Progress && !finder.Found() && done < part.Length && !Progress(done, part.Length))
      throw EAbort();
  }
  if (!finder.Found()) finder.Finish(none);
  known = finder.Found() ? 1 : 0;
  // Blocks have returned above, so with a list only the view of Count gets here.
  if (List != nullptr && part.Index >= 0) List->KeepRunByte(part.Index, DataOption, finder.Found());
  return finder.Found();
}

}  // namespace karometto
