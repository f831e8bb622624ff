#include "platform/CodePageText.h"

#include <iconv.h>

#include <array>
#include <cstdio>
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

// One code page's characters, built once: the single bytes and the lead/trail pairs that
// decode to a character that encodes back to them.
class TCodePageTables {
 public:
  TCodePageTables() {
    const TByteSet& lead = SystemLeadBytes();
    iconv_t decoder = iconv_open("UTF-32LE", CharsetOf(SystemCodePage()).c_str());
    if (decoder == reinterpret_cast<iconv_t>(-1)) decoder = iconv_open("UTF-32LE", "ISO-8859-1");
    for (int b = 0; b < 256; ++b) {
      const char bytes[1] = {static_cast<char>(b)};
      Single[b] = lead.Contains(static_cast<uint8_t>(b)) ? kNone : Decode(decoder, bytes, 1);
    }
    Pairs.assign(256 * 256, kNone);
    for (int l = 0; l < 256; ++l) {
      if (!lead.Contains(static_cast<uint8_t>(l))) continue;
      for (int t = 0; t < 256; ++t) {
        const char bytes[2] = {static_cast<char>(l), static_cast<char>(t)};
        Pairs[l * 256 + t] = Decode(decoder, bytes, 2);
      }
    }
    iconv_close(decoder);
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
      if (Pairs[code] == kNone) continue;
      const std::string bytes{static_cast<char>(code >> 8), static_cast<char>(code & 255)};
      if (Encode(encoder, Pairs[code]) == bytes && Reverse.emplace(Pairs[code], bytes).second)
        continue;
      Pairs[code] = kNone;
    }
    iconv_close(encoder);
  }

  static constexpr char32_t kNone = 0xFFFFFFFF;
  std::array<char32_t, 256> Single{};  // the character of each single byte, or kNone
  std::vector<char32_t> Pairs;         // the character of each lead/trail pair, or kNone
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

void PutUtf8(std::string& Out, char32_t Code) {
  if (Code < 0x80) {
    Out += static_cast<char>(Code);
  } else if (Code < 0x800) {
    Out += static_cast<char>(0xC0 | Code >> 6);
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  } else if (Code < 0x10000) {
    Out += static_cast<char>(0xE0 | Code >> 12);
    Out += static_cast<char>(0x80 | (Code >> 6 & 0x3F));
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  } else {
    Out += static_cast<char>(0xF0 | Code >> 18);
    Out += static_cast<char>(0x80 | (Code >> 12 & 0x3F));
    Out += static_cast<char>(0x80 | (Code >> 6 & 0x3F));
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  }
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

}  // namespace

std::string CodePageToUtf8(std::string_view Bytes) {
  const TCodePageTables& tables = Tables();
  std::string out;
  out.reserve(Bytes.size() * 3 / 2);
  for (size_t p = 0; p < Bytes.size();) {
    const auto b = static_cast<unsigned char>(Bytes[p]);
    if (b < 0x80 && tables.Single[b] == b) {  // ASCII, the common case
      out += static_cast<char>(b);
      ++p;
      continue;
    }
    if (p + 1 < Bytes.size()) {
      const char32_t pair = tables.Pairs[b * 256 + static_cast<unsigned char>(Bytes[p + 1])];
      if (pair != TCodePageTables::kNone) {
        PutUtf8(out, pair);
        p += 2;
        continue;
      }
    }
    const char32_t single = tables.Single[b];
    PutUtf8(out, single == TCodePageTables::kNone ? kRawByteBase + b : single);
    ++p;
  }
  return out;
}

std::string Utf8ToCodePage(std::string_view Utf8) {
  const TCodePageTables& tables = Tables();
  std::string out;
  out.reserve(Utf8.size());
  for (size_t p = 0; p < Utf8.size();) {
    const char32_t code = GetUtf8(Utf8, p);
    if (code >= kRawByteBase && code < kRawByteBase + 256) {
      out += static_cast<char>(code - kRawByteBase);
      continue;
    }
    auto found = tables.Reverse.find(code);
    if (found == tables.Reverse.end()) {
      char name[16];
      std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code));
      std::string character;
      PutUtf8(character, code);
      throw EConvertError("The character " + character + " (" + name +
                          ") cannot be written in code page " + std::to_string(SystemCodePage()));
    }
    out += found->second;
  }
  return out;
}

}  // namespace karometto
