#include "datalist/DataBlock.h"

#include <cstdlib>

namespace karometto {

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
