// The readers of the dumps people keep (DumpFormats.h): each reads back what its tool
// writes, byte for byte, checks every line's address, and refuses, at the line, anything
// it cannot read for certain. The fixtures are the real tools' output for one sample
// (tests/cli runs the tools themselves where they are installed).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ByteTestSupport.h"
#include "datalist/Dump.h"
#include "datalist/DumpFormats.h"

namespace karometto {
namespace {

using namespace std::string_literals;
using testing::Hex;

// "Hello, world! 0123456789abcdef", 00 01 02, 100 zero bytes, "tail": 137 bytes, a partial
// last line, and zero lines that the tools squeeze into "*".
const std::string kSample = "Hello, world! 0123456789abcdef\0\1\2"s + std::string(100, '\0') + "tail";

// What each tool writes for kSample.
const std::string kXxd =
    "00000000: 4865 6c6c 6f2c 2077 6f72 6c64 2120 3031  Hello, world! 01\n"
    "00000010: 3233 3435 3637 3839 6162 6364 6566 0001  23456789abcdef..\n"
    "00000020: 0200 0000 0000 0000 0000 0000 0000 0000  ................\n"
    "00000030: 0000 0000 0000 0000 0000 0000 0000 0000  ................\n"
    "00000040: 0000 0000 0000 0000 0000 0000 0000 0000  ................\n"
    "00000050: 0000 0000 0000 0000 0000 0000 0000 0000  ................\n"
    "00000060: 0000 0000 0000 0000 0000 0000 0000 0000  ................\n"
    "00000070: 0000 0000 0000 0000 0000 0000 0000 0000  ................\n"
    "00000080: 0000 0000 0074 6169 6c                   .....tail\n";
const std::string kXxdSkipping =  // xxd -a
    "00000000: 4865 6c6c 6f2c 2077 6f72 6c64 2120 3031  Hello, world! 01\n"
    "00000010: 3233 3435 3637 3839 6162 6364 6566 0001  23456789abcdef..\n"
    "00000020: 0200 0000 0000 0000 0000 0000 0000 0000  ................\n"
    "00000030: 0000 0000 0000 0000 0000 0000 0000 0000  ................\n"
    "*\n"
    "00000080: 0000 0000 0074 6169 6c                   .....tail\n";
const std::string kXxdPlain =  // xxd -p
    "48656c6c6f2c20776f726c64212030313233343536373839616263646566\n"
    "000102000000000000000000000000000000000000000000000000000000\n"
    "000000000000000000000000000000000000000000000000000000000000\n"
    "000000000000000000000000000000000000000000000000000000000000\n"
    "000000000000000000000000007461696c\n";
const std::string kHexdump =  // hexdump -C
    "00000000  48 65 6c 6c 6f 2c 20 77  6f 72 6c 64 21 20 30 31  |Hello, world! 01|\n"
    "00000010  32 33 34 35 36 37 38 39  61 62 63 64 65 66 00 01  |23456789abcdef..|\n"
    "00000020  02 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00  |................|\n"
    "00000030  00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00  |................|\n"
    "*\n"
    "00000080  00 00 00 00 00 74 61 69  6c                       |.....tail|\n"
    "00000089\n";
const std::string kOdHex =  // od -A x -t x1z
    "000000 48 65 6c 6c 6f 2c 20 77 6f 72 6c 64 21 20 30 31  >Hello, world! 01<\n"
    "000010 32 33 34 35 36 37 38 39 61 62 63 64 65 66 00 01  >23456789abcdef..<\n"
    "000020 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00  >................<\n"
    "000030 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00  >................<\n"
    "*\n"
    "000080 00 00 00 00 00 74 61 69 6c                       >.....tail<\n"
    "000089\n";
const std::string kOd =  // od -t x1
    "0000000 48 65 6c 6c 6f 2c 20 77 6f 72 6c 64 21 20 30 31\n"
    "0000020 32 33 34 35 36 37 38 39 61 62 63 64 65 66 00 01\n"
    "0000040 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"
    "0000060 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"
    "*\n"
    "0000200 00 00 00 00 00 74 61 69 6c\n"
    "0000211\n";

struct TReading {
  std::string Bytes;
  int64_t Line = 0;  // where it stopped, 0 for nowhere
  std::string Why;
};

// Read() reads Text in pieces of Piece bytes.
TReading Read(const std::string& Text, TDumpFormat Format, size_t Piece = 1 << 20,
              TDumpPlacing Placing = TDumpPlacing::Checked) {
  TDumpLineReader reader(Format, Placing);
  TReading r;
  for (size_t at = 0; at < Text.size(); at += Piece) reader.Write(Text.substr(at, Piece), r.Bytes);
  reader.Finish(r.Bytes);
  r.Line = reader.Stop().Line;
  r.Why = reader.Stop().Why;
  return r;
}

// WithCrLf() ends every line in CR LF.
std::string WithCrLf(const std::string& Text) {
  std::string out;
  for (size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] == '\n' && (i == 0 || Text[i - 1] != '\r')) out += '\r';
    out += Text[i];
  }
  return out;
}

