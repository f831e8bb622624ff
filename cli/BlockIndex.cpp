/*
 * Reads block indexes from the command line and checks them against the number of blocks in an
 * opened file, which decides the accepted range.
 */
#include "cli/BlockIndex.h"

#include "platform/Exceptions.h"

namespace karometto::cli {

// The positional at Position must exist, as operator[] does not check.
int32_t ParseIndex(const TArguments& Args, size_t Position) {
  return ParseInteger(Args.Positionals[Position], "INDEX");
}

void CheckBlockIndex(TOpenedFile& File, int32_t Index, TIndexKind Kind) {
  const int32_t count = File.Image().Count();
  // With 4 blocks, Block allows 0 to 3, View -1 to 4 and Place 0 to 4. In an empty file high is -1
  // for Block, so no index passes.
  const int32_t low = Kind == TIndexKind::View ? -1 : 0;
  const int32_t high = Kind == TIndexKind::Block ? count - 1 : count;
  if (Index >= low && Index <= high) return;
  std::string message = File.Name() + " has ";
  message += count == 0   ? "no blocks"
             : count == 1 ? "1 block (0)"
                          : std::to_string(count) + " blocks (0.." + std::to_string(count - 1) + ")";
  if (Kind == TIndexKind::View)
    message += "; a view takes -1 (the file image) to " + std::to_string(count) + " (all data)";
  if (Kind == TIndexKind::Place) message += "; a new block goes at 0 to " + std::to_string(count);
  message += "; " + std::to_string(Index) + (Index > high ? " is past the end" : " is no index");
  throw ERangeError(message, ERangeError::TKind::Range, Index, low, high);
}

}  // namespace karometto::cli
