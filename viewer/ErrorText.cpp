/*
 * Words a caught exception by rethrowing it and letting the catch clauses choose a function for
 * its type. That function builds the sentence from the values the exception carries; stream, range
 * and conversion errors without usable values fall back to the text of what(). ReasonText() takes
 * a shorter way for stream errors that have an errno value and otherwise hands the same exception
 * to ErrorText(). No state is kept between calls.
 */
#include "ErrorText.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "Messages.h"
#include "PictureLoader.h"
#include "datalist/ByteForms.h"
#include "platform/Exceptions.h"

namespace karometto {
namespace {

const QString kBreak = QStringLiteral("\r\n\r\n");

// A reason of the system (an errno value), in words.
QString SystemReasonText(int Error) {
  switch (Error) {
    case ENOENT: return QStringLiteral("ファイルまたはフォルダーがありません");
    case EACCES: return QStringLiteral("アクセスが許可されていません");
    case EPERM: return QStringLiteral("この操作は許可されていません");
    case EISDIR: return QStringLiteral("フォルダーです");
    case ENOTDIR: return QStringLiteral("パスの途中にフォルダーでないものがあります");
    case ENOSPC: return QStringLiteral("ディスクに空きがありません");
    case EDQUOT: return QStringLiteral("ディスクの使用量の上限に達しました");
    case EROFS: return QStringLiteral("読み取り専用のファイルシステムです");
    case EEXIST: return QStringLiteral("同じ名前のファイルが既にあります");
    // EAGAIN is the same value on Linux, so a second case label for it would not compile there.
    case EWOULDBLOCK: return QStringLiteral("他のプログラムが使用中です");
    case EBUSY: return QStringLiteral("使用中です");
    case EIO: return QStringLiteral("入出力エラーが起きました");
    case EFBIG: return QStringLiteral("ファイルが大きすぎます");
    case ENAMETOOLONG: return QStringLiteral("名前が長すぎます");
    case EMFILE:
    case ENFILE: return QStringLiteral("開いているファイルが多すぎます");
    case ENOMEM: return QStringLiteral("メモリが足りません");
    case EINVAL: return QStringLiteral("この種類のファイルには使えません");
    case ENXIO: return QStringLiteral("読み出すプログラムのない FIFO か、ないデバイスです");
    default:
      // An unlisted value keeps its number beside the system's own words, which come in the
      // encoding of the locale, hence fromLocal8Bit().
      return QStringLiteral("システムのエラー ") + QString::number(Error) + QStringLiteral(" (") +
             QString::fromLocal8Bit(std::strerror(Error)) + QStringLiteral(")");
  }
}

// What could not be done to a file, by the kind of error.
QString FileAction(const EStreamError& Error) {
  // The phrases begin with a particle, so they only read well after the path that StreamText()
  // puts before them.
  if (dynamic_cast<const EFOpenError*>(&Error)) return QStringLiteral("を開けません");
  if (dynamic_cast<const EFCreateError*>(&Error)) return QStringLiteral("を作成できません");
  if (dynamic_cast<const EReadError*>(&Error)) return QStringLiteral("を読み込めません");
  if (dynamic_cast<const EWriteError*>(&Error)) return QStringLiteral("に書き込めません");
  return QStringLiteral("を扱えません");
}

QString StreamText(const EStreamError& Error) {
  if (!Error.Path().empty()) {
    return QStringLiteral("ファイル") + kBreak + PathText(Error.Path()) + kBreak +
           FileAction(Error) + QStringLiteral(": ") + SystemReasonText(Error.ErrorCode()) +
           QStringLiteral("。");
  }
  // A stream that gave or took fewer bytes than asked: a file cut short, a full medium.
  if (dynamic_cast<const EReadError*>(&Error))
    return QStringLiteral("データを最後まで読み込めませんでした (途中で切れています)。");
  if (dynamic_cast<const EWriteError*>(&Error))
    return QStringLiteral("データを最後まで書き込めませんでした。");
  // Open and create errors without a path also end here, since only reading and writing have a
  // wording of their own above.
  return QStringLiteral("ファイルの操作に失敗しました: ") + QString::fromUtf8(Error.what());
}

// The kind decides what the three numbers mean. For Capacity, Low is the size already held, Value
// the bytes to be added and High the limit: 100, 50 and 120 read as 100 bytes plus 50 exceeding
// 120.
QString RangeText(const ERangeError& Error) {
  switch (Error.Kind()) {
    case ERangeError::TKind::Range:
      return QString::number(Error.Value()) + QStringLiteral(" は有効な範囲 ") +
             QString::number(Error.Low()) + QStringLiteral("..") + QString::number(Error.High()) +
             QStringLiteral(" の外です。");
    case ERangeError::TKind::DataSize:
      return QStringLiteral("データサイズ ") + QString::number(Error.Value()) +
             QStringLiteral(" は正しくありません。");
    case ERangeError::TKind::Capacity:
      return QStringLiteral("リストにはこれ以上データを追加できません: ") +
             QString::number(Error.Low()) + QStringLiteral(" バイトに ") +
             QString::number(Error.Value()) + QStringLiteral(" バイトを加えると、上限の ") +
             QString::number(Error.High()) + QStringLiteral(" バイトを超えます。");
    // Leaves the switch for the general wording below, which shows what() instead of numbers.
    case ERangeError::TKind::Other:
      break;
  }
  return QStringLiteral("値が有効な範囲の外です: ") + QString::fromUtf8(Error.what());
}

QString ConvertText(const EConvertError& Error) {
  // Character 0 marks an error that names no character, so there is no code page to report either.
  if (Error.Character() == 0)
    return QStringLiteral("変換できません: ") + QString::fromUtf8(Error.what());
  const char32_t code = Error.Character();
  return QStringLiteral("文字「") + QString::fromUcs4(&code, 1) + QStringLiteral("」(U+") +
         QStringLiteral("%1").arg(static_cast<uint>(code), 4, 16, QLatin1Char('0')).toUpper() +
         QStringLiteral(") はコードページ ") + QString::number(Error.CodePage()) +
         QStringLiteral(" では書き表せないため、データにできません。");
}

// The readers stop at the first byte that is wrong, and every byte before it is ASCII:
// the byte's place in the text's UTF-8 is its place among the characters.
QString FormText(const EFormError& Error) {
  const QString form = Error.Form() == TByteForm::HexPairs ? QStringLiteral("16 進数 (61 62 00)")
                                                           : QStringLiteral("Base64");
  QString where;
  // A negative byte means that the text ended too early; there is then no wrong character whose
  // place could be given.
  if (Error.Byte() < 0) {
    where = QStringLiteral("テキストが途中で終わっています。");
  } else {
    const int byte = Error.Byte();
    // A byte from 0x80 up is just a part of a UTF-8 character and cannot be shown by itself.
    // Printable ASCII is quoted; a space or control character would be invisible, so it is given
    // by code, a tab as U+0009. Position counts from 0 and the message from 1: position 4 is the
    // fifth character.
    const QString shown = byte >= 0x80 ? QStringLiteral("ASCII 以外の文字")
                          : byte > 0x20 && byte < 0x7F
                              ? QStringLiteral("「") + QChar(byte) + QStringLiteral("」")
                              : QStringLiteral("U+%1").arg(byte, 4, 16, QLatin1Char('0')).toUpper();
    where = QString::number(Error.Position() + 1) + QStringLiteral(" 文字目の ") + shown +
            QStringLiteral(" が読めません。");
  }
  return QStringLiteral("テキストを ") + form + QStringLiteral(" として読めないため、データにできません: ") +
         where;
}

// The comparison is exact, with the dot and in lower case; anything else, ".jpeg" included, gets
// the general word at the end.
QString PictureKindText(const std::string& Extension) {
  if (Extension == ".bmp") return QStringLiteral("ビットマップ");
  if (Extension == ".ico") return QStringLiteral("アイコン");
  if (Extension == ".jpg") return QStringLiteral("JPEG 画像");
  if (Extension == ".wmf") return QStringLiteral("Windows メタファイル");
  if (Extension == ".emf") return QStringLiteral("拡張メタファイル");
  if (Extension == ".png") return QStringLiteral("PNG 画像");
  if (Extension == ".gif") return QStringLiteral("GIF 画像");
  if (Extension == ".webp") return QStringLiteral("WebP 画像");
  if (Extension == ".svg") return QStringLiteral("SVG 画像");
  return QStringLiteral("画像");
}

QString PictureText(const EPictureError& Error) {
  // No extension means a kind of file that is not shown as a picture at all, as opposed to one
  // whose decoding failed.
  if (Error.Extension().empty())
    return QStringLiteral("この種類のファイルは画像として表示できません。");
  return PictureKindText(Error.Extension()) +
         QStringLiteral("として読み込めないため、画像を表示できません。") + kBreak +
         QStringLiteral("理由: ") + QString::fromUtf8(Error.Reason());
}

}  // namespace

QString ErrorText(const std::exception_ptr& Error) {
  try {
    // Error must not be null, as rethrowing a null pointer is undefined. The clauses are tried
    // from top to bottom, so std::exception has to stay below the particular types: above
    // std::bad_alloc it would take that error's wording away.
    std::rethrow_exception(Error);
  } catch (const EStreamError& e) {
    return StreamText(e);
  } catch (const ERangeError& e) {
    return RangeText(e);
  } catch (const EFormError& e) {
    return FormText(e);
  } catch (const EConvertError& e) {
    return ConvertText(e);
  } catch (const EPictureError& e) {
    return PictureText(e);
  } catch (const std::bad_alloc&) {
    return QStringLiteral("メモリが足りないため、処理を続けられません。");
  } catch (const std::exception& e) {
    return QStringLiteral("エラーが起きました: ") + QString::fromUtf8(e.what());
  } catch (...) {
    // Reached by a thrown value that is not derived from std::exception and so has no what() to
    // show.
    return QStringLiteral("原因のわからないエラーが起きました。");
  }
}

QString ReasonText(const std::exception_ptr& Error) {
  try {
    std::rethrow_exception(Error);
  } catch (const EStreamError& e) {
    // Without an errno value the try block simply ends, and the error gets its full wording below.
    if (e.ErrorCode() != 0) return SystemReasonText(e.ErrorCode());
  } catch (...) {
  }
  // Error still holds the exception after the rethrow above, so ErrorText() can throw it once
  // more.
  return ErrorText(Error);
}

}  // namespace karometto
