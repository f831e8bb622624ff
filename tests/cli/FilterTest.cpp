// The filters of karometto-cli, run as a user runs them: whatever the input and however
// it arrives (a file, standard input from a file, a pipe), the output is byte for byte the
// library's conversion of the whole input at once, the status is 0 and nothing goes to
// standard error. The tool reads in pieces of 256 KiB, so the large inputs here put
// characters, runs and marks across those piece boundaries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "CliRun.h"
#include "datalist/Dump.h"
#include "datalist/DumpFormats.h"
#include "datalist/Notation.h"
#include "support/TempDir.h"

namespace karometto {
namespace {

using namespace std::string_literals;
using std::filesystem::path;
using testing::ReadFile;
using testing::RunCli;
using testing::RunCliPiped;
using testing::TCliResult;
using testing::TTempDir;
using testing::WriteFile;

// The size of the pieces the tool reads a file in.
constexpr size_t kPiece = 256 << 10;

// ---- The one-shot conversions the filters must agree with ---------------------------

// What a filter must do with an input: write Out and end with Status (1: it stopped
// reading part way, and says where on standard error).
struct TExpected {
  std::string Out;
  int Status = 0;
};

std::string Untexted(const std::string& Text) {
  TDataBlock block = TextToData(Text, true);
  std::string bytes = BytesOf(block);
  FreeData(block);
  return bytes;
}

// undump reads line by line, both line ends alike, and stops at a line it cannot read.
TExpected UndumpModel(const std::string& Text) {
  TDumpLineReader reader;
  TExpected expected;
  reader.Write(Text, expected.Out);
  reader.Finish(expected.Out);
  expected.Status = reader.Stop().Line != 0 ? 1 : 0;
  return expected;
}

// untext reads notation as TextToData() does; notation cut short inside a run gives what
// it holds, and status 1.
TExpected UntextModel(const std::string& Text) {
  TTextReader reader;
  TExpected expected;
  reader.Write(Text, expected.Out);
  reader.Finish(expected.Out);
  if (reader.EndsInRun()) return {expected.Out, 1};
  return {Untexted(Text), 0};
}

// The dump of the tool keeps counting its addresses past 4 GiB, in one width from the
// first line to the last where it knows the input's size (a file, not a pipe).
std::string WideDump(const std::string& Bytes, uint64_t Address) {
  const int digits = Bytes.empty() ? 8 : TDumpWriter::AddressDigitsFor(Address + Bytes.size() - 1);
  TDumpWriter writer(Address, TDumpAddresses::Widen, digits);
  std::string out;
  writer.Write(Bytes, out);
  writer.Finish(out);
  return out;
}

// One way to call a filter: the command with its options, and what it must do.
struct TFilter {
  std::vector<std::string> Args;
  std::function<TExpected(const std::string&)> Model;
};

TFilter DumpAt(std::vector<std::string> Args, uint64_t Address) {
  return {std::move(Args), [Address](const std::string& x) { return TExpected{WideDump(x, Address)}; }};
}

template <class F>
std::function<TExpected(const std::string&)> Succeeding(F Conversion) {
  return [Conversion](const std::string& x) { return TExpected{Conversion(x)}; };
}

const TFilter kUndump = {{"undump"}, UndumpModel};
const TFilter kText = {
    {"text"}, Succeeding([](const std::string& x) { return DataToLosslessText(BlockOf(x), false); })};
const TFilter kTextOption = {
    {"text", "--option"},
    Succeeding([](const std::string& x) { return DataToLosslessText(BlockOf(x), true); })};
const TFilter kTextListForm = {
    {"text", "--list-form"},
    Succeeding([](const std::string& x) { return DataToText(BlockOf(x), false); })};
const TFilter kUntext = {{"untext"}, UntextModel};
const TFilter kDot = {{"dot"}, Succeeding([](const std::string& x) { return DataToDotText(BlockOf(x)); })};
const TFilter kPlain = {{"plain"},
                        Succeeding([](const std::string& x) { return DataToPlainText(BlockOf(x)); })};

// Every filter once, dump at a start address that moves the piece boundaries off the
// line starts.
std::vector<TFilter> EveryFilter() {
  return {DumpAt({"dump"}, 0),
          DumpAt({"dump", "--address", "7"}, 7),
          kUndump,
          kText,
          kTextOption,
          kTextListForm,
          kUntext,
          kDot,
          kPlain};
}

std::string Joined(const std::vector<std::string>& Args) {
  std::string text;
  for (const std::string& a : Args) text += (text.empty() ? "" : " ") + a;
  return text;
}

// ---- Inputs ---------------------------------------------------------------------------

std::string Repeated(const std::string& Unit, size_t Times) {
  std::string out;
  out.reserve(Unit.size() * Times);
  for (size_t i = 0; i < Times; ++i) out += Unit;
  return out;
}

// Filler() is Size bytes of ASCII text: no binary byte, no lead byte, no "~"; without
// Breaks no byte below 0x20 either.
std::string Filler(size_t Size, bool Breaks = true) {
  const std::string line = Breaks ? "Piece by piece, the same bytes as at once.\r\n"
                                  : "Piece by piece, the same bytes as at once. ";
  std::string out = Repeated(line, Size / line.size() + 1);
  out.resize(Size);
  return out;
}

// One stretch of bytes to put across a piece boundary: Before of them lie before it.
struct TAcross {
  std::string Bytes;
  size_t Before;
};

// AcrossBoundaries() puts Stretches[i] across the (i+1)-th piece boundary, with filler
// text between them and Tail bytes of it at the end.
std::string AcrossBoundaries(const std::vector<TAcross>& Stretches, size_t Tail = 777) {
  std::string out;
  for (size_t i = 0; i < Stretches.size(); ++i) {
    out += Filler((i + 1) * kPiece - Stretches[i].Before - out.size());
    out += Stretches[i].Bytes;
  }
  return out + Filler(Tail);
}

std::string RandomBytes(size_t Size, uint32_t Seed) {
  std::mt19937 random(Seed);
  std::uniform_int_distribution<int> byte(0, 255);
  std::string out(Size, '\0');
  for (char& c : out) c = static_cast<char>(byte(random));
  return out;
}

// RandomText() strings together pieces of Shift-JIS text, marks, control and binary
// bytes and lead bytes at random: text with every kind of byte that the forms treat apart.
std::string RandomText(size_t Size, uint32_t Seed) {
  const std::string kTokens[] = {
      "Text ",    "\r\n", "\t",           "~",     "~~",       "\x82\xA0", "\x95\x5C", "\x81\x7E",
      "\x88\x9F", "\x82", "\x9F\x9F\x9F", "\x00"s, "\x01\x02", "\xFF",     "\x7F",     "\x80",
      "\xA0",     "\x1B", "\xFD\xFE",     "41",    "~41~"};
  std::mt19937 random(Seed);
  std::uniform_int_distribution<size_t> pick(0, std::size(kTokens) - 1);
  std::string out;
  while (out.size() < Size) out += kTokens[pick(random)];
  return out;
}

// Hex() spells Bytes as upper-case digit pairs.
std::string Hex(const std::string& Bytes) {
  const char* kDigits = "0123456789ABCDEF";
  std::string out;
  for (const char c : Bytes) {
    out += kDigits[static_cast<uint8_t>(c) >> 4];
    out += kDigits[static_cast<uint8_t>(c) & 15];
  }
  return out;
}

// Every byte value once, in order.
std::string AllBytes() {
  std::string out(256, '\0');
  for (int b = 0; b < 256; ++b) out[static_cast<size_t>(b)] = static_cast<char>(b);
  return out;
}

// Small inputs that cover the cases of each form.
struct TInput {
  std::string Bytes;
  const char* Why;
};

std::vector<TInput> SmallInputs() {
  const std::string sjis = "\x82\xB1\x82\xF1\x82\xC9\x82\xBF\x82\xCD";
  return {
      {"", "empty"},
      {"Hello, world.\r\n\tA tab.\n", "ASCII text with TAB, CR and LF"},
      {sjis, "double-byte characters"},
      {"\x95\x5C\x83\x5C\x94\x5C\\", "second bytes 0x5C, then a backslash"},
      {"\x81\x7E\x81\x7E~", "second bytes 0x7E, then a single \"~\""},
      {"\x00\x01\x02\x7F\x80\xA0\xFD\xFE\xFF\x1B"s, "binary bytes only"},
      {Repeated("\x88\x9F", 40), "0x88 0x9F pairs"},
      {"\x9F" + Repeated("\x88\x9F", 40), "0x88 0x9F shifted: the last lead byte is alone"},
      {"abc\x82", "a lone lead byte at the end"},
      {"\x82", "only a lead byte"},
      {"a~b~~c", "\"~\" in text without binary bytes"},
      {"a~b\x01~", "\"~\" with a binary byte"},
      {"A\tB\r\nC", "control bytes that are text"},
      {"\x1B[0mA\tB", "a control byte that is binary"},
      {"\x82\t\x82\n\x82\r", "TAB, LF, CR after a lone lead byte"},
      {"0123456789ABCDE\x82\xA0xyz", "a double-byte character across a dump line end"},
      {"01234567\x82\xA0", "the same at address 7"},
      {AllBytes(), "every byte value"},
      {DataToDump(BlockOf(AllBytes()), 0), "a dump"},
      {DataToDump(BlockOf(sjis + "\x01\x82"), 7), "a dump from address 7"},
      {DataToText(BlockOf(AllBytes()), false), "binary notation"},
      {"ab~00FF~~~c", "binary notation with a doubled \"~\""},
      {"~4a~", "lower-case digits in marks"},
      {"~~strikethrough~~", "text that reads as notation"},
      {"x~4", "text that looks cut short"},
      {"to~do", "text with a \"~\" that reads as it is"},
  };
}

// Inputs larger than a piece, with something awkward across each piece boundary.
std::vector<TInput> MakeLargeInputs() {
  const std::string binaryRun = Repeated("\x00\x01\x1F\x7F\x80\xA0\xFD\xFE\xFF\x08"s, 30);
  const std::string notation = AcrossBoundaries({{"~0102030405060708~", 4},
                                                 {"a~~b", 2},
                                                 {"\x81~~41~", 1},
                                                 {"~00FF~", 5},
                                                 {"~" + Hex(RandomBytes(400, 7)) + "~", 1}});
  return {
      {"a" + Repeated("\x82\xA0\x95\x5C\x81\x7E", 100 << 10),
       "every boundary inside a double-byte character"},
      {AcrossBoundaries({{Repeated("\x81", 7) + "\t", 3},
                         {Repeated("\x81", 8) + "\t", 4},
                         {Repeated("\x88\x9F", 3) + "\x88" + "\0"s, 7},
                         {Repeated("\x81", 5) + "A", 5},
                         {Repeated("\x9F", 6) + "~", 1},
                         {Repeated("\x9F", 5) + "~~", 2}}),
       "runs of lead bytes, odd and even, across the boundaries"},
      {AcrossBoundaries({{binaryRun, 150},
                         {"~" + binaryRun + "~", 1},
                         {"abc" + binaryRun, 3},
                         {binaryRun + "abc", binaryRun.size()}}),
       "binary runs across, starting at and ending at the boundaries"},
      {"x" + Repeated("\x88\x9F", 300 << 10), "0x88 0x9F pairs, each boundary splitting one"},
      {"\x9F" + Repeated("\x88\x9F", 300 << 10), "the pairs shifted: one lead byte left over"},
      {RandomBytes(400 << 10, 1), "random bytes"},
      {RandomText(550 << 10, 2), "random text with every kind of byte"},
      {DataToDump(BlockOf(RandomText(300 << 10, 3)), 7), "a dump, boundaries inside lines"},
      {notation, "notation: boundaries inside ~HEX~ runs and between doubled marks"},
      {DataToText(BlockOf(RandomBytes(300 << 10, 4)), false), "the notation of random bytes"},
  };
}

// LargeInputs() makes them once for all tests.
const std::vector<TInput>& LargeInputs() {
  static const std::vector<TInput> inputs = MakeLargeInputs();
  return inputs;
}

// ---- The tests --------------------------------------------------------------------------

class FilterTest : public ::testing::Test {
 protected:
  path At(const std::string& Name) const { return Dir / Name; }

