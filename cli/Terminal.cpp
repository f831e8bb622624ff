#include "cli/Terminal.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>

#include "cli/Io.h"
#include "platform/CodePageText.h"
#include "platform/Exceptions.h"

namespace karometto::cli {
namespace {

const char* Charset() { return nl_langinfo(CODESET); }

}  // namespace

void UseLocale() { std::setlocale(LC_CTYPE, ""); }

bool LocaleIsUtf8() { return std::strcmp(Charset(), "UTF-8") == 0; }

bool ShowsUtf8(const TArguments& Args) {
  if (Args.Has("--raw")) return false;
  if (Args.Has("--utf8")) return true;
  return TOutput::IsTerminal() && LocaleIsUtf8();
}

std::string ArgumentText(const std::string& Text, const char* What) {
  if (!LocaleIsUtf8() && std::strcmp(Charset(), "ANSI_X3.4-1968") != 0) return Text;
  try {
    return Utf8ToCodePage(Text);
  } catch (const EConvertError& e) {
    throw EConvertError(std::string(What) + ": " + e.what());
  }
}

}  // namespace karometto::cli
