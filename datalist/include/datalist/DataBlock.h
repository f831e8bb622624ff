// DataBlock.h: the records through which blocks go in and out of the lists.
//
// A block is a data pointer and a signed 32-bit size. It plays one of three roles:
//   argument  the caller's bytes, only read during the call; {nullptr, 0} is an empty
//             block, and the bytes may lie inside the very list that is called;
//   view      points into a list's buffer (GetData, GetBlock): valid until the list next
//             changes, never to be released;
//   copy      a separate allocation owned by the caller (CopyData, TextToData,
//             DumpToData), released with FreeData.
#pragma once

#include <cstdint>
#include <string>

namespace karometto {

struct TDataBlock {
  uint8_t* Data = nullptr;
  int32_t Size = 0;
};

// One block of a TInfoList, with its comment (a byte string, copied in and out).
struct TInfoBlock {
  uint8_t* Data = nullptr;
  int32_t Size = 0;
  std::string Comment;
};

// CopyBlock() returns a copy of Block's bytes owned by the caller (FreeData): Size + 2
// bytes are allocated, the last two zero. Raises std::bad_alloc.
TDataBlock CopyBlock(const TDataBlock& Block);

// CompareBlocks() orders two blocks byte by byte (unsigned): at the first difference the
// result is A's byte minus B's byte; when one block begins the other, the shorter sorts
// first (the result is A's length minus B's). 0 exactly for equal data. A null pointer or a
// negative size counts as an empty block.
//   EXPECT_EQ(CompareBlocks(BlockOf("\xFF"), BlockOf("\x01")), 254);
int32_t CompareBlocks(const TDataBlock& A, const TDataBlock& B);

// FreeData() releases the bytes of a block handed out as a copy and leaves the block
// empty. Releasing an empty block does nothing; never call it on a view.
void FreeData(TDataBlock& Block);
void FreeData(TInfoBlock& Block);

// BlockOf() gives a TDataBlock argument over the bytes of a string (no copy).
inline TDataBlock BlockOf(const std::string& Bytes) {
  return {reinterpret_cast<uint8_t*>(const_cast<char*>(Bytes.data())),
          static_cast<int32_t>(Bytes.size())};
}

// BytesOf() copies a block's bytes into a string; an empty block gives "".
inline std::string BytesOf(const TDataBlock& Block) {
  if (Block.Data == nullptr || Block.Size <= 0) return {};
  return std::string(reinterpret_cast<const char*>(Block.Data), static_cast<size_t>(Block.Size));
}

}  // namespace karometto
