// The lossless text layer, under whatever code page the process runs with: ctest runs these
// tests once with the default code page 932 and once more under each other code page.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "platform/CodePage.h"
#include "platform/CodePageText.h"
#include "platform/Exceptions.h"

namespace karometto {
namespace {

using namespace std::string_literals;

// The bytes in hexadecimal, for failure messages.
std::string Hex(const std::string& Bytes) {
  std::string out;
  for (const char c : Bytes) {
    char digits[4];
    std::snprintf(digits, sizeof digits, "%s%02X", out.empty() ? "" : " ", static_cast<unsigned char>(c));
    out += digits;
  }
  return out;
}

// The UTF-8 of the private character that stands for the raw byte B.
std::string Raw(unsigned B) {
  const char32_t code = kRawByteBase + B;
  return {static_cast<char>(0xF0 | code >> 18), static_cast<char>(0x80 | (code >> 12 & 0x3F)),
          static_cast<char>(0x80 | (code >> 6 & 0x3F)), static_cast<char>(0x80 | (code & 0x3F))};
}

bool IsRaw(const std::string& Utf8) {
  return Utf8.size() == 4 && Utf8.compare(0, 2, "\xF3\xB0") == 0 &&
         static_cast<unsigned char>(Utf8[2]) <= 0x83;
}

// One UTF-8 character: a lead byte and exactly its continuation bytes.
bool IsOneCharacter(const std::string& Utf8) {
  if (Utf8.empty()) return false;
  const auto b = static_cast<unsigned char>(Utf8[0]);
  const size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  return Utf8.size() == length;
}

// The trail bytes of each double-byte code page: the bytes that complete its characters
// after a lead byte. None for a single-byte code page.
TByteSet TrailBytesOf(int CodePage) {
  switch (CodePage) {
    case 932: return TByteSet{{0x40, 0x7E}, {0x80, 0xFC}};
    case 936: return TByteSet{{0x40, 0x7E}, {0x80, 0xFE}};
    case 949: return TByteSet{{0x41, 0x5A}, {0x61, 0x7A}, {0x81, 0xFE}};
    case 950: return TByteSet{{0x40, 0x7E}, {0xA1, 0xFE}};
    default: return TByteSet{};
  }
}

TEST(CodePageText, DecodesTheCodePage) {
  constexpr int kAny = 0;
  const struct {
    int codePage;  // kAny: every code page
    std::string bytes, utf8;
    const char* why;
  } kCases[] = {
      {kAny, "abc~\\", "abc~\\", "ASCII"},
      {kAny, "a\0b"s, "a\0b"s, "zero bytes"},
      {932, "\x82\xA0\x82\xA2", "あい", "double-byte characters"},
      {932, "\xB1", "ｱ", "a single-byte katakana"},
      {932, "\x81\xE0", "≒", "the NEC code of U+2252"},
      {932, "A\x87\x90" "B", "A\U000F0087\U000F0090B", "its duplicate encodes back as 81 E0: two raw bytes"},
      {932, "\xED\x40" "B", "\U000F00ED\U000F0040B", "an NEC-selected IBM code, encoded back as FA 5C"},
      {932, "\xFA\x54" "B", "\U000F00FA\U000F0054B", "an IBM code of U+FFE2, encoded back as 81 CA"},
      {932, "\x85\x40" "B", "\U000F0085\U000F0040B", "a pair without a character: two raw bytes"},
      {932, "\xFF\x80\xA0", "\U000F00FF\U000F0080\U000F00A0", "bytes with no character"},
      {932, "\x81", "\U000F0081", "a lead byte at the end"},
      {932, "\x81\x7F", "\U000F0081\x7F", "a lead byte before a byte that is no trail"},
      {932, "\x81\r\n", "\U000F0081\r\n", "a lead byte before a line break"},
      {936, "\xC4\xE3\x80", "你€", "a character and the euro sign"},
      {949, "\xB0\xA1", "가", "a syllable"},
      {950, "\xA7\x41" "B", "你B", "a character whose trail byte is a letter"},
      {950, "A\x81\x40" "B", "A\U000F0081\U000F0040B", "a lead byte without characters, and a trail"},
      {950, "\x81\x81" "B", "\U000F0081\U000F0081\U000F0042",
       "81 is no trail byte here: the second 81 and B are a pair, without a character"},
      {1252, "\x80\x81\xE9", "€\U000F0081é", "single bytes, one without a character"},
  };
  int rows = 0;
  for (const auto& c : kCases) {
    if (c.codePage != kAny && c.codePage != SystemCodePage()) continue;
    ++rows;
    EXPECT_EQ(CodePageToUtf8(c.bytes), c.utf8) << c.why;
    EXPECT_EQ(Utf8ToCodePage(c.utf8), c.bytes) << c.why;
  }
  EXPECT_GT(rows, 2) << "no examples for code page " << SystemCodePage();
}

// Every byte alone and every lead byte with every byte after it, alone and between ASCII
// neighbours: the bytes come back, a pair is one character or two raw bytes, and what
// stands around them comes out as itself. "B" is a trail byte in every double-byte code
// page, so a trail byte that pairs with the byte after its own character would eat it.
TEST(CodePageText, EveryByteAndPairKeepsItsBytesAndItsNeighbours) {
  const TByteSet& lead = SystemLeadBytes();
  const TByteSet trail = TrailBytesOf(SystemCodePage());
  for (unsigned b = 0; b < 256; ++b) {
    const std::string single(1, static_cast<char>(b));
    const std::string utf8 = CodePageToUtf8(single);
    ASSERT_EQ(Utf8ToCodePage(utf8), single) << Hex(single);
    if (lead.Contains(static_cast<uint8_t>(b))) {
      ASSERT_EQ(utf8, Raw(b)) << Hex(single) << ": a lead byte alone";
      continue;
    }
    ASSERT_TRUE(IsOneCharacter(utf8)) << Hex(single);
    ASSERT_TRUE(!IsRaw(utf8) || utf8 == Raw(b)) << Hex(single);
    ASSERT_EQ(CodePageToUtf8("A" + single + "B"), "A" + utf8 + "B") << Hex(single);
  }
  for (unsigned l = 0; l < 256; ++l) {
    if (!lead.Contains(static_cast<uint8_t>(l))) continue;
    for (unsigned t = 0; t < 256; ++t) {
      const std::string pair{static_cast<char>(l), static_cast<char>(t)};
      const std::string between = "A" + pair + "B";
      const std::string utf8 = CodePageToUtf8(pair);
      ASSERT_EQ(Utf8ToCodePage(utf8), pair) << Hex(pair);
      ASSERT_EQ(Utf8ToCodePage(CodePageToUtf8(between)), between) << Hex(between);
      if (trail.Contains(static_cast<uint8_t>(t))) {
        ASSERT_TRUE((IsOneCharacter(utf8) && !IsRaw(utf8)) || utf8 == Raw(l) + Raw(t))
            << Hex(pair) << " is neither a character nor two raw bytes";
        ASSERT_EQ(CodePageToUtf8(between), "A" + utf8 + "B") << Hex(between);
      } else {
        // No character: the lead byte stands alone, and the byte after it starts afresh.
        ASSERT_EQ(utf8, Raw(l) + CodePageToUtf8(pair.substr(1))) << Hex(pair);
        ASSERT_EQ(CodePageToUtf8(between), "A" + Raw(l) + CodePageToUtf8(between.substr(2))) << Hex(between);
      }
    }
  }
}

TEST(CodePageText, RandomBytesComeBack) {
  std::mt19937 random(5);
  for (int i = 0; i < 5000; ++i) {
    std::string bytes(random() % 24, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    ASSERT_EQ(Utf8ToCodePage(CodePageToUtf8(bytes)), bytes) << Hex(bytes);
  }
}

// Of the 11 280 lead/trail pairs of code page 932, 1 676 decode to nothing and 398 to a
// character that encodes back to other bytes: 2 074 pairs are kept as two raw bytes.
TEST(CodePageText, UndecodablePairsOfCodePage932) {
  if (SystemCodePage() != 932) GTEST_SKIP() << "code page " << SystemCodePage();
  const TByteSet trail = TrailBytesOf(932);
  int raw = 0, pairs = 0;
  for (unsigned l = 0; l < 256; ++l) {
    if (!SystemLeadBytes().Contains(static_cast<uint8_t>(l))) continue;
    for (unsigned t = 0; t < 256; ++t) {
      if (!trail.Contains(static_cast<uint8_t>(t))) continue;
      ++pairs;
      raw += CodePageToUtf8(std::string{static_cast<char>(l), static_cast<char>(t)}) == Raw(l) + Raw(t);
    }
  }
  EXPECT_EQ(pairs, 11280);
  EXPECT_EQ(raw, 1676 + 398);
}

TEST(CodePageText, CharactersOutsideTheCodePageAreRefused) {
  try {
    Utf8ToCodePage("abc\U0001F600");
    FAIL() << "an emoji was encoded";
  } catch (const EConvertError& e) {
    EXPECT_NE(std::string(e.what()).find("😀 (U+1F600)"), std::string::npos) << e.what();
  }
  EXPECT_THROW(Utf8ToCodePage("\xC3"), EConvertError) << "cut UTF-8";
  EXPECT_THROW(Utf8ToCodePage("\xFF"), EConvertError) << "no UTF-8 at all";
  EXPECT_THROW(Utf8ToCodePage("ab\x80"), EConvertError) << "a lone continuation byte";
}

TEST(CodePageText, PiecesGiveTheWholeConversion) {
  std::string bytes;
  for (int l = 0x80; l < 0x100; l += 3)
    for (int t = 0; t < 0x100; t += 7) bytes += {static_cast<char>(l), static_cast<char>(t), 'a'};
  bytes += "\x82";  // a lead byte at the very end
  const std::string whole = CodePageToUtf8(bytes);
  for (const size_t piece : {size_t{1}, size_t{2}, size_t{5}, size_t{64}}) {
    std::string out, held;
    for (size_t at = 0; at < bytes.size(); at += piece) {
      held += bytes.substr(at, piece);
      held.erase(0, AppendCodePageAsUtf8(held, false, out));
      EXPECT_LE(held.size(), 1u);
    }
    EXPECT_EQ(AppendCodePageAsUtf8(held, true, out), held.size());
    EXPECT_TRUE(out == whole) << "pieces of " << piece;
  }
}

TEST(CodePageText, SettingErrorsNameTheValue) {
  const char* before = std::getenv("KAROMETTO_CODEPAGE");
  const std::string kept = before != nullptr ? before : "";
  const struct {
    const char* value;  // nullptr: unset
    const char* error;  // part of the message; "" for none
  } kCases[] = {
      {nullptr, ""},
      {"", ""},
      {"932", ""},
      {"1252", ""},
      {"936", ""},
      {"abc", "KAROMETTO_CODEPAGE \"abc\" is not a code page number"},
      {"0", "KAROMETTO_CODEPAGE \"0\" is not a code page number"},
      {"-932", "\"-932\" is not a code page number"},
      {"932x", "\"932x\" is not a code page number"},
      {"99999", "KAROMETTO_CODEPAGE \"99999\": the system converts no code page 99999"},
      {"65001", "no code page 65001"},
  };
  for (const auto& c : kCases) {
    if (c.value == nullptr)
      ::unsetenv("KAROMETTO_CODEPAGE");
    else
      ::setenv("KAROMETTO_CODEPAGE", c.value, 1);
    const std::string error = CodePageSettingError();
    if (*c.error == '\0')
      EXPECT_EQ(error, "") << (c.value ? c.value : "unset");
    else
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
  if (before != nullptr)
    ::setenv("KAROMETTO_CODEPAGE", kept.c_str(), 1);
  else
    ::unsetenv("KAROMETTO_CODEPAGE");
}

}  // namespace
}  // namespace karometto
