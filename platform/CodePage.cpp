/*
 * Reads the process's code page from the environment and tells which bytes open a double-byte
 * character in it. Each is worked out at the first call and kept in a static, so a later change of
 * the variable has no effect.
 */
#include "platform/CodePage.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace karometto {
namespace {

constexpr int kDefaultCodePage = 932;

int ReadCodePageSetting() {
  const char* text = std::getenv("KAROMETTO_CODEPAGE");
  if (text == nullptr || *text == '\0') return kDefaultCodePage;
  int value = 0;
  const char* end = text + std::strlen(text);
  auto [rest, error] = std::from_chars(text, end, value);
  // rest != end refuses trailing characters: "949x" gives the default, as do "0" and an
  // overflowing number.
  if (error != std::errc() || rest != end || value <= 0) return kDefaultCodePage;
  return value;
}

}  // namespace

TByteSet LeadBytesOfCodePage(int CodePage) {
  switch (CodePage) {
    case 932:
      return TByteSet{{0x81, 0x9F}, {0xE0, 0xFC}};
    case 936:
    case 949:
    case 950:
      return TByteSet{{0x81, 0xFE}};
    default:
      return TByteSet{};
  }
}

int SystemCodePage() {
  static const int codePage = ReadCodePageSetting();
  return codePage;
}

const TByteSet& SystemLeadBytes() {
  static const TByteSet leadBytes = LeadBytesOfCodePage(SystemCodePage());
  return leadBytes;
}

}  // namespace karometto
