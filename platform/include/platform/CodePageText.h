// CodePageText.h: byte strings of the system code page to and from UTF-8, losslessly.
//
// Every byte string converts to UTF-8 and back to the very same bytes. A lead byte and the
// byte after it are one character when that byte is a trail byte of the code page (one
// that completes some character of it). A byte, or such a pair, that the code page cannot
// decode, or that decodes to a character which encodes back to other bytes (the duplicate
// codes of code page 932, say), becomes one private character per byte, U+F0000 + the
// byte's value, and turns back into that byte; a lead byte without a trail byte after it
// stands alone the same way. So what a byte looks like depends on the bytes of its own
// character only, never on the bytes after it, and text shown in a window and taken back
// from it keeps its bytes.
#pragma once

#include <string>
#include <string_view>

namespace karometto {

// CodePageToUtf8() decodes the bytes of the system code page (CodePage.h). Never fails.
//   EXPECT_EQ(CodePageToUtf8("\x82\xA0"), "あ");            // code page 932
//   EXPECT_EQ(CodePageToUtf8("\xFF"), "\U000F00FF");
//   EXPECT_EQ(CodePageToUtf8("A\x87\x90" "B"), "A\U000F0087\U000F0090B");  // 87 90 encodes as 81 E0
std::string CodePageToUtf8(std::string_view Bytes);

// AppendCodePageAsUtf8() appends to Out the UTF-8 of Bytes, one piece of a longer run, and
// returns how many bytes it took: all of them, except that, unless Last, a lead byte at
// the end waits for the next piece, whose first byte may be its second. A run converted
// piece by piece this way gives what CodePageToUtf8() gives for all of it.
size_t AppendCodePageAsUtf8(std::string_view Bytes, bool Last, std::string& Out);

// Utf8ToCodePage() encodes UTF-8 text in the system code page. Raises EConvertError naming
// the first character that the code page cannot hold (an emoji, say), or when the text is
// no valid UTF-8.
std::string Utf8ToCodePage(std::string_view Utf8);

// CodePageSettingError() checks the environment variable KAROMETTO_CODEPAGE that
// SystemCodePage() reads (CodePage.h). It returns "" when the variable is unset or empty,
// or names by a positive number a code page that the system's converter (iconv) knows as
// "CP<number>"; otherwise a message naming the value:
//   KAROMETTO_CODEPAGE "abc" is not a code page number
//   KAROMETTO_CODEPAGE "12345": the system converts no code page 12345 (iconv "CP12345")
std::string CodePageSettingError();

// The first code point of the private range that stands for undecodable bytes.
inline constexpr char32_t kRawByteBase = 0xF0000;

}  // namespace karometto
