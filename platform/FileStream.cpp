/*
 * Implements a file stream straight on a descriptor, with no buffer of its own, through the loops
 * of FileIo. Opening to read takes a shared lock and opening to write an exclusive one, without
 * waiting, so a stream that meets a conflicting lock raises at once. The lock lasts until the
 * descriptor closes. A stream made from an existing descriptor takes no lock, but closes the
 * descriptor all the same.
 */
#include "platform/FileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/Exceptions.h"
#include "platform/FileIo.h"

namespace karometto {

int OpenForReading(const std::filesystem::path& FileName) {
  TFile file(::open(FileName.c_str(), O_RDONLY | O_CLOEXEC), FileName);
  if (!file.IsOpen()) throw EFOpenError("Cannot open file", FileName, errno);
  // open() accepts a folder for reading and only a later read would fail, so it is refused here.
  if (S_ISDIR(StatOf(file.Descriptor(), FileName).st_mode))
    throw EFOpenError("Cannot open file", FileName, EISDIR);
  return file.Release();
}

TFileStream::TFileStream(const std::filesystem::path& FileName, TFileMode Mode)
    : Path(FileName) {
  TFile file;
  if (Mode == TFileMode::OpenRead) {
    file = TFile(OpenForReading(Path), Path);
    if (!TryLock(file.Descriptor(), false, Path)) throw EFOpenError("Cannot open file", Path, EWOULDBLOCK);
  } else {
    file = TFile(::open(Path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666), Path);
    if (!file.IsOpen()) throw EFCreateError("Cannot create file", Path, errno);
    if (!TryLock(file.Descriptor(), true, Path)) throw EFCreateError("Cannot create file", Path, EWOULDBLOCK);
    // Emptied only once the lock is held, so that a reader is never cut short.
    try {
      Truncate(file.Descriptor(), 0, Path);
    } catch (const EWriteError& Error) {
      // Raised again as EFCreateError, so that a failure to empty the file looks like the other
      // failures to create it.
      throw EFCreateError("Cannot create file", Path, Error.ErrorCode());
    }
  }
  // Handed over last: the destructor of a stream does not run when its constructor throws, so
  // until here the local TFile does the closing.
  Fd = file.Release();
}

TFileStream::TFileStream(int Descriptor, std::filesystem::path FileName)
    : Fd(Descriptor), Path(std::move(FileName)) {}

TFileStream::~TFileStream() {
  if (Fd >= 0) ::close(Fd);
}

int64_t TFileStream::Read(void* Buffer, int64_t Count) {
  // A negative Count would become a huge size_t, so it is read as 0.
  return static_cast<int64_t>(ReadUpTo(Fd, Buffer, static_cast<size_t>(std::max<int64_t>(Count, 0)), Path));
}

int64_t TFileStream::Write(const void* Buffer, int64_t Count) {
  WriteAll(Fd, Buffer, static_cast<size_t>(std::max<int64_t>(Count, 0)), Path);
  // WriteAll() stores everything or throws, so the full count is right here.
  return std::max<int64_t>(Count, 0);
}

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  const int whence = Origin == TSeekOrigin::Beginning ? SEEK_SET
                     : Origin == TSeekOrigin::Current ? SEEK_CUR
                                                      : SEEK_END;
  const off_t position = ::lseek(Fd, Offset, whence);
  if (position < 0) throw EStreamError("Cannot seek in file", Path, errno);
  return position;
}

int64_t TFileStream::Size() { return StatOf(Fd, Path).st_size; }

void TFileStream::Flush() { SyncFile(Fd, Path); }

}  // namespace karometto
