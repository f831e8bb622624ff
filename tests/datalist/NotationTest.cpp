// Tests of the text notations: the binary notation (DataToText, TextToData), plain text,
// dotted text, their array forms and their Limit parameter.
//
// The reference writers and reader below follow the algorithms step by step on top of the
// public byte classes (IsBinaryByte, DataByteType, TextCharPos), which ByteClassesTest
// checks against rules of its own; here they pin down the notation logic built on them.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "datalist/ByteTestSupport.h"
#include "datalist/ByteClasses.h"
#include "datalist/Notation.h"

namespace karometto {
namespace {

using namespace std::string_literals;

// ---- helpers ---------------------------------------------------------------------

using testing::BlocksOf;
using testing::Hex;
using testing::Len;
using testing::Ptr;

// Decode() runs TextToData and releases its block; an unsound block (a null pointer with a
// size or the other way round, or more bytes than the text) comes back as a marker.
std::string Decode(const std::string& text, bool binaryOperation) {
  TDataBlock block = TextToData(text, binaryOperation);
  // The notation never grows when read: a pair of digits gives one byte and "~~" gives one "~", so
  // a block longer than its text is a fault too. The block is released on both paths, after its
  // bytes have been copied.
  if ((block.Data == nullptr) != (block.Size == 0) || block.Size < 0 || block.Size > Len(text)) {
    FreeData(block);
    return "<unsound block>";
  }
  std::string bytes = BytesOf(block);
  FreeData(block);
  return bytes;
}

// With the control option every value below 0x20 is spelt out, which adds TAB, LF and CR where
// they would otherwise pass as text.
bool RunByte(const std::string& b, int j, bool control) {
  return IsBinaryByte(Ptr(b), Len(b), j) || (control && static_cast<uint8_t>(b[j]) < 0x20);
}

// Tells whether a block needs the run form at all. An empty block holds no such byte and gives
// false.
bool HasRunByte(const std::string& b, bool control) {
  for (int j = 0; j < Len(b); ++j)
    if (RunByte(b, j, control)) return true;
  return false;
}

// ---- reference -------------------------------------------------------------------

// RefRunForm() spells out every byte to spell and doubles every single-byte "~".
std::string RefRunForm(const std::string& b, bool control) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  // The flag run is true while a run is open. A mark is written only when it changes, so
  // neighbouring binary bytes share one pair of marks: 0D 0A becomes "~0D0A~".
  bool run = false;
  for (int j = 0; j < Len(b); ++j) {
    const auto byte = static_cast<uint8_t>(b[j]);
    // Binary bytes are tested first, so a lead byte without a partner goes into the run. For "~\0"
    // the "~" is doubled to "~~" and the zero byte then gives "~00~", together "~~~00~".
    if (RunByte(b, j, control)) {
      if (!run) out += '~';
      run = true;
      out += kDigits[byte >> 4];
      out += kDigits[byte & 15];
    } else if (DataByteType(Ptr(b), Len(b), j) == kSingleByte) {
      if (run) out += '~';
      run = false;
      out += b[j];
      if (byte == '~') out += '~';
    } else {
      if (run) out += '~';
      run = false;
      out += b[j];
      // Both bytes of a character are copied in one step, and ++j passes over the second. So a "~"
      // that is a trail byte is not doubled: 81, "~" and a zero byte give 81 and "~~00~", where
      // the second "~" opens the run.
      if (j + 1 < Len(b)) out += b[++j];
    }
  }
  // A run that reaches the end of the block still needs its closing mark, or the reader would find
  // one without a partner and take the whole text literally.
  if (run) out += '~';
  return out;
}

// Without a byte to spell out the block is returned as it is, and a "~" in it is not doubled. That
// is why "a~41~" stays unchanged here although the reader turns it into "aA".
std::string RefDataToText(const std::string& b, bool control) {
  if (b.empty() || !HasRunByte(b, control)) return b;
  return RefRunForm(b, control);
}

// A run leaves one blank, written at its last byte, and none if no output precedes it or the block
// ends with it. In "ab", 00, 01, "c" the byte 00 writes nothing as 01 follows, and 01 writes the
// blank. Testing j != n - 1 first keeps j + 1 inside the block.
std::string RefPlainText(const std::string& b) {
  std::string out;
  const int n = Len(b);
  for (int j = 0; j < n; ++j) {
    if (!IsBinaryByte(Ptr(b), n, j))
      out += b[j];
    else if (!out.empty() && j != n - 1 && !IsBinaryByte(Ptr(b), n, j + 1))
      out += ' ';
  }
  return out;
}

std::string RefDotText(const std::string& b) {
  std::string out = b;
  for (int j = 0; j < Len(b); ++j)
    if (IsBinaryByte(Ptr(b), Len(b), j)) out[j] = '.';
  return out;
}

// Accepts digits in either case and returns -1 for any other character, so that a caller can tell
// a fault from the digit 0.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// How the reader takes a text: the bytes when it is well-formed, else whether it was
// well-formed up to a last mark followed by hexadecimal digits only (cut short in a run).
struct TRefReading {
  // Bytes is the result only when WellFormed is true; after a fault it may hold what was decoded
  // before it. EndsInRun can be true only when WellFormed is false.
  bool WellFormed = true;
  bool EndsInRun = false;
  bool HasMark = false;
  std::string Bytes;
};

// In "a~41~" the marks are at 2 and 5 with 5 - 2 - 1 = 2 characters between them. So "a" is
// copied, 41 becomes "A", and reading goes on at 6, which is past the end.
TRefReading RefRead(const std::string& text) {
  const int length = Len(text);
  TRefReading r;
  int at = 1;  // 1-based, as TextCharPos counts
  while (at <= length) {
    // TextCharPos gives 0 when there is no further mark, and the rest of the text is then plain.
    // It passes over a "~" that is the second byte of a character, so such a byte neither opens
    // nor closes a run.
    const int open = TextCharPos('~', text, at);
    if (open == 0) {
      r.Bytes += text.substr(at - 1);
      return r;
    }
    r.HasMark = true;
    const int close = TextCharPos('~', text, open + 1);
    r.WellFormed = close != 0 && (close - open - 1) % 2 == 0;
    if (close == 0) {
      // When no character follows the mark, the loop does not run and EndsInRun stays true, so
      // "x~" looks cut short just as "a~4" does. In "a~4x" the "x" clears it.
      r.EndsInRun = true;
      for (int k = open + 1; k <= length; ++k) r.EndsInRun &= HexDigit(text[k - 1]) >= 0;
    }
    if (!r.WellFormed) return r;
    r.Bytes += text.substr(at - 1, open - at);
    // Two marks with nothing between them stand for a single "~". The loop below then has no pair
    // to read.
    if (close == open + 1) r.Bytes += '~';
    for (int k = open + 1; k < close; k += 2) {
      // k counts from 1, so the pair at k and k + 1 lies at the indexes k - 1 and k. The even
      // count checked above makes sure that the second digit lies before the closing mark.
      const int high = HexDigit(text[k - 1]), low = HexDigit(text[k]);
      if (high < 0 || low < 0) {
        r.WellFormed = false;
        return r;
      }
      r.Bytes += static_cast<char>(high << 4 | low);
    }
    at = close + 1;
  }
  return r;
}

// One fault makes the whole text literal, and what was decoded before it is dropped. "~41~~" gives
// back its five characters, not "A".
std::string RefTextToData(const std::string& text) {
  const TRefReading r = RefRead(text);
  return r.WellFormed ? r.Bytes : text;
}

// The unchanged form, unless it reads back otherwise or looks cut short: then the run form.
std::string RefLosslessText(const std::string& b, bool control) {
  // Bytes to spell out settle the form at once. Otherwise a block with a mark may stay as it is
  // only if the reader would take it literally and it does not look cut short: "a~4x" stays, while
  // "a~4" becomes "a~~4" and "a~b" becomes "a~~b".
  if (HasRunByte(b, control)) return RefRunForm(b, control);
  const TRefReading r = RefRead(b);
  if (!r.HasMark || (!r.WellFormed && !r.EndsInRun)) return b;
  return RefRunForm(b, control);
}

// Reports a few failures in full, then only counts them.
struct TFailureLog {
  void Check(const std::string& mismatch, const std::string& input) {
    // An empty mismatch means success and leaves the counter alone. Reporting stops after twelve,
    // but the count goes on, and each test compares it with 0 at its end.
    if (!mismatch.empty() && ++Failures <= 12) ADD_FAILURE() << Hex(input) << ": " << mismatch;
  }
  int Failures = 0;
};

template <class Visit>
void ForEachString(const std::string& alphabet, int length, Visit visit) {
  // Visits every string of the given length over the alphabet, counting like an odometer with the
  // last position moving fastest. 18 characters and length 4 give 18 * 18 * 18 * 18 = 104976
  // strings. Length 0 visits the empty string once.
  std::vector<size_t> digit(length, 0);
  std::string s(length, '\0');
  for (;;) {
    for (int i = 0; i < length; ++i) s[i] = alphabet[digit[i]];
    // The same string is refilled for each visit, so a visitor that wants to keep it has to copy
    // it.
    visit(s);
    // A position that has run through the alphabet goes back to 0 and carries to its left
    // neighbour. When the carry leaves the first position, all strings have been visited.
    int i = length - 1;
    while (i >= 0 && ++digit[i] == alphabet.size()) digit[i--] = 0;
    if (i < 0) return;
  }
}

// Holds the mark 7E, the bytes 7F, 80 and A0 that are text only as part of a character, some lead
// bytes and some control bytes. The s suffix keeps the zero byte at the front from ending the
// string.
const std::string kAlphabet =
    "\x00\x09\x0A\x0D\x20\x41\x5C\x7E\x7F\x80\x81\x88\x9F\xA0\xE0\xFC\xFD\xFF"s;

std::vector<std::string> RandomBlocks(int count, int maxLength, uint32_t seed) {
  return testing::RandomBlocks(count, maxLength, seed, kAlphabet);
}

// ---- worked examples ---------------------------------------------------------------

TEST(NotationWriters, WorkedExamples) {
  // The literal in front of "abc" is split because a hexadecimal escape takes as many digits as
  // follow it: "\x02abc" would be read as one escape and not as four bytes.
  const struct {
    std::string block, text, controlText, plain, dotted;
    const char* why;
  } kCases[] = {
      {"abc", "abc", "abc", "abc", "abc", "plain text"},
      {"a\0b"s, "a~00~b", "a~00~b", "a b", "a.b", "a zero byte between text"},
      {"~", "~", "~", "~", "~", "a ~ is not doubled in an unchanged block"},
      {"~\0"s, "~~~00~", "~~~00~", "~", "~.", "a ~ is doubled in the run form"},
      {"A\tB\r\n", "A\tB\r\n", "A~09~B~0D0A~", "A\tB\r\n", "A\tB\r\n", "TAB, CR, LF"},
      {"\x01\x02"
       "abc\xFF",
       "~0102~abc~FF~", "~0102~abc~FF~", "abc", "..abc.", "runs at both ends"},
      {"x\x95\\\x7F~", "x\x95\\~7F~~~", "x\x95\\~7F~~~", "x\x95\\ ~", "x\x95\\.~",
       "95 5C is one character"},
      {"\x81", "~81~", "~81~", "", ".", "a lone lead byte"},
      {"\x81\xFD\x81\x41", "~81FD~\x81\x41", "~81FD~\x81\x41", "\x81\x41", "..\x81\x41",
       "a lead byte before FD is unpaired"},
  };
  for (const auto& c : kCases) {
    // All four conversions run on the same block, so a row shows how they differ: TAB, for
    // instance, is spelt out with the control option alone and copied by the plain and dotted
    // forms.
    const TDataBlock b = BlockOf(c.block);
    EXPECT_EQ(DataToText(b, false), c.text) << c.why;
    EXPECT_EQ(DataToText(b, true), c.controlText) << c.why << " (control option)";
    EXPECT_EQ(DataToPlainText(b), c.plain) << c.why;
    EXPECT_EQ(DataToDotText(b), c.dotted) << c.why;
  }
}

TEST(NotationWriters, DoubleByteAndControlCases) {
  // These rows depend on pairing from the left. In 81 81 81 09 the first two bytes form a
  // character, and the third finds TAB, which cannot complete one. So both are binary and the text
  // ends in "~8109~".
  const struct {
    std::string block, text, controlText;
    const char* why;
  } kCases[] = {
      {"\x81\x09", "~8109~", "~8109~", "TAB after one lead byte is binary"},
      {"\x81\x81\x09", "\x81\x81\x09", "\x81\x81~09~", "TAB after a character is text"},
      {"\x81\x81\x81\x09", "\x81\x81~8109~", "\x81\x81~8109~", "TAB after three lead bytes"},
      {"\x81\x7F", "\x81\x7F", "\x81\x7F", "0x7F as a trail byte"},
      {"\x81\x80", "\x81\x80", "\x81\x80", "0x80 as a trail byte"},
      {"\x81\xA0", "\x81\xA0", "\x81\xA0", "0xA0 as a trail byte"},
      {"\x7F\x80\xA0", "~7F80A0~", "~7F80A0~", "the single-only bytes alone"},
      {"\x81~\0"s, "\x81~~00~", "\x81~~00~", "a ~ that is a trail byte is not doubled"},
      {"~\x81\x41\0"s, "~~\x81\x41~00~", "~~\x81\x41~00~", "a character ends a run"},
      {"\x01\x81\x41\x02", "~01~\x81\x41~02~", "~01~\x81\x41~02~", "a character between runs"},
      {"\xFD\xFE\xFF\x1A\x0B\x0C\x1E", "~FDFEFF1A0B0C1E~", "~FDFEFF1A0B0C1E~",
       "digits are upper case"},
      {"a~41~", "a~41~", "a~41~", "no binary byte: written unchanged"},
      {"\x95\\\0"s, "\x95\\~00~", "\x95\\~00~", "the 5C of a character is no text byte"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(DataToText(BlockOf(c.block), false), c.text) << c.why;
    EXPECT_EQ(DataToText(BlockOf(c.block), true), c.controlText) << c.why << " (control)";
  }
}

TEST(NotationWriters, PlainAndDottedCases) {
  // A dot replaces each binary byte, while the plain form has one blank for a whole run and only
  // between text. So "a", 01, 02, "b", 03, "c" gives "a..b.c" against "a b c".
  const struct {
    std::string block, plain, dotted;
    const char* why;
  } kCases[] = {
      {"ab\0\x01"s, "ab", "ab..", "a run at the end vanishes"},
      {"ab\0\x01"
       "c"s,
       "ab c", "ab..c", "a run between text is one blank"},
      {"\0\x01\xFF"s, "", "...", "only binary bytes"},
      {"\x01"
       "a",
       "a", ".a", "a run at the start vanishes"},
      {"a\x01\x02"
       "b\x03"
       "c",
       "a b c", "a..b.c", "two runs"},
      {"a\tb\r\n", "a\tb\r\n", "a\tb\r\n", "TAB, CR and LF are copied"},
      {"\x81\x09"
       "a",
       "a", "..a", "TAB after a lone lead byte"},
      {"a\x81\x09", "a", "a..", "run at the end after a lone lead byte"},
      {"a\x81\x09"
       "b",
       "a b", "a..b", "run in the middle"},
      {"\x88\x9F\x7F", "\x88\x9F", "\x88\x9F.", "the character is kept whole"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(DataToPlainText(BlockOf(c.block)), c.plain) << c.why;
    EXPECT_EQ(DataToDotText(BlockOf(c.block)), c.dotted) << c.why;
  }
}

TEST(NotationWriters, EmptyBlocksGiveEmptyStrings) {
  const std::string bytes = "\x01\x02";
  // Four shapes of a block without bytes, with and without a pointer. A positive size with a null
  // pointer must not be read from, and a negative size must not be taken for a large one.
  const TDataBlock kEmpty[] = {
      {nullptr, 0}, {nullptr, 5}, {BlockOf(bytes).Data, 0}, {BlockOf(bytes).Data, -2}};
  for (const TDataBlock& b : kEmpty) {
    // The leading :: is needed, because inside this namespace plain "testing" means the project's
    // own helpers and not the test library.
    SCOPED_TRACE(::testing::Message() << "size " << b.Size << (b.Data ? "" : ", no data"));
    EXPECT_EQ(DataToText(b, false), "");
    EXPECT_EQ(DataToText(b, true), "");
    EXPECT_EQ(DataToPlainText(b), "");
    EXPECT_EQ(DataToDotText(b), "");
  }
}

TEST(NotationReader, WorkedExamples) {
  // In "~~~" the first two marks would give one "~", but the third has no partner, so all three
  // characters come back literally. The same block of text may thus be valid up to a point and
  // still be returned whole.
  const struct {
    std::string text, block;
    const char* why;
  } kCases[] = {
      {"~41~", "A", "one pair"},
      {"a~~b", "a~b", "two marks in a row are one ~"},
      {"~0a0B~x", "\x0A\x0Bx", "digits in either case"},
      {"~00~~01~", "\0\x01"s, "two runs"},
      {"a~b", "a~b", "one mark: taken literally"},
      {"~4~", "~4~", "odd digit count"},
      {"~4G~", "~4G~", "G is no digit"},
      {"~~41~", "~~41~", "the last mark has no partner"},
      {"\x81~", "\x81~", "the ~ is the second byte of a character"},
      {"a~41~", "aA", "a block written unchanged may read back differently"},
      {"~ff~", "\xFF", "lower-case digits"},
      {"~41~~42~", "AB", "two runs back to back"},
      {"~~~~", "~~", "two escaped marks"},
      {"~~~", "~~~", "an escaped mark, then one without partner: all literal"},
      {"~41~~", "~41~~", "nothing decoded before the fault remains"},
      {"~", "~", "a lone mark"},
      {"x~", "x~", "a mark at the end"},
      {"~ 4~", "~ 4~", "a blank is no digit"},
      {"~4\x81~41~", "~4\x81~41~", "a ~ that is a trail byte is no mark"},
      {"\x81~~41~", "\x81~A", "the ~ after a lead byte belongs to the character"},
      {"\x81\x81~41~",
       "\x81\x81"
       "A",
       "after a whole character a ~ is a mark"},
      {"\x81\x81\x81~41~", "\x81\x81\x81~41~", "the third lead byte takes the first ~"},
      {"ab", "ab", "no mark at all"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Hex(Decode(c.text, true)), Hex(c.block)) << c.why;
    // Without the binary operation marks have no meaning, so the same text must come back byte for
    // byte, whether or not it is well-formed.
    EXPECT_EQ(Decode(c.text, false), c.text) << c.why << " (taken literally)";
  }
  EXPECT_EQ(Decode("", true), "");
  EXPECT_EQ(Decode("", false), "");
  // Decode() would show an empty string here whatever the pointer is, so the block itself is
  // checked: no bytes means a null pointer and size 0.
  TDataBlock empty = TextToData("", true);
  EXPECT_EQ(empty.Data, nullptr);
  EXPECT_EQ(empty.Size, 0);
}

TEST(NotationLossless, WorkedExamples) {
  // For 81, "~~41~" the first "~" belongs to the lead byte. The other two would enclose 41 and
  // read as "A", so they are doubled, and the first stays single: 81, "~~~41~~".
  const struct {
    std::string block, text, controlText;
    const char* why;
  } kCases[] = {
      {"abc", "abc", "abc", "no mark: unchanged"},
      {"to~do", "to~do", "to~do", "one mark reads as it is"},
      {"a~b", "a~~b", "a~~b", "b is a digit: would look cut short"},
      {"~~strike~~", "~~~~strike~~~~", "~~~~strike~~~~", "the pairs would read as one ~ each"},
      {"abc~00FF~def", "abc~~00FF~~def", "abc~~00FF~~def", "would read as three bytes"},
      {"a~41~b~x", "a~41~b~x", "a~41~b~x", "ill-formed at its end: reads as it is"},
      {"a~4", "a~~4", "a~~4", "would look cut short in a run"},
      {"x~", "x~~", "x~~", "a last lone mark looks cut short too"},
      {"a~4x", "a~4x", "a~4x", "no digit after the mark: plain text"},
      {"~\0"s, "~~~00~", "~~~00~", "a binary byte: as DataToText"},
      {"A\tB~~", "A\tB~~~~", "A~09~B~~~~", "the control option spells TAB"},
      {"A\tB~x", "A\tB~x", "A~09~B~~x", "the run form doubles every ~"},
      {"\x81~~41~", "\x81~~~41~~", "\x81~~~41~~", "the ~ after a lead byte stays single"},
      {"\x81~", "\x81~", "\x81~", "a trail byte is no mark"},
  };
  for (const auto& c : kCases) {
    const TDataBlock b = BlockOf(c.block);
    EXPECT_EQ(Hex(DataToLosslessText(b, false)), Hex(c.text)) << c.why;
    EXPECT_EQ(Hex(DataToLosslessText(b, true)), Hex(c.controlText)) << c.why << " (control)";
    // The reading back is what makes the form lossless. It is checked apart from the expected
    // text, so a wrong entry in the table cannot hide a text that decodes to something else.
    EXPECT_EQ(Hex(Decode(DataToLosslessText(b, false), true)), Hex(c.block)) << c.why;
  }
  EXPECT_EQ(DataToLosslessText({nullptr, 0}, false), "");
}

// ---- against the reference -------------------------------------------------------

std::string WriterMismatch(const std::string& b) {
  // Returns the first difference from the reference writers, or an empty string when all agree,
  // which is what TFailureLog::Check() takes as success.
  for (bool control : {false, true}) {
    const std::string got = DataToText(BlockOf(b), control), want = RefDataToText(b, control);
    if (got != want)
      return std::string("DataToText") + (control ? " (control)" : "") + " gives " + Hex(got) +
             ", want " + Hex(want);
  }
  if (DataToPlainText(BlockOf(b)) != RefPlainText(b))
    return "DataToPlainText gives " + Hex(DataToPlainText(BlockOf(b))) + ", want " +
           Hex(RefPlainText(b));
  if (DataToDotText(BlockOf(b)) != RefDotText(b))
    return "DataToDotText gives " + Hex(DataToDotText(BlockOf(b))) + ", want " + Hex(RefDotText(b));
  return "";
}

// A block holding a byte that the notation must spell (with the control option: any byte
// below 0x20) reads back to its bytes; any other block is written unchanged.
std::string RoundTripMismatch(const std::string& b) {
  for (bool control : {false, true}) {
    const std::string text = DataToText(BlockOf(b), control);
    const char* option = control ? " (control)" : "";
    // The promise to read back holds only for blocks with a byte to spell out. For the others the
    // text must equal the block, even where it contains marks that would decode differently.
    if (HasRunByte(b, control)) {
      if (const std::string back = Decode(text, true); back != b)
        return std::string("reads back") + option + " as " + Hex(back) + " from " + Hex(text);
    } else if (text != b) {
      return std::string("not written unchanged") + option + ": " + Hex(text);
    }
  }
  return "";
}

TEST(NotationReference, WritersOnEveryShortBlock) {
  TFailureLog log;
  // Lengths 0 to 4 over 18 byte values make 1 + 18 + 324 + 5832 + 104976 = 111151 blocks. Four
  // bytes leave room for a character with a binary byte on either side.
  for (int length = 0; length <= 4; ++length)
    ForEachString(kAlphabet, length,
                  [&](const std::string& b) { log.Check(WriterMismatch(b), b); });
  EXPECT_EQ(log.Failures, 0);
}

TEST(NotationReference, WritersOnRandomBlocks) {
  TFailureLog log;
  // Blocks of up to 60 bytes reach what four bytes cannot, such as several runs with characters
  // between them. The fixed seed makes a failure repeatable.
  for (const std::string& b : RandomBlocks(3000, 60, 1)) log.Check(WriterMismatch(b), b);
  EXPECT_EQ(log.Failures, 0);
}

TEST(NotationReference, ReaderOnEveryShortText) {
  TFailureLog log;
  // One mark, digits in decimal and lower-case form, a letter that is no digit and a lead byte
  // that can take a "~" as its partner. Six characters are enough for a complete run followed by a
  // faulty one.
  const std::string alphabet = "~41fG\x81";
  for (int length = 0; length <= 6; ++length)
    ForEachString(alphabet, length, [&](const std::string& t) {
      const std::string got = Decode(t, true), want = RefTextToData(t);
      log.Check(got == want ? "" : "decodes to " + Hex(got) + ", want " + Hex(want), t);
      log.Check(Decode(t, false) == t ? "" : "not taken literally", t);
    });
  EXPECT_EQ(log.Failures, 0);
}

// The lossless form agrees with the reference, reads back to the block with either
// option, and never looks cut short.
std::string LosslessMismatch(const std::string& b) {
  for (bool control : {false, true}) {
    const std::string text = DataToLosslessText(BlockOf(b), control);
    const char* option = control ? " (control)" : "";
    if (const std::string want = RefLosslessText(b, control); text != want)
      return std::string("lossless text") + option + " " + Hex(text) + ", want " + Hex(want);
    // Decoding is tried for both options, since the reader has no need to know which one the
    // writer used: spelling out a TAB changes the text but not the bytes it stands for.
    if (const std::string back = Decode(text, true); back != b)
      return std::string("lossless text") + option + " reads back as " + Hex(back);
    // Reading back is not enough. A text may be returned literally and correctly and still end
    // like one whose last run was cut off, and the lossless form rules that out.
    if (RefRead(text).EndsInRun) return std::string("lossless text") + option + " looks cut";
  }
  return "";
}

std::string AllBytes() {
  std::string all(256, '\0');
  // The counter is an int because a byte could never reach 256 and the loop would not end.
  for (int v = 0; v < 256; ++v) all[v] = static_cast<char>(v);
  return all;
}

TEST(NotationRoundTrip, EveryByteAndEveryBytePair) {
  TFailureLog log;
  // All 256 single bytes and all 65536 pairs are tried, so each lead byte meets each possible
  // second byte, whether the two form a character or not.
  for (int length = 1; length <= 2; ++length)
    ForEachString(AllBytes(), length, [&](const std::string& b) {
      log.Check(RoundTripMismatch(b), b);
      log.Check(LosslessMismatch(b), b);
    });
  EXPECT_EQ(log.Failures, 0);
}

// Blocks made of marks, digits, lead bytes and a binary byte, where the unchanged form
// reads as notation, looks cut short or goes wrong somewhere.
TEST(NotationRoundTrip, LosslessTextReadsBackEveryBlock) {
  TFailureLog log;
  // Six characters up to length 6 give 55987 blocks. The s suffix is needed for the zero byte at
  // the end, which a plain literal would lose.
  const std::string marks = "~4A\x81x\x00"s;
  for (int length = 0; length <= 6; ++length)
    ForEachString(marks, length, [&](const std::string& b) { log.Check(LosslessMismatch(b), b); });
  // Lengths 1 and 2 are left out here, as the test above runs them over all byte values.
  for (int length = 3; length <= 4; ++length)
    ForEachString(kAlphabet, length, [&](const std::string& b) { log.Check(LosslessMismatch(b), b); });
  for (const std::string& b : testing::RandomBlocks(3000, 200, 5, "~~~~0F9a\x81\x88 x\t"s))
    log.Check(LosslessMismatch(b), b);
  // Runs of marks of every length, with and without digits between them.
  for (int run = 1; run <= 9; ++run)
    for (const std::string& between : {""s, "41"s, "4"s, "zz"s, "\x81"s}) {
      const std::string b = std::string(run, '~') + between + std::string(run, '~');
      log.Check(LosslessMismatch(b), b);
      // Adding between once more puts something behind the last mark. With one mark and "41" the
      // block "~41~" becomes "~41~41", which reads as "A41" and therefore needs its marks doubled.
      log.Check(LosslessMismatch(b + between), b + between);
    }
  EXPECT_EQ(log.Failures, 0);
}

TEST(NotationRoundTrip, ShortAndRandomBlocks) {
  TFailureLog log;
  for (int length = 3; length <= 4; ++length)
    ForEachString(kAlphabet, length,
                  [&](const std::string& b) { log.Check(RoundTripMismatch(b), b); });
  for (const std::string& b : RandomBlocks(3000, 200, 2)) log.Check(RoundTripMismatch(b), b);
  // Runs of lead bytes and characters, so that "~" may fall next to a lead byte.
  for (int run = 1; run <= 9; ++run)
    for (const std::string& tail : {"~"s, "\0"s, "\t"s, "~~\x01"s, "\x81"s, "\x7E\x7F"s}) {
      // Lead bytes pair up from the left. With two of them a "~" after them stands alone and is a
      // mark; with three the last one takes the "~" as its partner.
      const std::string leads = std::string(run, '\x81') + tail;
      log.Check(RoundTripMismatch(leads), leads);
      // Here the tail stands both before and after the characters, so that a run is closed by a
      // character and opened after one within the same block.
      std::string pairs = tail;
      for (int i = 0; i < run; ++i) pairs += "\x88\x9F";
      pairs += tail;
      log.Check(RoundTripMismatch(pairs), pairs);
    }
  EXPECT_EQ(log.Failures, 0);
}

// ---- array forms -----------------------------------------------------------------

TEST(NotationArrays, EachPieceIsConvertedOnItsOwn) {
  // Runs and characters end with their piece. "ab", 01 and 01, "cd" give "ab~01~" and "~01~cd",
  // not one run of two bytes. In plain text the blank disappears, since each run lies at the edge
  // of its piece, where joined bytes would give "ab cd".
  const struct {
    std::vector<std::string> pieces;
    std::string text, plain, dotted;
    const char* why;
  } kCases[] = {
      {{}, "", "", "", "no pieces"},
      {{"ab", "", "c"}, "abc", "abc", "abc", "an empty piece adds nothing"},
      {{"x\x95", "\\"}, "x~95~\\", "x\\", "x.\\", "a character split across two pieces"},
      {{"\x81", "\x41"}, "~81~A", "A", ".A", "the lead byte ends its piece"},
      {{"a~", "\0"s}, "a~~00~", "a~", "a~.", "the first piece is written unchanged"},
      {{"ab\x01",
        "\x01"
        "cd"},
       "ab~01~~01~cd",
       "abcd",
       "ab..cd",
       "runs end with the piece"},
      {{"\x01", "\x01"}, "~01~~01~", "", "..", "binary pieces"},
  };
  for (const auto& c : kCases) {
    const std::vector<TDataBlock> blocks = BlocksOf(c.pieces);
    EXPECT_EQ(DataArrayToText(blocks, false), c.text) << c.why;
    EXPECT_EQ(DataArrayToPlainText(blocks), c.plain) << c.why;
    EXPECT_EQ(DataArrayToDotText(blocks), c.dotted) << c.why;
  }
  // Pieces that are no blocks at all add nothing either.
  const std::string a = "a\x01";
  // A null pointer with a size, a size of -1 and a size of 0 are passed over, and the one real
  // block among them must still be converted.
  const TDataBlock odd[] = {{nullptr, 4}, BlockOf(a), {BlockOf(a).Data, -1}, {BlockOf(a).Data, 0}};
  EXPECT_EQ(DataArrayToText(odd, false), "a~01~");
  EXPECT_EQ(DataArrayToPlainText(odd), "a");
  EXPECT_EQ(DataArrayToDotText(odd), "a.");
}

TEST(NotationArrays, JoinOfSingleConversions) {
  std::mt19937 random(7);
  const std::vector<std::string> pool = RandomBlocks(200, 12, 3);
  for (int round = 0; round < 300; ++round) {
    // There are 0 to 4 pieces, drawn from the pool with repetition. With none, both the array
    // forms and the joined strings are empty.
    std::vector<std::string> pieces(random() % 5);
    for (auto& p : pieces) p = pool[random() % pool.size()];
    const std::vector<TDataBlock> blocks = BlocksOf(pieces);
    std::string text, control, plain, dotted;
    for (const TDataBlock& b : blocks) {
      // The expected strings are built from the single conversions, so this test checks the
      // joining alone; whether a single conversion is right is settled by the reference tests.
      text += DataToText(b, false);
      control += DataToText(b, true);
      plain += DataToPlainText(b);
      dotted += DataToDotText(b);
    }
    EXPECT_EQ(DataArrayToText(blocks, false), text) << "round " << round;
    EXPECT_EQ(DataArrayToText(blocks, true), control) << "round " << round;
    EXPECT_EQ(DataArrayToPlainText(blocks), plain) << "round " << round;
    EXPECT_EQ(DataArrayToDotText(blocks), dotted) << "round " << round;
  }
}

// ---- limits ----------------------------------------------------------------------

// LimitMismatch() checks that every limit from 0 to past the end gives a prefix of the
// full result, for one conversion given as a function of the limit.
template <class Convert>
std::string LimitMismatch(const char* name, Convert convert) {
  const std::string full = convert(kNoLimit);
  // The limit counts bytes of the result and may fall inside a run or between the two bytes of a
  // character. The last two limits lie past the end, where substr() gives the whole string.
  for (size_t limit = 0; limit <= full.size() + 2; ++limit) {
    const std::string got = convert(limit);
    if (got != full.substr(0, limit))
      return std::string(name) + " with limit " + std::to_string(limit) + " gives " + Hex(got) +
             ", full " + Hex(full);
  }
  return "";
}

std::vector<std::string> LimitSamples() {
  // The pairs "abc~4" and "abc~4x" differ just in the last byte, yet the lossless form doubles the
  // mark in the first and not in the second. So even the first five bytes of the result depend on
  // the end of the block.
  std::vector<std::string> blocks = RandomBlocks(300, 40, 4);
  for (const char* b :
       {"abc", "\x81\x41\x01", "~\x01~", "\x01\x81\x41\x81\x41\x02", "\x81", "x\x95\\\x7F~",
        "ab\x01\x02"
        "c\x03",
        "ab~41~cd", "~~x~~yz", "abc~4", "abc~4x"})
    blocks.push_back(b);
  return blocks;
}

TEST(NotationLimit, LimitedResultIsPrefixOfFullResult) {
  TFailureLog log;
  for (const std::string& s : LimitSamples()) {
    const TDataBlock b = BlockOf(s);
    log.Check(LimitMismatch("DataToText", [&](size_t l) { return DataToText(b, false, l); }), s);
    log.Check(
        LimitMismatch("DataToText (control)", [&](size_t l) { return DataToText(b, true, l); }), s);
    log.Check(LimitMismatch("DataToPlainText", [&](size_t l) { return DataToPlainText(b, l); }), s);
    log.Check(LimitMismatch("DataToDotText", [&](size_t l) { return DataToDotText(b, l); }), s);
    // With limit 5 the block "abc~4" must give "abc~~". A writer that looked no further than the
    // limit could not tell it from "abc~4x", which gives "abc~4".
    log.Check(LimitMismatch("DataToLosslessText",
                            [&](size_t l) { return DataToLosslessText(b, false, l); }),
              s);
  }
  EXPECT_EQ(log.Failures, 0);
}

TEST(NotationLimit, ArrayLimitIsPrefixOfFullResult) {
  std::mt19937 random(11);
  const std::vector<std::string> pool = LimitSamples();
  TFailureLog log;
  for (int round = 0; round < 150; ++round) {
    std::vector<std::string> pieces(random() % 5);
    for (auto& p : pieces) p = pool[random() % pool.size()];
    const std::vector<TDataBlock> blocks = BlocksOf(pieces);
    std::string joined;
    // The joined string merely names the case in a failure message. The bars show where the pieces
    // meet and take no part in the conversion.
    for (const auto& p : pieces) joined += p + "|";
    // Here a limit may also end exactly at the border of two pieces or before an empty one, and
    // the pieces after it must add nothing.
    log.Check(LimitMismatch("DataArrayToText",
                            [&](size_t l) { return DataArrayToText(blocks, false, l); }),
              joined);
    log.Check(LimitMismatch("DataArrayToText (control)",
                            [&](size_t l) { return DataArrayToText(blocks, true, l); }),
              joined);
    log.Check(LimitMismatch("DataArrayToPlainText",
                            [&](size_t l) { return DataArrayToPlainText(blocks, l); }),
              joined);
    log.Check(LimitMismatch("DataArrayToDotText",
                            [&](size_t l) { return DataArrayToDotText(blocks, l); }),
              joined);
  }
  EXPECT_EQ(log.Failures, 0);
}

}  // namespace
}  // namespace karometto
