// ClipboardForms.h: a block as the window hands it to other programs (the clipboard, a
// drag) and what it takes from them (a paste, a drop).
//
// A copied block travels as its raw bytes (application/octet-stream), its comment (the
// window's own type, so that a paste into a window keeps it) and a text in one of the
// forms of TCopyForm. What comes in is read in this order: files of the file system, raw
// bytes, a picture (kept as PNG), text (read as TPasteForm says).
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>

#include "datalist/DataBlock.h"
#include "infolist/ViewMode.h"

class QMimeData;

namespace karometto {

class TInfoList;

inline constexpr char kOctetStreamMime[] = "application/octet-stream";
inline constexpr char kCommentMime[] = "application/x-karometto-comment";

// The text forms of a copied block.
enum class TCopyForm {
  View,      // the form of the view mode chosen in the window
  Notation,  // binary notation in its lossless form, which reads back to the block
  HexPairs,  // "61 62 00"
  CArray,    // a C definition named after the comment
  Base64,
  Unicode,   // the clean text, decoded from the code page
};

// The ways of reading text that comes in.
enum class TPasteForm {
  Text,      // the characters in the code page
  Notation,  // binary notation ("abc~00~")
  HexPairs,  // "61 62 00", "0x61, 0x62"
  Base64,
};

// The most bytes of a block that a copy writes as text too; a longer block goes as its raw
// bytes alone, for its text would be several times its size.
inline constexpr int32_t kCopyTextLimit = 16 << 20;

// CopyText() is block Index of List in Form, with the view Mode for TCopyForm::View. Line
// breaks of the dump are LF; the other forms keep the block's own. A character that the
// code page cannot decode stands as U+FFFD, except in the binary notation, which keeps
// the window's own private character so that a paste into a window gives it back. Raises
// ERangeError unless 0 <= Index < Count.
QString CopyText(TInfoList& List, int32_t Index, TCopyForm Form, TViewMode Mode);

// BlockMimeData() is what a copy of Block puts on the clipboard: its raw bytes, Comment,
// and Text unless it is null. The caller owns it.
QMimeData* BlockMimeData(const TDataBlock& Block, const std::string& Comment, const QString& Text);

// What a paste or a drop brings in.
struct TIncoming {
  enum TKind { Nothing, Files, Block };
  TKind Kind = Nothing;
  QStringList Paths;    // local files, in the order given (Kind Files)
  std::string Bytes;    // the new block (Kind Block)
  std::string Comment;  // its comment
};

// ReadIncoming() reads Mime in the order above; with TextOnly, only its text, in Form.
// Raises EConvertError for text with a character that the code page lacks (naming it),
// EFormError for text that is not of Form.
TIncoming ReadIncoming(const QMimeData& Mime, TPasteForm Form, bool TextOnly = false);

// PictureComment() is the comment of a pasted picture, named after the moment it came.
QString PictureComment();

}  // namespace karometto
