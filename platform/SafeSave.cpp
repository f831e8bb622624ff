#include "platform/SafeSave.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "platform/Exceptions.h"
#include "platform/FileStream.h"
#include "platform/TemporaryFile.h"

namespace karometto {
namespace {

namespace fs = std::filesystem;

// The mode that a newly created file gets: 0666 less the process's umask.
mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Follows a symbolic link, so that saving through it replaces the file it names.
fs::path ResolveTarget(const fs::path& FileName) {
  std::error_code error;
  if (fs::is_symlink(FileName, error)) {
    fs::path target = fs::weakly_canonical(FileName, error);
    if (!error) return target;
  }
  return FileName;
}

void SyncFolder(const fs::path& Folder) {
  const int fd = ::open(Folder.empty() ? "." : Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

void SaveFileSafely(const fs::path& FileName, const std::function<void(TStream& File)>& Write,
                    const std::function<void(const TFileIdentity& NewFile)>& BeforeReplace) {
  const fs::path target = ResolveTarget(FileName);
  const fs::path folder = target.parent_path();
  // Created with mode 0600 beside the target, so that the rename stays in one file system.
  std::optional<TTemporaryFile> temporary;
  try {
    std::string prefix = ".";
    prefix += target.filename().string();
    prefix += '.';
    temporary.emplace(folder, prefix);
  } catch (const EFCreateError& Error) {
    throw EFCreateError("Cannot create file", FileName, Error.ErrorCode());
  }

  {
    // The stream closes the file before the temporary name goes, should anything fail.
    const int fd = temporary->TakeDescriptor();
    TFileStream file(fd, temporary->Path());
    Write(file);
    file.Flush();

    struct stat existing {};
    const mode_t mode = ::stat(target.c_str(), &existing) == 0 ? (existing.st_mode & 07777)
                                                               : NewFileMode();
    if (::fchmod(fd, mode) != 0)
      throw EFCreateError("Cannot create file", FileName, errno);

    // A reader of the old file holds a shared lock; respect it as a denial of writers.
    const int old = ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (old >= 0 && ::flock(old, LOCK_EX | LOCK_NB) != 0) {
      ::close(old);
      throw EFCreateError("Cannot create file", FileName, EWOULDBLOCK);
    }
    if (BeforeReplace) {
      try {
        BeforeReplace(IdentityOf(fd));
      } catch (...) {
        if (old >= 0) ::close(old);
        throw;
      }
    }
    const int renamed = ::rename(temporary->Path().c_str(), target.c_str());
    const int renameError = errno;
    if (old >= 0) ::close(old);
    if (renamed != 0)
      throw EFCreateError("Cannot create file", FileName, renameError);
    temporary->Keep();
  }
  SyncFolder(folder);
}

}  // namespace karometto
