/*
 * Copies, orders and releases byte blocks held in malloc memory, counting a null pointer or a
 * negative size as an empty block when copying or comparing.
 */
#include "datalist/DataBlock.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace karometto {

TDataBlock CopyBlock(const TDataBlock& Block) {
  const int32_t size = Block.Data != nullptr && Block.Size > 0 ? Block.Size : 0;
  // Widening before adding 2 avoids overflow at the largest size; even an empty block gets its own
  // allocation to free.
  auto* copy = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size) + 2));
  if (copy == nullptr) throw std::bad_alloc();
  if (size > 0) std::memcpy(copy, Block.Data, static_cast<size_t>(size));
  copy[size] = 0;
  copy[size + 1] = 0;
  return {copy, size};
}

int32_t CompareBlocks(const TDataBlock& A, const TDataBlock& B) {
  const int32_t a = A.Data != nullptr && A.Size > 0 ? A.Size : 0;
  const int32_t b = B.Data != nullptr && B.Size > 0 ? B.Size : 0;
  if (A.Data != nullptr && B.Data != nullptr && A.Data != B.Data) {
    const int32_t n = std::min(a, b);
    // memcmp finds the first difference; its byte values give the result.
    const uint8_t* p = A.Data;
    const uint8_t* q = B.Data;
    for (int32_t i = 0; i < n;) {
      // Pieces bound the byte-by-byte search below to 4096 bytes; it needs no end test because the
      // piece is known to differ.
      const int32_t piece = std::min(n - i, 4096);
      if (std::memcmp(p + i, q + i, static_cast<size_t>(piece)) != 0) {
        while (p[i] == q[i]) ++i;
        return int32_t{p[i]} - int32_t{q[i]};
      }
      i += piece;
    }
  }
  return a - b;
}

void FreeData(TDataBlock& Block) {
  std::free(Block.Data);
  Block = {};
}

// Fields of the block other than Data and Size keep their values.
void FreeData(TInfoBlock& Block) {
  std::free(Block.Data);
  Block.Data = nullptr;
  Block.Size = 0;
}

}  // namespace karometto
