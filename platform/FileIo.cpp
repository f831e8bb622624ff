/*
 * Wraps the Linux file calls in loops and checks. Transfers add up short counts until the request
 * is met, and locks either try once or poll until a deadline. The opening functions put a new
 * descriptor into a TFile at once, so that the checks after it can throw without leaking it, and
 * they judge the opened file rather than its name. Some of the functions on names return false for
 * a taken name or an unsupported operation, and throw for other failures.
 */
#include "platform/FileIo.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/Exceptions.h"

namespace karometto {
namespace {

namespace fs = std::filesystem;

// The largest piece handed to one read or write call: Linux moves at most about 2 GiB.
constexpr size_t kMaxPiece = size_t{1} << 30;

// The links that RealPath() follows before it calls it a loop, as the system does.
constexpr int kMaxLinks = 40;

}  // namespace

TFile& TFile::operator=(TFile&& Other) noexcept {
  // Without this test a self-assignment would close the descriptor and keep nothing.
  if (this != &Other) {
    Close();
    Fd = Other.Release();
    FName = std::move(Other.FName);
  }
  return *this;
}

void TFile::Close() {
  if (Fd >= 0) ::close(Fd);
  // Forgetting the number keeps a second Close(), or the destructor, from closing a descriptor
  // that the system has since given to another file.
  Fd = -1;
}

size_t ReadSome(int Fd, void* Buffer, size_t Size, const fs::path& Name, const char* What) {
  for (;;) {
    // A request above kMaxPiece comes back short even in the middle of a file, so a short count
    // does not mean the end; callers that need more must loop, as ReadUpTo() does.
    const ssize_t got = ::read(Fd, Buffer, std::min(Size, kMaxPiece));
    if (got >= 0) return static_cast<size_t>(got);
    if (errno != EINTR) throw EReadError(What, Name, errno);
  }
}

size_t ReadUpTo(int Fd, void* Buffer, size_t Size, const fs::path& Name) {
  size_t done = 0;
  while (done < Size) {
    const size_t got = ReadSome(Fd, static_cast<char*>(Buffer) + done, Size - done, Name);
    if (got == 0) break;
    done += got;
  }
  return done;
}

void ReadAt(int Fd, int64_t Offset, void* Buffer, size_t Size, const fs::path& Name) {
  size_t done = 0;
  while (done < Size) {
    // Buffer and offset advance together: for 50 bytes at offset 100, a first call that gives 20
    // is followed by one for 30 bytes at offset 120, stored from Buffer + 20.
    const ssize_t got = ::pread(Fd, static_cast<char*>(Buffer) + done, std::min(Size - done, kMaxPiece),
                                static_cast<off_t>(Offset + static_cast<int64_t>(done)));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw EReadError("Cannot read file", Name, errno);
    // The end of the file sets no errno, so EIO stands in as the error code.
    if (got == 0)
      throw EReadError("Cannot read file \"" + Name.string() + "\": the file ends early",
                       {Name, EIO});
    done += static_cast<size_t>(got);
  }
}

void WriteAll(int Fd, const void* Data, size_t Size, const fs::path& Name, const char* What) {
  size_t done = 0;
  while (done < Size) {
    const ssize_t put = ::write(Fd, static_cast<const char*>(Data) + done, std::min(Size - done, kMaxPiece));
    if (put < 0 && errno == EINTR) continue;
    // A result of 0 leaves errno unset, and looping on it might never end, so it is raised as a
    // full device.
    if (put <= 0) throw EWriteError(What, Name, put < 0 ? errno : ENOSPC);
    done += static_cast<size_t>(put);
  }
}

void WriteAt(int Fd, int64_t Offset, const void* Data, size_t Size, const fs::path& Name) {
  size_t done = 0;
  while (done < Size) {
    const ssize_t put = ::pwrite(Fd, static_cast<const char*>(Data) + done, std::min(Size - done, kMaxPiece),
                                 static_cast<off_t>(Offset + static_cast<int64_t>(done)));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) throw EWriteError("Cannot write file", Name, put < 0 ? errno : ENOSPC);
    done += static_cast<size_t>(put);
  }
}

