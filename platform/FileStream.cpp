#include "platform/FileStream.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/Exceptions.h"

namespace karometto {
namespace {

// The largest piece handed to one read() or write() call.
constexpr int64_t kMaxIoPiece = int64_t{1} << 30;

}  // namespace

int OpenForReading(const std::filesystem::path& FileName) {
  const int fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw EFOpenError("Cannot open file", FileName, errno);
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    throw EFOpenError("Cannot open file", FileName, EISDIR);
  }
  return fd;
}

TFileStream::TFileStream(const std::filesystem::path& FileName, TFileMode Mode)
    : Path(FileName) {
  if (Mode == TFileMode::OpenRead) {
    Fd = OpenForReading(Path);
    if (::flock(Fd, LOCK_SH | LOCK_NB) != 0) {
      const int error = errno;
      ::close(Fd);
      throw EFOpenError("Cannot open file", Path, error);
    }
  } else {
    Fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (Fd < 0) throw EFCreateError("Cannot create file", Path, errno);
    if (::flock(Fd, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      ::close(Fd);
      throw EFCreateError("Cannot create file", Path, error);
    }
    // Emptied only once the lock is held, so that a reader is never cut short.
    if (::ftruncate(Fd, 0) != 0) {
      const int error = errno;
      ::close(Fd);
      throw EFCreateError("Cannot create file", Path, error);
    }
  }
}

TFileStream::TFileStream(int Descriptor, std::filesystem::path FileName)
    : Fd(Descriptor), Path(std::move(FileName)) {}

TFileStream::~TFileStream() {
  if (Fd >= 0) ::close(Fd);
}

int64_t TFileStream::Read(void* Buffer, int64_t Count) {
  auto* out = static_cast<char*>(Buffer);
  int64_t done = 0;
  while (done < Count) {
    const ssize_t got = ::read(Fd, out + done, std::min(Count - done, kMaxIoPiece));
    if (got < 0) {
      if (errno == EINTR) continue;
      throw EReadError("Cannot read file", Path, errno);
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

int64_t TFileStream::Write(const void* Buffer, int64_t Count) {
  const auto* in = static_cast<const char*>(Buffer);
  int64_t done = 0;
  while (done < Count) {
    const ssize_t put = ::write(Fd, in + done, std::min(Count - done, kMaxIoPiece));
    if (put < 0) {
      if (errno == EINTR) continue;
      throw EWriteError("Cannot write file", Path, errno);
    }
    if (put == 0) break;
    done += put;
  }
  return done;
}

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  const int whence = Origin == TSeekOrigin::Beginning ? SEEK_SET
                     : Origin == TSeekOrigin::Current ? SEEK_CUR
                                                      : SEEK_END;
  const off_t position = ::lseek(Fd, Offset, whence);
  if (position < 0) throw EStreamError("Cannot seek in file", Path, errno);
  return position;
}

int64_t TFileStream::Size() {
  struct stat info {};
  if (::fstat(Fd, &info) != 0)
    throw EStreamError("Cannot read the size of file", Path, errno);
  return info.st_size;
}

void TFileStream::Flush() {
  if (::fsync(Fd) != 0) throw EWriteError("Cannot write file", Path, errno);
}

}  // namespace karometto
