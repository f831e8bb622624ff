#include "QtText.h"

#include <QFile>

namespace karometto {

// The private characters of CodePageText.h, U+F0000 to U+F00FF, are F3 B0 80 80 to
// F3 B0 83 BF in UTF-8.
QString ToReadableQString(const std::string& Bytes) {
  const std::string utf8 = CodePageToUtf8(Bytes);
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    if (i + 3 < utf8.size() && utf8[i] == '\xF3' && utf8[i + 1] == '\xB0' &&
        static_cast<uint8_t>(utf8[i + 2]) >= 0x80 && static_cast<uint8_t>(utf8[i + 2]) <= 0x83) {
      out += "\xEF\xBF\xBD";
      i += 4;
    } else {
      out += utf8[i++];
    }
  }
  return QString::fromStdString(out);
}

std::filesystem::path ToPath(const QString& FileName) {
  return std::filesystem::path(QFile::encodeName(FileName).toStdString());
}

}  // namespace karometto
