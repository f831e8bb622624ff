// The filters: one conversion of the library each, over a file or standard input, read
// and converted in pieces so that memory stays small whatever the input's size. --skip and
// --length choose the bytes of the input that go in.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/SpillHold.h"
#include "datalist/Dump.h"
#include "datalist/DumpFormats.h"
#include "datalist/Notation.h"
#include "platform/Exceptions.h"

namespace karometto::cli {
namespace {

constexpr size_t kPieceSize = 256 << 10;

std::string InputName(const TArguments& Args) {
  return Args.Positionals.empty() ? "-" : Args.Positionals[0];
}

// Pump() puts the rest of Input through Converter into Out; Seen, when given, sees each
// piece first.
template <class Source>
void Pump(Source& Input, TRunConverter& Converter, TOutput& Out,
          const std::function<void(const uint8_t*, size_t)>& Seen = {}) {
  std::vector<uint8_t> piece(kPieceSize);
  while (const size_t got = Input.Read(piece.data(), piece.size())) {
    if (Seen) Seen(piece.data(), got);
    Converter.Write(piece.data(), got, Out.Buffer());
    Out.Written();
  }
  Converter.Finish(Out.Buffer());
}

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

// The names that --from takes.
constexpr const char* kDumpFormatNames = "karometto, xxd, hexdump (or hd), od, od-x, hex (or xxd-p) or auto";

// The most bytes read to tell a dump's format.
constexpr size_t kDetectionBytes = 64 << 10;

// ReadFirstLines() reads the start of Input into Start: eight lines, or kDetectionBytes,
// or all of a shorter input; it returns Start.
std::string_view ReadFirstLines(TInput& Input, std::string& Start) {
  uint8_t piece[4096];
  while (Start.size() < kDetectionBytes && std::count(Start.begin(), Start.end(), '\n') < 8) {
    const size_t got = Input.Read(piece, std::min(sizeof piece, kDetectionBytes - Start.size()));
    if (got == 0) break;
    Start.append(reinterpret_cast<const char*>(piece), got);
  }
  return Start;
}

// StoppedReading() writes out what a reader that stopped early has read, then raises the
// error that says where it stopped.
[[noreturn]] void StoppedReading(TOutput& Out, const std::string& Where) {
  Out.Flush();
  throw EReadError("stopped reading at " + Where);
}

}  // namespace

void RunDump(const TArguments& Args, TOutput& Out) {
  // The address column starts at the first byte shown and keeps counting past 4 GiB, as
  // wide from the first line as the last address needs where the input's size is known.
  const std::string* address = Args.Value("--address");
  const uint64_t start = address ? ParseAddress(*address) : SelectionOf(Args).Skip;
  TSelectedInput input(Args);
  const std::optional<uint64_t> size = input.KnownSize();
  const int digits = size && *size > 0 ? TDumpWriter::AddressDigitsFor(start + *size - 1) : 8;
  TDumpWriter writer(start, TDumpAddresses::Widen, digits);
  Pump(input, writer, Out);
}

void RunUndump(const TArguments& Args, TOutput& Out) {
  const std::string* from = Args.Value("--from");
  std::optional<TDumpFormat> format = TDumpFormat::Karometto;
  const bool detect = from != nullptr && *from == "auto";
  if (from != nullptr && !detect && !(format = DumpFormatNamed(*from)))
    throw EUsage("unknown --from " + Quoted(*from) + ": " + kDumpFormatNames);
  TSelectedInput input(Args);
  // The first lines tell the format; they are read again with the rest.
  std::string start;
  if (detect) {
    format = DetectDumpFormat(ReadFirstLines(input, start), start.size() < kDetectionBytes);
    // An input of blank lines alone is a dump of nothing, whatever its format.
    if (!format && start.find_first_not_of(" \t\r\n") == std::string::npos)
      format = TDumpFormat::Karometto;
    if (!format)
      throw EReadError("cannot tell the dump's format from its first lines (no format reads "
                       "them, or they read as other bytes in two formats); --from names it (" +
                       std::string(kDumpFormatNames) + ")");
    if (Args.Has("--verbose"))
      std::fprintf(stderr, "karometto-cli undump: the input is read as --from %s\n",
                   DumpFormatName(*format));
  }
  TDumpLineReader reader(*format, Args.Has("--seek") ? TDumpPlacing::ByAddress : TDumpPlacing::Checked,
                         [&] { Out.Written(); });
  reader.Write(start, Out.Buffer());
  Out.Written();
  Pump(input, reader, Out);
  const TDumpLineReader::TStop& stop = reader.Stop();
  if (stop.Line == 0) return;
  const bool misplaced = stop.Why.find("but the line before ended") != std::string::npos;
  StoppedReading(Out, "line " + std::to_string(stop.Line) + ": " + stop.Why +
                          (misplaced ? " (--seek places bytes by their address)" : ""));
}

void RunText(const TArguments& Args, TOutput& Out) {
  TSelectedInput input(Args);
  TSpillHold hold(input.Name(), [&] { Out.Written(); });
  TBlockTextWriter writer(Args.Has("--option"),
                          Args.Has("--list-form") ? TTextForm::List : TTextForm::Lossless, &hold);
  Pump(input, writer, Out);
}

void RunUntext(const TArguments& Args, TOutput& Out) {
  TSelectedInput input(Args);
  TSpillHold hold(input.Name(), [&] { Out.Written(); });
  // Notation that ends inside a run was cut short: what it holds is written, and where
  // the run begins is told. The run holds no line break, so it lies on the last line.
  TTextToDataReader reader(&hold, true);
  int64_t at = 0, lines = 1, lastLineStart = 0;
  Pump(input, reader, Out, [&](const uint8_t* Piece, size_t Size) {
    const auto* text = reinterpret_cast<const char*>(Piece);
    for (size_t i = 0; const void* lf = std::memchr(text + i, '\n', Size - i);) {
      i = static_cast<size_t>(static_cast<const char*>(lf) - text) + 1;
      ++lines;
      lastLineStart = at + static_cast<int64_t>(i);
    }
    at += static_cast<int64_t>(Size);
  });
  if (reader.EndsInRun())
    StoppedReading(Out, "the end of the input, inside the binary run that the \"~\" at line " +
                            std::to_string(lines) + ", column " +
                            std::to_string(reader.OpenedAt() - lastLineStart + 1) +
                            " opens (the input was cut short?)");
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
