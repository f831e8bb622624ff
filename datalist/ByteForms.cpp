/*
 * Turns data blocks into text as hexadecimal pairs, Base64 or C array source, and reads the first
 * two back. The encoders work out the output size first and then write through a pointer into the
 * string. The decoders gather bytes in a string, stop at the first malformed place with an
 * EFormError that carries its offset, and hand the result to BlockOfDecoded(). CIdentifier() makes
 * a name fit for the array source.
 */
#include "datalist/ByteForms.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "datalist/ByteClasses.h"
#include "datalist/TextOutput.h"

namespace karometto {
namespace {

using detail::kHexPairs;
using detail::kHexValues;

// The index of a character is its digit value; the decoding table below is derived from this
// order.
constexpr char kBase64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kCArrayBytesPerLine = 12;

// The value of every Base64 digit of the standard and the URL-safe alphabet, -1 for
// other bytes.
constexpr auto kBase64Values = [] {
  std::array<int8_t, 256> values{};
  // Needed because the zeros of a fresh array would make every other byte read as the digit "A".
  values.fill(-1);
  for (int i = 0; i < 64; ++i) values[static_cast<uint8_t>(kBase64Digits[i])] = static_cast<int8_t>(i);
  // These share 62 and 63 with "+" and "/", so one text may even mix both alphabets.
  values['-'] = 62;
  values['_'] = 63;
  return values;
}();

bool IsHexSeparator(uint8_t Byte) {
  return Byte == ' ' || Byte == '\t' || Byte == '\r' || Byte == '\n' || Byte == ',' ||
         Byte == ':' || Byte == ';' || Byte == '-';
}

// Narrower than IsHexSeparator(), since "-" is a digit in URL-safe Base64.
bool IsBlank(uint8_t Byte) { return Byte == ' ' || Byte == '\t' || Byte == '\r' || Byte == '\n'; }

[[noreturn]] void RaiseFormError(TByteForm Form, const std::string& Text, size_t Position,
                                 const char* What) {
  // Position may equal the text's size when the text ends too early; the error then carries -1 for
  // the byte.
  const int byte = Position < Text.size() ? static_cast<uint8_t>(Text[Position]) : -1;
  throw EFormError(std::string(Form == TByteForm::HexPairs ? "Hexadecimal pairs" : "Base64") +
                       ": " + What + " at byte " + std::to_string(Position),
                   Form, static_cast<int64_t>(Position), byte);
}

// A copy owned by the caller of the bytes decoded into Bytes.
TDataBlock BlockOfDecoded(const std::string& Bytes) {
  if (Bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
    RaiseDataSizeError(static_cast<int64_t>(Bytes.size()));
  if (Bytes.empty()) return {};
  return CopyBlock(BlockOf(Bytes));
}

// A null pointer or a size of zero or less counts as empty, so the encoders do not touch Data
// then.
size_t SizeOf(const TDataBlock& Block) {
  return Block.Data != nullptr && Block.Size > 0 ? static_cast<size_t>(Block.Size) : 0;
}

}  // namespace

std::string DataToHexPairs(const TDataBlock& Block) {
  const size_t n = SizeOf(Block);
  if (n == 0) return {};
  // Two digits for each byte and a blank between: 2 bytes take 5 characters. The blanks are
  // already in place, so the loop writes digits only. For n = 0 the size would wrap around, hence
  // the return above.
  std::string out(3 * n - 1, ' ');
  char* to = out.data();
  for (size_t i = 0; i < n; ++i, to += 3) std::memcpy(to, &kHexPairs[2 * Block.Data[i]], 2);
  return out;
}

// Digits may be grouped freely: "0x12,34" and "1234" both give the bytes 0x12 and 0x34.
TDataBlock HexPairsToData(const std::string& Text) {
  const auto* t = reinterpret_cast<const uint8_t*>(Text.data());
  const size_t n = Text.size();
  std::string bytes;
  bytes.reserve(n / 2);
  size_t i = 0;
  while (i < n) {
    if (IsHexSeparator(t[i])) {
      ++i;
      continue;
    }
    // A group: "0x" or not, then digit pairs up to the next separator.
    if (t[i] == '0' && i + 1 < n && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
      // The prefix counts only at the start of a group; in "120x34" the "x" is taken for a digit
      // and raises an error.
      i += 2;
      if (i == n || IsHexSeparator(t[i]))
        RaiseFormError(TByteForm::HexPairs, Text, i, "no digits after \"0x\"");
    }
    while (i < n && !IsHexSeparator(t[i])) {
      const int high = kHexValues[t[i]];
      if (high < 0) RaiseFormError(TByteForm::HexPairs, Text, i, "no hexadecimal digit");
      // Tested before t[i + 1] is read as a digit. "123" fails here at offset 2, as pairs do not
      // reach across a separator or the end.
      if (i + 1 == n || IsHexSeparator(t[i + 1]))
        RaiseFormError(TByteForm::HexPairs, Text, i, "a digit alone");
      const int low = kHexValues[t[i + 1]];
      if (low < 0) RaiseFormError(TByteForm::HexPairs, Text, i + 1, "no hexadecimal digit");
      bytes.push_back(static_cast<char>(high << 4 | low));
      i += 2;
    }
  }
  return BlockOfDecoded(bytes);
}

std::string DataToCArray(const TDataBlock& Block, const std::string& Name) {
  const size_t n = SizeOf(Block);
  std::string out = "const unsigned char " + Name + "[" + std::to_string(n) + "] = {\n";
  // Rounds up, so 13 bytes take 2 lines. The room below is then 2 * 5 + 13 * 6 = 88 characters, of
  // which 86 are used, because the first byte of a line has no blank before it.
  const size_t lines = (n + kCArrayBytesPerLine - 1) / kCArrayBytesPerLine;
  const size_t head = out.size();
  // Each line: four blanks, then "0xHH," for each byte with a blank between, and LF.
  out.resize(head + lines * 5 + n * 6);
  // Taken after resize(), which may move the characters.
  char* to = out.data() + head;
  for (size_t i = 0; i < n; ++i) {
    const bool first = i % kCArrayBytesPerLine == 0;
    if (first) {
      std::memcpy(to, "    ", 4);
      to += 4;
    } else {
      *to++ = ' ';
    }
    to[0] = '0';
    to[1] = 'x';
    std::memcpy(to + 2, &kHexPairs[2 * Block.Data[i]], 2);
    to[4] = ',';
    to += 5;
    if ((i + 1) % kCArrayBytesPerLine == 0 || i + 1 == n) *to++ = '\n';
  }
  // Cuts off the spare character of each line, which would otherwise stay as a zero byte.
  out.resize(static_cast<size_t>(to - out.data()));
  out += "};\n";
  return out;
}

// Each run of other characters becomes one underscore, and none stays at either end: "1st
// file.txt" gives "data_1st_file_txt".
std::string CIdentifier(const std::string& Name) {
  const auto* d = reinterpret_cast<const uint8_t*>(Name.data());
  const auto n = static_cast<int32_t>(std::min<size_t>(Name.size(), std::numeric_limits<int32_t>::max()));
  std::string out;
  bool gap = false;
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t c = d[i];
    // The type is checked too, because the trail byte of a double-byte character may have the
    // value of an ASCII letter.
    const bool word = DataByteType(d, n, i) == kSingleByte &&
                      ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '_');
    if (!word) {
      gap = true;
      continue;
    }
    if (gap && !out.empty()) out += '_';
    gap = false;
    out += static_cast<char>(c);
  }
  while (!out.empty() && out.back() == '_') out.pop_back();
  while (!out.empty() && out.front() == '_') out.erase(0, 1);
  if (out.empty()) return "data";
  // Comes after the trimming, which can bring a digit to the front: "_1" becomes "1" and then
  // "data_1".
  if (out[0] >= '0' && out[0] <= '9') return "data_" + out;
  return out;
}

