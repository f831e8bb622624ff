// DataFilePlace.h: where the viewer keeps its data file "Ormel.dat": beside the program
// when the program's folder can be written, else in the user's data folder (as an
// installed program finds itself in a folder that only the administrator writes).
#pragma once

#include <filesystem>

namespace karometto {

inline constexpr char kDataFileName[] = "Ormel.dat";

// DataFilePlace() gives ProgramFolder / "Ormel.dat" when this process may write in
// ProgramFolder, else UserFolder / "Ormel.dat", creating UserFolder when it is missing
// (a failure to create it shows when the file is opened).
std::filesystem::path DataFilePlace(const std::filesystem::path& ProgramFolder,
                                    const std::filesystem::path& UserFolder);

}  // namespace karometto
