#include "platform/Exceptions.h"

#include <cstring>

namespace karometto {

void RaiseRangeError(int64_t Value, int64_t Low, int64_t High) {
  throw ERangeError(std::to_string(Value) + " is not within the valid range of " +
                    std::to_string(Low) + ".." + std::to_string(High));
}

void RaiseDataSizeError(int64_t Size) {
  throw ERangeError("Illegal data size " + std::to_string(Size));
}

void RaiseCapacityError(int64_t Size, int64_t Adding) {
  throw ERangeError("The list cannot take " + std::to_string(Adding) + " more bytes: " +
                    std::to_string(Size) + " + " + std::to_string(Adding) +
                    " exceeds 2147483647");
}

std::string FileErrorText(const char* What, const std::filesystem::path& Path, int Error) {
  return std::string(What) + " \"" + Path.string() + "\": " + std::strerror(Error);
}

}  // namespace karometto
