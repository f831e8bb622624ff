// Tests of the byte forms that other programs exchange: hexadecimal pairs, a C array and
// Base64, each written and read back for every byte value, and the readers' refusals.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "datalist/ByteForms.h"

namespace karometto {
namespace {

using namespace std::string_literals;

// Decoded() runs a reader and releases its block.
template <class TReader>
std::string Decoded(TReader Reader, const std::string& Text) {
  // The reader hands over a block that the caller must free, so its bytes are copied into a string
  // first. A reader that throws leaves this function before there is a block to release.
  TDataBlock block = Reader(Text);
  std::string bytes = BytesOf(block);
  FreeData(block);
  return bytes;
}

std::string FromHexPairs(const std::string& Text) { return Decoded(HexPairsToData, Text); }
std::string FromBase64(const std::string& Text) { return Decoded(Base64ToData, Text); }

std::string EveryByte() {
  std::string all;
  // The counter is an int because 256 does not fit a byte: a byte-sized counter would wrap to 0
  // and the loop would never end. Byte b stands at index b.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  return all;
}

TEST(ByteForms, HexPairsAndBase64WriteAndReadBackEveryByteAndEveryLength) {
  const std::string all = EveryByte();
  EXPECT_EQ(FromHexPairs(DataToHexPairs(BlockOf(all))), all);
  // 256 is 3 * 85 + 1, so this block ends in a group of one byte, which Base64 pads with two '='.
  EXPECT_EQ(FromBase64(DataToBase64(BlockOf(all))), all);
  // Base64 groups three bytes: each length modulo three, the empty block included.
  std::mt19937 random(7);
  for (size_t length = 0; length < 40; ++length) {
    std::string bytes;
    // The cast keeps the low eight bits of each random number. The fixed seed makes a failing
    // length fail again on the next run.
    for (size_t i = 0; i < length; ++i) bytes += static_cast<char>(random());
    EXPECT_EQ(FromBase64(DataToBase64(BlockOf(bytes))), bytes) << length;
    EXPECT_EQ(FromHexPairs(DataToHexPairs(BlockOf(bytes))), bytes) << length;
  }
}

TEST(ByteForms, WritersGiveTheFormsThatOtherProgramsRead) {
  // The s suffix keeps the zero byte: "ab\0"s is three bytes long, while a plain literal turned
  // into a string would end before the zero.
  EXPECT_EQ(DataToHexPairs(BlockOf("ab\0"s)), "61 62 00");
  EXPECT_EQ(DataToHexPairs(BlockOf("\xFF")), "FF");
  // A value-initialised block has a null pointer and size 0, and the writers must take it as an
  // empty one.
  EXPECT_EQ(DataToHexPairs({}), "");
  // RFC 4648's test vectors.
  const struct {
    const char* bytes;
    const char* base64;
  } kVectors[] = {{"", ""},          {"f", "Zg=="},         {"fo", "Zm8="},
                  {"foo", "Zm9v"},   {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
                  {"foobar", "Zm9vYmFy"}};
  for (const auto& v : kVectors) EXPECT_EQ(DataToBase64(BlockOf(v.bytes)), v.base64) << v.bytes;

  EXPECT_EQ(DataToCArray(BlockOf("ab\0"s), "memo_txt"),
            "const unsigned char memo_txt[3] = {\n    0x61, 0x62, 0x00,\n};\n");
  EXPECT_EQ(DataToCArray({}, "data"), "const unsigned char data[0] = {\n};\n");
  // Thirteen bytes are one more than a row of the C array holds, so the last one must open a
  // second, indented row.
  const std::string thirteen(13, 'A');
  EXPECT_EQ(DataToCArray(BlockOf(thirteen), "x"),
            "const unsigned char x[13] = {\n"
            "    0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41,\n"
            "    0x41,\n};\n");
}

TEST(ByteForms, CIdentifierKeepsTheNamesLettersAndSkipsDoubleByteCharacters) {
  const struct {
    std::string name;
    const char* identifier;
    const char* why;
  } kCases[] = {
      {"pixel.gif", "pixel_gif", "a file name"},
      {"  my  memo--2 ", "my_memo_2", "runs of others are one underscore, none at the ends"},
      {"\x83\x41\x83\x42", "data", "two katakana whose trail bytes are 0x41 and 0x42: nothing left"},
      {"\x83\x41" "b", "b", "the trail byte 0x41 is no letter 'A'"},
      {"2024-01", "data_2024_01", "a leading digit"},
      {"", "data", "no name"},
      {"_id", "id", "underscores at the ends go"},
  };
  // In "\x83\x41" followed by "b" the lead byte 0x83 takes 0x41 with it, so both go and only "b"
  // stays. The literal is split in the table because \x41b would be read as one escape.
  for (const auto& c : kCases) EXPECT_EQ(CIdentifier(c.name), c.identifier) << c.why;
}

TEST(ByteForms, HexPairsReadTheSpellingsOfOtherPrograms) {
  const struct {
    const char* text;
    // The expected bytes are a std::string and not a char pointer, so that the zero byte in
    // "ab\0"s takes part in the comparison.
    std::string bytes;
    const char* why;
  } kCases[] = {
      {"61 62 00", "ab\0"s, "blanks"},
      {"616200", "ab\0"s, "no separators"},
      {"61:62:00", "ab\0"s, "colons"},
      {"0x61, 0x62,\r\n0X00", "ab\0"s, "C style over lines"},
      {"6a 6B", "jk", "either case"},
      {"61-62;63\t64", "abcd", "hyphens, semicolons, tabs"},
      {"0x6162", "ab", "one 0x before a group of pairs"},
      {"", "", "nothing"},
      {" \n ", "", "separators only"},
  };
  for (const auto& c : kCases) EXPECT_EQ(FromHexPairs(c.text), c.bytes) << c.why;
}

TEST(ByteForms, ReadersNameTheFirstByteThatIsNotOfTheirForm) {
  const struct {
    TByteForm form;
    const char* text;
    // Positions count from 0 and point at the culprit, not at where the reader noticed it: in "616
    // 2" the pair 61 is complete, so the lone 6 at 2 is named and not the blank at 3. The byte is
    // its unsigned value, 0x82 for a double-byte character, or -1 when the text ended too soon.
    int64_t position;
    int byte;
    const char* why;
  } kCases[] = {
      {TByteForm::HexPairs, "61 6", 3, '6', "a digit alone at the end"},
      {TByteForm::HexPairs, "616 2", 2, '6', "a digit alone before a separator"},
      {TByteForm::HexPairs, "61 zz", 3, 'z', "no digit"},
      {TByteForm::HexPairs, "6g", 1, 'g', "the second digit is none"},
      {TByteForm::HexPairs, "0x ", 2, ' ', "0x without digits"},
      {TByteForm::HexPairs, "61 0x", 5, -1, "0x at the end"},
      {TByteForm::HexPairs, "\x82\xA0", 0, 0x82, "a double-byte character"},
      {TByteForm::Base64, "Zm9v!", 4, '!', "no Base64 digit"},
      {TByteForm::Base64, "Zg==Zg==", 4, 'Z', "data after the padding"},
      {TByteForm::Base64, "Zm9vY", 4, 'Y', "one digit alone in the last group"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    try {
      // The result is dropped since only the exception matters; the next line is reached only if
      // the reader accepted the text.
      c.form == TByteForm::HexPairs ? FromHexPairs(c.text) : FromBase64(c.text);
      ADD_FAILURE() << "no error";
    } catch (const EFormError& e) {
      EXPECT_EQ(e.Form(), c.form);
      EXPECT_EQ(e.Position(), c.position);
      EXPECT_EQ(e.Byte(), c.byte);
    }
  }
}

TEST(ByteForms, Base64ReadsUnpaddedUrlSafeAndBrokenLines) {
  // Six digits leave a last group of two, 12 bits, which give one byte and four spare bits.
  EXPECT_EQ(FromBase64("Zm9vYg"), "foob");
  EXPECT_EQ(FromBase64("Zm9v\r\nYmFy\n"), "foobar");
  EXPECT_EQ(FromBase64("-_8="), FromBase64("+/8="));
  // The digits +, / and 8 are 62, 63 and 60, in bits 111110 111111 111100. The first sixteen bits
  // are FB FF and the last two are dropped.
  EXPECT_EQ(FromBase64("+/8="), "\xFB\xFF");
}

}  // namespace
}  // namespace karometto