void SyncData(int Fd, const fs::path& Name) {
  while (::fdatasync(Fd) != 0)
    if (errno != EINTR) throw EWriteError("Cannot write file", Name, errno);
}

void SyncFile(int Fd, const fs::path& Name) {
  while (::fsync(Fd) != 0)
    if (errno != EINTR) throw EWriteError("Cannot write file", Name, errno);
}

void SyncFolder(const fs::path& Folder) {
  // The parent_path() of a bare file name is empty, and open() fails on an empty path.
  const fs::path folder = Folder.empty() ? fs::path(".") : Folder;
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw EWriteError("Cannot sync folder", folder, errno);
  // Owns fd from here on, so that both the early return and the throw close it.
  const TFile file(fd, folder);
  while (::fsync(fd) != 0) {
    // A file system that cannot sync a folder (some network and FUSE ones) keeps its
    // entries by other means.
    if (errno == EINVAL || errno == ENOTSUP) return;
    if (errno != EINTR) throw EWriteError("Cannot sync folder", folder, errno);
  }
}

void Truncate(int Fd, int64_t Size, const fs::path& Name) {
  while (::ftruncate(Fd, static_cast<off_t>(Size)) != 0)
    if (errno != EINTR) throw EWriteError("Cannot write file", Name, errno);
}

struct stat StatOf(int Fd, const fs::path& Name) {
  struct stat info {};
  if (::fstat(Fd, &info) != 0) throw EReadError("Cannot read file", Name, errno);
  return info;
}

bool TryLock(int Fd, bool Exclusive, const fs::path& Name) {
  while (::flock(Fd, (Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    // Only a conflicting lock gives false; any other failure throws, so that a caller does not
    // wait for a lock that cannot come.
    if (errno == EWOULDBLOCK) return false;
    throw EFOpenError("Cannot lock file", Name, errno);
  }
  return true;
}

bool LockWithin(int Fd, bool Exclusive, double Seconds, const fs::path& Name) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(Seconds));
  // Short waits first, as most holders let go within milliseconds; never past the deadline.
  auto pause = std::chrono::microseconds(500);
  for (;;) {
    // The attempt comes before the look at the clock, so Seconds of 0 still tries once, and a last
    // attempt follows the sleep that reaches the deadline.
    if (TryLock(Fd, Exclusive, Name)) return true;
    const Clock::time_point now = Clock::now();
    if (now >= deadline) return false;
    std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
    // The pauses run 0.5, 1, 2, 4, 8, 16 and 32 ms and then stay at 50 ms, which bounds how late a
    // release is noticed.
    pause = std::min(pause * 2, std::chrono::microseconds(50000));
  }
}

void Unlock(int Fd) {
  while (::flock(Fd, LOCK_UN) != 0 && errno == EINTR) {
  }
}

int64_t ExclusiveHolder(int Fd) {
  struct stat info {};
  if (::fstat(Fd, &info) != 0) return 0;
  std::FILE* locks = std::fopen("/proc/locks", "re");
  if (locks == nullptr) return 0;
  // A line: "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; the file is major:minor:inode,
  // the first two in hexadecimal.
  char line[256];
  int64_t holder = 0;
  // The scan stops at the first match, as an exclusive flock has a single holder.
  while (holder == 0 && std::fgets(line, sizeof line, locks) != nullptr) {
    char kind[16], mode[16];
    long long pid = 0;
    unsigned major = 0, minor = 0;
    unsigned long long inode = 0;
    // The skipped fields do not count towards the 6. A waiting lock has "->" before FLOCK, which
    // shifts the fields: the number is then sought at WRITE, the scan ends with 2, and the line is
    // passed over. The width 15 leaves room for the terminating zero.
    if (std::sscanf(line, "%*d: %15s %*s %15s %lld %x:%x:%llu", kind, mode, &pid, &major, &minor,
                    &inode) != 6)
      continue;
    if (std::string_view(kind) == "FLOCK" && std::string_view(mode) == "WRITE" &&
        major == ::major(info.st_dev) && minor == ::minor(info.st_dev) &&
        inode == static_cast<unsigned long long>(info.st_ino) && pid > 0)
      holder = pid;
  }
  std::fclose(locks);
  // The system names the process that took the lock; it is alive unless it handed the file on
  // and ended.
  if (holder > 0 && ::kill(static_cast<pid_t>(holder), 0) != 0 && errno == ESRCH) return 0;
  return holder;
}

