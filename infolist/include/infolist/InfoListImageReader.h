// InfoListImageReader.h: a TInfoList image in a stream (a data file), read for what is
// shown of it rather than loaded whole.
//
//   image := list-image("TInfoList") comment-image("TDataList")      (ListImageFormat.h)
//
// TInfoListImageReader reads the image's frame: the header and offset table of the blocks,
// then, seeking past their data, the comment list. The bytes of a block are read only when
// asked for, piece by piece, so that showing one block of a huge data file, or the start of
// a view of it, reads little and keeps memory small. The image is checked whole (this is
// the check of TInfoList::IsWholeImage()); one that is not whole is refused, never read in
// part.
//
//   TFileStream file(Path, TFileMode::OpenRead);
//   TInfoListImageReader image;
//   if (!image.Read(file)) ...;             // damaged, cut short or another kind of file
//   image.Comment(0);                       // the comment's bytes
//   image.WriteView(TViewMode::Dump, 0, {}, Out, Flush);   // == list.GetDumpView(0)
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "datalist/BlockStore.h"
#include "infolist/ViewMode.h"
#include "infolist/ViewWriter.h"
#include "platform/MemoryStream.h"
#include "platform/Stream.h"

namespace karometto {

class TListImageTable;

// A stretch of bytes of the image's stream.
struct TImageRange {
  int64_t Position = 0;
  int64_t Length = 0;
};

class TInfoListImageReader {
 public:
  // A new reader holds the image of an empty list, in a stream of its own.
  TInfoListImageReader();
  ~TInfoListImageReader();
  TInfoListImageReader(const TInfoListImageReader&) = delete;
  TInfoListImageReader& operator=(const TInfoListImageReader&) = delete;

  // Read() reads the frame of the image that fills Stream from its position to its end and
  // returns true when it is one whole image: the blocks' header and table, a comment list
  // with one comment per block, and nothing behind it. Otherwise it returns false and
  // holds an empty list. The reader keeps Stream for the bytes of the blocks: it must
  // outlive the reader's use. Raises EReadError when the stream cannot be read.
  bool Read(TStream& Stream);

  int32_t Count() const;
  int32_t Size() const;
  // Offset() is where block Index starts in the data (Index 0..Count; Count gives Size).
  int32_t Offset(int32_t Index) const;
  int32_t BlockSize(int32_t Index) const { return Offset(Index + 1) - Offset(Index); }
  // Comment() is the bytes of block Index's comment as the comment list keeps them
  // (0 <= Index < Count), valid while the reader lives.
  std::string_view Comment(int32_t Index) const;
  // CommentOffset() is where block Index's comment starts among the comments' bytes
  // (Index 0..Count; Count gives CommentSize()).
  int32_t CommentOffset(int32_t Index) const { return Comments.Offset(Index); }
  // CommentSize() is the number of bytes of all comments together.
  int32_t CommentSize() const { return Comments.Size(); }
  // ImageSize() is the length of the whole image.
  int64_t ImageSize() const;

  // BlockRange() is where block Index lies in the stream; Index Count stands for all data.
  // Raises ERangeError unless 0 <= Index <= Count.
  TImageRange BlockRange(int32_t Index) const;
  // ImagePieces() are the six pieces of the image that the views of index -1 show: name,
  // count, size, offset table, data and the comment list's image.
  std::array<TImageRange, 6> ImagePieces() const;

  // ReadRange() hands the bytes of Range to Each in order, in pieces of at most PieceSize
  // bytes (a buffer of its own, valid during the call), until Each returns false. Raises
  // EReadError when the stream falls short.
  void ReadRange(TImageRange Range, size_t PieceSize,
                 const std::function<bool(const uint8_t* Data, size_t Size)>& Each);

  // ReadFront() reads the first bytes of Range, at most Size, into Buffer and takes them
  // off the front of Range; it returns how many it read, 0 when Range is empty. Raises
  // EReadError when the stream falls short.
  size_t ReadFront(TImageRange& Range, uint8_t* Buffer, size_t Size);

  // WriteView() writes the view Mode of Index (-1 the image, 0..Count-1 a block, Count all
  // data) as TInfoList::GetView() of a list with Options returns it, piece by piece
  // through the view writer (ViewWriter.h): it appends to Out and calls Written() after
  // each piece, which may take the text out of Out. Raises ERangeError unless
  // -1 <= Index <= Count, and EReadError.
  void WriteView(TViewMode Mode, int32_t Index, const TViewOptions& Options, std::string& Out,
                 const std::function<void()>& Written);

 private:
  TNotationForm NotationForm(const TImageRange& Part, bool DataOption);

  void HoldEmptyList();

  TMemoryStream EmptyImage;  // the stream of a reader that holds no other
  TStream* Stream = nullptr;
  int64_t Start = 0;  // where the image begins in the stream
  std::unique_ptr<TListImageTable> Blocks;  // the blocks' count, size and offset table
  TBlockStore Comments;
  std::vector<uint8_t> Piece;  // the buffer of ReadRange()
};

}  // namespace karometto
