/*
 * Chooses the data file's path from what is on disk at each call, the program's folder winning
 * over the user's.
 */
#include "DataFilePlace.h"

#include <system_error>

namespace karometto {
namespace {

// Exists() is false also where the name cannot be looked at.
bool Exists(const std::filesystem::path& Name) {
  std::error_code error;
  return std::filesystem::exists(Name, error);
}

bool IsBuildFolder(const std::filesystem::path& ProgramFolder) {
  // One level up at most: build/viewer matches through build/CMakeCache.txt, build/a/viewer does
  // not.
  return Exists(ProgramFolder / "CMakeCache.txt") || Exists(ProgramFolder.parent_path() / "CMakeCache.txt");
}

}  // namespace

std::filesystem::path DataFilePlace(const std::filesystem::path& ProgramFolder,
                                    const std::filesystem::path& UserFolder) {
  if (Exists(ProgramFolder / kDataFileName) || IsBuildFolder(ProgramFolder))
    return ProgramFolder / kDataFileName;
  // Taking the error code keeps a failed creation from throwing, so the path is still returned.
  std::error_code ignored;
  std::filesystem::create_directories(UserFolder, ignored);
  return UserFolder / kDataFileName;
}

}  // namespace karometto
