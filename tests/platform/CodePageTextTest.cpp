#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/CodePage.h"
#include "platform/CodePageText.h"
#include "platform/Exceptions.h"

namespace karometto {
namespace {

using namespace std::string_literals;

TEST(CodePageText, DecodesShiftJis) {
  const struct {
    std::string bytes, utf8;
    const char* why;
  } kCases[] = {
      {"abc", "abc", "ASCII"},
      {"\x82\xA0\x82\xA2", "あい", "double-byte characters"},
      {"\xB1", "ｱ", "a single-byte katakana"},
      {"\x81\xE0", "≒", "the NEC code of U+2252"},
      {"\x87\x90", "\U000F0087\U000F0090", "its duplicate encodes back as 81 E0: kept as bytes"},
      {"\xFF\x80\xA0", "\U000F00FF\U000F0080\U000F00A0", "bytes with no character"},
      {"\x81", "\U000F0081", "a lead byte at the end"},
      {"\x81\x7F", "\U000F0081\x7F", "a lead byte before a byte that is no trail"},
      {"a\0b"s, "a\0b"s, "zero bytes"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(CodePageToUtf8(c.bytes), c.utf8) << c.why;
    EXPECT_EQ(Utf8ToCodePage(c.utf8), c.bytes) << c.why;
  }
}

TEST(CodePageText, EveryByteAndEveryPairRoundTrips) {
  for (int a = 0; a < 256; ++a) {
    const std::string single(1, static_cast<char>(a));
    ASSERT_EQ(Utf8ToCodePage(CodePageToUtf8(single)), single) << a;
    for (int b = 0; b < 256; ++b) {
      const std::string pair{static_cast<char>(a), static_cast<char>(b)};
      ASSERT_EQ(Utf8ToCodePage(CodePageToUtf8(pair)), pair) << a << " " << b;
    }
  }
  std::mt19937 random(5);
  for (int i = 0; i < 2000; ++i) {
    std::string bytes(random() % 12, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    ASSERT_EQ(Utf8ToCodePage(CodePageToUtf8(bytes)), bytes);
  }
}

// Of the 11 280 lead/trail pairs of code page 932, 1 676 decode to nothing and 398 to a
// character that encodes back to other bytes: 2 074 pairs are kept as two raw bytes.
TEST(CodePageText, UndecodablePairsOfCodePage932) {
  if (SystemCodePage() != 932) GTEST_SKIP() << "code page " << SystemCodePage();
  int raw = 0, pairs = 0;
  for (int a = 0x81; a <= 0xFC; ++a) {
    if (!SystemLeadBytes().Contains(static_cast<uint8_t>(a))) continue;
    for (int b = 0x40; b <= 0xFC; ++b) {
      if (b == 0x7F) continue;
      ++pairs;
      const std::string utf8 = CodePageToUtf8(std::string{static_cast<char>(a), static_cast<char>(b)});
      if (utf8.size() >= 4 && static_cast<unsigned char>(utf8[0]) == 0xF3) ++raw;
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
    EXPECT_NE(std::string(e.what()).find("U+1F600"), std::string::npos) << e.what();
  }
  EXPECT_THROW(Utf8ToCodePage("\xC3"), EConvertError) << "cut UTF-8";
  EXPECT_THROW(Utf8ToCodePage("\xFF"), EConvertError) << "no UTF-8 at all";
}

}  // namespace
}  // namespace karometto
