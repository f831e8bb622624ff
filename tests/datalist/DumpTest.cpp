// Tests of the hexadecimal dump: the line layout of DataToDump and DataArrayToDump, the
// reading rules of DumpToData, round trips and the Limit parameter.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "datalist/ByteTestSupport.h"
#include "datalist/ByteClasses.h"
#include "datalist/Dump.h"
#include "datalist/DumpFormats.h"

namespace karometto {
namespace {

using namespace std::string_literals;

// ---- helpers ---------------------------------------------------------------------

using testing::BlocksOf;
using testing::Hex;
using testing::Len;
using testing::Ptr;

// Shows the control bytes of a dump so that a failing comparison can be read.
std::string Visible(const std::string& dump) {
  std::string out;
  // Only CR and LF are replaced. The "\n" mark is followed by a real line break, so that a failing
  // comparison prints one dump line per output line. Other bytes pass through as they are.
  for (char c : dump)
    out += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n\n") : std::string(1, c);
  return out;
}

// One expected dump line: 76 blanks filled at 1-based positions, then CR LF.
class TLine {
 public:
  // Overwrites as many characters as text holds, so the line keeps its 76 characters as long as
  // the text ends at position 76 or before. At(60, ...) with 17 bytes ends exactly there.
  // Returning the line itself lets calls be chained.
  TLine& At(int position, const std::string& text) {
    Text.replace(position - 1, text.size(), text);
    return *this;
  }
  // The conversion adds the CR LF, which makes 78 bytes a line. TLine has no operator+ of its own,
  // so expectations of two lines convert each one to std::string before joining them.
  operator std::string() const { return Text + "\r\n"; }

