// TInfoListImageReader: the frame of an image, and its bytes read on demand.
#include "infolist/InfoListImageReader.h"

#include <algorithm>

#include "datalist/ListImageFormat.h"
#include "platform/Exceptions.h"

namespace karometto {

// Gives access to a list image in a stream without loading its block data. Read() checks the
// image's frame, keeps the block offset table and the comments in memory and remembers the stream
// and the image's start. BlockRange() and ImagePieces() then turn an index into stream positions,
// which ReadRange() and ReadFront() use to fetch bytes on demand. Before a successful Read(), and
// after a refused one, the reader holds an empty list in a stream of its own, so these calls work
// in that state too.
TInfoListImageReader::TInfoListImageReader() : Blocks(std::make_unique<TListImageTable>()) {
  HoldEmptyList();
}

TInfoListImageReader::~TInfoListImageReader() = default;

void TInfoListImageReader::HoldEmptyList() {
  if (EmptyImage.Size() == 0) {
    const TBlockStore none;
    WriteListImage(EmptyImage, kInfoListName, none);
    WriteListImage(EmptyImage, kDataListName, none);
  }
  EmptyImage.SetPosition(0);
  Stream = &EmptyImage;
  Start = 0;
  ReadListImageTable(EmptyImage, kInfoListName, kSmallestListImage, *Blocks);
  Comments.Clear();
}

// The members are set only after the last check, so a refused image leaves the empty list. The
// stream is kept by pointer and must outlive its use here; Read() leaves it at its end.
bool TInfoListImageReader::Read(TStream& From) {
  HoldEmptyList();
  const int64_t start = From.Position();
  if (From.Size() - start < kSmallestInfoListImage) return false;
  TListImageTable blocks;
  // A whole image holds a comment, and so an offset entry, for each block.
  if (!ReadListImageTable(From, kInfoListName, kSmallestListImage, blocks, 4)) return false;
  // The data is not read: only what follows it, the comment list, must be checked.
  From.Seek(blocks.Size(), TSeekOrigin::Current);
  TBlockStore comments;
  if (!ReadListImage(From, kDataListName, 0, comments)) return false;
  if (comments.Count() != blocks.Count() || From.Position() != From.Size()) return false;
  Stream = &From;
  Start = start;
  *Blocks = std::move(blocks);
  Comments.Swap(comments);
  return true;
}

int32_t TInfoListImageReader::Count() const { return Blocks->Count(); }

int32_t TInfoListImageReader::Size() const { return Blocks->Size(); }

int32_t TInfoListImageReader::Offset(int32_t Index) const {
  // A list without blocks answers 0 without touching the table. Otherwise Index may equal Count(),
  // which gives the end of the data.
  return Count() == 0 ? 0 : Blocks->Offsets()[Index];
}

std::string_view TInfoListImageReader::Comment(int32_t Index) const {
  // The result points into Comments and is valid only until the next Read().
  const TDataBlock comment = Comments.Block(Index);
  return {reinterpret_cast<const char*>(comment.Data), static_cast<size_t>(comment.Size)};
}

int64_t TInfoListImageReader::ImageSize() const {
  return karometto::ImageSize(Count(), Size()) + karometto::ImageSize(Comments.Count(), Comments.Size());
}

TImageRange TInfoListImageReader::BlockRange(int32_t Index) const {
  CheckRange(Index, 0, Count());
  // The table has one entry more than there are blocks: with 3 blocks the data starts 16 bytes
  // after the header. The sum is made in 64 bits because four times a large count overflows 32.
  const int64_t data = Start + kListHeaderSize + 4 * (int64_t{Count()} + 1);
  if (Index == Count()) return {data, Size()};
  return {data + Offset(Index), BlockSize(Index)};
}

std::array<TImageRange, 6> TInfoListImageReader::ImagePieces() const {
  const TImageRange data = BlockRange(Count());
  return {TImageRange{Start, kNameFieldSize},
          TImageRange{Start + kNameFieldSize, 4},
          TImageRange{Start + kNameFieldSize + 4, 4},
          TImageRange{Start + kListHeaderSize, 4 * (int64_t{Count()} + 1)},
          data,
          TImageRange{data.Position + data.Length,
                      karometto::ImageSize(Comments.Count(), Comments.Size())}};
}

void TInfoListImageReader::ReadRange(TImageRange Range, size_t PieceSize,
                                     const std::function<bool(const uint8_t*, size_t)>& Each) {
  if (Range.Length <= 0) return;
  // A piece size of 0 would leave the loop below without progress.
  PieceSize = std::max<size_t>(PieceSize, 1);
  Piece.resize(static_cast<size_t>(std::min<int64_t>(Range.Length, static_cast<int64_t>(PieceSize))));
  Stream->SetPosition(Range.Position);
  for (int64_t left = Range.Length; left > 0;) {
    const auto size = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(Piece.size())));
    Stream->ReadBuffer(Piece.data(), static_cast<int64_t>(size));
    left -= static_cast<int64_t>(size);
    // Each must not move the stream or call ReadRange(), since position and buffer are shared
    // between the rounds.
    if (!Each(Piece.data(), size)) return;
  }
}

size_t TInfoListImageReader::ReadFront(TImageRange& Range, uint8_t* Buffer, size_t Size) {
  const auto size = static_cast<int64_t>(std::min<uint64_t>(Size, static_cast<uint64_t>(std::max<int64_t>(Range.Length, 0))));
  if (size == 0) return 0;
  Stream->SetPosition(Range.Position);
  Stream->ReadBuffer(Buffer, size);
  // Range moves on only after a successful read. From {100, 10} with Size 4, successive calls
  // return 4, 4, 2 and 0.
  Range.Position += size;
  Range.Length -= size;
  return static_cast<size_t>(size);
}

}  // namespace karometto