  // FromFile() runs Args with Input in a file named as the last argument.
  TCliResult FromFile(std::vector<std::string> Args, const std::string& Input) const {
    WriteFile(At("input.bin"), Input);
    Args.push_back(At("input.bin").string());
    return RunCli(Dir.Path(), Args);
  }

  // ExpectOutput() checks a successful run that wrote Expected.
  static void ExpectOutput(const TCliResult& Result, const std::string& Expected,
                           const std::string& Why) {
    ExpectRun(Result, {Expected, 0}, Why);
  }

  // ExpectRun() checks a run that wrote Expected.Out and ended with Expected.Status; one
  // that stopped reading says where on one line of standard error.
  static void ExpectRun(const TCliResult& Result, const TExpected& Expected, const std::string& Why) {
    EXPECT_EQ(Result.Status, Expected.Status) << Why << ": " << Result.Err;
    if (Expected.Status == 0) {
      EXPECT_EQ(Result.Err, "") << Why;
    } else {
      EXPECT_NE(Result.Err.find(": stopped reading at "), std::string::npos) << Why << ": " << Result.Err;
      EXPECT_EQ(Result.Err.find('\n'), Result.Err.size() - 1) << Why << ": " << Result.Err;
    }
    if (Result.Out.size() < 4096 && Expected.Out.size() < 4096)
      EXPECT_EQ(Result.Out, Expected.Out) << Why;
    else  // too long to print: where they part
      EXPECT_TRUE(Result.Out == Expected.Out)
          << Why << ": " << Result.Out.size() << " bytes instead of " << Expected.Out.size()
          << ", the first difference at " << FirstDifference(Result.Out, Expected.Out);
  }