// Each round resolves the folder with realpath() and then looks at the last name by itself, since
// realpath() on the whole path would fail for a file that does not exist yet. A link there
// replaces the path and starts the next round.
fs::path RealPath(const fs::path& FileName) {
  fs::path path = FileName.is_absolute() ? FileName : fs::current_path() / FileName;
  for (int links = 0;; ++links) {
    path = path.lexically_normal();
    // A trailing slash leaves an empty last name: "/a/b/" becomes "/a/b" here.
    if (!path.has_filename()) path = path.parent_path();
    const fs::path folder = path.parent_path();
    char resolved[PATH_MAX];
    if (::realpath(folder.c_str(), resolved) == nullptr)
      throw EFOpenError("Cannot open file", FileName, errno);
    path = fs::path(resolved) / path.filename();
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
      if (errno == ENOENT) return path;
      throw EFOpenError("Cannot open file", FileName, errno);
    }
    if (!S_ISLNK(info.st_mode)) return path;
    // links counts the links already followed, so 40 in a row are accepted and the 41st raises
    // ELOOP.
    if (links == kMaxLinks) throw EFOpenError("Cannot open file", FileName, ELOOP);
    char target[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
    if (length < 0) throw EFOpenError("Cannot open file", FileName, errno);
    // readlink() writes no terminating zero, so the length it returned must bound the string.
    const fs::path next(std::string(target, static_cast<size_t>(length)));
    // A relative target counts from the folder of the link: "/d/l" pointing to "../e/f" gives
    // "/d/../e/f", which the next round turns into "/e/f".
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
}

bool LinkFile(const fs::path& From, const fs::path& To) {
  if (::linkat(AT_FDCWD, From.c_str(), AT_FDCWD, To.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  // These errors mean that this pair of names cannot be linked, which a caller can answer by other
  // means; the rest are real failures.
  switch (errno) {
    case EEXIST:
    case EPERM:
    case EOPNOTSUPP:
    case EXDEV:
    case EMLINK:
      return false;
    default:
      throw EFCreateError("Cannot create file", To, errno);
  }
}

void RenameFile(const fs::path& From, const fs::path& To) {
  if (::rename(From.c_str(), To.c_str()) != 0) throw EFCreateError("Cannot create file", To, errno);
}

bool RenameIfFree(const fs::path& From, const fs::path& To) {
  if (::renameat2(AT_FDCWD, From.c_str(), AT_FDCWD, To.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return false;
  // These three errors mean that the kernel or the file system does not know the flag; only then
  // is the second way tried.
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
    throw EFCreateError("Cannot create file", To, errno);
  // link() refuses a taken name in the same step that creates it, so no other process can slip a
  // file in between as it could between a test and a rename. For a moment both names exist, and an
  // interruption before RemoveFile() leaves both.
  if (::link(From.c_str(), To.c_str()) != 0) {
    if (errno == EEXIST) return false;
    throw EFCreateError("Cannot create file", To, errno);
  }
  RemoveFile(From);
  return true;
}

bool ExchangeNames(const fs::path& A, const fs::path& B) {
  if (::renameat2(AT_FDCWD, A.c_str(), AT_FDCWD, B.c_str(), RENAME_EXCHANGE) == 0) return true;
  if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) return false;
  throw EFCreateError("Cannot create file", B, errno);
}

void CopyToNewFile(int From, const fs::path& FromName, int64_t Size, const fs::path& To) {
  // Stays outside the try block: when To already exists this throws, and the handler below must
  // not remove a file that this call did not create.
  TFile copy = OpenOwnFile(To, TCreate::New);
  try {
    // Size 0 gives an empty buffer and no round of the loop; 2.5 MiB goes in pieces of 1, 1 and
    // 0.5 MiB.
    std::vector<char> piece(static_cast<size_t>(std::min<int64_t>(Size, int64_t{1} << 20)));
    for (int64_t at = 0; at < Size;) {
      const size_t n = static_cast<size_t>(std::min<int64_t>(Size - at, static_cast<int64_t>(piece.size())));
      // Reading by offset leaves the position of From where its owner had it. A source shorter
      // than Size raises, which removes the copy.
      ReadAt(From, at, piece.data(), n, FromName);
      WriteAll(copy.Descriptor(), piece.data(), n, To);
      at += static_cast<int64_t>(n);
    }
    // This covers the bytes, not the new name; a caller that needs the name to survive a crash
    // calls SyncFolder() as well.
    SyncData(copy.Descriptor(), To);
  } catch (...) {
    ::unlink(To.c_str());
    throw;
  }
}

bool RemoveFile(const fs::path& FileName) {
  if (::unlink(FileName.c_str()) == 0) return true;
  if (errno == ENOENT) return false;
  throw EFCreateError("Cannot remove file", FileName, errno);
}

namespace {

[[noreturn]] void RaiseNotRegular(const fs::path& FileName) {
  throw EFCreateError("Cannot open file \"" + FileName.string() +
                          "\": it is not a regular file (a link, a FIFO, a device or a folder)",
                      {FileName, EINVAL});
}

// Blocking(): the rest of the work on a file opened without waiting blocks as usual.
void Blocking(int Fd) {
  const int status = ::fcntl(Fd, F_GETFL);
  if (status >= 0) ::fcntl(Fd, F_SETFL, status & ~O_NONBLOCK);
}

}  // namespace

TFile OpenRegularFile(const fs::path& FileName) {
  const int fd = ::open(FileName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return {};
    if (errno == ELOOP) RaiseNotRegular(FileName);
    throw EFOpenError("Cannot open file", FileName, errno);
  }
  TFile file(fd, FileName);
  // The type is read from the descriptor, so a name that is replaced after the open cannot change
  // the answer.
  if (!S_ISREG(StatOf(fd, FileName).st_mode)) RaiseNotRegular(FileName);
  Blocking(fd);
  return file;
}

TFile OpenOwnFile(const fs::path& FileName, TCreate Create, mode_t Mode, int64_t Owner) {
  // O_NONBLOCK: opening a FIFO would otherwise wait for a writer.
  int flags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  if (Create == TCreate::IfMissing) flags |= O_CREAT;
  if (Create == TCreate::New) flags |= O_CREAT | O_EXCL;
  const int fd = ::open(FileName.c_str(), flags, Mode);
  if (fd < 0) {
    // With IfMissing, ENOENT means that a folder on the way is missing, so it goes on to the throw
    // below.
    if (errno == ENOENT && Create == TCreate::No) return {};
    // O_NOFOLLOW fails with ELOOP on a link; a FIFO without a reader with ENXIO.
    if (errno == ELOOP || errno == ENXIO || errno == EISDIR) RaiseNotRegular(FileName);
    throw EFCreateError(Create == TCreate::No ? "Cannot open file" : "Cannot create file", FileName,
                        errno);
  }
  TFile file(fd, FileName);
  const struct stat info = StatOf(fd, FileName);
  const auto refuse = [&](const char* Why, int Error) {
    throw EFCreateError("Cannot open file \"" + FileName.string() + "\": " + Why, {FileName, Error});
  };
  // The type is tested before link count and owner, so that a device is reported as what it is.
  if (!S_ISREG(info.st_mode)) RaiseNotRegular(FileName);
  if (info.st_nlink > 1) refuse("it is a file with more than one name (a hard link)", EMLINK);
  // The test for a negative Owner must come first, as -1 cast to uid_t would become a large user
  // number. For a process of user 1000 with Owner 33, files of 1000 and 33 pass and one of user 0
  // is refused.
  if (info.st_uid != ::geteuid() && (Owner < 0 || info.st_uid != static_cast<uid_t>(Owner)))
    refuse("it is owned by another user", EPERM);
  Blocking(fd);
  return file;
}

}  // namespace karometto
