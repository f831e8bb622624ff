// TextBytes.h: the bytes of text that the user typed or pasted (in Unicode), read as the
// user chose: for find, the block list's filter and the clipboard.
#pragma once

#include <QString>

#include <string>

namespace karometto {

enum class TTextKind {
  CodePage,  // the characters in the code page, as the lists keep text
  Notation,  // binary notation: "~89504E47~" is the bytes 89 50 4E 47
  Utf8,      // the characters in UTF-8, for blocks that hold UTF-8 text
};

// TextBytes() is Text read as Kind. Raises EConvertError naming a character that the
// code page lacks (CodePage, Notation).
//   TextBytes("あ", TTextKind::CodePage) == "\x82\xA0"
//   TextBytes("あ", TTextKind::Utf8) == "\xE3\x81\x82"
std::string TextBytes(const QString& Text, TTextKind Kind);

}  // namespace karometto
