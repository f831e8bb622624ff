/*
 * Turns text into bytes in one of three ways; notation goes through a data block, which is freed
 * once its bytes are in the string.
 */
#include "TextBytes.h"

#include "QtText.h"
#include "datalist/Notation.h"

namespace karometto {

std::string TextBytes(const QString& Text, TTextKind Kind) {
  switch (Kind) {
    case TTextKind::CodePage:
      return FromQString(Text);
    case TTextKind::Notation: {
      TDataBlock block = TextToData(FromQString(Text), true);
      std::string bytes = BytesOf(block);
      FreeData(block);
      return bytes;
    }
    case TTextKind::Utf8:
      return Text.toStdString();
  }
  return {};
}

}  // namespace karometto
