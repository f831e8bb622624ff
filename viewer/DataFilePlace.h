// DataFilePlace.h: where the viewer keeps its data file "Ormel.dat". Beside the program
// only where the program is carried with its list: run from its build folder, or a copy
// that already has an Ormel.dat beside it. An installed program (in /usr/bin, /opt or a
// user's ~/.local/bin alike) keeps the list in the user's data folder, so that moving or
// reinstalling the program does not lose it.
#pragma once

#include <filesystem>

namespace karometto {

inline constexpr char kDataFileName[] = "Ormel.dat";

// DataFilePlace() gives ProgramFolder / "Ormel.dat" when that file exists or when
// ProgramFolder is a build folder (its parent or itself holds CMakeCache.txt), else
// UserFolder / "Ormel.dat", creating UserFolder when it is missing (a failure to create it
// shows when the file is opened).
std::filesystem::path DataFilePlace(const std::filesystem::path& ProgramFolder,
                                    const std::filesystem::path& UserFolder);

}  // namespace karometto
