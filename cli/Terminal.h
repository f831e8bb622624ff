// Terminal.h: text between the code page of the lists and the user's terminal, as the
// locale says (LC_ALL, LC_CTYPE, LANG).
#pragma once

#include <string>
#include <string_view>

#include "cli/Arguments.h"

namespace karometto::cli {

// UseLocale() takes the character set of the locale that the environment names; call it
// once at the start.
void UseLocale();

// LocaleIsUtf8() tells whether the locale's character set is UTF-8 (nl_langinfo(CODESET)).
bool LocaleIsUtf8();

// TShownText writes text of the code page (comments, views) for standard output, as the
// locale says whatever standard output is: as UTF-8 under a UTF-8 locale, in the locale's
// character set under another (EUC-JP, say; a character that it lacks becomes "?"), and
// as the code page's bytes under the C locale, whose character set is ASCII. --utf8 and
// --raw (the code page's bytes) choose for the locale.
class TShownText {
 public:
  explicit TShownText(const TArguments& Args);
  ~TShownText();
  TShownText(const TShownText&) = delete;
  TShownText& operator=(const TShownText&) = delete;

  // Raw() tells whether the code page's bytes go out as they are.
  bool Raw() const { return Mode == TMode::Raw; }

  // Append() appends Bytes, one piece of a longer run, as shown to Out, and returns how
  // many bytes it took: all of them, except that, unless Last, a lead byte at the end waits
  // for the next piece.
  size_t Append(std::string_view Bytes, bool Last, std::string& Out);
  std::string Shown(std::string_view Bytes) {
    std::string out;
    Append(Bytes, true, out);
    return out;
  }

 private:
  enum class TMode { Raw, Utf8, Charset };
  TMode Mode;
  void* FromUtf8 = nullptr;  // iconv to the locale's character set
  std::string Utf8;          // a piece on its way there
};

// ArgumentText() gives text typed on the command line (a comment, a pattern) as the code
// page's bytes, converted from the locale's character set: UTF-8 under a UTF-8 locale and
// under the C locale (whose terminals mostly send UTF-8), else the locale's own. Raises
// EConvertError naming What for text that is not of that character set or that the code
// page cannot hold.
std::string ArgumentText(const std::string& Text, const char* What);

}  // namespace karometto::cli
