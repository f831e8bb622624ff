/*
 * Builds the message texts of range, size and file errors and stores the figures behind them in
 * the exception as well, so that a handler need not parse the text.
 */
#include "platform/Exceptions.h"

#include <cerrno>
#include <cstring>

namespace karometto {

void RaiseRangeError(int64_t Value, int64_t Low, int64_t High) {
  throw ERangeError(std::to_string(Value) + " is not within the valid range of " +
                        std::to_string(Low) + ".." + std::to_string(High),
                    ERangeError::TKind::Range, Value, Low, High);
}

void RaiseDataSizeError(int64_t Size) {
  throw ERangeError("Illegal data size " + std::to_string(Size), ERangeError::TKind::DataSize,
                    Size, 0, 0);
}

void RaiseCapacityError(int64_t Size, int64_t Adding) {
  // The two places that hold Low and High in a range error carry the present size and the limit
  // here.
  throw ERangeError("The list cannot take " + std::to_string(Adding) + " more bytes: " +
                        std::to_string(Size) + " + " + std::to_string(Adding) +
                        " exceeds 2147483647",
                    ERangeError::TKind::Capacity, Adding, Size, 2147483647);
}

std::string FileErrorText(const char* What, const std::filesystem::path& Path, int Error) {
  // A lock refused by a non-waiting flock() sets EWOULDBLOCK, whose system text speaks only of a
  // resource that is temporarily unavailable.
  const char* reason =
      Error == EWOULDBLOCK ? "the file is in use by another process" : std::strerror(Error);
  return std::string(What) + " \"" + Path.string() + "\": " + reason;
}

EStreamError::EStreamError(const char* What, const std::filesystem::path& Path, int Error)
    : Exception(FileErrorText(What, Path, Error)), FPath(Path), FErrorCode(Error) {}

}  // namespace karometto
