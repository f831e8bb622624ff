// libwmf's SVG device writes what it was given without escaping and without namespaces;
// this makes its output well-formed before Qt SVG reads it.
#include "PictureDecoders.h"

#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <iterator>
#include <utility>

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

// A window whose extent is negative turns the drawing over (y grows upwards, say); libwmf
// then writes boxes with a negative width or height and ellipses with a negative radius,
// which SVG does not draw at all. Such a box is written the right way round.
QString BoxTheRightWayRound(const QString& tag) {
  static const QRegularExpression attribute(QStringLiteral("\\s(x|y|width|height|rx|ry)=\"([-+.0-9eE]+)\""));
  struct Found {
    qsizetype at = -1, length = 0;  // of the value
    double value = 0;
    bool turned = false;
  };
  Found x, y, width, height, rx, ry;
  for (auto it = attribute.globalMatch(tag); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    const QString name = match.captured(1);
    Found& found = name == QLatin1String("x")        ? x
                   : name == QLatin1String("y")      ? y
                   : name == QLatin1String("width")  ? width
                   : name == QLatin1String("height") ? height
                   : name == QLatin1String("rx")     ? rx
                                                     : ry;
    found = {match.capturedStart(2), match.capturedLength(2), match.captured(2).toDouble()};
  }
  for (auto [size, position] : {std::pair{&width, &x}, std::pair{&height, &y}}) {
    if (size->at < 0 || size->value >= 0) continue;
    if (position->at >= 0) {
      position->value += size->value;
      position->turned = true;
    }
    size->value = -size->value;
    size->turned = true;
  }
  for (Found* radius : {&rx, &ry}) {
    if (radius->at < 0 || radius->value >= 0) continue;
    radius->value = -radius->value;
    radius->turned = true;
  }
  // Replaced from the last to the first, so that the places found stay right.
  Found* byPlace[] = {&x, &y, &width, &height, &rx, &ry};
  std::sort(std::begin(byPlace), std::end(byPlace), [](const Found* a, const Found* b) { return a->at > b->at; });
  QString mended = tag;
  for (const Found* found : byPlace) {
    if (found->turned) mended.replace(found->at, found->length, QString::number(found->value, 'f', 6));
  }
  return mended;
}

void SetBoxesTheRightWayRound(QString& svg) {
  for (const QLatin1String open : {QLatin1String("<rect"), QLatin1String("<ellipse"), QLatin1String("<image")}) {
    qsizetype from = 0;
    while ((from = svg.indexOf(open, from)) >= 0) {
      const qsizetype tagEnd = svg.indexOf(QLatin1Char('>'), from);
      if (tagEnd < 0) return;
      const QString mended = BoxTheRightWayRound(svg.mid(from, tagEnd - from));
      svg.replace(from, tagEnd - from, mended);
      from += mended.size();
    }
  }
}

}  // namespace

QByteArray MendWmfSvg(const QByteArray& svg) {
  QString text = QString::fromLatin1(svg);
  DeclareNamespaces(text);
  EscapeTexts(text);
  DropImageTransforms(text);
  SetBoxesTheRightWayRound(text);
  return text.toUtf8();
}

}  // namespace karometto::pictures
