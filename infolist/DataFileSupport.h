// DataFileSupport.h: what TDataFile and TDataFileLock share about the files beside a data
// file: the words of a refusal, the names the file has, the leftovers of a crash.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace karometto {

// RefusalText() is 'Cannot change file "<FileName>": <Why>'.
std::string RefusalText(const std::filesystem::path& FileName, const std::string& Why);

// OtherNamesText() says why a file with Others more names cannot be changed.
std::string OtherNamesText(int32_t Others);

// OtherNames() counts the names that the file RealName (whose state is Info) has besides
// RealName and the copies that a save kept of it (RealName.bak, .1.bak, ...: a save cut
// short between keeping and replacing leaves one of them on the same file).
int32_t OtherNames(const std::filesystem::path& RealName, const struct stat& Info);

// RemoveLeftovers() removes the temporary files of RealName and of its journal that a
// crash left (".<name>.XXXXXX", ".<name>.journal.XXXXXX"): files of this user (or of Owner)
// that no program holds locked. Their data file must be locked. Raises nothing.
void RemoveLeftovers(const std::filesystem::path& RealName, int64_t Owner);

}  // namespace karometto
