// Io.h: the tool's input (a file or standard input) and its standard output, unbuffered
// by the C library: pieces go straight to read(2) and write(2).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Stream.h"

namespace karometto::cli {

// TInput reads a file, or standard input when the name is "-" or empty.
class TInput {
 public:
  // Opens Name. Raises EFOpenError naming the path and the reason.
  explicit TInput(const std::string& Name);
  ~TInput();
  TInput(const TInput&) = delete;
  TInput& operator=(const TInput&) = delete;

  // Select() makes the input begin at its byte Skip (seeking where it can, reading past
  // the bytes of a pipe) and end after at most Length bytes from there. Raises EReadError.
  void Select(uint64_t Skip, uint64_t Length);

  // Read() fills Buffer with up to Size bytes; 0 only at the end of the input. Raises
  // EReadError naming the input.
  size_t Read(uint8_t* Buffer, size_t Size);

  // Rewind() goes back to the start (as Select() set it) for a second pass; false when the
  // input cannot seek (a pipe, a terminal).
  bool Rewind();

  // KnownSize() is the number of bytes the input holds from where Select() set it, when
  // it is a regular file; nothing for a pipe or a terminal.
  std::optional<uint64_t> KnownSize() const;

  // Stream() gives the rest of the input as a seekable stream of its own, at its position
  // 0: the file itself when the input is a whole regular file, else a copy of what is left
  // of the input in an unnamed temporary file. Raises EReadError, or EWriteError when the
  // copy cannot be made.
  std::unique_ptr<TStream> Stream();

  // The name to show in messages: the path, or "standard input".
  const std::string& Name() const { return FName; }

 private:
  int Fd;
  bool Owned;
  bool Regular = false;      // a regular file, which can seek (not a pipe or a terminal)
  long long Start = 0;       // where reading began, for Rewind(); -1 where it cannot seek
  uint64_t Length = UINT64_MAX;  // the bytes that Select() allows
  uint64_t Left = UINT64_MAX;    // the bytes of them not read yet
  std::string FName;
};

// OpenSpool() creates an unnamed temporary file (in TemporaryFolder(): $TMPDIR, else
// /tmp), gone when its descriptor is closed. Raises EFCreateError.
int OpenSpool();

// TOutput collects output and writes it to standard output in large pieces; the first
// piece is smaller, so that a long output shows its start at once.
class TOutput {
 public:
  TOutput() = default;
  ~TOutput();  // flushes, ignoring errors: call Flush() to see them
  TOutput(const TOutput&) = delete;
  TOutput& operator=(const TOutput&) = delete;

  // Buffer() is the pending output; append to it, then call Written().
  std::string& Buffer() { return Pending; }
  // Written() writes the pending output once there is enough of it.
  void Written() {
    if (Pending.size() >= FlushSize) Flush();
  }
  void Write(std::string_view Text) {
    Pending.append(Text);
    Written();
  }
  // Flush() writes everything pending. Raises EWriteError with the reason.
  void Flush();

  // Whether standard output is a terminal.
  static bool IsTerminal();

 private:
  static constexpr size_t kFirstFlushSize = 64 << 10;
  static constexpr size_t kFlushSize = 1 << 20;
  size_t FlushSize = kFirstFlushSize;
  std::string Pending;
};

}  // namespace karometto::cli
