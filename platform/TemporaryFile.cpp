/*
 * Creates a uniquely named file and owns both its descriptor and its name. The two are given up
 * separately, so the descriptor can go to another owner while the destructor still removes the
 * file.
 */
#include "platform/TemporaryFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/Exceptions.h"

namespace karometto {

std::filesystem::path TemporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

TTemporaryFile::TTemporaryFile(const std::filesystem::path& Folder, const std::string& Prefix,
                               const std::string& Suffix) {
  const std::string pattern = (Folder / (Prefix + "XXXXXX" + Suffix)).string();
  // mkostemps creates the file with mode 0600 and fills in the six characters, also when
  // it fails: the message names the pattern.
  std::string name = pattern;
  // mkostemps needs the suffix's length to find the six characters before it.
  FDescriptor = ::mkostemps(name.data(), static_cast<int>(Suffix.size()), O_CLOEXEC);
  if (FDescriptor < 0) throw EFCreateError("Cannot create file", pattern, errno);
  FPath = name;
}

TTemporaryFile::~TTemporaryFile() {
  Close();
  if (FRemove && !FPath.empty()) ::unlink(FPath.c_str());
}

int TTemporaryFile::TakeDescriptor() {
  const int descriptor = FDescriptor;
  // With -1 here, Close() leaves the descriptor to its new owner.
  FDescriptor = -1;
  return descriptor;
}

void TTemporaryFile::Close() {
  if (FDescriptor >= 0) ::close(FDescriptor);
  FDescriptor = -1;
}

void TTemporaryFile::Unlink() {
  ::unlink(FPath.c_str());
  // An empty path keeps the destructor from unlinking a name that another file may have taken
  // since.
  FPath.clear();
}

}  // namespace karometto
