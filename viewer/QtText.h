// QtText.h: the list's byte strings as the widgets' text, and back, without losing a byte
// (CodePageText.h).
#pragma once

#include <QString>

#include <filesystem>
#include <string>

#include "platform/CodePageText.h"

namespace karometto {

inline QString ToQString(const std::string& Bytes) {
  return QString::fromStdString(CodePageToUtf8(Bytes));
}

// ToReadableQString() is ToQString() for other programs and for lists: each character that
// the code page cannot decode as U+FFFD instead of the private character that keeps its
// byte.
QString ToReadableQString(const std::string& Bytes);

// Raises EConvertError for a character that the code page cannot hold.
inline std::string FromQString(const QString& Text) {
  return Utf8ToCodePage(Text.toStdString());
}

// A path chosen in a dialog, in the file system's own encoding.
std::filesystem::path ToPath(const QString& FileName);

}  // namespace karometto
