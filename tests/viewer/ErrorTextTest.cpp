// The window words every error in Japanese, keeping the path, the character or the reason
// that the library's English message gave.
#include <gtest/gtest.h>

#include <cerrno>
#include <exception>

#include "ErrorText.h"
#include "PictureLoader.h"
#include "ScriptedDialogs.h"
#include "platform/Exceptions.h"

namespace karometto {
namespace {

// Wraps the error in an exception_ptr, the form ErrorText takes, without a throw here.
// make_exception_ptr copies by the static type E, so pass the concrete error: through a reference
// to a base class the copy would be sliced and lose what the derived class holds.
template <class E>
QString TextOf(const E& Error) {
  return ErrorText(std::make_exception_ptr(Error));
}

// The two EFCreateError cases differ only in errno, EACCES against EWOULDBLOCK, so the reason in
// the expected text has to come from that code and not from the English message.
TEST(ErrorText, EachErrorIsWordedWithWhatItIsAbout) {
  const QString path = QStringLiteral("/データ/Ormel.dat");
  // The same path as above, spelled as UTF-8 bytes: E3 83 87, E3 83 BC and E3 82 BF are the three
  // characters of データ.
  const std::filesystem::path file = std::string("/\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF/Ormel.dat");
  const struct {
    QString text;
    QString expected;
    const char* why;
  } kCases[] = {
      {TextOf(EFOpenError("Cannot open file", file, ENOENT)),
       "ファイル\r\n\r\n" + path + "\r\n\r\nを開けません: ファイルまたはフォルダーがありません。",
       "a missing file"},
      {TextOf(EFCreateError("Cannot create file", file, EACCES)),
       "ファイル\r\n\r\n" + path + "\r\n\r\nを作成できません: アクセスが許可されていません。",
       "no permission"},
      {TextOf(EFCreateError("Cannot create file", file, EWOULDBLOCK)),
       "ファイル\r\n\r\n" + path + "\r\n\r\nを作成できません: 他のプログラムが使用中です。",
       "held by another program"},
      {TextOf(EWriteError("Cannot write file", file, ENOSPC)),
       "ファイル\r\n\r\n" + path + "\r\n\r\nに書き込めません: ディスクに空きがありません。",
       "a full disk"},
      {TextOf(EReadError("Stream read error")),
       QStringLiteral("データを最後まで読み込めませんでした (途中で切れています)。"),
       "a stream cut short"},
      {TextOf(EConvertError("The character \xF0\x9F\x98\x80 (U+1F600) cannot be written", U'\U0001F600', 932)),
       QStringLiteral("文字「😀」(U+1F600) はコードページ 932 では書き表せないため、データにできません。"),
       "a character outside the code page"},
      {TextOf(EPictureError("The JPEG picture could not be read: Not a JPEG file", ".jpg",
                            "Not a JPEG file")),
       QStringLiteral("JPEG 画像として読み込めないため、画像を表示できません。\r\n\r\n理由: Not a JPEG file"),
       "a picture the decoder rejects"},
      {TextOf(std::bad_alloc()), QStringLiteral("メモリが足りないため、処理を続けられません。"),
       "out of memory"},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.text, c.expected) << c.why;
}

TEST(ErrorText, RangeErrorsKeepTheirNumbers) {
  // Takes a plain function pointer, so the lambdas passed in must capture nothing. If Raise
  // returns without throwing, the result is an empty string and the comparison fails.
  const auto text = [](void (*Raise)()) {
    try {
      Raise();
    } catch (...) {
      return ErrorText(std::current_exception());
    }
    return QString();
  };
  EXPECT_EQ(text([] { RaiseRangeError(-1, 0, 2); }), QStringLiteral("-1 は有効な範囲 0..2 の外です。"));
  EXPECT_EQ(text([] { RaiseDataSizeError(-5); }), QStringLiteral("データサイズ -5 は正しくありません。"));
  // Each number fits in a signed 32-bit int, but their sum, 2300000000, does not.
  EXPECT_EQ(text([] { RaiseCapacityError(2000000000, 300000000); }),
            QStringLiteral("リストにはこれ以上データを追加できません: 2000000000 バイトに 300000000 "
                           "バイトを加えると、上限の 2147483647 バイトを超えます。"));
}

}  // namespace
}  // namespace karometto