TEST(DumpFormats, EachReadsWhatItsToolWrites) {
  const struct {
    TDumpFormat format;
    std::string text;
    const char* why;
  } kCases[] = {
      {TDumpFormat::Karometto, DataToDump(BlockOf(kSample), 0), "the lists' dump"},
      {TDumpFormat::Karometto, DataToDump(BlockOf(kSample), 7), "the lists' dump from address 7"},
      {TDumpFormat::Xxd, kXxd, "xxd"},
      {TDumpFormat::Xxd, kXxdSkipping, "xxd -a"},
      {TDumpFormat::Hex, kXxdPlain, "xxd -p"},
      {TDumpFormat::Hexdump, kHexdump, "hexdump -C"},
      {TDumpFormat::OdHex, kOdHex, "od -A x -t x1z"},
      {TDumpFormat::Od, kOd, "od -t x1"},
  };
  for (const auto& c : kCases)
    for (const std::string& text : {c.text, WithCrLf(c.text)})
      for (const size_t piece : {size_t{1}, size_t{7}, size_t{1} << 20}) {
        const TReading r = Read(text, c.format, piece);
        EXPECT_EQ(r.Line, 0) << c.why << ": " << r.Why;
        EXPECT_EQ(Hex(r.Bytes), Hex(kSample)) << c.why << " in pieces of " << piece;
      }
}

TEST(DumpFormats, OtherLayoutsAndLinesOutOfPlaceStopTheReading) {
  const struct {
    TDumpFormat format;
    std::string text;
    std::string bytes;  // written before the stop
    int64_t line;
    std::string why;    // part of the reason
  } kCases[] = {
      // A line lost, doubled or moved.
      {TDumpFormat::Xxd, "00000000: 4142  AB\n00000004: 4344  CD\n", "AB", 2,
       "the address is 00000004, but the line before ended at 00000002"},
      {TDumpFormat::Hexdump, "00000000  41 42                                             |AB|\n00000002\n"
                             "00000002  43                                                |C|\n",
       "ABC", 0, ""},
      {TDumpFormat::Hexdump, "00000000  41 42                                             |AB|\n00000003\n",
       "AB", 2, "the address is 00000003, but the line before ended at 00000002"},
      {TDumpFormat::Od, "0000000 41 42\n0000003\n", "AB", 2,
       "the address is 0000003 (octal), but the line before ended at 0000002 (octal)"},
      {TDumpFormat::Hex, "0000: 4142\n0001: 43\n", "AB", 2, "the line before ended at 00000002"},
      // Another tool's layout, or another layout of the same tool.
      {TDumpFormat::Xxd, "00000000: 01001000 01101001 00000000 01111111 01111110           Hi..~\n", "",
       1, "does not fit the 20 bytes of the line"},  // xxd -b
      {TDumpFormat::Xxd, "00000000: 7f006948       7e                    Hi..~\n", "", 1,
       "does not fit the 4 bytes"},  // xxd -e
      // The digits of each group in the other order, where the layout is xxd's own: the
      // text column tells, on the usual line and on the last one.
      {TDumpFormat::Xxd, "00000000: 4241 4443 4645 4847 4a49 4c4b 4e4d 504f  ABCDEFGHIJKLMNOP\n", "", 1,
       "does not show the bytes of the line"},  // xxd -e -g 2
      {TDumpFormat::Xxd, "00000000: 4241 4443  ABCD\n", "", 1, "does not show the bytes"},
      {TDumpFormat::Hexdump, "00000000  41 42 43                                          |ACB|\n", "", 1,
       "\"ACB\" does not show the bytes"},
      {TDumpFormat::OdHex, "000000 41 00 7e  >A~.<\n", "", 1, "does not show the bytes"},
      {TDumpFormat::Hexdump, "0000000 6948 7f00 007e\n0000005\n", "", 1, "is no hexdump -C line"},
      {TDumpFormat::Od, "0000000 6948 7f00 007e\n", "", 1, "is no line of od -A o -t x1"},
      {TDumpFormat::Karometto, kHexdump, "", 1, "follows the hexadecimal digits"},
      {TDumpFormat::Karometto, kXxd, "", 1, "is no dump line"},
      {TDumpFormat::Hexdump, kOdHex, "", 1, "is no hexdump -C line"},
      {TDumpFormat::Od, "0000000 41 42 43 44 45 46 47 48\n0000016 49\n", "ABCDEFGH", 2,
       "the address is 0000016 (octal)"},  // od -A d
      {TDumpFormat::OdHex, "00000 41\n", "", 1, "is no line of od -A x -t x1"},
      {TDumpFormat::Hex, "unsigned char x[] = {\n", "", 1, "is no hexadecimal byte"},  // xxd -i
      {TDumpFormat::Hex, "41 4 42\n", "A", 1, "\"4\" has no partner"},
      // Damage inside a line keeps the pairs before it.
      {TDumpFormat::Xxd, "00000000: 4142 4G44  AB.D\n", "AB", 1, "\"4G\" is no hexadecimal byte"},
      {TDumpFormat::Hexdump, "*\n", "", 1, "\"*\" repeats no line before it"},
      {TDumpFormat::Hexdump, kHexdump.substr(0, kHexdump.find("*\n") + 2), kSample.substr(0, 64),
       5, "the dump ends with \"*\""},
      {TDumpFormat::Od, "0000000 41 42\n*\n0000003\n", "AB", 3, "repeats a line of 2 bytes"},
  };
  for (const auto& c : kCases) {
    const TReading r = Read(c.text, c.format, 3);
    EXPECT_EQ(Hex(r.Bytes), Hex(c.bytes)) << c.why;
    EXPECT_EQ(r.Line, c.line) << c.why << ": " << r.Why;
    EXPECT_NE(r.Why.find(c.why), std::string::npos) << r.Why;
  }
}

