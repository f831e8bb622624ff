/*
 * Moves bytes between descriptors and memory: input comes in through Read(), which counts Left
 * down to keep the chosen limit, and output gathers in Pending until Flush() hands it to standard
 * output. Regular and Start, found at opening, decide whether skipping, rewinding and streaming
 * can seek in the file or must do without. Select() counts from the current position, so it
 * belongs before the first Read().
 */
#include "cli/Io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/FileIo.h"
#include "platform/FileStream.h"
#include "platform/TemporaryFile.h"

namespace karometto::cli {

TInput::TInput(const std::string& Name) {
  if (Name.empty() || Name == "-") {
    Fd = STDIN_FILENO;
    Owned = false;
    FName = "standard input";
    // Standard input may arrive partly read, so its present offset is the start that Rewind()
    // returns to; a pipe gives -1.
    Start = ::lseek(Fd, 0, SEEK_CUR);
  } else {
    Fd = OpenForReading(Name);
    Owned = true;
    FName = Name;
  }
  struct stat info {};
  Regular = ::fstat(Fd, &info) == 0 && S_ISREG(info.st_mode);
}

TInput::~TInput() {
  if (Owned) ::close(Fd);
}

void TInput::Select(uint64_t Skip, uint64_t Bytes) {
  if (Regular && Start >= 0 && Skip > 0) {
    const off_t at = ::lseek(Fd, static_cast<off_t>(Skip), SEEK_CUR);
    if (at < 0) throw EReadError("Cannot read", FName, errno);
    Start = at;
  } else {
    // 600 KiB to skip takes reads of at most 256 KiB; an input that ends sooner just stays at its
    // end, with no error.
    std::vector<uint8_t> piece(static_cast<size_t>(std::min<uint64_t>(Skip, 256 << 10)));
    for (uint64_t left = Skip; left > 0;) {
      const size_t got = Read(piece.data(), static_cast<size_t>(std::min<uint64_t>(left, piece.size())));
      if (got == 0) break;
      left -= got;
    }
  }
  // Set after the skip, since Read() counts skipped bytes off Left too.
  Length = Left = Bytes;
}

size_t TInput::Read(uint8_t* Buffer, size_t Size) {
  Size = static_cast<size_t>(std::min<uint64_t>(Size, Left));
  if (Size == 0) return 0;
  const size_t got = ReadSome(Fd, Buffer, Size, FName, "Cannot read");
  Left -= got;
  return got;
}

bool TInput::Rewind() {
  if (!Regular || Start < 0 || ::lseek(Fd, Start, SEEK_SET) != Start) return false;
  Left = Length;
  return true;
}

std::optional<uint64_t> TInput::KnownSize() const {
  struct stat info {};
  if (!Regular || Start < 0 || ::fstat(Fd, &info) != 0) return std::nullopt;
  // Skipping to 500 in a file of 300 bytes gives 0, not -200 turned into a huge unsigned size.
  const auto size = static_cast<uint64_t>(std::max<long long>(info.st_size - Start, 0));
  return std::min(size, Length);
}

std::unique_ptr<TStream> TInput::Stream() {
  if (Regular && Start == 0 && Length == UINT64_MAX) {
    // The duplicate stays open after the destructor closes Fd, but shares its offset.
    const int fd = ::dup(Fd);
    if (fd < 0) throw EReadError("Cannot read", FName, errno);
    return std::make_unique<TFileStream>(fd, FName);
  }
  auto spool = std::make_unique<TFileStream>(OpenSpool(), "a temporary copy of " + FName);
  std::vector<uint8_t> piece(1 << 20);
  while (const size_t got = Read(piece.data(), piece.size()))
    spool->WriteBuffer(piece.data(), static_cast<int64_t>(got));
  spool->SetPosition(0);
  return spool;
}

int OpenSpool() {
  TTemporaryFile spool(TemporaryFolder(), "karometto-");
  spool.Unlink();  // gone with the descriptor
  return spool.TakeDescriptor();
}

TOutput::~TOutput() {
  try {
    Flush();
  } catch (...) {
  }
}

void TOutput::Flush() {
  // Emptied also when the write fails; the buffer keeps its room, as a new one would be
  // grown, copied and faulted in again for every megabyte of output.
  struct TEmptied {
    std::string& Pending;
    // Runs during unwinding too, so the destructor's Flush() does not send the bytes of a failed
    // write again.
    ~TEmptied() { Pending.clear(); }
  } emptied{Pending};
  WriteAll(STDOUT_FILENO, Pending.data(), Pending.size(), "standard output", "Cannot write");
  FlushSize = kFlushSize;
}

bool TOutput::IsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

}  // namespace karometto::cli
