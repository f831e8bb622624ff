#include "DataFilePlace.h"

#include <unistd.h>

#include <system_error>

namespace karometto {

std::filesystem::path DataFilePlace(const std::filesystem::path& ProgramFolder,
                                    const std::filesystem::path& UserFolder) {
  if (::access(ProgramFolder.c_str(), W_OK) == 0) return ProgramFolder / kDataFileName;
  std::error_code ignored;
  std::filesystem::create_directories(UserFolder, ignored);
  return UserFolder / kDataFileName;
}

}  // namespace karometto
