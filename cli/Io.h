// Io.h: the tool's input (a file or standard input) and its standard output, unbuffered
// by the C library: pieces go straight to read(2) and write(2).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace karometto::cli {

// TInput reads a file, or standard input when the name is "-" or empty.
class TInput {
 public:
  // Opens Name. Raises EFOpenError naming the path and the reason.
  explicit TInput(const std::string& Name);
  ~TInput();
  TInput(const TInput&) = delete;
  TInput& operator=(const TInput&) = delete;

  // Read() fills Buffer with up to Size bytes; 0 only at the end of the input. Raises
  // EReadError naming the input.
  size_t Read(uint8_t* Buffer, size_t Size);

  // ReadAll() appends the rest of the input to Out.
  void ReadAll(std::string& Out);

  // Rewind() goes back to the start for a second pass; false when the input cannot seek
  // (a pipe, a terminal).
  bool Rewind();

  // The name to show in messages: the path, or "standard input".
  const std::string& Name() const { return FName; }

 private:
  int Fd;
  bool Owned;
  long long Start = 0;  // where reading began, for Rewind()
  std::string FName;
};

// TOutput collects output and writes it to standard output in large pieces.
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
    if (Pending.size() >= kFlushSize) Flush();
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
  static constexpr size_t kFlushSize = 1 << 20;
  std::string Pending;
};

}  // namespace karometto::cli
