#include "cli/Terminal.h"

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstring>

#include "platform/CodePageText.h"
#include "platform/Exceptions.h"

namespace karometto::cli {
namespace {

const char* Charset() { return nl_langinfo(CODESET); }

// The C locale's character set, which holds no character of the code page's own.
bool LocaleIsAscii() { return std::strcmp(Charset(), "ANSI_X3.4-1968") == 0; }

// The length of the UTF-8 character that starts with Byte (1 for a byte that starts none).
size_t Utf8Length(unsigned char Byte) {
  return Byte >= 0xF0 ? 4 : Byte >= 0xE0 ? 3 : Byte >= 0xC0 ? 2 : 1;
}

// Convert() converts all of Text with Converter into Out. Where Replacement is given, a
// character that the target lacks becomes it; else the conversion fails (false).
bool Convert(iconv_t Converter, std::string_view Text, std::string& Out, const char* Replacement) {
  char* in = const_cast<char*>(Text.data());
  size_t inLeft = Text.size();
  char buffer[4096];
  while (inLeft > 0) {
    char* out = buffer;
    size_t outLeft = sizeof buffer;
    const size_t done = iconv(Converter, &in, &inLeft, &out, &outLeft);
    Out.append(buffer, static_cast<size_t>(out - buffer));
    if (done != static_cast<size_t>(-1) || errno == E2BIG) continue;
    if (Replacement == nullptr) return false;
    // A character that the target lacks (EILSEQ), or a piece of one (EINVAL).
    Out += Replacement;
    const size_t skip = std::min(Utf8Length(static_cast<unsigned char>(*in)), inLeft);
    in += skip;
    inLeft -= skip;
  }
  char* out = buffer;
  size_t outLeft = sizeof buffer;
  iconv(Converter, nullptr, nullptr, &out, &outLeft);  // the shift state's end
  Out.append(buffer, static_cast<size_t>(out - buffer));
  return true;
}

}  // namespace

void UseLocale() { std::setlocale(LC_CTYPE, ""); }

bool LocaleIsUtf8() { return std::strcmp(Charset(), "UTF-8") == 0; }

TShownText::TShownText(const TArguments& Args) {
  if (Args.Has("--raw") || (!Args.Has("--utf8") && LocaleIsAscii())) {
    Mode = TMode::Raw;
  } else if (Args.Has("--utf8") || LocaleIsUtf8()) {
    Mode = TMode::Utf8;
  } else {
    const iconv_t converter = iconv_open(Charset(), "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1))
      throw EConvertError(std::string("The locale's character set ") + Charset() +
                          " has no conversion here; --raw writes the code page's bytes");
    FromUtf8 = converter;
    Mode = TMode::Charset;
  }
}

TShownText::~TShownText() {
  if (FromUtf8 != nullptr) iconv_close(static_cast<iconv_t>(FromUtf8));
}

size_t TShownText::Append(std::string_view Bytes, bool Last, std::string& Out) {
  switch (Mode) {
    case TMode::Raw:
      Out += Bytes;
      return Bytes.size();
    case TMode::Utf8:
      return AppendCodePageAsUtf8(Bytes, Last, Out);
    case TMode::Charset:
      break;
  }
  Utf8.clear();
  const size_t taken = AppendCodePageAsUtf8(Bytes, Last, Utf8);
  Convert(static_cast<iconv_t>(FromUtf8), Utf8, Out, "?");
  return taken;
}

std::string ArgumentText(const std::string& Text, const char* What) {
  std::string utf8 = Text;
  if (!LocaleIsUtf8() && !LocaleIsAscii()) {
    const iconv_t converter = iconv_open("UTF-8", Charset());
    if (converter == reinterpret_cast<iconv_t>(-1))
      throw EConvertError(std::string(What) + ": the locale's character set " + Charset() +
                          " has no conversion here");
    utf8.clear();
    const bool converted = Convert(converter, Text, utf8, nullptr);
    iconv_close(converter);
    if (!converted)
      throw EConvertError(std::string(What) + ": the text is not of the locale's character set " +
                          Charset());
  }
  try {
    return Utf8ToCodePage(utf8);
  } catch (const EConvertError& e) {
    throw EConvertError(std::string(What) + ": " + e.what());
  }
}

}  // namespace karometto::cli