  static size_t FirstDifference(const std::string& A, const std::string& B) {
    size_t i = 0;
    while (i < A.size() && i < B.size() && A[i] == B[i]) ++i;
    return i;
  }

  TTempDir Dir;
};

TEST_F(FilterTest, EveryFilterWritesItsOneShotConversion) {
  std::vector<TFilter> filters = EveryFilter();
  const size_t plainFilters = filters.size();
  filters.push_back(DumpAt({"dump", "--address", "0"}, 0));
  filters.push_back(DumpAt({"dump", "--address", "0x7FFFFFF9"}, 0x7FFFFFF9));
  // Addresses keep counting past 32 bits; a negative one is taken as its unsigned 32-bit
  // value, as the lists take it.
  filters.push_back(DumpAt({"dump", "--address=4294967290"}, 4294967290u));
  filters.push_back(DumpAt({"dump", "--address", "-3"}, 0xFFFFFFFD));
  filters.push_back(DumpAt({"dump", "-a", "0x1FFFFFFFF"}, 0x1FFFFFFFF));
  filters.push_back(DumpAt({"dump", "--address", "4294967296"}, 4294967296));
  for (size_t f = 0; f < filters.size(); ++f) {
    const TFilter& filter = filters[f];
    for (const TInput& input : SmallInputs()) {
      const std::string why = Joined(filter.Args) + ", " + input.Why;
      const TExpected expected = filter.Model(input.Bytes);
      ExpectRun(FromFile(filter.Args, input.Bytes), expected, why + " (a file)");
      if (f < plainFilters)  // the other addresses change nothing in the reading
        ExpectRun(RunCli(Dir.Path(), filter.Args, input.Bytes), expected,
                  why + " (standard input)");
    }
  }
}

TEST_F(FilterTest, PiecesGiveTheOneShotConversion) {
  for (const TInput& input : LargeInputs()) {
    ASSERT_GT(input.Bytes.size(), kPiece) << input.Why;
    for (const TFilter& filter : EveryFilter()) {
      const std::string why = Joined(filter.Args) + ", " + input.Why;
      ExpectRun(FromFile(filter.Args, input.Bytes), filter.Model(input.Bytes), why);
    }
  }
}

// The tool's own output read back by the tool gives the bytes again, whatever they are:
// text that would read as notation comes back from "text" with its "~" doubled.
TEST_F(FilterTest, DumpAndTextComeBackWhole) {
  const struct {
    std::vector<std::string> there;
    const char* back;
  } kTrips[] = {
      {{"dump"}, "undump"},
      {{"dump", "--address", "7"}, "undump"},
      {{"dump", "--address", "-3"}, "undump"},
      {{"text"}, "untext"},
      {{"text", "--option"}, "untext"},
  };
  const std::vector<TInput>& large = LargeInputs();
  const std::vector<TInput> inputs = {
      {AllBytes(), "every byte value"},
      {"\x82\xA0~\x01" + Filler(300 << 10) + "~41~", "a binary byte at the start, marks"},
      large[1],
      large[4],
      {RandomBytes(300 << 10, 5), "random bytes"},
      {RandomText(300 << 10, 6), "random text"},
      {Repeated("a { text-decoration: ~~line-through~~; }\n", 20000), "text made of ~~ pairs"},
      {Filler(300 << 10) + "~41~" + Filler(300 << 10) + "~", "text that would look cut"},
      {"~~strikethrough~~", "a short text of pairs"},
  };
  for (const auto& trip : kTrips) {
    for (const TInput& input : inputs) {
      const std::string why = Joined(trip.there) + " then " + trip.back + ", " + input.Why;
      const TCliResult there = FromFile(trip.there, input.Bytes);
      ASSERT_EQ(there.Status, 0) << why << ": " << there.Err;
      ExpectOutput(FromFile({trip.back}, there.Out), input.Bytes, why);
    }
  }
}

// "text" and "untext" read their input twice; from a pipe the first reading is kept aside.
// A pipe hands the tool pieces of any size, and the writes here are of odd sizes.
TEST_F(FilterTest, PipedInputGivesTheFileResult) {
  const std::vector<TInput>& large = LargeInputs();
  const struct {
    TFilter filter;
    TInput input;
  } kCases[] = {
      {kText, large[0]},
      {kText, large[6]},
      {kTextOption, large[6]},
      {kUntext, large[8]},
      {kUntext, large[9]},
      {kUntext, large[6]},
      {DumpAt({"dump"}, 0), large[4]},
      {DumpAt({"dump", "--address", "7"}, 7), large[6]},
      {kUndump, large[7]},
      {kDot, large[1]},
      {kPlain, large[2]},
  };
  for (const auto& c : kCases) {
    const std::string why = Joined(c.filter.Args) + ", " + c.input.Why;
    const TExpected expected = c.filter.Model(c.input.Bytes);
    ExpectRun(FromFile(c.filter.Args, c.input.Bytes), expected, why + " (a file)");
    ExpectRun(RunCliPiped(Dir.Path(), c.filter.Args, c.input.Bytes, 4093), expected,
              why + " (a pipe)");
    std::vector<std::string> dash = c.filter.Args;
    dash.push_back("-");
    ExpectRun(RunCliPiped(Dir.Path(), dash, c.input.Bytes, 65537), expected,
              why + " (a pipe named \"-\")");
  }
}

// The form of "text" hangs on the first byte it must spell out, wherever that comes, and
// on whether untext would read the text otherwise: the pieces before it are written in
// the run form too ("~" doubled), and without one the input comes back unchanged.
TEST_F(FilterTest, TextFormIsChosenOverTheWholeInput) {
  std::string marks = Filler(1 << 20, false);
  for (size_t at = 100; at < marks.size(); at += 5000) marks[at] = '~';
  std::string pairs = Filler(1 << 20, false);
  for (size_t at = 100; at + 1 < pairs.size(); at += 5000) pairs.replace(at, 2, "~~");
  std::string late = marks;
  late[400 << 10] = '\x01';
  std::string lateControl = marks;
  lateControl[400 << 10] = '\t';
  // The run form written out by hand: every "~" doubled, the byte spelled out.
  auto runForm = [](const std::string& Text, size_t At, const std::string& Spelled) {
    std::string out;
    for (size_t i = 0; i < Text.size(); ++i)
      out += i == At ? Spelled : Text[i] == '~' ? "~~"s : std::string(1, Text[i]);
    return out;
  };
  const struct {
    TFilter filter;
    std::string input;
    std::string out;
    const char* why;
  } kCases[] = {
      {kText, late, runForm(late, 400 << 10, "~01~"), "a binary byte after the first piece"},
      {kText, marks, marks, "no binary byte: unchanged"},
      {kText, lateControl, lateControl, "a TAB is text"},
      {kTextOption, lateControl, runForm(lateControl, 400 << 10, "~09~"),
       "with --option a late TAB is spelled out"},
      {kTextOption, marks, marks, "with --option, no control byte: unchanged"},
      {kText, pairs, runForm(pairs, pairs.size(), ""), "pairs of marks would read as one"},
      {kTextListForm, pairs, pairs, "the lists' form leaves them"},
      {kTextListForm, late, runForm(late, 400 << 10, "~01~"), "the lists' form, a binary byte"},
  };
  for (const auto& c : kCases) {
    const std::string why = Joined(c.filter.Args) + ", " + c.why;
    ASSERT_EQ(c.filter.Model(c.input).Out, c.out) << why;
    ExpectOutput(FromFile(c.filter.Args, c.input), c.out, why + " (a file)");
    ExpectOutput(RunCli(Dir.Path(), c.filter.Args, c.input), c.out,
                 why + " (standard input from a file)");
    ExpectOutput(RunCliPiped(Dir.Path(), c.filter.Args, c.input), c.out, why + " (a pipe)");
  }
}

// What "text" and "untext" cannot write before the end of their input waits in memory,
// and past 16 MiB in a temporary file; so a pipe needs no temporary file unless it is long
// and holds a "~" with no binary byte after it. Without a place for the file that case
// fails with a message, and every other still works.
TEST_F(FilterTest, HeldInputNeedsATemporaryFileOnlyWhenLong) {
  const std::string noFolder = "TMPDIR=" + At("missing-folder").string();
  const std::string shortPairs = Repeated("a ~~b~~ c\n", 100000);          // 1 MB
  const std::string longPairs = Repeated("a ~~b~~ c\n", 1700000);          // 17 MB
  const std::string longNotation = DataToLosslessText(BlockOf(longPairs), false);
  const struct {
    TFilter filter;
    std::string input;
    bool needsFile;
    const char* why;
  } kCases[] = {
      {kText, shortPairs, false, "a short text held whole"},
      {kUntext, DataToLosslessText(BlockOf(shortPairs), false), false, "its notation held whole"},
      {kText, shortPairs + "\x01" + longPairs, false, "released at a binary byte"},
      {kText, longPairs, true, "a long text held to its end"},
      {kUntext, longNotation, true, "long notation held to its end"},
      {kUntext, "~4G~" + longNotation, false, "notation wrong at its start: not held"},
  };
  for (const auto& c : kCases) {
    const std::string why = Joined(c.filter.Args) + ", " + c.why;
    const TExpected expected = c.filter.Model(c.input);
    ExpectRun(RunCliPiped(Dir.Path(), c.filter.Args, c.input, 1 << 20), expected, why);
    const TCliResult noTemporary =
        RunCliPiped(Dir.Path(), c.filter.Args, c.input, 1 << 20, {noFolder});
    if (!c.needsFile) {
      ExpectRun(noTemporary, expected, why + " (no temporary folder)");
      continue;
    }
    EXPECT_EQ(noTemporary.Status, 1) << why;
    EXPECT_NE(noTemporary.Err.find("missing-folder"), std::string::npos) << why << ": " << noTemporary.Err;
    EXPECT_EQ(noTemporary.Err.find('\n'), noTemporary.Err.size() - 1) << noTemporary.Err;
  }
}

// Notation that is not well-formed is taken as it is, whole.
TEST_F(FilterTest, IllFormedNotationComesBackUnchanged) {
  const std::string longNotation = LargeInputs()[8].Bytes;
  ASSERT_NE(Untexted(longNotation), longNotation) << "the long text must be well-formed";
  const struct {
    std::string input;
    const char* why;
  } kCases[] = {
      {"ab~414~cd", "an odd number of digits"},
      {"ab~4~", "one digit"},
      {"ab~41x", "a mark never closed, not digits after it"},
      {"~4G~", "a digit that is no hexadecimal digit"},
      {"~ 41~", "a blank between the marks"},
      {"\x81~41~x", "a \"~\" taken into a double-byte character leaves one unclosed"},
      {longNotation + "~4G", "a mark at the end of a long text, then no digits"},
      {"~4G~" + longNotation, "the only defect at the start of a long text"},
  };
  for (const auto& c : kCases) {
    ASSERT_EQ(Untexted(c.input), c.input) << c.why;
    ExpectOutput(FromFile({"untext"}, c.input), c.input, std::string(c.why) + " (a file)");
    ExpectOutput(RunCliPiped(Dir.Path(), {"untext"}, c.input, 8191), c.input,
                 std::string(c.why) + " (a pipe)");
  }
}

// Notation that ends inside a run, as a pipe that broke off leaves it, is not taken as
// text: untext writes what it holds and says where the run began.
TEST_F(FilterTest, UntextSaysWhereNotationIsCutShort) {
  const std::string longNotation = LargeInputs()[8].Bytes;
  const std::string longBytes = Untexted(longNotation);
  const size_t lastBreak = longNotation.rfind('\n');
  const std::string longEnd =
      "line " + std::to_string(std::count(longNotation.begin(), longNotation.end(), '\n') + 1) +
      ", column " + std::to_string(longNotation.size() - (lastBreak == std::string::npos ? 0 : lastBreak + 1) + 1);
  const struct {
    std::string input;
    std::string out;
    std::string where;  // part of the message
    const char* why;
  } kCases[] = {
      {"~41~~", "A", "line 1, column 5", "a last mark never closed"},
      {"A~0", "A", "line 1, column 2", "cut inside the first run"},
      {"ab\n~", "ab\n", "line 2, column 1", "cut behind the first mark"},
      {Filler(300 << 10, false) + "~4142", Filler(300 << 10, false) + "AB",
       "line 1, column " + std::to_string((300 << 10) + 1), "cut inside the first run, late"},
      {"a~41~\r\nb~42434", "aA\r\nbBC", "line 2, column 2", "cut inside a pair, on the second line"},
      {longNotation + "~4", longBytes, longEnd, "the end of a long text"},
      {longNotation + "~", longBytes, longEnd, "a mark at the end of a long text"},
  };
  for (const auto& c : kCases) {
    ASSERT_EQ(UntextModel(c.input).Out, c.out) << c.why;
    for (const bool piped : {false, true}) {
      const TCliResult result = piped ? RunCliPiped(Dir.Path(), {"untext"}, c.input, 8191)
                                      : FromFile({"untext"}, c.input);
      const std::string why = std::string(c.why) + (piped ? " (a pipe)" : " (a file)");
      ExpectRun(result, {c.out, 1}, why);
      EXPECT_NE(result.Err.find("inside the binary run that the \"~\" at " + c.where), std::string::npos)
          << why << ": " << result.Err;
    }
  }
}

// A dump is read line by line, whatever ends its lines, up to its first line that is no
// dump line; the bytes read before it are written, and the status and message tell.
// Where a dump tool is installed, undump reads back what it writes, named and told apart
// (--from auto); the library's tests hold fixtures of each for the machines without them.
TEST_F(FilterTest, UndumpReadsTheDumpsOfOtherTools) {
  const struct {
    const char* command;  // run by the shell on the file "input.bin"
    const char* format;
  } kTools[] = {
      {"xxd", "xxd"},
      {"xxd -a", "xxd"},
      {"xxd -u -c 7 -g 3", "xxd"},
      {"xxd -s 5", "xxd"},
      {"xxd -p", "hex"},
      {"hexdump -C", "hexdump"},
      {"hd", "hd"},
      {"od -A x -t x1z", "od-x"},
      {"od -A x -t x1", "od-x"},
      {"od -t x1", "od"},
      {"od -t x1z -w8", "od"},
  };
  std::string squeezed = RandomBytes(100, 11) + std::string(5000, '\0') + RandomBytes(77, 12);
  for (size_t at = 6000; at < 9000; at += 16) squeezed += "0123456789abcdef";
  const std::vector<TInput> inputs = {
      {"", "no bytes"},
      {"A", "one byte"},
      {RandomBytes(15, 13), "15 bytes"},
      {RandomBytes(16, 14), "16 bytes"},
      {RandomBytes(17, 15), "17 bytes"},
      {AllBytes(), "every byte value"},
      {squeezed, "repeated lines that the tools squeeze into \"*\""},
      {RandomBytes(100 << 10, 16), "100 KiB of random bytes"},
  };
  int tried = 0;
  for (const auto& tool : kTools) {
    const std::string program = std::string(tool.command).substr(0, std::string(tool.command).find(' '));
    if (std::system(("command -v " + program + " > /dev/null").c_str()) != 0) continue;
    for (const TInput& input : inputs) {
      const std::string why = std::string(tool.command) + ", " + input.Why;
      WriteFile(At("input.bin"), input.Bytes);
      const std::string skipped = std::string(tool.command) == "xxd -s 5" && input.Bytes.size() > 5
                                      ? input.Bytes.substr(5)
                                      : std::string(tool.command) == "xxd -s 5" ? "" : input.Bytes;
      ASSERT_EQ(std::system(("cd '" + Dir.Path().string() + "' && " + tool.command +
                             " input.bin > dump.txt").c_str()),
                0)
          << why;
      const std::string dump = ReadFile(At("dump.txt"));
      ExpectOutput(FromFile({"undump", "--from", tool.format}, dump), skipped, why);
      // od -A x of nothing, "000000", is also three zero bytes: auto refuses to tell.
      if (!(input.Bytes.empty() && dump == "000000\n"))
        ExpectOutput(RunCliPiped(Dir.Path(), {"undump", "--from=auto"}, dump), skipped, why + ", auto");
      ++tried;
    }
  }
  // Other layouts of the same tools are refused at their first line, never misread: with
  // xxd -e -g 2 each line looks like xxd's own, and only its text column tells.
  const struct {
    const char* command;
    const char* format;
  } kOtherLayouts[] = {
      {"xxd -e", "xxd"}, {"xxd -e -g 2", "xxd"}, {"xxd -b", "xxd"}, {"xxd -e -g 2", "auto"},
      {"hexdump", "hexdump"}, {"od -t x2", "od"}, {"od -A x -t x2z", "od-x"},
  };
  WriteFile(At("input.bin"), RandomBytes(100 << 10, 18));
  for (const auto& other : kOtherLayouts) {
    const std::string program = std::string(other.command).substr(0, std::string(other.command).find(' '));
    if (std::system(("command -v " + program + " > /dev/null").c_str()) != 0) continue;
    ASSERT_EQ(std::system(("cd '" + Dir.Path().string() + "' && " + other.command +
                           " input.bin > dump.txt").c_str()),
              0)
        << other.command;
    const TCliResult result = FromFile({"undump", "--from", other.format}, ReadFile(At("dump.txt")));
    EXPECT_EQ(result.Status, 1) << other.command << " as " << other.format << ": " << result.Err;
    EXPECT_EQ(result.Out, "") << other.command << " as " << other.format;
    ++tried;
  }
  if (tried == 0) GTEST_SKIP() << "none of xxd, hexdump, hd and od is installed";
}

// The cases where undump gave wrong bytes with status 0: a line lost, another tool's dump
// read as this tool's. A dump whose text column was cut off is read.
TEST_F(FilterTest, UndumpChecksEveryAddress) {
  const std::string bytes = RandomBytes(100, 17);
  const std::string dump = DataToDump(BlockOf(bytes), 0);
  std::string lost = dump;
  lost.erase(kDumpLineLength, kDumpLineLength);  // sed 2d
  std::string cut;  // cut -c1-58
  for (size_t at = 0; at < dump.size(); at += kDumpLineLength) cut += dump.substr(at, 58) + "\n";
  const std::string hexdump =
      "00000000  48 65 6c 6c 6f 2c 20 77  6f 72 6c 64 21 20 30 31  |Hello, world! 01|\n"
      "00000010  32                                                |2|\n"
      "00000011\n";
  const struct {
    std::vector<std::string> args;
    std::string input;
    std::string out;
    int status;
    std::string message;  // part of standard error
    const char* why;
  } kCases[] = {
      {{"undump"}, lost, bytes.substr(0, 16), 1,
       "line 2: the address is 00000020, but the line before ended at 00000010 (--seek",
       "a line lost"},
      {{"undump", "--seek"}, lost,
       bytes.substr(0, 16) + std::string(16, '\0') + bytes.substr(32), 0, "",
       "a line lost, placed by address"},
      {{"undump"}, dump + dump, bytes, 1, "line 8: the address is 00000000", "a dump twice"},
      {{"undump", "-S"}, dump + dump, bytes, 1, "line 8: the address 00000000 goes back",
       "a dump twice, placed by address"},
      {{"undump"}, hexdump, "", 1, "line 1: \"6f 72 6c 64 21 20 30 31\" follows", "hexdump -C"},
      {{"undump", "--from", "hexdump"}, hexdump, "Hello, world! 012", 0, "", "hexdump -C named"},
      {{"undump"}, cut, bytes, 0, "", "the text column cut off"},
      {{"undump", "--from", "auto"}, "Hello, world.\n", "", 1,
       "cannot tell the dump's format from its first lines", "no dump at all"},
  };
  for (const auto& c : kCases) {
    const std::string why = Joined(c.args) + ": " + c.why;
    const TCliResult result = FromFile(c.args, c.input);
    EXPECT_EQ(result.Status, c.status) << why << ": " << result.Err;
    EXPECT_EQ(Hex(result.Out), Hex(c.out)) << why;
    EXPECT_NE(result.Err.find(c.message), std::string::npos) << why << ": " << result.Err;
  }
  const TCliResult bad = RunCli(Dir.Path(), {"undump", "--from", "xxdd"});
  EXPECT_EQ(bad.Status, 2);
  EXPECT_NE(bad.Err.find("unknown --from \"xxdd\": karometto, xxd"), std::string::npos) << bad.Err;
  const TCliResult told = FromFile({"undump", "--from", "auto", "-v"}, hexdump);
  EXPECT_EQ(told.Out, "Hello, world! 012");
  EXPECT_EQ(told.Err, "karometto-cli undump: the input is read as --from hexdump\n");
}

TEST_F(FilterTest, UndumpReadsEveryLineEndAndStopsAtALineItCannotRead) {
  const std::string small = RandomBytes(100, 8);
  const std::string dump = DataToDump(BlockOf(small), 0);
  const std::string big = RandomBytes(100 << 10, 9);
  const std::string bigDump = DataToDump(BlockOf(big), 0);
  auto lineFeeds = [](std::string Text) {
    std::string out;
    for (const char c : Text)
      if (c != '\r') out += c;
    return out;
  };
  auto lower = [](std::string Text) {
    for (char& c : Text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return Text;
  };
  auto damaged = [](std::string Text, size_t At, const std::string& With) {
    return Text.replace(At, With.size(), With);
  };
  const std::string twentyTwo = "twenty-two bytes here\n";
  // Line 4000 starts after the first piece of the dump.
  const size_t lateLine = 4000 * kDumpLineLength;
  const struct {
    std::string input;
    std::string out;
    std::string where;  // part of the message, "" when the whole dump is read
    const char* why;
  } kCases[] = {
      {lineFeeds(DataToDump(BlockOf(twentyTwo), 0)), twentyTwo, "", "LF line ends: all 22 bytes"},
      {lineFeeds(bigDump), big, "", "LF line ends across the pieces"},
      {lower(dump), small, "", "an edited dump with lower-case digits"},
      {dump + "\r\n\n", small, "", "trailing blank lines"},
      {dump.substr(0, dump.size() - 2), small, "", "no line break after the last line"},
      {dump + "garbage\r\n", small, "line 8: \"garbage\" is no dump line", "trailing garbage"},
      {lineFeeds(dump) + "x\n", small, "line 8: \"x\" is no dump line", "trailing garbage after LF lines"},
      {damaged(dump, 3 * kDumpLineLength + 10, "G"), small.substr(0, 48),
       "line 4: \"G", "a digit that is no digit"},
      {damaged(dump, 3 * kDumpLineLength + 16, "zz"), small.substr(0, 50),
       "line 4: \"zz\" is no hexadecimal byte", "a later pair damaged"},
      {dump.substr(0, 3 * kDumpLineLength + 20), small.substr(0, 51),
       "line 4: the line ends inside its hexadecimal digits", "a line cut in the middle"},
      {damaged(bigDump, lateLine + 40, "-Q"), big.substr(0, 4000 * 16 + 10),
       "line 4001: \"-Q\" is no hexadecimal byte", "a damaged line after the first piece"},
      {bigDump.substr(0, lateLine + 29), big.substr(0, 4000 * 16 + 6), "line 4001",
       "cut short inside a pair, after the first piece"},
      {"Hello, world.\r\n", "", "line 1: \"Hello, world.\" is no dump line", "no dump at all"},
  };
  for (const auto& c : kCases) {
    ASSERT_EQ(UndumpModel(c.input).Out, c.out) << c.why;
    const TExpected expected{c.out, c.where.empty() ? 0 : 1};
    for (const bool piped : {false, true}) {
      const TCliResult result = piped ? RunCliPiped(Dir.Path(), {"undump"}, c.input, 5000)
                                      : FromFile({"undump"}, c.input);
      const std::string why = std::string(c.why) + (piped ? " (a pipe)" : " (a file)");
      ExpectRun(result, expected, why);
      EXPECT_NE(result.Err.find(c.where), std::string::npos) << why << ": " << result.Err;
    }
  }
}

TEST_F(FilterTest, BadArgumentsAndInputsFail) {
  std::filesystem::create_directory(At("folder"));
  WriteFile(At("input.bin"), "input");
  const std::string missing = At("missing.bin").string(), folder = At("folder").string();
  const std::string input = At("input.bin").string();
  const struct {
    std::vector<std::string> args;
    int status;
    std::string message;  // part of standard error
    const char* why;
  } kCases[] = {
      {{"dump", missing}, 1, missing, "a missing input"},
      {{"undump", missing}, 1, missing, "a missing input"},
      {{"text", missing}, 1, missing, "a missing input"},
      {{"untext", missing}, 1, missing, "a missing input"},
      {{"dot", missing}, 1, missing, "a missing input"},
      {{"plain", missing}, 1, missing, "a missing input"},
      {{"dump", folder}, 1, folder, "a folder as input"},
      {{"undump", folder}, 1, folder, "a folder as input"},
      {{"text", "--option", folder}, 1, folder, "a folder as input"},
      {{"untext", folder}, 1, folder, "a folder as input"},
      {{"dot", folder}, 1, folder, "a folder as input"},
      {{"plain", folder}, 1, folder, "a folder as input"},
      {{"dump", "--bogus", input}, 2, "Usage: karometto-cli dump", "an unknown option"},
      {{"undump", "--address", "7", input},
       2,
       "Usage: karometto-cli undump",
       "an option of another command"},
      {{"dot", "--option"}, 2, "Usage: karometto-cli dot", "an option of another command"},
      {{"text", "--option=1"}, 2, "Usage: karometto-cli text", "a value for a flag"},
      {{"dump", "--address", "12x", input}, 2, "12x", "an address with a letter after it"},
      {{"dump", "--address", "0x8000000000000000", input}, 2, "0x8000000000000000",
       "an address above 63 bits"},
      {{"dump", "--address", "-2147483649", input}, 2, "-2147483649", "a negative address below 32 bits"},
      {{"dump", "--skip", "-1", input}, 2, "--skip", "a negative skip"},
      {{"dot", "-n", "ten", input}, 2, "--length", "a length that is no number"},
      {{"dump", "-x", input}, 2, "unknown option \"-x\"", "an unknown short option"},
      {{"dump", "-5", input}, 2, "unknown option \"-5\"", "a negative number is no file"},
      {{"dump", "--skip", "1Q", input}, 2, "not \"1Q\"", "an unknown multiplier"},
      {{"dump", "-n", "16E", input}, 2, "--length", "a multiplier past 2^63"},
      {{"dump", "--bog\x1b[2J", input}, 2, "unknown option \"--bog\\x1B[2J\"",
       "a control byte is quoted, not echoed"},
      {{"find", "--co", input, "x"}, 2, "option --co is ambiguous (--count, --comment)",
       "an abbreviation of two options"},
      {{"dump", "--addr", "0x10", "--skip=1", "-n2", "-", input}, 2, "too many arguments",
       "abbreviated, attached and separate values"},
      {{"dump", "--address=", input}, 2, "--address", "an empty address"},
      {{"dump", "--address"}, 2, "--address", "an address missing"},
      {{"dump", input, input}, 2, "Usage: karometto-cli dump", "too many arguments"},
      {{"untext", "-", input}, 2, "Usage: karometto-cli untext", "too many arguments"},
      {{"frobnicate", input}, 2, "frobnicate", "an unknown command"},
      {{"Dump", input}, 2, "Dump", "commands are lower case"},
      {{}, 2, "karometto-cli --help", "no command"},
  };
  for (const auto& c : kCases) {
    const std::string why = Joined(c.args) + ": " + c.why;
    const TCliResult result = RunCli(Dir.Path(), c.args, "standard input");
    EXPECT_EQ(result.Status, c.status) << why << ": " << result.Err;
    EXPECT_EQ(result.Out, "") << why;
    EXPECT_NE(result.Err.find(c.message), std::string::npos) << why << ": " << result.Err;
    if (c.status == 1)  // one line that says what went wrong
      EXPECT_EQ(result.Err.find('\n'), result.Err.size() - 1) << why << ": " << result.Err;
    else  // the command's usage, or where to find it
      EXPECT_TRUE(result.Err.find("Usage: karometto-cli") != std::string::npos ||
                  result.Err.find("karometto-cli --help") != std::string::npos)
          << why << ": " << result.Err;
  }
}

// A tool that refuses its command line reads none of a pipe that it is given.
TEST_F(FilterTest, BadArgumentsWithAPipeFailAlike) {
  const std::string input = Filler(1 << 20);
  const TCliResult result = RunCliPiped(Dir.Path(), {"text", "--bogus"}, input);
  EXPECT_EQ(result.Status, 2) << result.Err;
  EXPECT_EQ(result.Out, "");
  EXPECT_NE(result.Err.find("Usage: karometto-cli text"), std::string::npos) << result.Err;
}

TEST_F(FilterTest, HelpListsEveryCommand) {
  const TCliResult result = RunCli(Dir.Path(), {"--help"});
  EXPECT_EQ(result.Status, 0) << result.Err;
  EXPECT_EQ(result.Err, "");
  for (const char* command : {"dump", "undump", "text", "untext", "dot", "plain", "ls", "cat",
                              "view", "add", "rm", "export", "import"})
    EXPECT_NE(result.Out.find("\n  "s + command + " "), std::string::npos)
        << command << " is not listed:\n"
        << result.Out;
}

}  // namespace
}  // namespace karometto
