// The filters: one conversion of the library each, over a file or standard input, read
// and converted in pieces so that memory stays small whatever the input's size.
#include <fcntl.h>
#include <unistd.h>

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

  static int OpenSpool() {
    const char* folder = std::getenv("TMPDIR");
    std::string pattern = std::string(folder && *folder ? folder : "/tmp") + "/karometto-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) throw EFCreateError("Cannot create a temporary file in", pattern, errno);
    ::unlink(pattern.c_str());  // gone with the descriptor
    return fd;
  }

  TInput& In;
  bool Seekable;
  bool Again = false;
  int Spool = -1;  // the temporary copy of a pipe
};

// ParseAddress() reads a start address: -2147483648..4294967295, decimal or 0x hexadecimal.
int32_t ParseAddress(const std::string& Text) {
  const bool hex = Text.size() > 2 && Text[0] == '0' && (Text[1] == 'x' || Text[1] == 'X');
  if (hex && Text.size() <= 10) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(Text.c_str() + 2, &end, 16);
    if (*end == '\0' && Text[2] != '-' && Text[2] != '+' && Text[2] != ' ')
      return static_cast<int32_t>(static_cast<uint32_t>(value));
  }
  if (!hex && !Text.empty() && Text[0] != '-' && Text.size() == 10) {
    char* end = nullptr;
    const unsigned long long value = std::strtoull(Text.c_str(), &end, 10);
    if (*end == '\0' && value <= UINT32_MAX) return static_cast<int32_t>(static_cast<uint32_t>(value));
  }
  return ParseInteger(Text, "--address");
}

// Filter() puts the whole input named in Args through Converter into Out.
void Filter(const TArguments& Args, TRunConverter&& Converter, TOutput& Out) {
  TInput input(InputName(Args));
  Pump(input, Converter, Out);
}

}  // namespace

void RunDump(const TArguments& Args, TOutput& Out) {
  const std::string* address = Args.Value("--address");
  Filter(Args, TDumpWriter(address ? ParseAddress(*address) : 0), Out);
}

void RunUndump(const TArguments& Args, TOutput& Out) { Filter(Args, TDumpReader(), Out); }

void RunText(const TArguments& Args, TOutput& Out) {
  const bool option = Args.Has("--option");
  TInput input(InputName(Args));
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
  TInput input(InputName(Args));
  TRereadInput twice(input);
  // Only a text that is well-formed to its end is read as notation; any other is taken
  // as it is, so the first reading checks it all.
  TTextReader check;
  std::vector<uint8_t> piece(kPieceSize);
  std::string scratch;
  while (const size_t got = twice.Read(piece.data(), piece.size())) {
    check.Write(piece.data(), got, scratch);
    scratch.clear();
  }
  check.Finish(scratch);
  twice.ReadAgain();
  if (check.WellFormed()) {
    TTextReader reader;
    Pump(twice, reader, Out);
    return;
  }
  while (const size_t got = twice.Read(piece.data(), piece.size())) {
    Out.Buffer().append(reinterpret_cast<const char*>(piece.data()), got);
    Out.Written();
  }
}

void RunDot(const TArguments& Args, TOutput& Out) { Filter(Args, TDotTextWriter(), Out); }

void RunPlain(const TArguments& Args, TOutput& Out) { Filter(Args, TPlainTextWriter(), Out); }

bool ShowsUtf8(const TArguments& Args) {
  if (Args.Has("--raw")) return false;
  if (Args.Has("--utf8")) return true;
  return TOutput::IsTerminal();
}

}  // namespace karometto::cli
