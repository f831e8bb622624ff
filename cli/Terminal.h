// Terminal.h: text between the code page of the lists and the user's terminal, as the
// locale says (LC_ALL, LC_CTYPE, LANG).
#pragma once

#include <string>

#include "cli/Arguments.h"

namespace karometto::cli {

// UseLocale() takes the character set of the locale that the environment names; call it
// once at the start.
void UseLocale();

// LocaleIsUtf8() tells whether the locale's character set is UTF-8 (nl_langinfo(CODESET)).
bool LocaleIsUtf8();

// ShowsUtf8() tells whether text of the code page goes out as UTF-8: --utf8 forces it,
// --raw forbids it, else it does when standard output is a terminal and the locale's
// character set is UTF-8.
bool ShowsUtf8(const TArguments& Args);

// ArgumentText() gives text typed on the command line (a comment, a pattern) as the code
// page's bytes: converted from UTF-8 when the locale's character set is UTF-8 or plain
// ASCII (the "C" locale, whose terminals mostly send UTF-8), taken as it is when the
// locale has another character set, which is then the code page's. Raises EConvertError
// naming What for text that is no UTF-8 or that the code page cannot hold.
std::string ArgumentText(const std::string& Text, const char* What);

}  // namespace karometto::cli