 private:
  std::string Text = std::string(76, ' ');
};

// Reads a dump and releases the block on both paths. A block is sound when its pointer is null
// exactly if its size is 0 and the size is not negative; anything else comes back as a marker that
// no expected result equals.
std::string ReadDump(const std::string& text) {
  TDataBlock block = DumpToData(text);
  if ((block.Data == nullptr) != (block.Size == 0) || block.Size < 0) {
    FreeData(block);
    return "<unsound block>";
  }
  std::string bytes = BytesOf(block);
  FreeData(block);
  return bytes;
}

// Gives count consecutive byte values from first on, so a wrong or shifted byte in a dump is easy
// to spot. Bytes(0x30, 20) runs from "0" to "C", and Bytes(0, 256) holds each byte value once.
std::string Bytes(int first, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += static_cast<char>(first + i);
  return s;
}

// ---- reference writer --------------------------------------------------------------

// RefDump() fills each line by the layout table: address at 1-8, the pair of column c at
// 3c+8 and 3c+9, "-" at 34 when column 9 holds a byte, the character of column c at 59+c
// and the tail at 76.
std::string RefDump(const std::string& b, uint32_t start) {
  const int n = Len(b);
  if (n == 0) return "";
  static const char kDigits[] = "0123456789ABCDEF";
  // The first byte stands in column r + 1, and rounding up r + n gives the number of lines: start
  // 5 with 20 bytes gives (5 + 20 + 15) / 16 = 2. The sum is taken in 64 bits so that it cannot
  // overflow.
  const uint32_t r = start % 16;
  const int64_t lines = (r + int64_t{n} + 15) / 16;
  std::vector<std::string> text(lines, std::string(76, ' '));
  auto put = [&](int64_t line, int position, char c) { text[line][position - 1] = c; };
  for (int64_t k = 0; k < lines; ++k) {
    char address[9];
    // The sum is 64 bits wide and the cast cuts it to 32, so addresses are unsigned and wrap: the
    // line after 7FFFFFF0 is 80000000. Eight digits and the terminator fill the nine characters of
    // the buffer.
    std::snprintf(address, sizeof address, "%08X", static_cast<unsigned>(start - r + 16 * k));
    text[k].replace(0, 8, address);
  }
  for (int i = 0; i < n; ++i) {
    const auto byte = static_cast<uint8_t>(b[i]);
    const int64_t line = (r + i) / 16;
    const int c = static_cast<int>((r + i) % 16) + 1;
    put(line, 3 * c + 8, kDigits[byte >> 4]);
    put(line, 3 * c + 9, kDigits[byte & 15]);
    // Column 8 ends at 33 and column 9 begins at 35, so the dash takes the blank between them. A
    // line that ends before column 9, or starts after it, keeps the blank.
    if (c == 9) put(line, 34, '-');
    const TByteType type = DataByteType(Ptr(b), n, i);
    // This test has to come before the one for lead bytes, because a lead byte without a partner
    // counts as binary and must show a dot. The comparison with 0x20 is needed as well, since TAB,
    // LF and CR can be text to IsBinaryByte.
    if (byte < 0x20 || IsBinaryByte(Ptr(b), n, i)) {
      put(line, 59 + c, '.');
    } else if (type == kLeadByte) {
      put(line, 59 + c, b[i]);
      // The second half of the character would fall on the next line, so it is put at position 76,
      // right behind the text column. A lead byte that reaches this branch has its partner in the
      // block, so b[i + 1] exists.
      if (c == 16) put(line, 76, b[i + 1]);
    } else if (c == 1 && type == kTrailByte) {
      // The lead byte of this character stood in column 16 of the line before, where the tail
      // already showed this byte. A blank here keeps the character from being shown one and a half
      // times.
      put(line, 59 + c, ' ');
    } else {
      put(line, 59 + c, b[i]);
    }
  }
  std::string out;
  for (const std::string& t : text) out += t + "\r\n";
  return out;
}

// The alphabet mixes control bytes, lead bytes and the characters the dump format itself uses,
// such as blank, dash, CR and LF. The s suffix matters: the literal begins with a zero byte, and
// without the suffix the string would end there.
const std::string kAlphabet =
    "\x00\x09\x0A\x0D\x20\x2D\x41\x5C\x61\x7E\x7F\x80\x81\x88\x9F\xA0\xE0\xFC\xFD\xFF"s;

std::vector<std::string> RandomBlocks(int count, int maxLength, uint32_t seed) {
  return testing::RandomBlocks(count, maxLength, seed, kAlphabet);
}

// Between them these addresses start a block in columns 1, 2, 6, 9, 10 and 16. 8 puts the first
// byte right behind the dash, and 0x7FFFFFF0 makes the second line pass the sign bit of a 32-bit
// number.
const uint32_t kStarts[] = {0, 5, 15, 16, 0x10F, 0x7FFFFFF0, 8, 9, 1};

// ---- the writer ----------------------------------------------------------------------

TEST(DumpWriter, WorkedExamples) {
  // In the case that starts at 5, the first byte is in column 6, so its pair stands at 3 * 6 + 8 =
  // 26 and its character at 59 + 6 = 65. Eleven bytes, 30 to 3A, fill that line, and the nine left
  // over put 43 behind the dash of the second.
  const struct {
    std::string block;
    uint32_t start;
    std::string dump;
    const char* why;
  } kCases[] = {
      {"abc", 0, TLine().At(1, "00000000").At(11, "61 62 63").At(60, "abc"), "one short line"},
      {Bytes(0x30, 20), 5,
       std::string(TLine()
                       .At(1, "00000000")
                       .At(26, "30 31 32-33 34 35 36 37 38 39 3A")
                       .At(65, "0123456789:")) +
           std::string(
               TLine().At(1, "00000010").At(11, "3B 3C 3D 3E 3F 40 41 42-43").At(60, ";<=>?@ABC")),
       "starting in column 6"},
      {std::string(15, 'a') + "\x95\\b", 0,
       std::string(TLine()
                       .At(1, "00000000")
                       .At(11, "61 61 61 61 61 61 61 61-61 61 61 61 61 61 61 95")
                       .At(60, std::string(15, 'a') + "\x95\\")) +
           std::string(TLine().At(1, "00000010").At(11, "5C 62").At(61, "b")),
       "a character from column 16 on to the next line"},
      {"~\0"s, 0x10F,
       std::string(TLine().At(1, "00000100").At(56, "7E").At(75, "~")) +
           std::string(TLine().At(1, "00000110").At(11, "00").At(60, ".")),
       "from column 16, no dash on either line"},
      {Bytes(0x40, 16), 0,
       TLine()
           .At(1, "00000000")
           .At(11, "40 41 42 43 44 45 46 47-48 49 4A 4B 4C 4D 4E 4F")
           .At(60, Bytes(0x40, 16)),
       "sixteen bytes fill exactly one line"},
      {Bytes(0x40, 17), 0,
       std::string(TLine()
                       .At(1, "00000000")
                       .At(11, "40 41 42 43 44 45 46 47-48 49 4A 4B 4C 4D 4E 4F")
                       .At(60, Bytes(0x40, 16))) +
           std::string(TLine().At(1, "00000010").At(11, "50").At(60, "P")),
       "the seventeenth byte alone in column 1, no dash"},
      {"\t\n\r\x01 \xAB", 0,
       TLine().At(1, "00000000").At(11, "09 0A 0D 01 20 AB").At(60, ".... \xAB"),
       "control bytes show a dot, TAB, LF and CR included; AB is a single-byte character"},
      {std::string(15, 'a') + "\x81", 0,
       TLine()
           .At(1, "00000000")
           .At(11, "61 61 61 61 61 61 61 61-61 61 61 61 61 61 61 81")
           .At(60, std::string(15, 'a') + "."),
       "a lone lead byte in column 16 has no tail"},
      {"\x88\x9F", 0x0F,
       std::string(TLine().At(1, "00000000").At(56, "88").At(75, "\x88\x9F")) +
           std::string(TLine().At(1, "00000010").At(11, "9F")),
       "a character split at the first line's end"},
      {"x\x81\x09", 7, TLine().At(1, "00000000").At(32, "78-81 09").At(67, "x.."),
       "TAB after a lone lead byte; the first byte in column 8"},
      {"\x81\x41\xFD\xFE\xFF", 8,
       TLine().At(1, "00000000").At(34, "-81 41 FD FE FF").At(68, "\x81\x41..."),
       "the first byte in column 9 puts the dash before it; digits are upper case"},
      {"\x81\x7F\x80\xA0", 0, TLine().At(1, "00000000").At(11, "81 7F 80 A0").At(60, "\x81\x7F.."),
       "0x7F is a trail byte here, 0x80 and 0xA0 stand alone"},
      {Bytes(0x41, 3), 0xABCDE5, TLine().At(1, "00ABCDE0").At(26, "41 42 43").At(65, "ABC"),
       "the address is upper case and a multiple of 16"},
  };
  for (const auto& c : kCases) {
    // Addresses are written as unsigned numbers in the table, but DataToDump takes a signed one,
    // hence the cast. Both sides go through Visible() so that a difference in the line breaks
    // shows in the message.
    const std::string got = DataToDump(BlockOf(c.block), static_cast<int32_t>(c.start));
    EXPECT_EQ(Visible(got), Visible(c.dump)) << c.why;
  }
}

TEST(DumpWriter, AddressesRunOnPastTheSignBit) {
  const std::string dump = DataToDump(BlockOf(Bytes(0x41, 40)), 0x7FFFFFF0);
  // 40 bytes from column 1 on take three lines of 16, 16 and 8 bytes. This has to be an ASSERT,
  // because substr() below would throw if the dump were shorter than the positions it reads.
  ASSERT_EQ(dump.size(), 3u * kDumpLineLength);
  EXPECT_EQ(dump.substr(0, 8), "7FFFFFF0");
  EXPECT_EQ(dump.substr(78, 8), "80000000");
  EXPECT_EQ(dump.substr(156, 8), "80000010");
}

TEST(DumpWriter, EmptyBlocksGiveEmptyDumps) {
  const std::string bytes = "ab";
  // Four shapes of an empty block: no data with size 0, no data with a positive size, and data
  // with size 0 or a negative one. Each must give an empty dump, without even an address line.
  const TDataBlock kEmpty[] = {
      {nullptr, 0}, {nullptr, 3}, {BlockOf(bytes).Data, 0}, {BlockOf(bytes).Data, -1}};
  for (const TDataBlock& b : kEmpty) EXPECT_EQ(DataToDump(b, 0), "") << "size " << b.Size;
  EXPECT_EQ(DataArrayToDump({}, 0), "");
}

TEST(DumpWriter, MatchesTheLayoutOnRandomBlocksAtEveryColumn) {
  // The seeds are fixed, so a failing run can be repeated with the same start addresses.
  std::mt19937 random(5);
  int failures = 0;
  const std::vector<std::string> blocks = RandomBlocks(600, 70, 6);
  // The first 320 blocks go through the 16 columns twenty times. Later starts are random, with the
  // top bit masked off so that they fit a positive int32_t.
  for (size_t i = 0; i < blocks.size(); ++i) {
    // The first blocks start at every column of the line in turn.
    const uint32_t start = i < 320 ? static_cast<uint32_t>(i) : random() & 0x7FFFFFFF;
    const std::string got = DataToDump(BlockOf(blocks[i]), static_cast<int32_t>(start));
    const std::string want = RefDump(blocks[i], start);
    // The counter goes up only on a mismatch, because && stops before it otherwise. The first
    // eight mismatches are printed in full and the rest just counted, which keeps the output
    // readable when one fault breaks many blocks.
    if (got != want && ++failures <= 8)
      ADD_FAILURE() << Hex(blocks[i]) << " at " << start << "\n got:\n"
                    << Visible(got) << "want:\n"
                    << Visible(want);
  }
  EXPECT_EQ(failures, 0);
}

// ---- the reader ----------------------------------------------------------------------

TEST(DumpReader, ReadingRules) {
  // The bytes of a line lie between its first double blank and the next one, and are read in steps
  // of three characters. In "41 4" the first step gives 41, and then a single character is left,
  // too few for a pair, so the result is "A".
  const struct {
    std::string text, bytes;
    const char* why;
  } kCases[] = {
      {"", "", "empty text"},
      {"no-double-blank here\r\n", "", "no two blanks in a row"},
      {"    ", "", "nothing after the blanks"},
      {"\r\n\r\n", "", "empty lines"},
      {"00000000  41 42  AB\r\n", "AB", "one line"},
      {"00000000  ab cd ef  ...\r\n", "\xAB\xCD\xEF", "lower-case digits"},
      {"00000000  41x42y43  \r\n", "ABC", "the third character of a step is skipped"},
      {"00000000  41 4  \r\n", "A", "a half pair before the blanks is not read"},
      {"00000000  41 42   43  \r\n", "AB", "the first double blank ends the area"},
      {"00000000  7  \r\n00000010  41  A\r\n", "A", "a one-character area gives nothing"},
      {"00000000  41 4G 42  \r\n00000010  43  C\r\n", "A", "a bad pair stops all reading"},
      {"00000000  41 42  AB\r\n00000010  43 G4  \r\n00000020  45  \r\n", "ABC",
       "bytes before a bad pair remain"},
      {"00000000  41 42", "", "an area without blanks after it gives nothing"},
      {"00000000  41 42  AB", "AB", "no CR LF: the line is read, then reading stops"},
      {"00000000  41  ", "A", "the blanks end the text"},
      {"00000000  41 42  AB\n00000010  43 44  CD\r\n00000020  45  E\r\n", "ABE",
       "a lone LF ends no line"},
      {"00000000  41 42\r\n00000010  43 44  \r\n", "AB",
       "the area runs into the next line, whose CR is no digit"},
      {"          41  \r\n", "A", "only blanks before the area"},
      {"00000000     -41  \r\n", "A", "blanks and a dash before the area are skipped"},
      {"00000000  41 - 42  \r\n", "A", "a dash inside the area is a bad pair"},
      {"ZZZZZZZZ  41 42  \x01\x02zz  !!\r\n", "AB", "address and characters are never read"},
      {"00000000  41  A\r\n\r\n00000010  42  B\r\n", "AB",
       "an empty line: the next double blank lies on the line after"},
      {"00000000  41  A\r\nxx", "A", "the last line has no double blank"},
      {"00000000  41  A\r\n0  42  B\r\n", "AB", "a short address"},
  };
  for (const auto& c : kCases) EXPECT_EQ(Hex(ReadDump(c.text)), Hex(c.bytes)) << c.why;
  // ReadDump() turns an empty block into an empty string, which hides how the block looks. So the
  // null pointer and the zero size are checked here on the block itself, which leaves nothing to
  // release.
  TDataBlock empty = DumpToData("no-blanks");
  EXPECT_EQ(empty.Data, nullptr);
  EXPECT_EQ(empty.Size, 0);
}

TEST(DumpReader, EditedDumpStopsAtTheBadPair) {
  // Whatever the start, the first line takes at most 16 of the 40 bytes. At least 24 remain, so
  // the second line is full and its third pair exists.
  const std::string block = Bytes(0x20, 40);
  for (uint32_t start : kStarts) {
    std::string dump = DataToDump(BlockOf(block), static_cast<int32_t>(start));
    const int r = start % 16;
    // The third pair of the second line holds byte 16 - r + 2 of the block.
    dump[kDumpLineLength + 3 * 3 + 8 - 1] = 'G';
    // The first line holds 16 - r bytes and the second gives two more before the bad pair. With
    // start 5 that makes 11 + 2 = 13 bytes, and the third line is not read although it is in
    // order.
    EXPECT_EQ(Hex(ReadDump(dump)), Hex(block.substr(0, 16 - r + 2))) << "start " << start;
  }
}

TEST(DumpReader, RoundTripsAtManyStartAddresses) {
  std::mt19937 random(9);
  int failures = 0;
  std::string allBytes = Bytes(0, 256);
  std::vector<std::string> blocks = RandomBlocks(400, 100, 10);
  // Two copies in a row give 512 bytes, so each byte value stands once near the start and once in
  // the middle of a long dump, and FF is followed by 00 where the copies meet.
  blocks.push_back(allBytes + allBytes);
  // This block and the next consist of characters the format uses itself. Blanks and dashes are
  // repeated in the text column, where the reader must not take them for the start of digits or
  // the end of a line.
  blocks.push_back("  ");
  blocks.push_back("\r\n\r\n  -- \r\n");
  for (const std::string& b : blocks) {
    std::vector<uint32_t> starts(std::begin(kStarts), std::end(kStarts));
    starts.push_back(random() & 0x7FFFFFFF);
    for (uint32_t start : starts) {
      const std::string dump = DataToDump(BlockOf(b), static_cast<int32_t>(start));
      std::string lower = dump;
      // The cast to unsigned char is required, since std::tolower is undefined for negative values
      // other than EOF. The text column is changed along with the digits, which does no harm
      // because the bytes are read from the digits alone.
      for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      const std::string back = ReadDump(dump), backLower = ReadDump(lower);
      if ((back != b || backLower != b) && ++failures <= 8)
        ADD_FAILURE() << Hex(b) << " at " << start << " reads back as " << Hex(back)
                      << " (lower case: " << Hex(backLower) << ")";
    }
  }
  EXPECT_EQ(failures, 0);
}

// ---- the reader of whole lines ------------------------------------------------------

// ReadLines() reads Text with TDumpLineReader, fed in pieces of Piece bytes.
std::string ReadLines(const std::string& Text, TDumpLineReader::TStop* Stop = nullptr,
                      size_t Piece = 1 << 20) {
  // Piece must be at least 1, or the loop would not move on. The default is larger than the texts
  // used here, so that they go in with a single Write(). An empty text makes no Write() at all,
  // just the Finish().
  TDumpLineReader reader;
  std::string out;
  for (size_t at = 0; at < Text.size(); at += Piece) reader.Write(Text.substr(at, Piece), out);
  // Finish() gets out as well, because a last line without a line break can be read only once the
  // end of the text is known. Stop() is asked after it for the same reason: that last line may be
  // the one that cannot be read.
  reader.Finish(out);
  if (Stop != nullptr) *Stop = reader.Stop();
  return out;
}

// WithLineFeeds() ends every line in LF alone.
std::string WithLineFeeds(const std::string& Dump) {
  std::string out;
  // A CR is dropped only when an LF follows at once; a CR elsewhere stays. Within a dump each CR
  // belongs to a line break, since the text column shows that byte as a dot.
  for (size_t i = 0; i < Dump.size(); ++i)
    if (!(Dump[i] == '\r' && i + 1 < Dump.size() && Dump[i + 1] == '\n')) out += Dump[i];
  return out;
}

TEST(DumpLineReader, ReadsEveryLineEndingAsTheDumpReaderReadsCrLf) {
  std::vector<std::string> blocks = RandomBlocks(200, 100, 12);
  blocks.push_back(Bytes(0, 256));
  blocks.push_back("\r\n\r\n  -- \r\n");
  int failures = 0;
  for (size_t i = 0; i < blocks.size(); ++i) {
    const std::string& b = blocks[i];
    // 7 and 16 have no common factor, so the starts 0, 7, 14, 21 and so on reach all 16 columns
    // within any 16 blocks in a row.
    const std::string dump = DataToDump(BlockOf(b), static_cast<int32_t>(i * 7));
    std::string lower = dump;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    std::string mixed = dump;  // every other line ends in LF alone
    // With lines of 78 bytes the CR of the second line is at 2 * 78 - 2 = 154. Erasing it moves
    // the rest up by one, so the CR of the fourth line, once at 310, is now at 309, which is 154 +
    // 155.
    for (size_t at = 2 * kDumpLineLength - 2; at < mixed.size(); at += 2 * kDumpLineLength - 1)
      mixed.erase(at, 1);
    const struct {
      std::string text;
      const char* why;
    } kForms[] = {
        {dump, "CR LF"},
        {WithLineFeeds(dump), "LF"},
        {mixed, "CR LF and LF mixed"},
        {lower, "lower-case digits"},
        {dump.empty() ? dump : dump.substr(0, dump.size() - 2), "the last line without its break"},
        {dump + "\r\n\n  \t\r\n", "trailing blank lines"},
        {"\n" + WithLineFeeds(dump) + "\n", "blank lines before and after"},
    };
    for (const auto& form : kForms) {
      TDumpLineReader::TStop stop;
      const std::string back = ReadLines(form.text, &stop, 1 + i % 100);
      if ((back != b || stop.Line != 0) && ++failures <= 8)
        ADD_FAILURE() << form.why << ": " << Hex(b) << " reads back as " << Hex(back)
                      << ", stopping at line " << stop.Line << ": " << stop.Why;
    }
  }
  EXPECT_EQ(failures, 0);
}

// DumpLine() is the dump line of Bytes from Address, without its line break.
std::string DumpLine(const std::string& Bytes, int32_t Address) {
  // Bytes must fit on a single line, that is, its size plus Address % 16 must not exceed 16.
  // Otherwise the result still holds the line breaks before the last one.
  const std::string dump = DataToDump(BlockOf(Bytes), Address);
  return dump.substr(0, dump.size() - 2);
}

TEST(DumpLineReader, StopsAtTheFirstLineItCannotRead) {
  const std::string first = DumpLine("ABCDEFGHIJKLMNOP", 0);
  const std::string second = DumpLine("QRS", 16);
  // What counts is where the first byte of a line stands, not its printed address. "xyz" from 5
  // ends at 8 and "abc" begins at 8, so both lines say 00000000 and are accepted. Repeating "QRS"
  // from 16 fails, because the line before ended at 00000013.
  const struct {
    std::string text;
    std::string bytes;  // what it writes before it stops
    int64_t line;       // where it stops, 0 for nowhere
    std::string why;    // part of the reason it gives
  } kCases[] = {
      {first + "\r\n" + second + "\r\n", "ABCDEFGHIJKLMNOPQRS", 0, ""},
      {first + "\n" + second + "\n", "ABCDEFGHIJKLMNOPQRS", 0, ""},
      {first + "\n\n" + second, "ABCDEFGHIJKLMNOPQRS", 0, ""},
      {"00000000       ", "", 0, ""},  // the dump view of an empty block
      {second.substr(0, 18), "QRS", 0, ""},  // the text column cut off
      {second.substr(0, 19), "QRS", 0, ""},
      {DumpLine("xyz", 5) + "\n" + DumpLine("abc", 8), "xyzabc", 0, ""},  // from column 6
      {first + "\n" + second + "\nsome garbage\n", "ABCDEFGHIJKLMNOPQRS", 3,
       "\"some garbage\" is no dump line"},
      {first + "\r\nsome garbage\r\n" + second + "\r\n", "ABCDEFGHIJKLMNOP", 2,
       "\"some garbage\" is no dump line"},
      {first + "\n00000010  51 52 5", "ABCDEFGHIJKLMNOPQR", 2,
       "the line ends inside its hexadecimal digits: \"00000010  51 52 5\""},
      {first + "\n00000010  51 5G 53  Q.S\n" + second, "ABCDEFGHIJKLMNOPQ", 2,
       "\"5G\" is no hexadecimal byte"},
      {first + "\r" + second + "\r", "", 1, "a carriage return inside the line"},
      {first + "\n" + std::string(5000, 'x'), "ABCDEFGHIJKLMNOP", 2, "longer than 4096 bytes"},
      {"\x01\x02\xFF\"\\", "", 1, "\"\\x01\\x02\\xFF\\\"\\\\\" is no dump line"},
      // Each line must start where the line before ended.
      {first + "\n" + DumpLine("QRS", 32), "ABCDEFGHIJKLMNOP", 2,
       "the address is 00000020, but the line before ended at 00000010"},
      {first + "\n" + first, "ABCDEFGHIJKLMNOP", 2,
       "the address is 00000000, but the line before ended at 00000010"},
      {second + "\n" + second, "QRS", 2, "the address is 00000010, but the line before ended at 00000013"},
      {"0000001G  41", "", 1, "is no dump line"},
      {"00000000   41 42", "", 1, "stands in no column"},
  };
  for (const auto& c : kCases) {
    // The outcome must not depend on how the text is cut, so each case is fed byte by byte, in
    // fives and as a whole.
    for (const size_t piece : {size_t{1}, size_t{5}, size_t{1} << 20}) {
      TDumpLineReader::TStop stop;
      EXPECT_EQ(ReadLines(c.text, &stop, piece), c.bytes) << c.why;
      EXPECT_EQ(stop.Line, c.line) << c.why;
      // The table holds just a part of the reason. For the cases that do not stop this part is
      // empty and is found in any string, so there the check of stop.Line decides.
      EXPECT_NE(stop.Why.find(c.why), std::string::npos) << stop.Why;
    }
  }
}

TEST(DumpWriter, WidenedAddressesKeepCountingPast32Bits) {
  const std::string bytes = Bytes(0x41, 40);
  std::string wide, wrapped;
  // The start lies in column 9 of the line FFFFFFF0, so the 40 bytes split into 8, 16 and 16. The
  // two lines after the first lie past 32 bits, where widening and wrapping differ.
  TDumpWriter widening(uint64_t{0xFFFFFFF8}, TDumpAddresses::Widen);
  // One writer gets single bytes and the other the whole string, so the comparisons below also
  // show that the size of the pieces leaves no trace in the dump.
  for (const char c : bytes) widening.Write(std::string(1, c), wide);
  widening.Finish(wide);
  TDumpWriter wrapping(uint64_t{0xFFFFFFF8}, TDumpAddresses::Wrap);
  wrapping.Write(bytes, wrapped);
  wrapping.Finish(wrapped);
  EXPECT_EQ(wrapped, DataToDump(BlockOf(bytes), static_cast<int32_t>(0xFFFFFFF8)));
  // Each of the two lines past 4 GiB has a ninth address digit, one byte more than its wrapped
  // form. This is asserted first because the positions below rely on it.
  ASSERT_EQ(wide.size(), wrapped.size() + 2 * 1);
  EXPECT_EQ(wide.substr(0, kDumpLineLength), wrapped.substr(0, kDumpLineLength))
      << "below 4 GiB nothing changes";
  EXPECT_EQ(wide.substr(kDumpLineLength, 11), "100000000  ");
  // Starting one byte later skips the leading 1 of 100000000. What remains, up to and including
  // the CR LF, must equal the second line of the wrapped dump. The same extra byte shifts the
  // third line to 2 * 78 + 1.
  EXPECT_EQ(wide.substr(kDumpLineLength + 1, kDumpLineLength),
            wrapped.substr(kDumpLineLength, kDumpLineLength).replace(0, 8, "00000000"));
  EXPECT_EQ(wide.substr(2 * kDumpLineLength + 1, 11), "100000010  ");
  EXPECT_EQ(ReadLines(wide), bytes);
  EXPECT_EQ(ReadDump(wide), bytes);

  // With an address that needs all 64 bits the line begins with sixteen digits, and the two blanks
  // before the first pair must still follow.
  std::string far;
  TDumpWriter beyond(uint64_t{0x123456789ABCDEF0}, TDumpAddresses::Widen);
  beyond.Write("xy", far);
  beyond.Finish(far);
  EXPECT_EQ(far.substr(0, 18), "123456789ABCDEF0  ");
}

// ---- array form ----------------------------------------------------------------------

TEST(DumpArray, PiecesAreJoinedBeforeDumping) {
  const struct {
    std::vector<std::string> pieces;
    uint32_t start;
    const char* why;
  } kCases[] = {
      {{std::string(15, 'a') + "\x95", "\\b"}, 0, "a character split across pieces"},
      {{"\x95", "\\b"}, 0x0F, "the same at the end of the first line"},
      {{"abc", "", "def", std::string(30, 'x')}, 5, "addresses run on across pieces"},
      {{"\x81", "\x09"}, 0, "TAB after a lead byte of the piece before"},
      {{"", ""}, 0, "empty pieces only"},
  };
  for (const auto& c : kCases) {
    std::string joined;
    for (const std::string& p : c.pieces) joined += p;
    // The reference gets the joined bytes, so the dump must classify characters across the borders
    // of pieces: "\x95" and "\\b" show as one character and a "b", not as a lone lead byte.
    EXPECT_EQ(Visible(DataArrayToDump(BlocksOf(c.pieces), static_cast<int32_t>(c.start))),
              Visible(RefDump(joined, c.start)))
        << c.why;
  }
  const std::string a = "ab";
  // The null block and the one of size -1 add no bytes and do not advance the address, which
  // leaves "ab" twice. Their sizes must not enter any sum of lengths.
  const TDataBlock odd[] = {{nullptr, 5}, BlockOf(a), {BlockOf(a).Data, -1}, BlockOf(a)};
  EXPECT_EQ(DataArrayToDump(odd, 0), DataToDump(BlockOf("abab"s), 0));
}

TEST(DumpArray, RandomPiecesDumpLikeTheirJoin) {
  std::mt19937 random(12);
  const std::vector<std::string> pool = RandomBlocks(100, 40, 13);
  for (int round = 0; round < 200; ++round) {
    std::vector<std::string> pieces(random() % 6);
    std::string joined;
    // The assignment on the right is done first, so p gets its block and the same bytes are then
    // appended to joined. A round may have no pieces at all, and then both dumps are empty.
    for (auto& p : pieces) joined += p = pool[random() % pool.size()];
    const auto start = static_cast<int32_t>(random() & 0x7FFFFFFF);
    EXPECT_EQ(DataArrayToDump(BlocksOf(pieces), start), DataToDump(BlockOf(joined), start))
        << "round " << round;
  }
}

// ---- limits ----------------------------------------------------------------------

template <class Convert>
std::string LimitMismatch(Convert convert) {
  const std::string full = convert(kNoLimit);
  // Running two past the end checks that a limit larger than the result changes nothing, as
  // substr() cuts its count at the end of the string. The limit counts bytes, so it may fall
  // inside an address, a pair or a CR LF.
  for (size_t limit = 0; limit <= full.size() + 2; ++limit)
    if (const std::string got = convert(limit); got != full.substr(0, limit))
      return "limit " + std::to_string(limit) + " gives\n" + Visible(got) + "\nfull\n" +
             Visible(full);
  return "";
}

TEST(DumpLimit, LimitedDumpIsPrefixOfFullDump) {
  std::mt19937 random(14);
  int failures = 0;
  for (const std::string& s : RandomBlocks(60, 50, 15)) {
    const auto start = static_cast<int32_t>(random() % 40);
    const std::string mismatch =
        LimitMismatch([&](size_t l) { return DataToDump(BlockOf(s), start, l); });
    if (!mismatch.empty() && ++failures <= 4) ADD_FAILURE() << Hex(s) << ": " << mismatch;
  }
  EXPECT_EQ(failures, 0);
}

// Many pieces rich in lead bytes, so that a character may reach from the last line that
// a limit shows into the bytes after it.
TEST(DumpLimit, LimitedArrayDumpIsPrefixOfFullDump) {
  std::mt19937 random(16);
  // Five lead bytes stand beside 0x41, which completes a character, and TAB, which leaves the lead
  // byte before it alone. So what a shown byte looks like often depends on the next one, which may
  // belong to a later piece.
  const std::string leads = "\x81\x88\x9F\xE0\xFC\x41\x09";
  int failures = 0;
  for (int round = 0; round < 12; ++round) {
    std::vector<std::string> pieces(1 + random() % 12);
    for (auto& p : pieces) {
      // A piece may be empty, so the byte that completes a character can lie several pieces
      // further on.
      p.resize(random() % 30);
      for (char& c : p) c = leads[random() % leads.size()];
    }
    const std::vector<TDataBlock> blocks = BlocksOf(pieces);
    const auto start = static_cast<int32_t>(random() % 64);
    const std::string mismatch =
        LimitMismatch([&](size_t l) { return DataArrayToDump(blocks, start, l); });
    if (!mismatch.empty() && ++failures <= 4)
      ADD_FAILURE() << "round " << round << ": " << mismatch;
  }
  EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace karometto