std::string DataToBase64(const TDataBlock& Block) {
  const size_t n = SizeOf(Block);
  const uint8_t* d = Block.Data;
  // Every started group of three bytes takes four characters. Filling with "=" puts the padding in
  // place, and the code below overwrites what holds digits.
  std::string out((n + 2) / 3 * 4, '=');
  char* to = out.data();
  size_t i = 0;
  for (; i + 3 <= n; i += 3, to += 4) {
    // Three bytes make 24 bits, read as four digits of 6: 1, 2, 3 give the values 0, 16, 8, 3,
    // hence "AQID".
    const uint32_t v = uint32_t{d[i]} << 16 | uint32_t{d[i + 1]} << 8 | d[i + 2];
    to[0] = kBase64Digits[v >> 18];
    to[1] = kBase64Digits[v >> 12 & 63];
    to[2] = kBase64Digits[v >> 6 & 63];
    to[3] = kBase64Digits[v & 63];
  }
  // One byte left gives two digits and two "=", two bytes give three digits and one "=". The
  // missing bits are zero: a single byte 1 becomes "AQ==".
  if (i < n) {
    const uint32_t v = uint32_t{d[i]} << 16 | (i + 1 < n ? uint32_t{d[i + 1]} << 8 : 0);
    to[0] = kBase64Digits[v >> 18];
    to[1] = kBase64Digits[v >> 12 & 63];
    if (i + 1 < n) to[2] = kBase64Digits[v >> 6 & 63];
  }
  return out;
}

// Blanks are skipped anywhere, and the padding may be absent: "AQ" and "AQ==" both give the byte
// 1.
TDataBlock Base64ToData(const std::string& Text) {
  const auto* t = reinterpret_cast<const uint8_t*>(Text.data());
  const size_t n = Text.size();
  std::string bytes;
  bytes.reserve(n / 4 * 3 + 3);
  uint32_t bits = 0;
  int digits = 0;        // digits of the current group of four
  size_t lastDigit = 0;  // where the last digit stood
  size_t padding = n;    // where the first "=" stood, n while none came
  for (size_t i = 0; i < n; ++i) {
    const uint8_t c = t[i];
    if (IsBlank(c)) continue;
    if (c == '=') {
      if (padding == n) padding = i;
      continue;
    }
    const int value = kBase64Values[c];
    if (value < 0) RaiseFormError(TByteForm::Base64, Text, i, "no Base64 digit");
    if (padding != n) RaiseFormError(TByteForm::Base64, Text, i, "data after \"=\"");
    bits = bits << 6 | static_cast<uint32_t>(value);
    lastDigit = i;
    if (++digits == 4) {
      // The casts keep the low 8 bits of each shifted value, so no masks are needed.
      bytes.push_back(static_cast<char>(bits >> 16));
      bytes.push_back(static_cast<char>(bits >> 8));
      bytes.push_back(static_cast<char>(bits));
      bits = 0;
      digits = 0;
    }
  }
  // The last group: two digits give one byte, three give two; one alone gives none.
  if (digits == 1) RaiseFormError(TByteForm::Base64, Text, lastDigit, "a digit alone");
  if (digits >= 2) {
    // Moves the digits to where a full group would have them: "AQ" leaves 16, shifted by 12 it is
    // 65536, and the top byte is 1. Bits left over below the last whole byte are dropped.
    bits <<= 6 * (4 - digits);
    bytes.push_back(static_cast<char>(bits >> 16));
    if (digits == 3) bytes.push_back(static_cast<char>(bits >> 8));
  }
  return BlockOfDecoded(bytes);
}

}  // namespace karometto
