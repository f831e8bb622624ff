#include "platform/CodePageText.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/CodePage.h"
#include "platform/Exceptions.h"

namespace karometto {
namespace {

std::string CharsetOf(int CodePage) {
  return "CP" + std::to_string(CodePage);
}

// The longest UTF-8 that one step of the decoder writes: two private characters.
constexpr size_t kMaxStepBytes = 8;

// One code page's characters, built once with iconv and kept only where decoding and
// encoding are each other's inverse.
class TCodePageTables {
 public:
  static constexpr char32_t kNone = 0xFFFFFFFF;    // no character of its own: raw bytes
  static constexpr char32_t kNoPair = 0xFFFFFFFE;  // a lead byte, then a byte that is no trail

  TCodePageTables() {
    const TByteSet& lead = SystemLeadBytes();
    iconv_t decoder = iconv_open("UTF-32LE", CharsetOf(SystemCodePage()).c_str());
    if (decoder == reinterpret_cast<iconv_t>(-1)) decoder = iconv_open("UTF-32LE", "ISO-8859-1");
    for (int b = 0; b < 256; ++b) {
      const char bytes[1] = {static_cast<char>(b)};
      Single[b] = lead.Contains(static_cast<uint8_t>(b)) ? kNone : Decode(decoder, bytes, 1);
    }
    // A trail byte is one that completes some character after some lead byte.
    std::array<bool, 256> trail{};
    Pairs.assign(256 * 256, kNoPair);
    for (int l = 0; l < 256; ++l) {
      if (!lead.Contains(static_cast<uint8_t>(l))) continue;
      for (int t = 0; t < 256; ++t) {
        const char bytes[2] = {static_cast<char>(l), static_cast<char>(t)};
        Pairs[l * 256 + t] = Decode(decoder, bytes, 2);
        if (Pairs[l * 256 + t] != kNone) trail[t] = true;
      }
    }
    iconv_close(decoder);
    for (int l = 0; l < 256; ++l) {
      if (!lead.Contains(static_cast<uint8_t>(l))) continue;
      for (int t = 0; t < 256; ++t) {
        if (!trail[t]) Pairs[l * 256 + t] = kNoPair;
      }
    }
    // Keep only what round-trips: the encoder below is the inverse of this decoder.
    iconv_t encoder = iconv_open(CharsetOf(SystemCodePage()).c_str(), "UTF-32LE");
    if (encoder == reinterpret_cast<iconv_t>(-1)) encoder = iconv_open("ISO-8859-1", "UTF-32LE");
    for (int b = 0; b < 256; ++b) {
      if (Single[b] == kNone) continue;
      const std::string bytes(1, static_cast<char>(b));
      if (Encode(encoder, Single[b]) == bytes && Reverse.emplace(Single[b], bytes).second)
        continue;
      Single[b] = kNone;
    }
    for (int code = 0; code < 256 * 256; ++code) {
      if (Pairs[code] == kNone || Pairs[code] == kNoPair) continue;
      const std::string bytes{static_cast<char>(code >> 8), static_cast<char>(code & 255)};
      if (Encode(encoder, Pairs[code]) == bytes && Reverse.emplace(Pairs[code], bytes).second)
        continue;
      Pairs[code] = kNone;
    }
    iconv_close(encoder);
    for (int b = 0; b < 0x80; ++b) Ascii[b] = Single[b] == static_cast<char32_t>(b);
  }

  std::array<char32_t, 256> Single{};  // the character of each single byte, or kNone
  std::vector<char32_t> Pairs;         // lead * 256 + byte: the character, kNone or kNoPair
  std::array<bool, 256> Ascii{};       // bytes that are the ASCII character of their value
  std::unordered_map<char32_t, std::string> Reverse;

