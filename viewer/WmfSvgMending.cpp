// libwmf's SVG device writes what it was given without escaping and without namespaces;
// this makes its output well-formed before Qt SVG reads it.
#include "PictureDecoders.h"

#include <QString>

namespace karometto::pictures {
namespace {

const QString kNamespaces = QStringLiteral(
    " xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\"");

void DeclareNamespaces(QString& svg) {
  const qsizetype root = svg.indexOf(QLatin1String("<svg"));
  if (root < 0) return;
  const qsizetype tagEnd = svg.indexOf(QLatin1Char('>'), root);
  if (tagEnd < 0 || svg.mid(root, tagEnd - root).contains(QLatin1String("xmlns="))) return;
  svg.insert(root + 4, kNamespaces);
}

// The text is whatever bytes the metafile held: escape the markup characters and replace
// the control characters XML does not allow even as references.
QString EscapeText(QStringView text) {
  QString escaped;
  escaped.reserve(text.size());
  for (QChar c : text) {
    switch (c.unicode()) {
      case '&': escaped += QLatin1String("&amp;"); break;
      case '<': escaped += QLatin1String("&lt;"); break;
      case '>': escaped += QLatin1String("&gt;"); break;
      case '\t':
      case '\n':
      case '\r': escaped += c; break;
      default: escaped += c.unicode() < 0x20 ? QChar(QChar::ReplacementCharacter) : c;
    }
  }
  return escaped;
}

void EscapeTexts(QString& svg) {
  const QLatin1String open("<text"), close("</text>");
  qsizetype from = 0;
  while ((from = svg.indexOf(open, from)) >= 0) {
    const qsizetype contentStart = svg.indexOf(QLatin1Char('>'), from);
    if (contentStart < 0) return;
    const qsizetype contentEnd = svg.indexOf(close, contentStart + 1);
    if (contentEnd < 0) return;
    const QString escaped = EscapeText(QStringView(svg).mid(contentStart + 1, contentEnd - contentStart - 1));
    svg.replace(contentStart + 1, contentEnd - contentStart - 1, escaped);
    from = contentStart + 1 + escaped.size() + close.size();
  }
}

// An image is placed by x, y, width and height and then scaled again by a transform that
// repeats them; without the transform it lands where the metafile put it.
void DropImageTransforms(QString& svg) {
  const QLatin1String open("<image"), attribute("transform=\"");
  qsizetype from = 0;
  while ((from = svg.indexOf(open, from)) >= 0) {
    const qsizetype tagEnd = svg.indexOf(QLatin1Char('>'), from);
    if (tagEnd < 0) return;
    const qsizetype name = svg.indexOf(attribute, from);
    if (name >= 0 && name < tagEnd) {
      const qsizetype valueEnd = svg.indexOf(QLatin1Char('"'), name + attribute.size());
      if (valueEnd < 0 || valueEnd > tagEnd) return;
      svg.remove(name, valueEnd + 1 - name);  // the whitespace before it still separates
    }
    from += open.size();
  }
}

}  // namespace

QByteArray MendWmfSvg(const QByteArray& svg) {
  QString text = QString::fromLatin1(svg);
  DeclareNamespaces(text);
  EscapeTexts(text);
  DropImageTransforms(text);
  return text.toUtf8();
}

}  // namespace karometto::pictures
