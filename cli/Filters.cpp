// The filters: one conversion of the library each, over a file or standard input, read
// and converted in pieces so that memory stays small whatever the input's size. --skip and
// --length choose the bytes of the input that go in.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "datalist/Dump.h"
#include "datalist/Notation.h"
#include "platform/Exceptions.h"

namespace karometto::cli {
namespace {

constexpr size_t kPieceSize = 256 << 10;

std::string InputName(const TArguments& Args) {
  return Args.Positionals.empty() ? "-" : Args.Positionals[0];
}

// Pump() puts the rest of Input through Converter into Out.
template <class Source>
void Pump(Source& Input, TRunConverter& Converter, TOutput& Out) {
  std::vector<uint8_t> piece(kPieceSize);
  while (const size_t got = Input.Read(piece.data(), piece.size())) {
    Converter.Write(piece.data(), got, Out.Buffer());
    Out.Written();
  }
  Converter.Finish(Out.Buffer());
}

// TRereadInput gives an input twice, for the conversions that must see it whole before
// they write. A file is read again from its start; a pipe is kept in an unnamed temporary
// file while it is read the first time, as far as that first reading went.
class TRereadInput {
 public:
  explicit TRereadInput(TInput& In) : In(In), Seekable(In.Rewind()) {}
  ~TRereadInput() {
    if (Spool >= 0) ::close(Spool);
  }
  TRereadInput(const TRereadInput&) = delete;
  TRereadInput& operator=(const TRereadInput&) = delete;

  size_t Read(uint8_t* Buffer, size_t Size) {
    if (!Again) {
      const size_t got = In.Read(Buffer, Size);
      if (!Seekable) Keep(Buffer, got);
      return got;
    }
    if (Spool >= 0) {
      const ssize_t got = ::read(Spool, Buffer, Size);
      if (got < 0) throw EReadError("Cannot read the temporary copy of", In.Name(), errno);
      if (got > 0) return static_cast<size_t>(got);
      ::close(Spool);
      Spool = -1;
    }
    return In.Read(Buffer, Size);  // the rest of a pipe that the first reading left
  }

  // ReadAgain() starts the second reading.
  void ReadAgain() {
    Again = true;
    if (Seekable && !In.Rewind()) throw EReadError("Cannot read \"" + In.Name() + "\" again");
    if (Spool >= 0 && ::lseek(Spool, 0, SEEK_SET) != 0)
      throw EReadError("Cannot read the temporary copy of", In.Name(), errno);
  }

 private:
  void Keep(const uint8_t* Data, size_t Size) {
    if (Size == 0) return;
    if (Spool < 0) Spool = OpenSpool();
    while (Size > 0) {
      const ssize_t put = ::write(Spool, Data, Size);
      if (put < 0 && errno == EINTR) continue;
      if (put < 0)
        throw EWriteError("Cannot keep a temporary copy of", In.Name(), errno);
      Data += put;
      Size -= static_cast<size_t>(put);
    }
  }

  TInput& In;
  bool Seekable;
  bool Again = false;
  int Spool = -1;  // the temporary copy of a pipe
};

// ParseAddress() reads an address: 0 to 2^63 - 1, decimal or 0x hexadecimal, or a negative
// 32-bit number, taken as its unsigned 32-bit value as the lists' dumps take it.
uint64_t ParseAddress(const std::string& Text) {
  if (!Text.empty() && Text[0] == '-')
    return static_cast<uint32_t>(ParseInteger(Text, "--address"));
  return ParseCount(Text, "--address");
}

// The bytes of the input that go in: from byte Skip on, at most Length of them.
struct TSelection {
  uint64_t Skip = 0;
  uint64_t Length = UINT64_MAX;
};

TSelection SelectionOf(const TArguments& Args) {
  TSelection selection;
  if (const std::string* skip = Args.Value("--skip")) selection.Skip = ParseCount(*skip, "--skip");
  if (const std::string* length = Args.Value("--length"))
    selection.Length = ParseCount(*length, "--length");
  return selection;
}

// TSelectedInput is the input named in Args, of the bytes that --skip and --length choose.
// The options are read before the input is opened: a wrong one opens nothing.
class TSelectedInput : public TInput {
 public:
  explicit TSelectedInput(const TArguments& Args) : TSelectedInput(Args, SelectionOf(Args)) {}

