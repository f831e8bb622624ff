// The window's clipboard: Ctrl+C copies the current block with a text form, Ctrl+V inserts
// what the clipboard holds as a new block, and both leave the text fields their own.
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QRadioButton>
#include <QTest>
#include <QUrl>

#include <optional>
#include <string>

#include "ClipboardForms.h"
#include "QtText.h"
#include "WindowFixture.h"
#include "infolist/DataFile.h"

namespace karometto::testing {
namespace {

using namespace std::string_literals;

QClipboard& Clipboard() { return *QGuiApplication::clipboard(); }

std::string ClipboardBytes() {
  return Clipboard().mimeData()->data(QString::fromLatin1(kOctetStreamMime)).toStdString();
}

void PutText(const QString& Text) { Clipboard().setText(Text); }

// "a", NUL, "~", "あ" (82 A0) and the byte pair 87 90, which code page 932 decodes to a
// character that encodes back to other bytes: the window shows it as two private
// characters, and text for other programs shows U+FFFD.
const std::string kBlock = "a\0~\x82\xA0\x87\x90"s;

class ClipboardCommands : public WindowCommands {};

TEST_F(ClipboardCommands, CopyPutsTheBytesTheCommentAndTheChosenTextForm) {
  OpenWith({{"x~41~", "1"}, {kBlock, "pixel.dat"}});
  // Text without a binary byte that would read back otherwise: the form that reads back.
  GoTo(0);
  Form->CopyAction->trigger();
  EXPECT_EQ(Clipboard().text(), QStringLiteral("x~~41~~"));
  GoTo(1);
  const struct {
    QRadioButton* mode;
    std::optional<int> copyAs;  // the form chosen in "コピー形式", or Ctrl+C
    QString text;
    const char* why;
  } kCases[] = {
      {Form->RadioButton1, {}, ToQString("a~00~~~\x82\xA0\x87\x90"), "text view: binary notation"},
      {Form->RadioButton2, {},
       QStringLiteral("00000000  61 00 7E 82 A0 87 90") + QString(29, QLatin1Char(' ')) +
           QStringLiteral("a.~あ\uFFFD\uFFFD") + QString(10, QLatin1Char(' ')),
       "dump view, the text column readable"},
      {Form->RadioButton3, {}, QStringLiteral("a.~あ\uFFFD\uFFFD"), "binary view: dotted text"},
      {Form->RadioButton4, {}, QStringLiteral("a ~あ\uFFFD\uFFFD"), "crystal view: clean text"},
      {Form->RadioButton2, 1, ToQString("a~00~~~\x82\xA0\x87\x90"), "as binary notation"},
      {Form->RadioButton1, 2, QStringLiteral("61 00 7E 82 A0 87 90"), "as hexadecimal pairs"},
      {Form->RadioButton1, 3,
       QStringLiteral("const unsigned char pixel_dat[7] = {\n"
                      "    0x61, 0x00, 0x7E, 0x82, 0xA0, 0x87, 0x90,\n};\n"),
       "as a C array named after the comment"},
      {Form->RadioButton1, 4, QStringLiteral("YQB+gqCHkA=="), "as Base64"},
      {Form->RadioButton1, 5, QStringLiteral("a ~あ\uFFFD\uFFFD"), "as Unicode text"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    Clipboard().clear();
    c.mode->click();
    Dialogs.Events.clear();
    if (c.copyAs) {
      Dialogs.Choices = {c.copyAs};
      Form->CopyAsAction->trigger();
      ASSERT_EQ(Dialogs.Events.size(), 1u);
      EXPECT_EQ(Dialogs.Events[0].Kind, TDialogEvent::Choose);
    } else {
      Form->CopyAction->trigger();
      EXPECT_EQ(Dialogs.Events, std::vector<TDialogEvent>{});
    }
    ASSERT_NE(Clipboard().mimeData(), nullptr);
    EXPECT_EQ(ClipboardBytes(), kBlock);
    EXPECT_EQ(Clipboard().mimeData()->data(QString::fromLatin1(kCommentMime)), "pixel.dat");
    EXPECT_EQ(Clipboard().text(), c.text);
  }
  // "コピー形式" offers the forms with the view mode's caption, the last one chosen first.
  Dialogs.Events.clear();
  Dialogs.Choices = {std::nullopt};
  Form->CopyAsAction->trigger();
  EXPECT_EQ(Dialogs.Events,
            std::vector<TDialogEvent>{Choose(
                QStringLiteral("データと共にクリップボードに入れるテキストの形式を選んでください。"),
                {QStringLiteral("表示モードの形式 (テキスト表示)"),
                 QStringLiteral("バイナリ表記 (元のデータに戻せる形式)"),
                 QStringLiteral("16 進数 (61 62 00)"), QStringLiteral("C 言語の配列"),
                 QStringLiteral("Base64"),
                 QStringLiteral("テキスト (Unicode、バイナリのバイトを除く)")},
                5)});
}

// Ctrl+C and Ctrl+V belong to a text field while it has the focus, and to the view box's
// selection; elsewhere, and in the view box without a selection, to the block.
TEST_F(ClipboardCommands, TheKeysCopyTheBlockOnlyOutsideTheTextFields) {
  OpenWith({{"block", "c"}});
  GoTo(0);
  Focus(Form->Edit2);
  Form->Edit2->selectAll();
  QTest::keyClick(Form->Edit2, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(Clipboard().text(), QStringLiteral("c")) << "the comment field's own copy";
  EXPECT_FALSE(Clipboard().mimeData()->hasFormat(QString::fromLatin1(kOctetStreamMime)));

  Focus(Form->RichEdit1);
  Form->RichEdit1->Select({0, 1}, {0, 3});
  QTest::keyClick(Form->RichEdit1, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(Clipboard().text(), QStringLiteral("lo")) << "the view box's selection";

  Form->RichEdit1->Select({0, 3}, {0, 3});
  QTest::keyClick(Form->RichEdit1, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(ClipboardBytes(), "block") << "no selection: the block";

  Clipboard().clear();
  Focus(Form->RadioButton2);
  QTest::keyClick(Form->RadioButton2, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(ClipboardBytes(), "block");

  // Ctrl+V in the data field pastes into it; on a radio button it inserts a block.
  PutText(QStringLiteral("pasted"));
  Focus(Form->Edit1);
  Form->Edit1->clear();
  QTest::keyClick(Form->Edit1, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Form->Edit1->text(), QStringLiteral("pasted"));
  EXPECT_EQ(Entries(), (TEntries{{"block", "c"}}));
  Focus(Form->RadioButton2);
  QTest::keyClick(Form->RadioButton2, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Entries(), (TEntries{{"pasted", ""}, {"block", "c"}}));
}

// Ctrl+V inserts at the current index and moves the index past the new block, so that
// blocks pasted one after another keep their order.
TEST_F(ClipboardCommands, PasteInsertsWhatTheClipboardHoldsAsANewBlock) {
  OpenWith({{"x", "1"}});
  // Bytes with a comment, as a window copies them.
  Clipboard().setMimeData(BlockMimeData(BlockOf(kBlock), "pixel.dat", QStringLiteral("text")));
  GoTo(0);
  Dialogs.Events.clear();
  Form->PasteAction->trigger();
  EXPECT_EQ(Entries(), (TEntries{{kBlock, "pixel.dat"}, {"x", "1"}}));
  EXPECT_EQ(Form->UpDown1->Position(), 1);
  EXPECT_EQ(Dialogs.Events, std::vector<TDialogEvent>{Message(QStringLiteral(
                                "インデックス番号 0 の位置にクリップボードのデータを追加しました。"))});

  // Text, in the code page, with no comment.
  PutText(QStringLiteral("あい~00~"));
  Form->PasteAction->trigger();
  EXPECT_EQ(Entries()[1], TEntry("\x82\xA0\x82\xA2~00~", ""));
  EXPECT_EQ(Form->UpDown1->Position(), 2);

  // A picture, as PNG with a comment that names it so.
  QImage picture(3, 2, QImage::Format_RGB32);
  picture.fill(Qt::red);
  Clipboard().setImage(picture);
  Form->PasteAction->trigger();
  const TEntry png = Entries()[2];
  EXPECT_EQ(png.first.substr(0, 8), "\x89PNG\r\n\x1A\n");
  EXPECT_TRUE(QString::fromStdString(png.second).endsWith(QStringLiteral(".png"))) << png.second;
  EXPECT_EQ(QImage::fromData(QByteArray::fromStdString(png.first)).pixelColor(2, 1), QColor(Qt::red));

  // Files copied in a file manager: their bytes, named after them.
  WriteFile(Dir / "one.txt", "file one");
  auto* files = new QMimeData;
  files->setUrls({QUrl::fromLocalFile(QString::fromStdString((Dir / "one.txt").string()))});
  Clipboard().setMimeData(files);
  Form->PasteAction->trigger();
  EXPECT_EQ(Entries()[3], TEntry("file one", "one.txt"));
  EXPECT_EQ(Entries().size(), 5u);
}

TEST_F(ClipboardCommands, PasteAsReadsTheTextInTheChosenForm) {
  OpenWith({});
  const struct {
    int form;
    QString text;
    std::string bytes;
    const char* why;
  } kCases[] = {
      {0, QStringLiteral("a~00~"), "a~00~", "as text"},
      {1, QStringLiteral("a~00~b~~"), "a\0b~"s, "as binary notation"},
      {2, QStringLiteral("0x61, 0x62 00"), "ab\0"s, "as hexadecimal pairs"},
      {3, QStringLiteral("YQB+"), "a\0~"s, "as Base64"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    // Raw bytes on the clipboard too: "paste as" reads the text all the same.
    Clipboard().setMimeData(BlockMimeData(BlockOf("raw"), "", c.text));
    const int32_t at = Form->InfoList1->Count();
    GoTo(at);
    Dialogs.Choices = {c.form};
    Form->PasteAsAction->trigger();
    ASSERT_EQ(Form->InfoList1->Count(), at + 1);
    EXPECT_EQ(Entries()[at].first, c.bytes);
  }
}

// Text that the chosen form cannot take, or with a character that the code page lacks,
// is refused with a message that names the character; nothing is inserted.
TEST_F(ClipboardCommands, TextThatCannotBecomeABlockIsNamedAndNothingIsInserted) {
  OpenWith({{"x", "1"}});
  GoTo(1);
  const struct {
    int form;
    QString text;
    QString error;
  } kCases[] = {
      {0, QStringLiteral("ok 😀"),
       QStringLiteral("文字「😀」(U+1F600) はコードページ 932 では書き表せないため、データにできません。")},
      {2, QStringLiteral("61 6"),
       QStringLiteral("テキストを 16 進数 (61 62 00) として読めないため、データにできません: "
                      "4 文字目の 「6」 が読めません。")},
      {3, QStringLiteral("YQ==YQ"),
       QStringLiteral("テキストを Base64 として読めないため、データにできません: 5 文字目の 「Y」 が読めません。")},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text.toStdString());
    PutText(c.text);
    Dialogs.Events.clear();
    Dialogs.Choices = {c.form};
    Form->PasteAsAction->trigger();
    EXPECT_EQ(Dialogs.Errors(), std::vector<QString>{c.error});
    EXPECT_EQ(Entries(), (TEntries{{"x", "1"}}));
  }
  Clipboard().clear();
  Dialogs.Events.clear();
  Form->PasteAction->trigger();
  EXPECT_EQ(Dialogs.Events, std::vector<TDialogEvent>{Message(QStringLiteral(
                                "クリップボードには、データとして追加できるものがありません。"))});
}

// Where there is no block there is nothing to copy, at -1 nothing to paste into, and a
// window that only reads its file pastes nothing.
TEST_F(ClipboardCommands, CommandsAreOfferedOnlyWhereTheyCanAct) {
  OpenWith({{"x", "1"}});
  const struct {
    int32_t index;
    bool copy, paste;
  } kCases[] = {{-1, false, false}, {0, true, true}, {1, false, true}};
  for (const auto& c : kCases) {
    GoTo(c.index);
    EXPECT_EQ(Form->CopyAction->isEnabled(), c.copy) << c.index;
    EXPECT_EQ(Form->CopyAsAction->isEnabled(), c.copy) << c.index;
    EXPECT_EQ(Form->PasteAction->isEnabled(), c.paste) << c.index;
    EXPECT_EQ(Form->PasteAsAction->isEnabled(), c.paste) << c.index;
  }

  TScriptedDialogs readerDialogs;
  TForm1 reader(readerDialogs, DataFile());
  reader.FormShow();
  ASSERT_TRUE(reader.ReadOnly());
  reader.UpDown1->SetPosition(0);
  reader.RefreshDisplay();
  EXPECT_TRUE(reader.CopyAction->isEnabled());
  EXPECT_FALSE(reader.PasteAction->isEnabled());
}

// A block too long to copy as text goes as its bytes alone, and the window says so.
TEST_F(ClipboardCommands, ABlockLongerThanTheTextLimitIsCopiedAsBytesOnly) {
  OpenWith({});
  const std::string big(static_cast<size_t>(kCopyTextLimit) + 1, 'b');
  Form->Data().InsertData(0, BlockOf(big), "big");
  GoTo(0);
  Dialogs.Events.clear();
  Form->CopyAction->trigger();
  EXPECT_EQ(Clipboard().mimeData()->data(QString::fromLatin1(kOctetStreamMime)).size(),
            static_cast<qsizetype>(big.size()));
  EXPECT_FALSE(Clipboard().mimeData()->hasText());
  EXPECT_EQ(Dialogs.Events,
            std::vector<TDialogEvent>{Message(QStringLiteral(
                "インデックス番号 0 のデータは 16777217 バイトあり、テキストにできる大きさ (16777216 "
                "バイト) を超えるため、データのバイトだけをコピーしました。"))});
}

}  // namespace
}  // namespace karometto::testing
