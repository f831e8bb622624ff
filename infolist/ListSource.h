// ListSource.h (internal): the blocks and comments of a list, read alike from a TInfoList in
// memory and from a list image in a stream (TInfoListImageReader), for the operations that
// serve both: search, export and the view model.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace karometto {

class TInfoList;
class TInfoListImageReader;

class TListSource {
 public:
  virtual ~TListSource() = default;

  virtual int32_t Count() const = 0;
  virtual int32_t BlockSize(int32_t Index) const = 0;
  // DataSize() is the size of all blocks together, CommentBytes() of all comments.
  virtual int64_t DataSize() const = 0;
  virtual int64_t CommentBytes() const = 0;
  // Comment() is the bytes of block Index's comment as the list keeps them, valid while
  // the source is.
  virtual std::string_view Comment(int32_t Index) const = 0;
  // ReadBlock() copies Size bytes of block Index from Offset on into Into; the bytes must
  // lie inside the block. Raises EReadError when a stream falls short.
  virtual void ReadBlock(int32_t Index, int64_t Offset, uint8_t* Into, size_t Size) = 0;
  // Memory() is block Index's bytes where they lie in memory, else nullptr.
  virtual const uint8_t* Memory(int32_t Index) const = 0;
};

// The sources of a list and of an image reader; they refer to it and must not outlive it.
std::unique_ptr<TListSource> SourceOf(const TInfoList& List);
std::unique_ptr<TListSource> SourceOf(TInfoListImageReader& Image);

}  // namespace karometto
