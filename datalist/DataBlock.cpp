#include "datalist/DataBlock.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace karometto {

TDataBlock CopyBlock(const TDataBlock& Block) {
  const int32_t size = Block.Data != nullptr && Block.Size > 0 ? Block.Size : 0;
  auto* copy = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size) + 2));
  if (copy == nullptr) throw std::bad_alloc();
  if (size > 0) std::memcpy(copy, Block.Data, static_cast<size_t>(size));
  copy[size] = 0;
  copy[size + 1] = 0;
  return {copy, size};
}

void FreeData(TDataBlock& Block) {
  std::free(Block.Data);
  Block = {};
}

void FreeData(TInfoBlock& Block) {
  std::free(Block.Data);
  Block.Data = nullptr;
  Block.Size = 0;
}

}  // namespace karometto
