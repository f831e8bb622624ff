/*
 * Turns a block into what other programs can take, and their data back into the bytes of a block.
 * Going out, CopyText() writes the text form and BlockMimeData() packs it with the raw bytes and
 * the comment. Coming in, ReadIncoming() tries the richest form first and falls to the next one
 * when a form is absent or unusable, with text last. Nothing here changes the list.
 */
#include "ClipboardForms.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QMimeData>
#include <QUrl>

#include "QtText.h"
#include "TextBytes.h"
#include "datalist/ByteForms.h"
#include "datalist/Notation.h"
#include "infolist/InfoList.h"

namespace karometto {
namespace {

// The bytes that a reader of ByteForms.h gives back for Text.
template <class TReader>
std::string Decoded(TReader Reader, const QString& Text) {
  TDataBlock block = Reader(Text.toStdString());
  std::string bytes = BytesOf(block);
  // The reader's block is released by hand, once its bytes are in the string.
  FreeData(block);
  return bytes;
}

std::string FromText(const QString& Text, TPasteForm Form) {
  switch (Form) {
    case TPasteForm::Text:
      return TextBytes(Text, TTextKind::CodePage);
    case TPasteForm::Notation:
      return TextBytes(Text, TTextKind::Notation);
    case TPasteForm::HexPairs:
      return Decoded(HexPairsToData, Text);
    case TPasteForm::Base64:
      return Decoded(Base64ToData, Text);
  }
  return {};
}

QStringList LocalFiles(const QMimeData& Mime) {
  QStringList files;
  for (const QUrl& url : Mime.urls()) {
    // One address that is not a local file empties the whole result, so a mixed selection is never
    // taken in part; ReadIncoming() then tries the other forms.
    if (!url.isLocalFile()) return {};
    files << url.toLocalFile();
  }
  return files;
}

}  // namespace

QString CopyText(TInfoList& List, int32_t Index, TCopyForm Form, TViewMode Mode) {
  const TInfoBlock block = List.GetBlock(Index);
  const TDataBlock data{block.Data, block.Size};
  // View is settled here into a concrete form where one suits better: the text view becomes the
  // notation that reads back to the block, the crystal view the clean text. The case for View
  // below thus serves only the remaining modes.
  if (Form == TCopyForm::View) {
    if (Mode == TViewMode::Text) Form = TCopyForm::Notation;
    if (Mode == TViewMode::Crystal) Form = TCopyForm::Unicode;
  }
  switch (Form) {
    case TCopyForm::View: {
      QString text = ToReadableQString(List.GetView(Mode, Index));
      if (Mode == TViewMode::Dump) text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
      return text;
    }
    case TCopyForm::Notation:
      return ToQString(DataToLosslessText(data, List.DataOption()));
    case TCopyForm::HexPairs:
      return QString::fromLatin1(DataToHexPairs(data));
    case TCopyForm::CArray:
      return QString::fromLatin1(DataToCArray(data, CIdentifier(block.Comment)));
    case TCopyForm::Base64:
      return QString::fromLatin1(DataToBase64(data));
    case TCopyForm::Unicode:
      return ToReadableQString(List.GetCrystalView(Index));
  }
  return {};
}

QMimeData* BlockMimeData(const TDataBlock& Block, const std::string& Comment, const QString& Text) {
  auto* mime = new QMimeData;
  mime->setData(QString::fromLatin1(kOctetStreamMime),
                QByteArray(reinterpret_cast<const char*>(Block.Data), Block.Size));
  mime->setData(QString::fromLatin1(kCommentMime), QByteArray::fromStdString(Comment));
  // Tests for null and not for empty: an empty text that is not null is still offered as text.
  if (!Text.isNull()) mime->setText(Text);
  return mime;
}

TIncoming ReadIncoming(const QMimeData& Mime, TPasteForm Form, bool TextOnly) {
  TIncoming in;
  if (!TextOnly) {
    if (Mime.hasUrls()) {
      in.Paths = LocalFiles(Mime);
      // Addresses without a usable path do not end the reading, so a dragged web link can still
      // arrive as its text.
      if (!in.Paths.isEmpty()) {
        in.Kind = TIncoming::Files;
        return in;
      }
    }
    if (Mime.hasFormat(QString::fromLatin1(kOctetStreamMime))) {
      in.Kind = TIncoming::Block;
      in.Bytes = Mime.data(QString::fromLatin1(kOctetStreamMime)).toStdString();
      // Empty when the data comes from a program that does not set this type.
      in.Comment = Mime.data(QString::fromLatin1(kCommentMime)).toStdString();
      return in;
    }
    if (Mime.hasImage()) {
      const QImage image = qvariant_cast<QImage>(Mime.imageData());
      QByteArray png;
      QBuffer buffer(&png);
      buffer.open(QIODevice::WriteOnly);
      // A picture that cannot be decoded or written as PNG falls through to the text, if there is
      // any.
      if (!image.isNull() && image.save(&buffer, "PNG")) {
        in.Kind = TIncoming::Block;
        in.Bytes = png.toStdString();
        in.Comment = FromQString(PictureComment());
        return in;
      }
    }
  }
  // Without text the kind stays Nothing. Empty text still counts as a block, of whatever bytes its
  // form gives.
  if (Mime.hasText()) {
    in.Kind = TIncoming::Block;
    in.Bytes = FromText(Mime.text(), Form);
  }
  return in;
}

QString PictureComment() {
  return QStringLiteral("貼り付けた画像 ") +
         QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HHmmss")) +
         QStringLiteral(".png");
}

}  // namespace karometto
