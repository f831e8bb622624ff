#include "cli/Io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Exceptions.h"
#include "platform/FileStream.h"

namespace karometto::cli {

TInput::TInput(const std::string& Name) {
  if (Name.empty() || Name == "-") {
    Fd = STDIN_FILENO;
    Owned = false;
    FName = "standard input";
    Start = ::lseek(Fd, 0, SEEK_CUR);
    return;
  }
  Fd = OpenForReading(Name);
  Owned = true;
  FName = Name;
}

TInput::~TInput() {
  if (Owned) ::close(Fd);
}

size_t TInput::Read(uint8_t* Buffer, size_t Size) {
  for (;;) {
    const ssize_t got = ::read(Fd, Buffer, Size);
    if (got >= 0) return static_cast<size_t>(got);
    if (errno != EINTR) throw EReadError("Cannot read", FName, errno);
  }
}

void TInput::ReadAll(std::string& Out) {
  constexpr size_t kStep = 1 << 20;
  for (;;) {
    const size_t old = Out.size();
    Out.resize(old + kStep);
    const size_t got = Read(reinterpret_cast<uint8_t*>(Out.data() + old), kStep);
    Out.resize(old + got);
    if (got == 0) return;
  }
}

bool TInput::Rewind() {
  struct stat info {};
  if (::fstat(Fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  return Start >= 0 && ::lseek(Fd, Start, SEEK_SET) == Start;
}

TOutput::~TOutput() {
  try {
    Flush();
  } catch (...) {
  }
}

void TOutput::Flush() {
  const char* at = Pending.data();
  size_t left = Pending.size();
  while (left > 0) {
    const ssize_t put = ::write(STDOUT_FILENO, at, left);
    if (put < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      Pending.clear();
      throw EWriteError("Cannot write", "standard output", error);
    }
    at += put;
    left -= static_cast<size_t>(put);
  }
  Pending.clear();
}

bool TOutput::IsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

}  // namespace karometto::cli