 private:
  TSelectedInput(const TArguments& Args, const TSelection& Selection) : TInput(InputName(Args)) {
    if (Selection.Skip != 0 || Selection.Length != UINT64_MAX) Select(Selection.Skip, Selection.Length);
  }
};

// Filter() puts the whole input named in Args through Converter into Out.
void Filter(const TArguments& Args, TRunConverter& Converter, TOutput& Out) {
  TSelectedInput input(Args);
  Pump(input, Converter, Out);
}

// StoppedReading() writes out what a reader that stopped early has read, then raises the
// error that says where it stopped.
[[noreturn]] void StoppedReading(TOutput& Out, const std::string& Where) {
  Out.Flush();
  throw EReadError("stopped reading at " + Where);
}

}  // namespace

void RunDump(const TArguments& Args, TOutput& Out) {
  // The address column starts at the first byte shown, and keeps counting past 4 GiB.
  const std::string* address = Args.Value("--address");
  const uint64_t start = address ? ParseAddress(*address) : SelectionOf(Args).Skip;
  TDumpWriter writer(start, TDumpAddresses::Widen);
  Filter(Args, writer, Out);
}

void RunUndump(const TArguments& Args, TOutput& Out) {
  TDumpLineReader reader;
  Filter(Args, reader, Out);
  const TDumpLineReader::TStop& stop = reader.Stop();
  if (stop.Line != 0) StoppedReading(Out, "line " + std::to_string(stop.Line) + ": " + stop.Why);
}

void RunText(const TArguments& Args, TOutput& Out) {
  const bool option = Args.Has("--option");
  TSelectedInput input(Args);
  TRereadInput twice(input);
  // The first byte that the run form spells out decides the form: read up to it first.
  TRunByteFinder finder(option);
  std::vector<uint8_t> piece(kPieceSize);
  std::string none;
  while (!finder.Found()) {
    const size_t got = twice.Read(piece.data(), piece.size());
    if (got == 0) {
      finder.Finish(none);
      break;
    }
    finder.Write(piece.data(), got, none);
  }
  twice.ReadAgain();
  TTextWriter writer(option, finder.Found());
  Pump(twice, writer, Out);
}

void RunUntext(const TArguments& Args, TOutput& Out) {
  TSelectedInput input(Args);
  TRereadInput twice(input);
  // Only a text that is well-formed to its end is read as notation; any other is taken
  // as it is, so the first reading checks it all. A text that was notation up to a run
  // that it ends in was cut short: what it holds is written, and where it ends is told.
  TTextReader check;
  std::vector<uint8_t> piece(kPieceSize);
  std::string scratch;
  while (const size_t got = twice.Read(piece.data(), piece.size())) {
    check.Write(piece.data(), got, scratch);
    scratch.clear();
  }
  check.Finish(scratch);
  twice.ReadAgain();
  if (check.WellFormed() || check.EndsInRun()) {
    // The second reading counts the lines up to the mark that opens the last run.
    const int64_t mark = check.EndsInRun() ? check.OpenedAt() : 0;
    int64_t at = 0, line = 1, lineStart = 0;
    TTextReader reader;
    while (const size_t got = twice.Read(piece.data(), piece.size())) {
      for (int64_t i = at; i < std::min(at + static_cast<int64_t>(got), mark); ++i)
        if (piece[static_cast<size_t>(i - at)] == '\n') {
          ++line;
          lineStart = i + 1;
        }
      at += static_cast<int64_t>(got);
      reader.Write(piece.data(), got, Out.Buffer());
      Out.Written();
    }
    reader.Finish(Out.Buffer());
    if (check.EndsInRun())
      StoppedReading(Out, "the end of the input, inside the binary run that the \"~\" at line " +
                              std::to_string(line) + ", column " + std::to_string(mark - lineStart + 1) +
                              " opens (the input was cut short?)");
    return;
  }
  while (const size_t got = twice.Read(piece.data(), piece.size())) {
    Out.Buffer().append(reinterpret_cast<const char*>(piece.data()), got);
    Out.Written();
  }
}

void RunDot(const TArguments& Args, TOutput& Out) {
  TDotTextWriter writer;
  Filter(Args, writer, Out);
}

void RunPlain(const TArguments& Args, TOutput& Out) {
  TPlainTextWriter writer;
  Filter(Args, writer, Out);
}

}  // namespace karometto::cli