// Placed by address, a gap between lines is filled with zero bytes; a line that goes back
// still stops the reading. Without addresses the lines are joined as they come.
TEST(DumpFormats, BytesPlacedByAddressFillTheGaps) {
  const struct {
    TDumpFormat format;
    std::string text;
    std::string bytes;
    int64_t line;
    const char* why;
  } kCases[] = {
      {TDumpFormat::Xxd, "00000010: 4142  AB\n00000014: 4344  CD\n", "AB\0\0CD"s, 0, "a gap"},
      {TDumpFormat::Hex, "0010: 41\n0010: 42\n", "A", 2, "a line that goes back"},
      {TDumpFormat::Hex, "41 42\n4344\n", "ABCD", 0, "no addresses: joined"},
      {TDumpFormat::Karometto,
       DataToDump(BlockOf(kSample.substr(0, 16)), 0) + DataToDump(BlockOf("xyz"), 40),
       kSample.substr(0, 16) + std::string(24, '\0') + "xyz", 0, "a lost line's bytes are zeros"},
  };
  for (const auto& c : kCases) {
    const TReading r = Read(c.text, c.format, 5, TDumpPlacing::ByAddress);
    EXPECT_EQ(Hex(r.Bytes), Hex(c.bytes)) << c.why;
    EXPECT_EQ(r.Line, c.line) << c.why << ": " << r.Why;
  }
  // A dump of the lists that wraps past 32 bits reads on.
  const std::string wrapped = DataToDump(BlockOf(kSample), static_cast<int32_t>(0xFFFFFFF8));
  EXPECT_EQ(Read(wrapped, TDumpFormat::Karometto).Bytes, kSample);
}

TEST(DumpFormats, DetectionTakesTheFirstFormatThatReadsTheFirstLines) {
  const struct {
    std::string text;
    std::optional<TDumpFormat> format;
  } kCases[] = {
      {DataToDump(BlockOf(kSample), 0), TDumpFormat::Karometto},
      {kXxd, TDumpFormat::Xxd},
      {kXxdSkipping, TDumpFormat::Xxd},
      {kXxdPlain, TDumpFormat::Hex},
      {kHexdump, TDumpFormat::Hexdump},
      {kOdHex, TDumpFormat::OdHex},
      {kOd, TDumpFormat::Od},
      {"0010: 41 42 43\n", TDumpFormat::Xxd},  // xxd reads it as hex would
      {"41424344\n", std::nullopt},              // hexdump's end alone, or four bytes
      {"000000\n", std::nullopt},                // od -A x of nothing, or three bytes
      {"0000000\n", TDumpFormat::OdHex},         // od of nothing: no bytes either way
      {"41424344\n4142\n", TDumpFormat::Hex},
      {"Hello, world.\n", std::nullopt},
      {"", std::nullopt},
      {"\n\n", std::nullopt},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(DetectDumpFormat(c.text, true), c.format) << c.text;
    // The first lines are enough: a damaged line further on does not change the choice.
    if (c.format && c.text.size() > 400) {
      EXPECT_EQ(DetectDumpFormat(c.text + std::string(3000, 'x') + "\n", false), c.format);
    }
  }
  // An unfinished last line counts only at the end of the text.
  EXPECT_EQ(DetectDumpFormat("4142", false), std::nullopt);
  EXPECT_EQ(DetectDumpFormat("4142", true), TDumpFormat::Hex);
}

TEST(DumpFormats, NamesGoBothWays) {
  for (const TDumpFormat format : {TDumpFormat::Karometto, TDumpFormat::Xxd, TDumpFormat::Hexdump,
                                   TDumpFormat::OdHex, TDumpFormat::Od, TDumpFormat::Hex})
    EXPECT_EQ(DumpFormatNamed(DumpFormatName(format)), format);
  EXPECT_EQ(DumpFormatNamed("hd"), TDumpFormat::Hexdump);
  EXPECT_EQ(DumpFormatNamed("xxd-p"), TDumpFormat::Hex);
  EXPECT_EQ(DumpFormatNamed("XXD"), std::nullopt);
}

}  // namespace
}  // namespace karometto
