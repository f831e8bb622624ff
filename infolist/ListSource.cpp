/*
 * Lets searching and exporting read a list the same way whether it is held in memory or in an
 * image. Each SourceOf() overload wraps its argument in an adapter that keeps references only, so
 * the list or reader must outlive the source. Callers may try Memory() for direct access and fall
 * back on ReadBlock() when it returns null.
 */
#include "infolist/ListSource.h"

#include <cstring>

#include "infolist/InfoList.h"
#include "infolist/InfoListImageReader.h"

namespace karometto {
namespace {

class TMemorySource : public TListSource {
 public:
  explicit TMemorySource(const TInfoList& List) : Blocks(List.Storage()), Comments(List.Comments().Storage()) {}

  int32_t Count() const override { return Blocks.Count(); }
  int32_t BlockSize(int32_t Index) const override { return Blocks.BlockSize(Index); }
  int64_t DataSize() const override { return Blocks.Size(); }
  int64_t CommentBytes() const override { return Comments.Size(); }
  std::string_view Comment(int32_t Index) const override {
    const TDataBlock comment = Comments.Block(Index);
    // The view borrows the comment store's bytes, so it must not be kept across a change to the
    // list.
    return {reinterpret_cast<const char*>(comment.Data), static_cast<size_t>(comment.Size)};
  }
  void ReadBlock(int32_t Index, int64_t Offset, uint8_t* Into, size_t Size) override {
    // Nothing is checked here: Offset and Size must stay within the block.
    std::memcpy(Into, Memory(Index) + Offset, Size);
  }
  const uint8_t* Memory(int32_t Index) const override { return Blocks.Data() + Blocks.Offset(Index); }

 private:
  const TBlockStore& Blocks;
  const TBlockStore& Comments;
};

class TImageSource : public TListSource {
 public:
  explicit TImageSource(TInfoListImageReader& Image) : Image(Image) {}

  int32_t Count() const override { return Image.Count(); }
  int32_t BlockSize(int32_t Index) const override { return Image.BlockSize(Index); }
  int64_t DataSize() const override { return Image.Size(); }
  int64_t CommentBytes() const override { return Image.CommentSize(); }
  std::string_view Comment(int32_t Index) const override { return Image.Comment(Index); }
  void ReadBlock(int32_t Index, int64_t Offset, uint8_t* Into, size_t Size) override {
    TImageRange range = Image.BlockRange(Index);
    // Narrows the block's range to the part wanted: for a block at position 100, Offset 10 and
    // Size 4 read 4 bytes from 110.
    range.Position += Offset;
    range.Length = static_cast<int64_t>(Size);
    Image.ReadFront(range, Into, Size);
  }
  const uint8_t* Memory(int32_t) const override { return nullptr; }

 private:
  TInfoListImageReader& Image;
};

}  // namespace

std::unique_ptr<TListSource> SourceOf(const TInfoList& List) { return std::make_unique<TMemorySource>(List); }

std::unique_ptr<TListSource> SourceOf(TInfoListImageReader& Image) {
  return std::make_unique<TImageSource>(Image);
}

}  // namespace karometto