 private:
  static char32_t Decode(iconv_t Decoder, const char* Bytes, size_t Length) {
    if (Decoder == reinterpret_cast<iconv_t>(-1)) return kNone;
    iconv(Decoder, nullptr, nullptr, nullptr, nullptr);
    char in[2];
    std::copy(Bytes, Bytes + Length, in);
    char out[8];
    char* inPtr = in;
    char* outPtr = out;
    size_t inLeft = Length, outLeft = sizeof out;
    if (iconv(Decoder, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) ||
        inLeft != 0 || outLeft != 4)
      return kNone;
    const auto* u = reinterpret_cast<unsigned char*>(out);
    return char32_t(u[0]) | char32_t(u[1]) << 8 | char32_t(u[2]) << 16 | char32_t(u[3]) << 24;
  }

  static std::string Encode(iconv_t Encoder, char32_t Code) {
    if (Encoder == reinterpret_cast<iconv_t>(-1)) return {};
    iconv(Encoder, nullptr, nullptr, nullptr, nullptr);
    char in[4] = {static_cast<char>(Code), static_cast<char>(Code >> 8),
                  static_cast<char>(Code >> 16), static_cast<char>(Code >> 24)};
    char out[8];
    char* inPtr = in;
    char* outPtr = out;
    size_t inLeft = 4, outLeft = sizeof out;
    if (iconv(Encoder, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) return {};
    return std::string(out, sizeof out - outLeft);
  }
};

const TCodePageTables& Tables() {
  static const TCodePageTables tables;
  return tables;
}

// PutUtf8() writes Code as UTF-8 at Out and returns the end of what it wrote.
char* PutUtf8(char* Out, char32_t Code) {
  if (Code < 0x80) {
    *Out++ = static_cast<char>(Code);
  } else if (Code < 0x800) {
    *Out++ = static_cast<char>(0xC0 | Code >> 6);
    *Out++ = static_cast<char>(0x80 | (Code & 0x3F));
  } else if (Code < 0x10000) {
    *Out++ = static_cast<char>(0xE0 | Code >> 12);
    *Out++ = static_cast<char>(0x80 | (Code >> 6 & 0x3F));
    *Out++ = static_cast<char>(0x80 | (Code & 0x3F));
  } else {
    *Out++ = static_cast<char>(0xF0 | Code >> 18);
    *Out++ = static_cast<char>(0x80 | (Code >> 12 & 0x3F));
    *Out++ = static_cast<char>(0x80 | (Code >> 6 & 0x3F));
    *Out++ = static_cast<char>(0x80 | (Code & 0x3F));
  }
  return Out;
}

// Reads one code point at P, or raises for a malformed sequence.
char32_t GetUtf8(std::string_view Text, size_t& P) {
  const auto b = static_cast<unsigned char>(Text[P]);
  const int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2
                  : (b & 0xF8) == 0xF0 ? 3 : -1;
  if (extra < 0 || P + extra >= Text.size()) throw EConvertError("The text is not valid UTF-8");
  char32_t code = extra == 0 ? b : b & (0x3F >> extra);
  for (int i = 1; i <= extra; ++i) {
    const auto c = static_cast<unsigned char>(Text[P + i]);
    if ((c & 0xC0) != 0x80) throw EConvertError("The text is not valid UTF-8");
    code = code << 6 | (c & 0x3F);
  }
  P += extra + 1;
  return code;
}

// The end of the run of bytes from P on that stand for their own ASCII character.
size_t AsciiRunEnd(const TCodePageTables& Tables, std::string_view Text, size_t P) {
  while (P < Text.size() && Tables.Ascii[static_cast<unsigned char>(Text[P])]) ++P;
  return P;
}

// Makes room in Out for Length more bytes after its first Used ones.
void MakeRoom(std::string& Out, size_t Used, size_t Length) {
  if (Out.size() - Used < Length) Out.resize(std::max(Out.size() + Out.size() / 2, Used + Length));
}

}  // namespace

size_t AppendCodePageAsUtf8(std::string_view Bytes, bool Last, std::string& Out) {
  const TCodePageTables& tables = Tables();
  const auto* in = reinterpret_cast<const unsigned char*>(Bytes.data());
  const size_t length = Bytes.size();
  size_t used = Out.size();
  Out.resize(used + length + length / 2);
  size_t p = 0;
  while (p < length) {
    const unsigned b = in[p];
    if (tables.Ascii[b]) {  // the common case, copied in runs
      const size_t runEnd = AsciiRunEnd(tables, Bytes, p + 1);
      MakeRoom(Out, used, runEnd - p);
      char* write = Out.data() + used;
      for (; p < runEnd; ++p) *write++ = static_cast<char>(in[p]);
      used = write - Out.data();
      continue;
    }
    char32_t code = tables.Single[b];
    // A lead byte at the end of a piece waits for the byte after it.
    if (code == TCodePageTables::kNone && p + 1 == length && !Last) break;
    MakeRoom(Out, used, kMaxStepBytes);
    char* write = Out.data() + used;
    size_t step = 1;
    if (code == TCodePageTables::kNone && p + 1 < length) {
      const unsigned trail = in[p + 1];
      const char32_t pair = tables.Pairs[b * 256 + trail];
      if (pair != TCodePageTables::kNoPair) {
        step = 2;
        code = pair;
        if (pair == TCodePageTables::kNone) {
          // A character of two bytes without a character of its own: both bytes stay raw, so
          // the trail byte is never paired with the byte after it.
          write = PutUtf8(write, kRawByteBase + b);
          code = kRawByteBase + trail;
        }
      }
    }
    if (code == TCodePageTables::kNone) code = kRawByteBase + b;
    used = PutUtf8(write, code) - Out.data();
    p += step;
  }
  Out.resize(used);
  return p;
}

std::string CodePageToUtf8(std::string_view Bytes) {
  std::string out;
  AppendCodePageAsUtf8(Bytes, true, out);
  return out;
}

std::string CodePageSettingError() {
  const char* text = std::getenv("KAROMETTO_CODEPAGE");
  if (text == nullptr || *text == '\0') return {};
  const std::string named = std::string("KAROMETTO_CODEPAGE \"") + text + "\"";
  int value = 0;
  const char* end = text + std::strlen(text);
  const auto [rest, error] = std::from_chars(text, end, value);
  if (error != std::errc() || rest != end || value <= 0) return named + " is not a code page number";
  const std::string charset = CharsetOf(value);
  for (const auto& [to, from] : {std::pair{"UTF-32LE", charset.c_str()}, std::pair{charset.c_str(), "UTF-32LE"}}) {
    const iconv_t converter = iconv_open(to, from);
    if (converter == reinterpret_cast<iconv_t>(-1))
      return named + ": the system converts no code page " + std::to_string(value) + " (iconv \"" +
             charset + "\")";
    iconv_close(converter);
  }
  return {};
}

std::string Utf8ToCodePage(std::string_view Utf8) {
  const TCodePageTables& tables = Tables();
  std::string out;
  out.reserve(Utf8.size());
  for (size_t p = 0; p < Utf8.size();) {
    if (tables.Ascii[static_cast<unsigned char>(Utf8[p])]) {
      const size_t runEnd = AsciiRunEnd(tables, Utf8, p);
      out.append(Utf8.substr(p, runEnd - p));
      p = runEnd;
      continue;
    }
    const char32_t code = GetUtf8(Utf8, p);
    if (code >= kRawByteBase && code < kRawByteBase + 256) {
      out += static_cast<char>(code - kRawByteBase);
      continue;
    }
    auto found = tables.Reverse.find(code);
    if (found == tables.Reverse.end()) {
      char name[16];
      std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code));
      char character[4];
      throw EConvertError("The character " + std::string(character, PutUtf8(character, code)) +
                              " (" + name + ") cannot be written in code page " +
                              std::to_string(SystemCodePage()),
                          code, SystemCodePage());
    }
    out += found->second;
  }
  return out;
}

}  // namespace karometto
