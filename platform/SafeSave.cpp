#include "platform/SafeSave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "platform/CrcStream.h"
#include "platform/Exceptions.h"
#include "platform/FileIo.h"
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

// Names of standard output that lead, through /proc, to whatever it is: a file that the
// shell opened (perhaps to append to it), which a rename would take away from it.
bool NamesStandardOutput(const fs::path& FileName) {
  const std::string name = FileName.lexically_normal().string();
  return name == "/dev/stdout" || name == "/dev/fd/1" || name == "/proc/self/fd/1";
}

// WriteInPlace() writes a special file through its name, as it is. Without WaitForReader a
// FIFO is opened without waiting (ENXIO when nobody reads it), then written as usual: the
// descriptor is the one the reader sees, so no second open can leave it at the end.
TSaveResult WriteInPlace(const fs::path& FileName, const std::function<void(TStream& File)>& Write,
                         bool WaitForReader) {
  const int fd = ::open(FileName.c_str(), O_WRONLY | O_CLOEXEC | (WaitForReader ? 0 : O_NONBLOCK));
  if (fd < 0) throw EFCreateError("Cannot create file", FileName, errno);
  TFileStream file(fd, FileName);
  if (!WaitForReader) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
      throw EFCreateError("Cannot create file", FileName, errno);
  }
  Write(file);
  // A pipe or a terminal has nothing to sync; a disk device has.
  if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP && errno != EROFS)
    throw EWriteError("Cannot write file", FileName, errno);
  TSaveResult result;
  result.InPlace = true;
  return result;
}

// TakeOverAttributes() gives the temporary file the owner, group and mode of the file it
// replaces: what another user's file keeps when root edits it. A user who may not give a
// file away keeps what may be kept (the group, where it is one of theirs; the mode).
void TakeOverAttributes(int Fd, const struct stat* Replaced, const fs::path& FileName) {
  if (Replaced != nullptr) {
    if (::fchown(Fd, Replaced->st_uid, Replaced->st_gid) != 0 && errno == EPERM) {
      [[maybe_unused]] const int ignored = ::fchown(Fd, static_cast<uid_t>(-1), Replaced->st_gid);
    }
  }
  // After the owner: changing it may drop the set-user and set-group bits.
  const mode_t mode = Replaced != nullptr ? (Replaced->st_mode & 07777) : NewFileMode();
  if (::fchmod(Fd, mode) != 0) throw EFCreateError("Cannot create file", FileName, errno);
}

// KeepUnderNewName() gives the file open as Old (named Target) the first free backup name.
fs::path KeepUnderNewName(const fs::path& Target, int Old) {
  for (int n = 0;; ++n) {
    const fs::path kept = BackupName(Target, n);
    struct stat info {};
    if (::lstat(kept.c_str(), &info) == 0) continue;
    if (LinkFile(Target, kept)) return kept;
    if (::lstat(kept.c_str(), &info) == 0) continue;  // taken meanwhile
    try {
      CopyToNewFile(Old, Target, StatOf(Old, Target).st_size, kept);
      return kept;
    } catch (const EFCreateError& Error) {
      if (Error.ErrorCode() != EEXIST) throw;
    }
  }
}

}  // namespace

fs::path BackupName(const fs::path& FileName, int N) {
  fs::path kept = FileName;
  if (N > 0) kept += '.' + std::to_string(N);
  kept += ".bak";
  return kept;
}

TSaveResult SaveFileSafely(const fs::path& FileName, const std::function<void(TStream& File)>& Write,
                           const TSaveOptions& Options) {
  struct stat named {};
  if (NamesStandardOutput(FileName) ||
      (::stat(FileName.c_str(), &named) == 0 && !S_ISREG(named.st_mode) && !S_ISDIR(named.st_mode)))
    return WriteInPlace(FileName, Write, Options.WaitForReader);

  fs::path target;
  try {
    target = RealPath(FileName);
  } catch (const EFOpenError& Error) {
    throw EFCreateError("Cannot create file", FileName, Error.ErrorCode());
  }
  const fs::path folder = target.parent_path();
  // Beside the target, so that the rename stays in one file system; locked while it is
  // written, so that a cleaner tells it from one that a crash left.
  std::optional<TTemporaryFile> temporary;
  try {
    temporary.emplace(folder, "." + target.filename().string() + ".");
  } catch (const EFCreateError& Error) {
    throw EFCreateError("Cannot create file", FileName, Error.ErrorCode());
  }
  const int fd = temporary->TakeDescriptor();
  TFileStream file(fd, FileName);  // its errors name the file being saved
  TryLock(fd, true, FileName);

  TSaveResult result;
  {
    TCrcStream checked(file);
    Write(checked);
    result.NewFile = IdentityOf(fd);
    result.NewFile.CrcKnown = checked.Covered() == result.NewFile.Size;
    result.NewFile.Crc = checked.Crc();
  }
  struct stat replaced {};
  const bool exists = ::stat(target.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode);
  TakeOverAttributes(fd, exists ? &replaced : nullptr, FileName);
  SyncFile(fd, FileName);

  // A reader of the old file holds a shared lock: respect it as a denial of writers.
  TFile old(::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC), target);
  if (old.IsOpen() && !LockWithin(old.Descriptor(), true, Options.WaitSeconds, target))
    throw EFCreateError("Cannot replace file \"" + FileName.string() + "\": it is in use by a reader",
                        {FileName, EWOULDBLOCK});
  if (Options.Replaces) {
    const TFileIdentity found = old.IsOpen() ? IdentityOf(old.Descriptor()) : TFileIdentity();
    if (!SameFile(found, *Options.Replaces))
      throw EFCreateError("Cannot replace file \"" + FileName.string() +
                              "\": another program changed it since it was read; it was left as it is",
                          {FileName, EBUSY});
  }
  if (Options.KeepReplaced && old.IsOpen()) {
    result.KeptFile = KeepUnderNewName(target, old.Descriptor());
    SyncFolder(folder);  // the copy is kept before the original goes
  }
  if (Options.BeforeReplace) Options.BeforeReplace(result.NewFile);
  try {
    RenameFile(temporary->Path(), target);
  } catch (const EFCreateError& Error) {
    throw EFCreateError("Cannot create file", FileName, Error.ErrorCode());
  }
  temporary->Keep();
  SyncFolder(folder);
  return result;
}

}  // namespace karometto
