// BlockIndex.h: the indexes that the data-file commands take, read from the command line
// and checked against the file, with messages that say the file and its count.
#pragma once

#include <cstdint>
#include <string>

#include "cli/Arguments.h"
#include "cli/DataFileAccess.h"

namespace karometto::cli {

// ParseIndex() reads positional argument Position as an index. Raises EUsage.
int32_t ParseIndex(const TArguments& Args, size_t Position);

// What an index names: a block (0..Count-1), a view (-1 the file image, Count all data,
// and the blocks), or a place for a new block (0..Count).
enum class TIndexKind { Block, View, Place };

// CheckBlockIndex() raises ERangeError unless Index is of Kind in File:
//   "T.dat has 4 blocks (0..3); 4 is past the end"
void CheckBlockIndex(TOpenedFile& File, int32_t Index, TIndexKind Kind = TIndexKind::Block);

}  // namespace karometto::cli
