// Form1Test.cpp: the main window driven through its own controls (key presses, clicks),
// with the boxes and file dialogs answered by a script, over a data file in a folder of
// each test's own.
#include "Form1.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLocale>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QAction>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <filesystem>
#include <functional>
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ErrorGuard.h"
#include "ErrorText.h"
#include "HistoryFile.h"
#include "QtText.h"
#include "ScriptedDialogs.h"
#include "UpDown.h"
#include "ViewBoxText.h"
#include "infolist/InfoList.h"
#include "platform/Exceptions.h"
#include "platform/FileStream.h"
#include "support/TempDir.h"

namespace karometto::testing {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

using TEntry = std::pair<std::string, std::string>;  // bytes, comment
using TEntries = std::vector<TEntry>;

// The notes of Edit2 at -1 and Count, as Shown() gives them: grey placeholders, not text.
const QString kNoteMinus1 = QStringLiteral(
    "placeholder: インデックスが、-1 の時は、データファイルに保存される時のファイルイメージを表わします。");
const QString kNoteCount = QStringLiteral(
    "placeholder: インデックスが、データ数 (Count) の時は、全データの連続したイメージを表わします。");

// Shown() is what a line edit shows: its text, or its placeholder (marked so) when empty.
QString Shown(const QLineEdit* Edit) {
  if (Edit->text().isEmpty() && !Edit->placeholderText().isEmpty())
    return QStringLiteral("placeholder: ") + Edit->placeholderText();
  return Edit->text();
}

TEntries EntriesOf(const TInfoList& List) {
  TEntries out;
  for (int32_t i = 0; i < List.Count(); ++i) {
    const TInfoBlock block = List.GetBlock(i);
    out.emplace_back(BytesOf({block.Data, block.Size}), block.Comment);
  }
  return out;
}

// A data file holding Entries as they are, duplicates included.
void WriteDataFile(const fs::path& File, const TEntries& Entries) {
  TInfoList list(nullptr);
  for (const auto& [bytes, comment] : Entries) {
    const TDataBlock data = BlockOf(bytes);
    list.AddData({data.Data, data.Size, comment});
  }
  ASSERT_EQ(list.Count(), static_cast<int32_t>(Entries.size()));
  list.SaveToFile(File);
}

TEntries ReadDataFile(const fs::path& File) {
  TInfoList list(nullptr);
  list.LoadFromFile(File);
  return EntriesOf(list);
}

std::string Encoded(const QImage& Image, const char* Format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(Image.save(&buffer, Format)) << Format;
  return bytes.toStdString();
}

QImage Solid(QSize Size, QColor Fill) {
  QImage image(Size, QImage::Format_RGB32);
  image.fill(Fill);
  return image;
}

// Names of the preview files in the folder for temporary files.
QStringList PreviewLeftovers() {
  return QDir(QDir::tempPath()).entryList({QStringLiteral("karometto-preview-*")},
                                          QDir::Files | QDir::Hidden | QDir::System);
}

class Form1Test : public ::testing::Test {
 protected:
  TTempDir Dir;
  TScriptedDialogs Dialogs;
  std::unique_ptr<TForm1> Form;

  fs::path DataFile() const { return Dir / "Ormel.dat"; }

  // Open() creates the window over DataFile() and shows it; FormShow runs as the window
  // runs it, after the show. The script starts afresh; boxes raised by FormShow stay in
  // Dialogs.Events.
  void Open() {
    Form.reset();
    Dialogs = TScriptedDialogs();
    Form = std::make_unique<TForm1>(Dialogs, DataFile());
    Form->show();
    ASSERT_TRUE(QTest::qWaitFor([this] {
      return Form->Label3->text() != QStringLiteral("データ") || !Dialogs.Events.empty();
    }, 5000)) << "FormShow did not run";
  }

  // OpenWith() opens the window over a data file holding Entries; no box is expected.
  // A window of an earlier step goes without a close, and so does its journal.
  void OpenWith(const TEntries& Entries) {
    Form.reset();
    fs::remove(TDataFile::JournalNameFor(DataFile()));
    fs::remove(THistoryFile::HistoryNameFor(DataFile()));
    WriteDataFile(DataFile(), Entries);
    Open();
    ASSERT_EQ(Dialogs.Events, std::vector<TDialogEvent>{});
  }

  void GoTo(int32_t Index) { Form->UpDown1->SetPosition(Index); }
  void Enter(QWidget* Control) { QTest::keyClick(Control, Qt::Key_Return); }
  TEntries Entries() const { return EntriesOf(*Form->InfoList1); }

  // BoxBytes() is the whole view that RichEdit1 shows, as its model makes it.
  std::string BoxBytes() const {
    TViewModel* model = Form->RichEdit1->Model();
    return model ? model->Text(0, model->LineCount()) : std::string();
  }

  // ExpectShowsTheList() checks that the window shows the list as it is: the count, the
  // spin range, the view of the current index, the fields (where nothing is typed), the
  // size line, the option boxes and the commands that can act.
  void ExpectShowsTheList(const char* After) {
    SCOPED_TRACE(After);
    TInfoList& list = *Form->InfoList1;
    const int32_t i = Form->UpDown1->Position();
    const int32_t count = list.Count();
    const bool atBlock = i >= 0 && i < count;
    EXPECT_EQ(Form->Label6->text(), QStringLiteral("of  ") + QString::number(count));
    EXPECT_EQ(Form->UpDown1->Max(), count);
    const TViewMode mode = Form->RadioButton1->isChecked()   ? TViewMode::Text
                           : Form->RadioButton2->isChecked() ? TViewMode::Dump
                           : Form->RadioButton3->isChecked() ? TViewMode::Binary
                                                             : TViewMode::Crystal;
    EXPECT_EQ(BoxBytes(), i >= -1 && i <= count ? list.GetView(mode, i) : std::string());
    if (!Form->Edit1->property("typed").toBool()) {
      // The data field gives the block back when entered, or is empty and read-only.
      if (!atBlock) {
        EXPECT_EQ(Form->Edit1->text(), QString());
      } else if (Form->Edit1->text().isEmpty() && list.GetBlock(i).Size > 0) {
        EXPECT_TRUE(Form->Edit1->isReadOnly());
        EXPECT_FALSE(list.BinaryOperation());
      } else {
        const TInfoBlock block = list.GetBlock(i);
        TInfoBlock back = list.TextToData(FromQString(Form->Edit1->text()));
        EXPECT_EQ(BytesOf({back.Data, back.Size}), BytesOf({block.Data, block.Size}));
        FreeData(back);
      }
    }
    if (!Form->Edit2->property("typed").toBool()) {
      EXPECT_EQ(Form->Edit2->text(), atBlock ? ToQString(list.GetBlock(i).Comment) : QString());
    }
    const int64_t size = i < 0 ? list.ImageSize() : atBlock ? list.GetBlock(i).Size : list.Size();
    EXPECT_TRUE(Form->Label3->text().contains(QStringLiteral("サイズ = ") + QString::number(size) +
                                              QStringLiteral(" Bytes,")))
        << Form->Label3->text().toStdString();
    EXPECT_EQ(Form->CheckBox1->isChecked(), list.BinaryOperation());
    EXPECT_EQ(Form->CheckBox2->isChecked(), list.AllowOverlapping());
    EXPECT_EQ(Form->DeleteAction->isEnabled(), atBlock);
    EXPECT_EQ(Form->SaveBlockAction->isEnabled(), atBlock);
    EXPECT_EQ(Form->InsertFileAction->isEnabled(), i >= 0 && i <= count);
  }

  // Stale() fills the controls that a refresh writes whatever the user did, so that one it
  // skips shows. (Text typed into Edit1 and Edit2 stays until entered; the tests check
  // what a refresh puts there by other values.)
  void Stale() {
    Form->RichEdit1->SetModel(nullptr);
    Form->Label3->setText(QStringLiteral("stale"));
    Form->Label6->setText(QStringLiteral("stale"));
  }
};

// ---- The window and its controls ----

TEST_F(Form1Test, ControlsHaveTheirNamesCaptionsAndPlaces) {
  Form = std::make_unique<TForm1>(Dialogs, DataFile());  // not shown: the designer state
  EXPECT_EQ(Form->objectName(), QStringLiteral("Form1"));
  EXPECT_EQ(Form->windowTitle(), QStringLiteral("カロメット"));
  EXPECT_EQ(Form->pos(), QPoint(196, 114));
  EXPECT_EQ(Form->size(), QSize(739, 424));
  EXPECT_EQ(Form->minimumSize(), QSize(739, 424)) << "the window grows from its first size";
  EXPECT_EQ(QFontInfo(Form->font()).family(), QStringLiteral("IPAPGothic"));
  EXPECT_EQ(QFontInfo(Form->font()).pixelSize(), 12);
  EXPECT_EQ(QFontInfo(Form->RichEdit1->font()).family(), QStringLiteral("IPAGothic"));
  EXPECT_EQ(QFontInfo(Form->RichEdit1->font()).pixelSize(), 12);

  const struct {
    const char* name;
    const char* kind;
    QString caption;
    QRect place;
  } kControls[] = {
      {"Label1", "QLabel", "データ入力欄", {8, 8, 69, 12}},
      {"Label2", "QLabel", "コメント入力欄", {8, 64, 73, 12}},
      {"Label3", "QLabel", "データ", {8, 144, 33, 12}},
      {"Label5", "QLabel", "インデックス", {8, 354, 62, 12}},
      {"Label6", "QLabel", "of  0", {144, 354, 24, 12}},
      {"Label4", "QLabel", "表示モード", {8, 122, 55, 12}},
      {"Label7", "QLabel", "画像", {592, 12, 24, 12}},
      {"Edit1", "QLineEdit", "Edit1", {8, 32, 489, 20}},
      {"Edit2", "QLineEdit", "Edit2", {8, 88, 489, 20}},
      {"RichEdit1", "karometto::TViewBox", "", {8, 168, 489, 169}},
      {"CheckBox1", "QCheckBox", "バイナリ表記文字列", {104, 8, 121, 17}},
      {"RadioButton1", "QRadioButton", "テキスト表示", {72, 120, 89, 17}},
      {"RadioButton2", "QRadioButton", "ダンプ表示", {272, 120, 81, 17}},
      {"Edit3", "QLineEdit", "0", {80, 352, 41, 20}},
      {"UpDown1", "karometto::TUpDown", "", {121, 352, 16, 20}},
      {"Button4", "QPushButton", "削除", {352, 352, 65, 25}},
      {"Button8", "QPushButton", "ファイル", {192, 352, 65, 25}},
      {"RadioButton3", "QRadioButton", "バイナリ表示", {368, 120, 89, 17}},
      {"RadioButton4", "QRadioButton", "クリスタル表示", {168, 120, 97, 17}},
      {"CheckBox2", "QCheckBox", "重複文字列", {256, 8, 89, 17}},
      {"ScrollBox1", "QScrollArea", "", {512, 32, 209, 305}},
      {"Image1", "QLabel", "", {0, 0, 105, 105}},
      {"Button1", "QPushButton", "保存", {272, 352, 65, 25}},
      {"CheckBox3", "QCheckBox", "等倍表示", {632, 8, 89, 17}},
  };
  for (const auto& c : kControls) {
    SCOPED_TRACE(c.name);
    const auto* control = Form->findChild<QWidget*>(QString::fromLatin1(c.name));
    ASSERT_NE(control, nullptr);
    EXPECT_STREQ(control->metaObject()->className(), c.kind);
    EXPECT_EQ(control->geometry(), c.place);
    QString caption;
    if (const auto* l = qobject_cast<const QLabel*>(control)) caption = l->text();
    if (const auto* e = qobject_cast<const QLineEdit*>(control)) caption = e->text();
    if (const auto* b = qobject_cast<const QAbstractButton*>(control)) caption = b->text();
    EXPECT_EQ(caption, c.caption);
  }

  EXPECT_EQ(Form->ScrollBox1->widget(), Form->Image1) << "Image1 lies inside ScrollBox1";
  EXPECT_TRUE(Form->Image1->pixmap().isNull());
  EXPECT_TRUE(Form->RadioButton1->isChecked());
  for (QRadioButton* r : {Form->RadioButton2, Form->RadioButton3, Form->RadioButton4})
    EXPECT_FALSE(r->isChecked()) << r->objectName().toStdString();
  EXPECT_FALSE(Form->CheckBox1->isChecked());
  EXPECT_FALSE(Form->CheckBox2->isChecked());
  EXPECT_EQ(Form->UpDown1->Min(), -1);
  EXPECT_EQ(Form->UpDown1->Max(), 32767);
  EXPECT_EQ(Form->UpDown1->Position(), 0);
  EXPECT_FALSE(Form->InfoList1->AllowOverlapping());
  EXPECT_TRUE(Form->InfoList1->BinaryOperation());
  EXPECT_FALSE(Form->InfoList1->BlockOption());
  EXPECT_FALSE(Form->InfoList1->DataOption());
  EXPECT_EQ(Form->InfoList1->TagStr(), "");
  EXPECT_EQ(Form->InfoList1->Count(), 0);

  // The focus order follows the window from the top left to the bottom right, read along
  // the focus chain from CheckBox1.
  const std::vector<QWidget*> order = {
      Form->CheckBox1,    Form->CheckBox2,    Form->Edit1,        Form->Edit2,
      Form->RadioButton1, Form->RadioButton4, Form->RadioButton2, Form->RadioButton3,
      Form->RichEdit1,    Form->ScrollBox1,   Form->Edit3,        Form->UpDown1,
      Form->Button8,      Form->Button1,      Form->Button4};
  std::vector<QWidget*> chain;
  QWidget* w = Form->CheckBox1;
  do {
    if (std::find(order.begin(), order.end(), w) != order.end()) chain.push_back(w);
    w = w->nextInFocusChain();
  } while (w != Form->CheckBox1 && chain.size() < order.size());
  EXPECT_EQ(chain, order);
  for (size_t i = 1; i < order.size(); ++i) {
    const QRect before = order[i - 1]->geometry(), after = order[i]->geometry();
    EXPECT_TRUE(after.top() >= before.top() || after.left() > before.right())
        << order[i]->objectName().toStdString() << " comes before "
        << order[i - 1]->objectName().toStdString() << " on the screen";
  }
  EXPECT_EQ(Form->Label8->geometry(), QRect(512, 340, 209, 36)) << "under the picture";
}

TEST_F(Form1Test, CaptionsFitTheirControlsWithTheWindowFonts) {
  Form = std::make_unique<TForm1>(Dialogs, DataFile());
  constexpr int kSlack = 2;  // pixels of rounding allowed
  QStyle* style = Form->style();
  for (QLabel* l : {Form->Label1, Form->Label2, Form->Label3, Form->Label5, Form->Label6,
                    Form->Label4, Form->Label7}) {
    const int needed = QFontMetrics(l->font()).horizontalAdvance(l->text());
    EXPECT_LE(needed, l->width() + kSlack)
        << l->objectName().toStdString() << " \"" << l->text().toStdString() << "\"";
  }
  // A check box or radio button draws its indicator and a gap before the caption.
  const int check = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, Form->CheckBox1) +
                    style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, Form->CheckBox1);
  const int radio =
      style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, Form->RadioButton1) +
      style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, Form->RadioButton1);
  const std::pair<QAbstractButton*, int> kButtons[] = {
      {Form->CheckBox1, check},    {Form->CheckBox2, check},    {Form->RadioButton1, radio},
      {Form->RadioButton2, radio}, {Form->RadioButton3, radio}, {Form->RadioButton4, radio},
      {Form->Button4, 0},          {Form->Button8, 0},          {Form->Button1, 0},
      {Form->CheckBox3, check}};
  for (const auto& [b, indicator] : kButtons) {
    const int needed = indicator + QFontMetrics(b->font()).horizontalAdvance(b->text());
    EXPECT_LE(needed, b->width() + kSlack)
        << b->objectName().toStdString() << " \"" << b->text().toStdString() << "\"";
  }
}

// ---- Commands ----

// Each command is an action with its shortcut and a place in the context menus of the
// window and of the view box; its push button, where it has one, triggers it.
TEST_F(Form1Test, CommandsHaveShortcutsButtonsAndAPlaceInTheContextMenus) {
  OpenWith({{"a", "1"}});
  const struct {
    QAction* action;
    QKeySequence key;
    QPushButton* button;
  } kCommands[] = {{Form->DeleteAction, QKeySequence(Qt::Key_Delete), Form->Button4},
                   {Form->InsertFileAction, QKeySequence(Qt::CTRL | Qt::Key_O), Form->Button8},
                   {Form->SaveBlockAction, QKeySequence(Qt::CTRL | Qt::Key_S), Form->Button1}};
  const std::unique_ptr<QMenu> windowMenu(Form->ContextMenu(Form.get()));
  const std::unique_ptr<QMenu> boxMenu(Form->ContextMenu(Form->RichEdit1));
  for (const auto& c : kCommands) {
    SCOPED_TRACE(c.action->objectName().toStdString());
    EXPECT_TRUE(c.action->shortcuts().contains(c.key));
    EXPECT_TRUE(windowMenu->actions().contains(c.action));
    EXPECT_TRUE(boxMenu->actions().contains(c.action));
    c.action->setEnabled(false);
    EXPECT_FALSE(c.button->isEnabled()) << "the button follows its command";
    c.action->setEnabled(true);
    EXPECT_TRUE(c.button->isEnabled());
  }
  // The view box's menu begins with its own entries (copying its text).
  EXPECT_GT(boxMenu->actions().size(), windowMenu->actions().size() + 1);
  EXPECT_FALSE(boxMenu->actions().first()->isSeparator());
}

// The shortcuts work from the keyboard wherever the focus is in the window; a command that
// fails shows its error and the window goes on.
TEST_F(Form1Test, ShortcutsRunTheirCommandsUnderTheErrorGuard) {
  OpenWith({{"a", "1"}, {"b", "2"}});
  Form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
  GoTo(1);
  Form->RefreshDisplay();
  Form->RichEdit1->setFocus();
  Dialogs.Answers = {true};
  QTest::keyClick(Form->RichEdit1, Qt::Key_Delete);
  EXPECT_EQ(Entries(), (TEntries{{"a", "1"}}));
  EXPECT_EQ(Dialogs.Events,
            (std::vector<TDialogEvent>{
                Question(QStringLiteral("インデックス番号 1 の位置のデータを削除しますか?")),
                Message(QStringLiteral("インデックス番号 1 の位置のデータを削除しました。"))}));

  Dialogs.Events.clear();
  GoTo(0);
  Form->UpDown1MouseUp();
  const QString unwritable = QString::fromStdString((Dir / "no-such-folder" / "out").string());
  Dialogs.Files = {unwritable};
  QTest::keyClick(Form->Edit1, Qt::Key_S, Qt::ControlModifier);
  ASSERT_EQ(Dialogs.Events.size(), 3u);
  EXPECT_EQ(Dialogs.Events[1], SaveFile(QStringLiteral("1")));
  EXPECT_EQ(Dialogs.Events[2].Kind, TDialogEvent::Error);
  EXPECT_TRUE(Dialogs.Events[2].Text.contains(unwritable)) << Dialogs.Events[2].Text.toStdString();
}

// The view box is for reading: typing and drops change nothing, its text can be selected
// and copied, and Tab moves on to the next control.
TEST_F(Form1Test, TheViewBoxIsReadOnlyAndTabLeavesIt) {
  OpenWith({{"abc", "1"}});
  Form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
  Form->RichEdit1->setFocus();
  QTest::keyClicks(Form->RichEdit1, QStringLiteral("zz"));
  Dialogs.Answers = {false};
  QTest::keyClick(Form->RichEdit1, Qt::Key_Delete);
  EXPECT_EQ(BoxText(*Form->RichEdit1), QStringLiteral("abc"));
  EXPECT_EQ(Entries(), (TEntries{{"abc", "1"}}));
  EXPECT_FALSE(Form->RichEdit1->acceptDrops());
  QTest::keyClick(Form->RichEdit1, Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(Form->RichEdit1->SelectedText(), QStringLiteral("a")) << "selected from the keyboard";
  QTest::keyClick(Form->RichEdit1, Qt::Key_Tab);
  EXPECT_EQ(BoxText(*Form->RichEdit1), QStringLiteral("abc"));
  EXPECT_NE(QApplication::focusWidget(), Form->RichEdit1);
  EXPECT_EQ(Dialogs.Events, (std::vector<TDialogEvent>{Question(
                                QStringLiteral("インデックス番号 0 の位置のデータを削除しますか?"))}))
      << "Delete there is the window's 削除";
}

// The view box's own entries of its right-click menu copy its selection and select all;
// a click on the selection (a press and release without a move, which could have begun
// a drag of it) places the cursor there as any click does.
TEST_F(Form1Test, TheViewBoxMenuCopiesAndAClickOnTheSelectionPlacesTheCursor) {
  OpenWith({{"first line\r\nsecond \x82\xA0", "1"}});
  TViewBox& box = *Form->RichEdit1;
  {
    const std::unique_ptr<QMenu> menu(Form->ContextMenu(&box));
    ASSERT_GE(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("選択範囲をコピー"));
    EXPECT_FALSE(menu->actions()[0]->isEnabled()) << "nothing selected";
    EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("すべて選択"));
    menu->actions()[1]->trigger();
  }
  EXPECT_EQ(box.SelectedText(), QStringLiteral("first line\nsecond あ"));
  {
    const std::unique_ptr<QMenu> menu(Form->ContextMenu(&box));
    ASSERT_TRUE(menu->actions()[0]->isEnabled());
    QApplication::clipboard()->clear();
    menu->actions()[0]->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("first line\nsecond あ"));
  }
  // A click on the selection.
  box.Select({0, 0}, {0, 5});
  box.grab();
  const QPoint onSelection(5, box.fontMetrics().lineSpacing() / 2);
  ASSERT_TRUE(box.InSelection(box.PlaceAt(onSelection)));
  QTest::mousePress(box.viewport(), Qt::LeftButton, Qt::NoModifier, onSelection);
  EXPECT_TRUE(box.HasSelection()) << "held while it may become a drag";
  QTest::mouseRelease(box.viewport(), Qt::LeftButton, Qt::NoModifier, onSelection);
  EXPECT_FALSE(box.HasSelection());
  EXPECT_EQ(box.SelectionStart(), box.PlaceAt(onSelection));
}

// ---- Start and end ----

// The first start has no data file yet: that is no error, and nothing is said about it.
TEST_F(Form1Test, FirstShowWithoutDataFileStartsEmptyWithoutABox) {
  Open();
  EXPECT_EQ(Dialogs.Events, std::vector<TDialogEvent>{});
  EXPECT_TRUE(Form->CheckBox1->isChecked());
  EXPECT_FALSE(Form->CheckBox2->isChecked());
  // The refresh came all the same: the fields show the empty list, not their names.
  EXPECT_EQ(Form->Edit1->text(), QString());
  EXPECT_EQ(BoxText(*Form->RichEdit1), QString());
  EXPECT_EQ(Form->Label3->text(),
            QStringLiteral("データ     サイズ = 0 Bytes,    表示サイズ = 0 Bytes"));
  EXPECT_EQ(Form->Label6->text(), QStringLiteral("of  0"));
  EXPECT_EQ(Form->UpDown1->Max(), 0);

  // Shown again: FormShow does not run again.
  Form->hide();
  Form->show();
  QTest::qWait(50);
  EXPECT_EQ(Dialogs.Events, std::vector<TDialogEvent>{});
  EXPECT_FALSE(fs::exists(DataFile()));
}

// While the data file loads, the fields are empty rather than showing their names.
TEST_F(Form1Test, TheWindowShowsEmptyFieldsBeforeTheDataFileIsRead) {
  Form = std::make_unique<TForm1>(Dialogs, DataFile());
  Form->show();  // FormShow comes after the first paint
  EXPECT_EQ(Form->Edit1->text(), QString());
  EXPECT_EQ(Form->Edit2->text(), QString());
  EXPECT_EQ(BoxText(*Form->RichEdit1), QString());
  ASSERT_TRUE(QTest::qWaitFor([this] { return Form->Label6->text() == QStringLiteral("of  0") &&
                                               Form->Label3->text() != QStringLiteral("データ"); }));
}

// A data file with equal blocks is loaded as it is: the load turns AllowOverlapping on,
// the box shows it ticked, and the window says how many blocks equal earlier ones, and
// which: the blocks that unticking it would remove.
TEST_F(Form1Test, FirstShowLoadsEqualBlocksAsTheyAreAndSaysSo) {
  Form.reset();
  WriteDataFile(DataFile(), {{"dup", "a"}, {"other", "b"}, {"dup", "c"}, {"other", "d"}});
  Open();
  EXPECT_EQ(Dialogs.Events,
            std::vector<TDialogEvent>{Message(QStringLiteral(
                "このデータファイルには、前にあるデータと同じデータが 2 個 (インデックス番号 2, 3) "
                "あります。すべてそのまま読み込み、「重複文字列」にチェックを付けました。\r\n\r\n"
                "チェックを外すと、これらのデータはコメントと共に削除されます (削除の前に確認します)。"))});
  EXPECT_EQ(Entries(), (TEntries{{"dup", "a"}, {"other", "b"}, {"dup", "c"}, {"other", "d"}}));
  EXPECT_TRUE(Form->InfoList1->AllowOverlapping());
  EXPECT_TRUE(Form->CheckBox2->isChecked());
  EXPECT_TRUE(Form->CheckBox1->isChecked());
  EXPECT_TRUE(Form->InfoList1->BinaryOperation());
  EXPECT_EQ(Form->UpDown1->Position(), 0);
  EXPECT_EQ(Form->UpDown1->Max(), 4);
  EXPECT_EQ(Form->Edit1->text(), QStringLiteral("dup"));
  EXPECT_EQ(Shown(Form->Edit2), QStringLiteral("a"));
  EXPECT_EQ(BoxText(*Form->RichEdit1), QStringLiteral("dup"));
  EXPECT_EQ(Form->Label3->text(), QStringLiteral("データ     データサイズ = 3 Bytes,    表示サイズ = 3 Bytes"));
  EXPECT_EQ(Form->Label6->text(), QStringLiteral("of  4"));
}

TEST_F(Form1Test, CloseWritesTheListToTheDataFile) {
  OpenWith({{"one", "1"}});
  GoTo(1);
  Form->Edit1->setText(QStringLiteral("two~00~"));
  Form->Edit2->setText(QStringLiteral("コメント"));
  Enter(Form->Edit1);
  Dialogs.Events.clear();

  EXPECT_TRUE(Form->close());
  EXPECT_FALSE(Form->isVisible());
  EXPECT_EQ(Dialogs.Events, std::vector<TDialogEvent>{});
  EXPECT_EQ(ReadDataFile(DataFile()),
            (TEntries{{"one", "1"}, {"two\0"s, "\x83\x52\x83\x81\x83\x93\x83\x67"}}));
}

TEST_F(Form1Test, FirstRunWithoutDataFileCreatesItOnClose) {
  Open();
  Form->Edit1->setText(QStringLiteral("first"));
  Form->Edit2->setText(QStringLiteral("note"));
  Enter(Form->Edit1);
  EXPECT_TRUE(Form->close());
  EXPECT_EQ(ReadDataFile(DataFile()), (TEntries{{"first", "note"}}));
}

// A window over a data file in a folder of its own, with one block typed since the load.
struct TEditedWindow {
  TTempDir Root;
  fs::path Folder = Root / "program";
  fs::path File = Folder / "Ormel.dat";
  TScriptedDialogs Dialogs;
  std::unique_ptr<TForm1> Form;

  TEditedWindow() {
    fs::create_directory(Folder);
    WriteDataFile(File, {{"old", "kept"}});
    Form = std::make_unique<TForm1>(Dialogs, File);
    Form->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Form->Label6->text() == QStringLiteral("of  1"); }, 5000));
    Form->Edit1->setText(QStringLiteral("new"));
    Form->Edit2->setText(QStringLiteral("added"));
    Form->UpDown1->SetPosition(1);
    QTest::keyClick(Form->Edit1, Qt::Key_Return);
    EXPECT_EQ(Form->InfoList1->Count(), 2);
    Dialogs.Events.clear();
  }
};

// A close whose save fails asks what to do; the window stays only when the user says so,
// and a later close saves once the cause is gone.
TEST_F(Form1Test, AFailedSaveAtCloseAsksAndKeepsTheWindowOnlyWhenTold) {
  enum TBreak { RemoveFolder, HoldFileOpen };
  const struct {
    TBreak how;
    const char* why;
  } kCases[] = {{RemoveFolder, "the data file's folder is gone"},
                {HoldFileOpen, "a reader holds the data file and denies writers"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    TEditedWindow w;
    const std::string before = ReadFile(w.File);
    std::unique_ptr<TFileStream> reader;
    if (c.how == RemoveFolder) fs::remove_all(w.Folder);
    if (c.how == HoldFileOpen) reader = std::make_unique<TFileStream>(w.File, TFileMode::OpenRead);

    // Tried again, still failing; then kept open.
    w.Dialogs.SaveFailedAnswers = {TSaveFailedAnswer::Retry, TSaveFailedAnswer::KeepOpen};
    EXPECT_FALSE(w.Form->close());
    EXPECT_TRUE(w.Form->isVisible());
    ASSERT_EQ(w.Dialogs.Events.size(), 2u);
    for (const TDialogEvent& e : w.Dialogs.Events) {
      EXPECT_EQ(e.Kind, TDialogEvent::SaveFailed);
      EXPECT_TRUE(e.Text.contains(QString::fromStdString(w.File.string()))) << e.Text.toStdString();
    }
    if (c.how == HoldFileOpen) {
      EXPECT_EQ(ReadFile(w.File), before) << "the old file is intact";
      EXPECT_EQ(std::distance(fs::directory_iterator(w.Folder), fs::directory_iterator()), 3)
          << "no half-written file beside the data file, its journal and its undo history";
    }

    // The cause gone, the user closes again and the list is saved.
    reader.reset();
    fs::create_directories(w.Folder);
    EXPECT_TRUE(w.Form->close());
    EXPECT_EQ(ReadDataFile(w.File), (TEntries{{"old", "kept"}, {"new", "added"}}));
  }
}

TEST_F(Form1Test, AFailedSaveAtCloseCanSaveElsewhereOrCloseWithoutSaving) {
  {
    SCOPED_TRACE("elsewhere");
    TEditedWindow w;
    fs::remove_all(w.Folder);
    const fs::path elsewhere = w.Root / "copy.dat";
    w.Dialogs.SaveFailedAnswers = {TSaveFailedAnswer::SaveElsewhere};
    w.Dialogs.Files = {QString::fromStdString(elsewhere.string())};
    EXPECT_TRUE(w.Form->close());
    ASSERT_EQ(w.Dialogs.Events.size(), 3u);
    EXPECT_EQ(w.Dialogs.Events[1], SaveFile(QString::fromStdString(w.File.string())))
        << "the dialog opens in the data file's folder";
    EXPECT_EQ(w.Dialogs.Events[2].Kind, TDialogEvent::Message);
    EXPECT_EQ(ReadDataFile(elsewhere), (TEntries{{"old", "kept"}, {"new", "added"}}));
  }
  {
    SCOPED_TRACE("without saving, after a warning; the journal brings the edit back");
    TEditedWindow w;
    const std::string before = ReadFile(w.File);
    // A folder in the file's place: no save can replace it.
    fs::rename(w.File, w.Root / "aside");
    fs::create_directory(w.File);
    w.Dialogs.SaveFailedAnswers = {TSaveFailedAnswer::CloseWithoutSaving,
                                   TSaveFailedAnswer::CloseWithoutSaving};
    w.Dialogs.Answers = {false, true};  // No to the first warning, Yes to the second
    EXPECT_TRUE(w.Form->close());
    ASSERT_EQ(w.Dialogs.Events.size(), 4u);
    EXPECT_EQ(w.Dialogs.Events[1].Kind, TDialogEvent::Question);
    EXPECT_TRUE(w.Dialogs.Events[1].Text.contains(QStringLiteral("次に起動した時に復元されます")))
        << w.Dialogs.Events[1].Text.toStdString();
    w.Form.reset();

    fs::remove(w.File);
    fs::rename(w.Root / "aside", w.File);
    TScriptedDialogs again;
    TForm1 next(again, w.File);
    next.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return next.Label6->text() == QStringLiteral("of  2"); }, 5000));
    EXPECT_EQ(EntriesOf(*next.InfoList1), (TEntries{{"old", "kept"}, {"new", "added"}}));
    ASSERT_EQ(again.Events.size(), 1u);
    EXPECT_TRUE(again.Events[0].Text.contains(QStringLiteral("保存されなかった編集 1 件")))
        << again.Events[0].Text.toStdString();
    EXPECT_EQ(ReadFile(w.File), before) << "recovered, not yet saved";
  }
}

// ---- Edit1: Enter inserts the typed block ----

// Enter inserts the typed block at the current index; the index moves past it, to the
// block that followed or to Count, and the display shows that.
TEST_F(Form1Test, Edit1EnterInsertsAtTheCurrentIndexRefreshesAndReports) {
  const struct {
    int32_t index;
    TEntries after;
    QString message;
    QString edit1, edit2, label3;  // at the index after the new block
    const char* why;
  } kCases[] = {
      {2, {{"a", "1"}, {"b", "2"}, {"x\0y"s, "new"}},
       QStringLiteral("インデックス番号 2 の位置にデータを追加しました。"), "", kNoteCount,
       QStringLiteral("データ     サイズ = 5 Bytes,    表示サイズ = 8 Bytes"), "at Count: appends"},
      {0, {{"x\0y"s, "new"}, {"a", "1"}, {"b", "2"}},
       QStringLiteral("インデックス番号 0 の位置にデータを追加しました。"), "a", "1",
       QStringLiteral("データ     データサイズ = 1 Bytes,    表示サイズ = 1 Bytes"),
       "at 0: before the first"},
      {1, {{"a", "1"}, {"x\0y"s, "new"}, {"b", "2"}},
       QStringLiteral("インデックス番号 1 の位置にデータを追加しました。"), "b", "2",
       QStringLiteral("データ     データサイズ = 1 Bytes,    表示サイズ = 1 Bytes"),
       "between two blocks"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    OpenWith({{"a", "1"}, {"b", "2"}});
    GoTo(c.index);
    Form->Edit1->setText(QStringLiteral("x~00~y"));
    Form->Edit2->setText(QStringLiteral("new"));
    Enter(Form->Edit1);
    EXPECT_EQ(Entries(), c.after);
    EXPECT_EQ(Dialogs.Events, std::vector<TDialogEvent>{Message(c.message)});
    EXPECT_EQ(Form->UpDown1->Max(), 3);
    EXPECT_EQ(Form->UpDown1->Position(), c.index + 1);
    EXPECT_EQ(Form->Edit1->text(), c.edit1);
    EXPECT_EQ(Shown(Form->Edit2), c.edit2);
    EXPECT_EQ(Form->Label6->text(), QStringLiteral("of  3"));
    EXPECT_EQ(Form->Label3->text(), c.label3);
  }
}

// The data field shows a block as text that Enter reads back to the very block: the
// lossless binary notation with "バイナリ表記文字列" ticked, the bytes as they are with it
// unticked; a block with binary bytes has no such text then, and the field says so and
// stays read-only.
TEST_F(Form1Test, TheDataFieldShowsTextThatReadsBackToTheBlock) {
  const struct {
    std::string bytes;
    QString ticked;
    QString unticked;  // empty: no text gives the block back
    const char* why;
  } kCases[] = {
      {"abc~00FF~def", "abc~~00FF~~def", "abc~00FF~def", "marks that would read as a run"},
      {"abc\0\xFF" "def"s, "abc~00FF~def", "", "binary bytes"},
      {"~~strikethrough~~", "~~~~strikethrough~~~~", "~~strikethrough~~", "doubled marks"},
      {"to~do", "to~do", "to~do", "a mark that reads as itself"},
      {"1~2", "1~~2", "1~2", "a mark that would look cut short"},
      {"\x82\xA0~", "あ~~", "あ~", "a double-byte character and a mark"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    OpenWith({{c.bytes, "c"}});
    Form->CheckBox2->click();  // the same block may go in again
    for (const bool ticked : {true, false}) {
      SCOPED_TRACE(ticked ? "ticked" : "unticked");
      if (Form->CheckBox1->isChecked() != ticked) Form->CheckBox1->click();
      GoTo(0);
      Form->UpDown1MouseUp();
      const QString shown = Form->Edit1->text();
      EXPECT_EQ(shown, ticked ? c.ticked : c.unticked);
      Dialogs.Events.clear();
      if (shown.isEmpty()) {
        EXPECT_TRUE(Form->Edit1->isReadOnly());
        EXPECT_FALSE(Form->Edit1->placeholderText().isEmpty());
        Enter(Form->Edit1);
        ASSERT_EQ(Dialogs.Events.size(), 1u);
        EXPECT_TRUE(Dialogs.Events[0].Text.contains(QStringLiteral("バイナリ表記文字列")));
        continue;
      }
      EXPECT_FALSE(Form->Edit1->isReadOnly());
      // The shown text, typed at the end, gives the block again.
      GoTo(Form->InfoList1->Count());
      Form->UpDown1MouseUp();
      Form->Edit1->setText(shown);
      Enter(Form->Edit1);
      EXPECT_EQ(Entries().back().first, c.bytes);
    }
  }
}

// The two blocks that looked alike show apart, and the text of one is a duplicate of
// itself, not of the other.
TEST_F(Form1Test, BlocksThatOnceLookedAlikeShowApart) {
  OpenWith({{"abc~00FF~def", "twelve"}, {"abc\0\xFF" "def"s, "eight"}});
  const QString first = Form->Edit1->text();
  GoTo(1);
  Form->UpDown1MouseUp();
  EXPECT_NE(Form->Edit1->text(), first);
  GoTo(2);
  Form->UpDown1MouseUp();
  Form->Edit1->setText(first);
  Enter(Form->Edit1);
  EXPECT_EQ(Dialogs.Events, std::vector<TDialogEvent>{Message(QStringLiteral(
                                "インデックス番号 2 の位置にデータを追加しませんでした。同じデータが既に"
                                "インデックス番号 0 にあり、重複文字列は許可されていません。"))});
}

// Blocks typed one after another keep their order, each with its own comment; Enter again
// without typing asks before it adds the same block (or an empty one) once more, and No is
// offered first.
TEST_F(Form1Test, BlocksTypedInARowKeepTheirOrderAndEnterAgainAsks) {
  OpenWith({});
  for (const char* text : {"one", "two", "three"}) {
    QTest::keyClicks(Form->Edit1, QString::fromLatin1(text));
    QTest::keyClicks(Form->Edit2, QStringLiteral("c-") + QString::fromLatin1(text));
    Enter(Form->Edit1);
  }
  EXPECT_EQ(Entries(), (TEntries{{"one", "c-one"}, {"two", "c-two"}, {"three", "c-three"}}));
  EXPECT_EQ(Form->UpDown1->Position(), 3);
  EXPECT_EQ(Form->Edit1->text(), QString()) << "ready for the next block";

  Dialogs.Events.clear();
  Dialogs.Answers = {false};
  Enter(Form->Edit1);
  GoTo(1);
  Form->UpDown1MouseUp();
  Dialogs.Answers.push_back(false);
  Enter(Form->Edit1);
  EXPECT_EQ(Dialogs.Events,
            (std::vector<TDialogEvent>{
                Question(QStringLiteral("データ入力欄には何も入力されていません。インデックス番号 3 "
                                        "の位置に空のデータを追加しますか?")),
                Question(QStringLiteral("データ入力欄はインデックス番号 1 のデータを表示したままです。"
                                        "同じデータを インデックス番号 1 の位置にもう一度追加しますか?"))}));
  EXPECT_EQ(Entries().size(), 3u) << "nothing added without a Yes";

  // Yes adds the copy (duplicates allowed), and typing something else needs no question.
  Form->CheckBox2->click();
  Dialogs.Events.clear();
  Dialogs.Answers = {true};
  Enter(Form->Edit1);
  EXPECT_EQ(Entries()[1], TEntry("two", "c-two"));
  EXPECT_EQ(Entries()[2], TEntry("two", "c-two"));
  ASSERT_EQ(Dialogs.Events.size(), 2u);
  EXPECT_EQ(Dialogs.Events[1], Message(QStringLiteral("インデックス番号 1 の位置にデータを追加しました。")));
}

// Text typed into a field and not entered is never dropped by a refresh: it stays, marked,
// when the index moves or the view changes, until Enter takes it or Escape drops it.
TEST_F(Form1Test, TypedTextStaysUntilEnteredOrDropped) {
  OpenWith({{"a", "1"}, {"b", "2"}});
  QTest::keyClicks(Form->Edit2, QStringLiteral("typed"));
  EXPECT_TRUE(Form->Edit2->property("typed").toBool());
  EXPECT_EQ(Form->Edit2->toolTip(), QStringLiteral(
      "入力した内容はまだ確定していません。Enter で確定し、Esc で元に戻します。"));
  QTest::keyClick(Form->Edit3, Qt::Key_Up);  // to block 1
  Form->RadioButton2->click();
  EXPECT_EQ(Form->Edit2->text(), QStringLiteral("1typed"));
  EXPECT_EQ(Form->Edit1->text(), QStringLiteral("b")) << "the untouched field follows";
  Enter(Form->Edit2);
  EXPECT_EQ(Entries(), (TEntries{{"a", "1"}, {"b", "1typed"}}));
  EXPECT_FALSE(Form->Edit2->property("typed").toBool());
  EXPECT_EQ(Form->Edit2->toolTip(), QString());

  QTest::keyClicks(Form->Edit1, QStringLiteral("x"));
  QTest::keyClick(Form->Edit3, Qt::Key_Down);
  EXPECT_EQ(Form->Edit1->text(), QStringLiteral("bx"));
  QTest::keyClick(Form->Edit1, Qt::Key_Escape);
  EXPECT_EQ(Form->Edit1->text(), QStringLiteral("a")) << "the block at the index again";
  EXPECT_FALSE(Form->Edit1->property("typed").toBool());
  EXPECT_EQ(Dialogs.Events, std::vector<TDialogEvent>{});
}

TEST_F(Form1Test, Edit1EnterAtMinusOneShowsTheRangeErrorAndChangesNothing) {
  OpenWith({{"a", "1"}, {"b", "2"}});
  GoTo(-1);
  Form->UpDown1MouseUp();
  const QString label3 = Form->Label3->text();
  Form->Edit1->setText(QStringLiteral("x"));
  Enter(Form->Edit1);
  EXPECT_EQ(Dialogs.Events,
            std::vector<TDialogEvent>{Error(QStringLiteral("-1 は有効な範囲 0..2 の外です。"))});
  EXPECT_EQ(Entries(), (TEntries{{"a", "1"}, {"b", "2"}}));
  EXPECT_EQ(Form->Label3->text(), label3);
  EXPECT_EQ(Form->Edit1->text(), QStringLiteral("x"));
}

// What the window cannot do is said in Japanese, with what it is about.
TEST_F(Form1Test, ErrorsAreShownInJapaneseWithTheirPathOrCharacter) {
  OpenWith({{"a", "1"}});
  GoTo(1);
  Form->Edit1->setText(QStringLiteral("smile 😀"));
  Enter(Form->Edit1);
  EXPECT_EQ(Dialogs.Events, std::vector<TDialogEvent>{Error(QStringLiteral(
                                "文字「😀」(U+1F600) はコードページ 932 では書き表せないため、"
                                "データにできません。"))});
  EXPECT_EQ(Entries(), (TEntries{{"a", "1"}}));

  Dialogs.Events.clear();
  const QString missing = QString::fromStdString((Dir / "gone.bin").string());
  Dialogs.Files = {missing};
  Form->Button8->click();
  ASSERT_EQ(Dialogs.Events.size(), 3u);
  EXPECT_EQ(Dialogs.Events[2], Error(QStringLiteral("ファイル\r\n\r\n") + missing +
                                     QStringLiteral("\r\n\r\nを開けません: ファイルまたはフォルダーがありません。")));
}

TEST_F(Form1Test, Edit1KeysOtherThanEnterInsertNothing) {
  OpenWith({{"a", "1"}});
  QTest::keyClicks(Form->Edit1, QStringLiteral("bc"));
  QTest::keyClick(Form->Edit1, Qt::Key_Tab);
  EXPECT_EQ(Entries(), (TEntries{{"a", "1"}}));
  EXPECT_EQ(Dialogs.Events, std::vector<TDialogEvent>{});
}

// A duplicate refused while "重複文字列" is unchecked is reported as not added, with the
// index of the block it equals; typed or read from a file alike.
TEST_F(Form1Test, ADuplicateIsNotAddedAndTheWindowSaysWhereItIs) {
  OpenWith({{"a", "1"}, {"b", "2"}});
  ASSERT_FALSE(Form->CheckBox2->isChecked());
  GoTo(2);
  Form->Edit1->setText(QStringLiteral("~61~"));  // decodes to "a"
  Form->Edit2->setText(QStringLiteral("again"));
  Enter(Form->Edit1);
  EXPECT_EQ(Entries(), (TEntries{{"a", "1"}, {"b", "2"}}));
  EXPECT_EQ(Dialogs.Events,
            std::vector<TDialogEvent>{Message(QStringLiteral(
                "インデックス番号 2 の位置にデータを追加しませんでした。同じデータが既に"
                "インデックス番号 0 にあり、重複文字列は許可されていません。"))});
  EXPECT_EQ(Form->Label6->text(), QStringLiteral("of  2")) << "the refresh ran";

  Dialogs.Events.clear();
  WriteFile(Dir / "b.txt", "b");
  Dialogs.Files = {QString::fromStdString((Dir / "b.txt").string())};
  GoTo(0);
  Form->Button8->click();
  EXPECT_EQ(Entries(), (TEntries{{"a", "1"}, {"b", "2"}}));
  ASSERT_EQ(Dialogs.Events.size(), 3u);
  EXPECT_EQ(Dialogs.Events[2], Message(QStringLiteral(
                                   "インデックス番号 0 の位置にデータを追加しませんでした。"
                                   "同じデータが既にインデックス番号 1 にあり、重複文字列は許可されていません。")));
}

TEST_F(Form1Test, TextTheCodePageCannotHoldIsRefusedWithAnError) {
  const struct {
    QString data;
    QString comment;
    bool commentKey;  // Enter in Edit2 instead of Edit1
    const char* why;
  } kCases[] = {
      {QStringLiteral("smile 😀"), QStringLiteral("c"), false, "emoji in the data"},
      {QStringLiteral("plain"), QStringLiteral("😀"), false, "emoji in the comment of a new block"},
      {QStringLiteral("plain"), QStringLiteral("😀"), true, "emoji given as a block's comment"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    OpenWith({{"a", "1"}});
    Form->Edit1->setText(c.data);
    Form->Edit2->setText(c.comment);
    Enter(c.commentKey ? Form->Edit2 : Form->Edit1);
    ASSERT_EQ(Dialogs.Events.size(), 1u);
    EXPECT_EQ(Dialogs.Events[0].Kind, TDialogEvent::Error);
    EXPECT_FALSE(Dialogs.Events[0].Text.isEmpty());
    EXPECT_EQ(Entries(), (TEntries{{"a", "1"}}));
  }
}

// 87 90 is a second code of U+2252 that encodes back as 81 E0: its bytes show as two raw
// characters, the B after them stays a B, and the text typed back gives the same bytes.
TEST_F(Form1Test, BytesWithoutACharacterOfTheirOwnShowAsThemselvesAndComeBackWhole) {
  const std::string bytes = "A\x87\x90" "B";
  OpenWith({{bytes, "c"}});
  const QString shown = Form->Edit1->text();
  EXPECT_EQ(shown, QString::fromUcs4(U"A\U000F0087\U000F0090B"));
  EXPECT_EQ(BoxText(*Form->RichEdit1), shown);
  Form->CheckBox2->click();  // allow the same block twice
  GoTo(1);
  Form->UpDown1MouseUp();
  Form->Edit1->setText(shown);
  Form->Edit2->setText(QStringLiteral("again"));
  Enter(Form->Edit1);
  EXPECT_EQ(Entries(), (TEntries{{bytes, "c"}, {bytes, "again"}}));
}

// ---- Edit2: Enter changes the comment of a block ----

TEST_F(Form1Test, Edit2EnterSetsTheCommentOfABlockOnlyAndRefreshesNothing) {
  const struct {
    int32_t index;
    TEntries after;
    const char* why;
  } kCases[] = {
      {0, {{"a", "\x90\x56"}, {"b", "2"}}, "first block"},
      {1, {{"a", "1"}, {"b", "\x90\x56"}}, "last block"},
      {-1, {{"a", "1"}, {"b", "2"}}, "the file image has no comment"},
      {2, {{"a", "1"}, {"b", "2"}}, "Count: all data has no comment"},
      {3, {{"a", "1"}, {"b", "2"}}, "above Count"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    OpenWith({{"a", "1"}, {"b", "2"}});
    GoTo(c.index);
    Form->Edit1->setText(QStringLiteral("untouched"));
    Form->Edit2->setText(QStringLiteral("新"));
    const QString label3 = Form->Label3->text();
    Enter(Form->Edit2);
    EXPECT_EQ(Entries(), c.after);
    EXPECT_EQ(Dialogs.Events, std::vector<TDialogEvent>{});
    EXPECT_EQ(Form->Edit1->text(), QStringLiteral("untouched")) << "no refresh";
    EXPECT_EQ(Shown(Form->Edit2), QStringLiteral("新"));
    EXPECT_EQ(Form->Label3->text(), label3);
  }
}

// ---- Button4: delete ----

TEST_F(Form1Test, Button4DeletesTheBlockAfterYes) {
  OpenWith({{"a", "1"}, {"b", "2"}, {"c", "3"}});
  GoTo(1);
  Dialogs.Answers = {true};
  Form->Button4->click();
  EXPECT_EQ(Entries(), (TEntries{{"a", "1"}, {"c", "3"}}));
  EXPECT_EQ(Dialogs.Events,
            (std::vector<TDialogEvent>{
                Question(QStringLiteral("インデックス番号 1 の位置のデータを削除しますか?")),
                Message(QStringLiteral("インデックス番号 1 の位置のデータを削除しました。"))}));
  // The index stays and now names the block that followed.
  EXPECT_EQ(Form->UpDown1->Position(), 1);
  EXPECT_EQ(Form->UpDown1->Max(), 2);
  EXPECT_EQ(Form->Edit1->text(), QStringLiteral("c"));
  EXPECT_EQ(Shown(Form->Edit2), QStringLiteral("3"));
  EXPECT_EQ(Form->Label6->text(), QStringLiteral("of  2"));
}

TEST_F(Form1Test, Button4KeepsTheBlockAfterNo) {
  OpenWith({{"a", "1"}, {"b", "2"}});
  GoTo(0);
  Form->Edit1->setText(QStringLiteral("untouched"));
  Dialogs.Answers = {false};
  Form->Button4->click();
  EXPECT_EQ(Entries(), (TEntries{{"a", "1"}, {"b", "2"}}));
  EXPECT_EQ(Dialogs.Events, std::vector<TDialogEvent>{Question(
                                QStringLiteral("インデックス番号 0 の位置のデータを削除しますか?"))});
  EXPECT_EQ(Form->Edit1->text(), QStringLiteral("untouched"));
}

// Where 削除 cannot act it is disabled; its handler, called all the same, does nothing.
TEST_F(Form1Test, Button4OutsideTheBlocksDoesNothingWithoutAQuestion) {
  const struct {
    int32_t index;
    const char* why;
  } kCases[] = {{-1, "the file image"}, {2, "Count: all data"}, {5, "above Count"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    OpenWith({{"a", "1"}, {"b", "2"}});
    GoTo(c.index);
    Form->UpDown1MouseUp();
    EXPECT_FALSE(Form->Button4->isEnabled());
    EXPECT_FALSE(Form->DeleteAction->isEnabled());
    Form->Button4Click();
    EXPECT_EQ(Entries(), (TEntries{{"a", "1"}, {"b", "2"}}));
    EXPECT_EQ(Dialogs.Events, std::vector<TDialogEvent>{});
  }
}

TEST_F(Form1Test, DeletingTheOnlyBlockLeavesIndexZeroShowingAllData) {
  OpenWith({{"only", "1"}});
  Dialogs.Answers = {true};
  Form->Button4->click();
  EXPECT_EQ(Entries(), TEntries{});
  EXPECT_EQ(Form->UpDown1->Position(), 0);
  EXPECT_EQ(Form->Edit1->text(), QString());
  EXPECT_EQ(Shown(Form->Edit2), kNoteCount);
  EXPECT_EQ(Form->Label6->text(), QStringLiteral("of  0"));
  EXPECT_EQ(Form->Label3->text(), QStringLiteral("データ     サイズ = 0 Bytes,    表示サイズ = 0 Bytes"));
}

// ---- Button8: a file's bytes as a new block ----

TEST_F(Form1Test, Button8InsertsTheChosenFileUndecodedWithItsNameAsComment) {
  // Bytes that read like binary notation stay as they are; the name is in Japanese.
  const std::string bytes = "~41~\r\n\x00\xFF~"s;
  const struct {
    int32_t index;
    int32_t inserted;
    const char* why;
  } kCases[] = {{1, 1, "at Count: appends"}, {0, 0, "at 0: before the first"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    OpenWith({{"a", "1"}});
    const fs::path source = Dir / "ファイル.bin";
    WriteFile(source, bytes);
    const QString path = QString::fromStdString(source.string());
    GoTo(c.index);
    Dialogs.Files = {path};
    Form->Button8->click();

    const QString i = QString::number(c.index);
    EXPECT_EQ(Dialogs.Events,
              (std::vector<TDialogEvent>{
                  Message(QStringLiteral("インデックス番号 ") + i +
                          QStringLiteral(" の位置にファイルのデータ追加します。")),
                  OpenFile(QString()),
                  Message(QStringLiteral("インデックス番号 ") + i +
                          QStringLiteral(" の位置にファイル\r\n\r\n") + path +
                          QStringLiteral("\r\n\r\nのデータを追加しました。"))}));
    ASSERT_EQ(Form->InfoList1->Count(), 2);
    EXPECT_EQ(Entries()[c.inserted], TEntry(bytes, "\x83\x74\x83\x40\x83\x43\x83\x8B.bin"));
    EXPECT_EQ(Entries()[1 - c.inserted], TEntry("a", "1"));
    EXPECT_EQ(Shown(Form->Edit2), QStringLiteral("ファイル.bin")) << "refreshed";
    EXPECT_EQ(Form->Label6->text(), QStringLiteral("of  2"));
    EXPECT_EQ(Form->UpDown1->Max(), 2);
  }
}

TEST_F(Form1Test, Button8CancelledEndsAfterTheFirstMessage) {
  OpenWith({{"a", "1"}});
  GoTo(1);
  Dialogs.Files = {std::nullopt};
  Form->Button8->click();
  EXPECT_EQ(Dialogs.Events,
            (std::vector<TDialogEvent>{
                Message(QStringLiteral("インデックス番号 1 の位置にファイルのデータ追加します。")),
                OpenFile(QString())}));
  EXPECT_EQ(Entries(), (TEntries{{"a", "1"}}));
}

// A file that cannot be read is named with the reason and nothing is inserted; a FIFO is
// refused without waiting for a writer (its size is none: it would give an empty block).
TEST_F(Form1Test, Button8WithAFileThatCannotBeReadShowsTheError) {
  OpenWith({{"a", "1"}});
  GoTo(0);
  ASSERT_EQ(::mkfifo((Dir / "fifo").c_str(), 0600), 0);
  fs::create_directory(Dir / "folder");
  const std::vector<std::pair<const char*, QString>> cases = {
      {"missing.bin", QStringLiteral("ファイルまたはフォルダーがありません")},
      {"fifo", QStringLiteral("この種類のファイルには使えません")},
      {"folder", QStringLiteral("フォルダーです")}};
  for (const auto& [name, reason] : cases) {
    const QString chosen = QString::fromStdString((Dir / name).string());
    Dialogs.Events.clear();
    Dialogs.Files = {chosen};
    Form->Button8->click();
    ASSERT_EQ(Dialogs.Events.size(), 3u) << name;
    EXPECT_EQ(Dialogs.Events[2].Kind, TDialogEvent::Error) << name;
    EXPECT_TRUE(Dialogs.Events[2].Text.contains(chosen)) << Dialogs.Events[2].Text.toStdString();
    EXPECT_TRUE(Dialogs.Events[2].Text.contains(reason)) << Dialogs.Events[2].Text.toStdString();
    EXPECT_EQ(Entries(), (TEntries{{"a", "1"}})) << name;
  }
  EXPECT_TRUE(fs::is_fifo(Dir / "fifo"));
}

TEST_F(Form1Test, Button8OutsideTheRangeDoesNothing) {
  for (const int32_t index : {-1, 2}) {
    SCOPED_TRACE(index);
    OpenWith({{"a", "1"}});
    GoTo(index);
    Form->UpDown1MouseUp();
    EXPECT_FALSE(Form->Button8->isEnabled());
    Form->Button8Click();
    EXPECT_EQ(Dialogs.Events, std::vector<TDialogEvent>{});
    EXPECT_EQ(Entries(), (TEntries{{"a", "1"}}));
  }
}

// ---- Button1: a block's bytes to a file ----

TEST_F(Form1Test, Button1WritesTheBlockProposingItsComment) {
  OpenWith({{"a", "1"}, {"x\0\xFF~"s, "\x83\x74\x83\x40\x83\x43\x83\x8B.bin"}});
  GoTo(1);
  const fs::path target = Dir / "out.bin";
  const QString path = QString::fromStdString(target.string());
  Dialogs.Files = {path};
  Form->Edit1->setText(QStringLiteral("typed"));
  Form->Button1->click();
  EXPECT_EQ(Dialogs.Events,
            (std::vector<TDialogEvent>{
                Message(QStringLiteral("インデックス番号 1 の位置のデータをファイルに保存します。")),
                SaveFile(QStringLiteral("ファイル.bin")),
                Message(QStringLiteral("インデックス番号 1 の位置のデータをファイル\r\n\r\n") + path +
                        QStringLiteral("\r\n\r\nに追加しました。"))}));
  EXPECT_EQ(ReadFile(target), "x\0\xFF~"s);
  EXPECT_EQ(Form->Edit1->text(), QStringLiteral("typed")) << "typing is kept";
}

// An existing file is replaced only after a question that offers No first; No goes back to
// the dialog. A FIFO is written into, without a question.
TEST_F(Form1Test, Button1AsksBeforeReplacingAFile) {
  OpenWith({{"new", "precious.dat"}});
  const fs::path target = Dir / "precious.dat";
  WriteFile(target, "5407 bytes of something precious");
  const QString path = QString::fromStdString(target.string());
  const TDialogEvent question = Question(QStringLiteral("ファイル\r\n\r\n") + path +
                                         QStringLiteral("\r\n\r\nは既に存在します。置き換えますか?"));
  Dialogs.Files = {path, std::nullopt};
  Dialogs.Answers = {false};
  Form->Button1->click();
  EXPECT_EQ(Dialogs.Events,
            (std::vector<TDialogEvent>{
                Message(QStringLiteral("インデックス番号 0 の位置のデータをファイルに保存します。")),
                SaveFile(QStringLiteral("precious.dat")), question, SaveFile(path)}));
  EXPECT_EQ(ReadFile(target), "5407 bytes of something precious");

  Dialogs.Events.clear();
  Dialogs.Files = {path};
  Dialogs.Answers = {true};
  Form->Button1->click();
  ASSERT_EQ(Dialogs.Events.size(), 4u);
  EXPECT_EQ(Dialogs.Events[2], question);
  EXPECT_EQ(ReadFile(target), "new");

  // A symbolic link to a file asks as the file would; a FIFO is no file to replace.
  const fs::path link = Dir / "link.dat";
  fs::create_symlink(target, link);
  Dialogs.Events.clear();
  Dialogs.Files = {QString::fromStdString(link.string()), std::nullopt};
  Dialogs.Answers = {false};
  Form->Button1->click();
  ASSERT_EQ(Dialogs.Events.size(), 4u);
  EXPECT_EQ(Dialogs.Events[2].Kind, TDialogEvent::Question);
  const fs::path fifo = Dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Held open for reading, so that a write into it neither waits nor fails.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  Dialogs.Events.clear();
  Dialogs.Files = {QString::fromStdString(fifo.string())};
  Form->Button1->click();
  ::close(reader);
  ASSERT_GE(Dialogs.Events.size(), 2u);
  for (const TDialogEvent& e : Dialogs.Events) EXPECT_NE(e.Kind, TDialogEvent::Question);
}

// Saving a block or exporting the list into a FIFO that no program reads is refused at
// once, naming the FIFO: waiting there for a reader would hang the window.
TEST_F(Form1Test, AFifoThatNobodyReadsIsRefusedAtOnce) {
  OpenWith({{"block", "c"}});
  GoTo(0);
  const fs::path fifo = Dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const QString expected =
      ErrorText(std::make_exception_ptr(EFCreateError("Cannot create file", fifo, ENXIO)));
  EXPECT_TRUE(expected.contains(QStringLiteral("読み出すプログラムのない FIFO"))) << expected.toStdString();
  const std::vector<std::pair<const char*, std::function<void()>>> commands = {
      {"save", [&] { Form->Button1->click(); }},
      {"export", [&] {
         Dialogs.Choices = {0, 0};
         Form->ExportListAction->trigger();
       }}};
  for (const auto& [name, run] : commands) {
    Dialogs.Events.clear();
    Dialogs.Files = {QString::fromStdString(fifo.string())};
    run();
    EXPECT_EQ(Dialogs.Errors(), std::vector<QString>{expected}) << name;
    EXPECT_TRUE(fs::is_fifo(fifo)) << name;
  }
  EXPECT_EQ(Form->InfoList1->Count(), 1);
}

TEST_F(Form1Test, Button1ProposesTheNameOfAFileInsertedByButton8) {
  OpenWith({});
  const fs::path source = Dir / "picture.dat";
  WriteFile(source, "payload");
  GoTo(0);
  Dialogs.Files = {QString::fromStdString(source.string()), std::nullopt};
  Form->Button8->click();
  Dialogs.Events.clear();
  Form->Button1->click();
  EXPECT_EQ(Dialogs.Events,
            (std::vector<TDialogEvent>{
                Message(QStringLiteral("インデックス番号 0 の位置のデータをファイルに保存します。")),
                SaveFile(QStringLiteral("picture.dat"))}));
}

TEST_F(Form1Test, Button1CancelledOrUnwritableWritesNothing) {
  OpenWith({{"a", "1"}});
  GoTo(0);
  Dialogs.Files = {std::nullopt};
  Form->Button1->click();
  EXPECT_EQ(Dialogs.Events.size(), 2u) << "the first message and the dialog only";
  EXPECT_EQ(Dir.EntryCount(), 2u) << "only the data file and its journal";

  Dialogs.Events.clear();
  const QString unwritable = QString::fromStdString((Dir / "no-such-folder" / "out.bin").string());
  Dialogs.Files = {unwritable};
  Form->Button1->click();
  ASSERT_EQ(Dialogs.Events.size(), 3u);
  EXPECT_EQ(Dialogs.Events[2].Kind, TDialogEvent::Error);
  EXPECT_TRUE(Dialogs.Events[2].Text.contains(unwritable)) << Dialogs.Events[2].Text.toStdString();
  EXPECT_EQ(Entries(), (TEntries{{"a", "1"}}));
}

TEST_F(Form1Test, Button1OutsideTheBlocksDoesNothing) {
  for (const int32_t index : {-1, 1, 4}) {
    SCOPED_TRACE(index);
    OpenWith({{"a", "1"}});
    GoTo(index);
    Form->UpDown1MouseUp();
    EXPECT_FALSE(Form->Button1->isEnabled());
    Form->Button1Click();
    EXPECT_EQ(Dialogs.Events, std::vector<TDialogEvent>{});
  }
}

// ---- The option boxes ----

TEST_F(Form1Test, CheckBox1DecidesWhetherTypedNotationIsDecoded) {
  OpenWith({});
  ASSERT_TRUE(Form->CheckBox1->isChecked());
  Form->CheckBox1->click();
  EXPECT_FALSE(Form->InfoList1->BinaryOperation());
  EXPECT_EQ(Form->Label3->text(), QStringLiteral("データ     サイズ = 0 Bytes,    表示サイズ = 0 Bytes"))
      << "no refresh";
  Form->Edit1->setText(QStringLiteral("~41~"));
  Form->Edit2->setText(QString());
  Enter(Form->Edit1);

  Form->CheckBox1->click();
  EXPECT_TRUE(Form->InfoList1->BinaryOperation());
  GoTo(1);
  Form->Edit1->setText(QStringLiteral("~41~"));
  Enter(Form->Edit1);
  EXPECT_EQ(Entries(), (TEntries{{"~41~", ""}, {"A", ""}}));
}

// Unticking "重複文字列" says how many blocks would go, and which, and asks with No offered
// first. Declined, nothing changes and the box stays ticked; accepted, they go, the window
// shows the list at once and says what went.
TEST_F(Form1Test, UncheckingCheckBox2AsksThenRemovesDuplicatesAndShowsTheListAtOnce) {
  Form.reset();
  WriteDataFile(DataFile(), {{"AAA", ""}, {"BBB", ""}, {"AAA", "important note"}, {"CCC", ""}});
  Open();
  ASSERT_TRUE(Form->CheckBox2->isChecked());
  GoTo(2);
  Form->UpDown1MouseUp();
  ASSERT_EQ(Form->Edit2->text(), QStringLiteral("important note"));
  const TDialogEvent question = Question(QStringLiteral(
      "「重複文字列」のチェックを外すと、前にあるデータと同じデータ 1 個 (インデックス番号 2) が、"
      "コメントと共にリストから削除されます。\r\n\r\n削除しますか?"));

  Dialogs.Events.clear();
  Dialogs.Answers = {false};
  Form->CheckBox2->click();
  EXPECT_EQ(Dialogs.Events, std::vector<TDialogEvent>{question});
  EXPECT_TRUE(Form->CheckBox2->isChecked());
  EXPECT_TRUE(Form->InfoList1->AllowOverlapping());
  EXPECT_EQ(Entries().size(), 4u);

  Dialogs.Events.clear();
  Dialogs.Answers = {true};
  Form->CheckBox2->click();
  EXPECT_EQ(Dialogs.Events,
            (std::vector<TDialogEvent>{
                question, Message(QStringLiteral("前にあるデータと同じデータ 1 個 (インデックス番号 2) "
                                                 "を、コメントと共に削除しました。"))}));
  EXPECT_FALSE(Form->CheckBox2->isChecked());
  EXPECT_FALSE(Form->InfoList1->AllowOverlapping());
  EXPECT_EQ(Entries(), (TEntries{{"AAA", ""}, {"BBB", ""}, {"CCC", ""}}));
  // At once: index 2 now shows CCC, the block that 削除 there would delete.
  EXPECT_EQ(Form->Label6->text(), QStringLiteral("of  3"));
  EXPECT_EQ(Form->Edit1->text(), QStringLiteral("CCC"));
  EXPECT_EQ(BoxText(*Form->RichEdit1), QStringLiteral("CCC"));

  // Ticked and unticked again without duplicates: no question, nothing said.
  Dialogs.Events.clear();
  Form->CheckBox2->click();
  Form->CheckBox2->click();
  EXPECT_EQ(Dialogs.Events, std::vector<TDialogEvent>{});
}

// ---- The display ----

// Whatever the user does, the window shows the list as it is once the command is over:
// each handler, the options, a start that recovers edits, and commands that fail.
TEST_F(Form1Test, AfterEveryCommandTheWindowShowsTheList) {
  {
    // Edits that a session left unsaved in the journal, recovered at the start.
    WriteDataFile(DataFile(), {{"AAA", ""}, {"BBB", ""}});
    TInfoList left(nullptr);
    TDataFile data(left, DataFile());
    data.Open(TDataFileAccess::Edit);
    data.Insert(2, "AAA", "important note");
    data.Insert(3, "CCC", "");
  }
  Open();
  ExpectShowsTheList("a start with recovered edits and equal blocks");
  ASSERT_EQ(Entries().size(), 4u);
  Dialogs.Events.clear();

  auto enter = [&](QLineEdit* Field, const QString& Text) {
    Field->setText(Text);
    Enter(Field);
  };
  WriteFile(Dir / "file.bin", "file bytes");
  WriteFile(Dir / "bad.bmp", "no bitmap");
  const QString file = QString::fromStdString((Dir / "file.bin").string());
  const struct {
    std::function<void()> act;
    const char* what;
  } kSteps[] = {
      {[&] { GoTo(1), Form->UpDown1MouseUp(); }, "moving to a block"},
      {[&] { enter(Form->Edit1, QStringLiteral("typed")); }, "a typed block"},
      {[&] { GoTo(-1), enter(Form->Edit1, QStringLiteral("x")); }, "a typed block refused at -1"},
      {[&] { QTest::keyClick(Form->Edit1, Qt::Key_Escape); }, "typing dropped"},
      {[&] { QTest::keyClick(Form->Edit3, Qt::Key_Up); }, "an arrow key"},
      {[&] { enter(Form->Edit2, QStringLiteral("new comment")); }, "a comment"},
      {[&] { Dialogs.Answers = {false}, Form->Button4->click(); }, "a deletion declined"},
      {[&] { Dialogs.Answers = {true}, Form->Button4->click(); }, "a deletion"},
      {[&] { Form->UndoAction->trigger(); }, "the deletion undone"},
      {[&] { Form->RedoAction->trigger(); }, "the deletion made again"},
      {[&] { Dialogs.Files = {file}, Form->Button8->click(); }, "a file inserted"},
      {[&] { Dialogs.Files = {file}, Form->Button8->click(); }, "the same file again"},
      {[&] { Dialogs.Files = {file + QStringLiteral(".gone")}, Form->Button8->click(); },
       "a file that cannot be read"},
      {[&] { Dialogs.Files = {QString::fromStdString((Dir / "bad.bmp").string())};
             Form->Button8->click(); }, "a file whose preview fails"},
      {[&] { Dialogs.Files = {std::nullopt}, Form->Button1->click(); }, "a save cancelled"},
      {[&] { Form->CheckBox1->click(); }, "binary notation off"},
      {[&] { Form->CheckBox1->click(); }, "binary notation on"},
      {[&] { Dialogs.Answers = {false}, Form->CheckBox2->click(); }, "duplicates kept"},
      {[&] { Dialogs.Answers = {true}, Form->CheckBox2->click(); }, "duplicates removed"},
      {[&] { Form->UndoAction->trigger(); }, "their removal undone"},
      {[&] { Form->RedoAction->trigger(); }, "their removal made again"},
      {[&] { Form->CheckBox2->click(); }, "duplicates allowed"},
      {[&] { Form->RadioButton2->click(); }, "the dump view"},
      {[&] { Form->RadioButton3->click(); }, "the binary view"},
      {[&] { Form->RadioButton4->click(); }, "the crystal view"},
      {[&] { Form->Edit3->setText(QStringLiteral("0")), Enter(Form->Edit3); }, "a typed index"},
      {[&] { GoTo(Form->InfoList1->Count()), Form->UpDown1MouseUp(); }, "moving to Count"},
  };
  for (const auto& step : kSteps) {
    step.act();
    ExpectShowsTheList(step.what);
  }
  EXPECT_EQ(Dialogs.Answers.size(), 0u);
}

TEST_F(Form1Test, RefreshShowsEachIndexClass) {
  // Size 12, Count 2, comments 5 + 6 bytes: F = 12 + 4*2 + 4*2 + 11 + 44 = 83.
  OpenWith({{"xy\0"s, "first"}, {"hi\r\nthere", "second"}});
  const std::string image = Form->InfoList1->GetTextView(-1);
  const struct {
    int32_t index;
    std::string box;
    QString edit1;
    QString edit2;
    QString label3;
    const char* why;
  } kCases[] = {
      {-1, image, "", kNoteMinus1,
       QStringLiteral("データ     サイズ = 83 Bytes,    表示サイズ = ") + QString::number(image.size()) +
           QStringLiteral(" Bytes"),
       "the file image"},
      {0, "xy~00~", "xy~00~", "first",
       QStringLiteral("データ     データサイズ = 3 Bytes,    表示サイズ = 6 Bytes"), "first block"},
      {1, "hi\r\nthere", "hi\r\nthere", "second",
       QStringLiteral("データ     データサイズ = 9 Bytes,    表示サイズ = 9 Bytes"),
       "a block with a line break"},
      {2, "xy~00~hi\r\nthere", "", kNoteCount,
       QStringLiteral("データ     サイズ = 12 Bytes,    表示サイズ = 15 Bytes"), "Count: all data"},
      {5, "", "", kNoteCount, QStringLiteral("データ     サイズ = 12 Bytes,    表示サイズ = 0 Bytes"),
       "above Count"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    Stale();
    GoTo(c.index);
    Form->UpDown1MouseUp();
    EXPECT_EQ(BoxBytes(), c.box);
    EXPECT_EQ(Form->Edit1->text(), c.edit1);
    EXPECT_EQ(Shown(Form->Edit2), c.edit2);
    EXPECT_EQ(Form->Label3->text(), c.label3);
    EXPECT_EQ(Form->Label6->text(), QStringLiteral("of  2"));
    EXPECT_EQ(Form->UpDown1->Max(), 2);
    EXPECT_TRUE(Form->Image1->pixmap().isNull());
  }
  EXPECT_EQ(Dialogs.Events, std::vector<TDialogEvent>{});
}

// The notes at -1 and Count are grey placeholders: a block typed there gets the comment
// the user typed, by default none, never the note.
TEST_F(Form1Test, TheNotesOfEdit2AreNeverStoredAsComments) {
  OpenWith({{"a", "1"}});
  GoTo(1);
  Form->UpDown1MouseUp();
  ASSERT_EQ(Shown(Form->Edit2), kNoteCount);
  Form->Edit1->setText(QStringLiteral("typed"));
  Enter(Form->Edit1);
  EXPECT_EQ(Entries(), (TEntries{{"a", "1"}, {"typed", ""}}));
  GoTo(1);
  Form->UpDown1MouseUp();
  EXPECT_EQ(Shown(Form->Edit2), QString()) << "index 1 is the new block, without a comment";
}

TEST_F(Form1Test, RefreshOfAnEmptyList) {
  OpenWith({});
  const struct {
    int32_t index;
    QRadioButton* mode;
    QString box;
    QString label3;
    const char* why;
  } kCases[] = {
      {0, Form->RadioButton1, "", QStringLiteral("データ     サイズ = 0 Bytes,    表示サイズ = 0 Bytes"),
       "index 0 is Count: the empty run"},
      {0, Form->RadioButton2, "00000000       ",
       QStringLiteral("データ     サイズ = 0 Bytes,    表示サイズ = 15 Bytes"),
       "the dump of the empty run is its address"},
      {-1, Form->RadioButton2,
       "00000000  54 49 6E 66 6F 4C 69 73-74 00 00 00 00 00 00 00  TInfoList....... \n"
       "00000010  00 00 00 00 00 00 54 44-61 74 61 4C 69 73 74 00  ......TDataList. \n"
       "00000020  00 00 00 00 00 00 00 00-00 00 00 00              ............     ",
       QStringLiteral("データ     サイズ = 44 Bytes,    表示サイズ = 232 Bytes"),
       "the image of an empty list is 44 bytes"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    Stale();
    GoTo(c.index);
    c.mode->click();
    EXPECT_EQ(BoxText(*Form->RichEdit1), c.box);
    EXPECT_EQ(Form->Edit1->text(), QString());
    EXPECT_EQ(Shown(Form->Edit2), c.index < 0 ? kNoteMinus1 : kNoteCount);
    EXPECT_EQ(Form->Label3->text(), c.label3);
    EXPECT_EQ(Form->Label6->text(), QStringLiteral("of  0"));
  }
}

TEST_F(Form1Test, SwitchingTheViewModeChangesOnlyTheBoxAndItsSize) {
  const std::string bytes = "ab\r\ncd\x01\x02\x82\xA0~";
  OpenWith({{bytes, "c"}});
  const QString edit1 = Form->Edit1->text();
  const QString edit2 = Form->Edit2->text();
  ASSERT_EQ(edit1, QStringLiteral("ab\r\ncd~0102~あ~~"));
  TInfoList& list = *Form->InfoList1;
  const struct {
    QRadioButton* button;
    std::string view;
  } kModes[] = {{Form->RadioButton2, list.GetDumpView(0)},
                {Form->RadioButton3, list.GetBinaryView(0)},
                {Form->RadioButton4, list.GetCrystalView(0)},
                {Form->RadioButton1, list.GetTextView(0)}};
  for (const auto& m : kModes) {
    SCOPED_TRACE(m.button->objectName().toStdString());
    m.button->click();
    EXPECT_TRUE(m.button->isChecked());
    EXPECT_EQ(BoxBytes(), m.view);
    EXPECT_EQ(Form->Edit1->text(), edit1);
    EXPECT_EQ(Shown(Form->Edit2), edit2);
    EXPECT_EQ(Form->Label6->text(), QStringLiteral("of  1"));
    EXPECT_EQ(Form->Label3->text(), QStringLiteral("データ     データサイズ = 11 Bytes,    表示サイズ = ") +
                                        QString::number(m.view.size()) + QStringLiteral(" Bytes"));
    EXPECT_EQ(Form->UpDown1->Position(), 0);
  }
  EXPECT_EQ(Dialogs.Events, std::vector<TDialogEvent>{});
}

TEST_F(Form1Test, DisplaySizeCountsEveryLineBreakOfTheBoxAsTwoBytes) {
  const struct {
    std::string bytes;
    int lines;
    int size;
    const char* why;
  } kCases[] = {
      {"ab\r\ncd", 2, 6, "CR LF"},
      {"ab\ncd", 2, 6, "a lone LF becomes a line break of the box"},
      {"ab\rcd", 2, 6, "a lone CR too"},
      {"\x82\xA0\r\n\r\n", 3, 6, "a double-byte character and two breaks"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    OpenWith({{c.bytes, ""}});
    EXPECT_EQ(Form->RichEdit1->Model()->LineCount(), c.lines);
    EXPECT_EQ(Form->Label3->text(),
              QStringLiteral("データ     データサイズ = ") + QString::number(c.bytes.size()) +
                  QStringLiteral(" Bytes,    表示サイズ = ") + QString::number(c.size) +
                  QStringLiteral(" Bytes"));
  }
}

// The box shows the whole view of a block of any length, to its last line; Edit1 shows
// the beginning of the text view, whatever the view mode.
TEST_F(Form1Test, TheBoxShowsTheWholeViewAndEdit1ItsBeginning) {
  std::string words;
  for (int i = 0; i < 60000; ++i) words += "abcd ";
  std::string kana;
  for (int i = 0; i < 300000; ++i) kana += "\x82\xA0";
  std::string lines;
  for (int i = 0; i < 150000; ++i) lines += "ab" + std::to_string(i) + "\r\n";
  const struct {
    std::string bytes;
    bool dump;  // the dump view instead of the text view
    const char* why;
  } kCases[] = {
      {words, false, "one byte per character"},
      {kana, false, "two bytes per character"},
      {lines, false, "many lines"},
      {words, true, "the dump of a long block"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    OpenWith({{c.bytes, "big"}});
    if (c.dump) Form->RadioButton2->click();
    const std::string view =
        c.dump ? Form->InfoList1->GetDumpView(0) : Form->InfoList1->GetTextView(0);
    ASSERT_GT(ToQString(view).size(), 256000) << "more characters than the box of old held";
    EXPECT_TRUE(BoxBytes() == view) << BoxBytes().size() << " bytes of " << view.size();
    // Its last lines end the view, in sight after Ctrl+End.
    TViewBox& box = *Form->RichEdit1;
    box.setFocus();
    QTest::keyClick(&box, Qt::Key_End, Qt::ControlModifier);
    const int64_t last = box.Model()->LineCount() - 1;
    QString whole = ToQString(view);
    if (whole.endsWith(QStringLiteral("\r\n"))) {
      EXPECT_EQ(box.LineText(last), QString()) << "after the last line break";
      whole.chop(2);
    }
    const QString end = box.LineText(whole.size() < ToQString(view).size() ? last - 1 : last);
    EXPECT_FALSE(end.isEmpty());
    EXPECT_TRUE(whole.endsWith(end)) << end.right(80).toStdString();
    EXPECT_GE(box.TopLine() + box.VisibleLines(), last) << "the end is in sight";
    EXPECT_EQ(Form->UpDown1->Position(), 0) << "Ctrl+End in the box stays at the block";
    // Edit1 shows the beginning of the text view, whatever the view mode.
    const QString text = ToQString(Form->InfoList1->GetTextView(0));
    EXPECT_EQ(Form->Edit1->text().size(), TForm1::kEdit1MaxLength);
    EXPECT_TRUE(Form->Edit1->text() == text.left(TForm1::kEdit1MaxLength));
    EXPECT_TRUE(Form->Edit1Shortened());
    EXPECT_TRUE(Form->Edit1->isReadOnly());
    // A note under the field says so, and where the whole block is seen.
    EXPECT_TRUE(Form->Label9->isVisible());
    EXPECT_EQ(Form->Label9->text(),
              QStringLiteral("データ入力欄は先頭だけの表示です。全体は下の表示欄で見られます。"));
    EXPECT_LE(QFontMetrics(Form->Label9->font()).horizontalAdvance(Form->Label9->text()),
              Form->Label9->width())
        << "the note fits";
    // The display size is the whole view's.
    EXPECT_EQ(Form->Label3->text(),
              QStringLiteral("データ     データサイズ = ") + QString::number(c.bytes.size()) +
                  QStringLiteral(" Bytes,    表示サイズ = ") + QString::number(view.size()) +
                  QStringLiteral(" Bytes"));
  }
}

// A view longer than the refresh reads at once is counted in idle time: the size line
// says so, then gives the size.
TEST_F(Form1Test, TheSizeLineCountsALongViewInIdleTime) {
  std::string lines;
  for (int i = 0; lines.size() < (6u << 20); ++i) lines += "line " + std::to_string(i) + "\n";
  OpenWith({{lines, "long"}});
  std::string view = Form->InfoList1->GetTextView(0);
  const int64_t crLf = static_cast<int64_t>(view.size()) + static_cast<int64_t>(std::count(view.begin(), view.end(), '\n'));
  const QString counted = QStringLiteral("データ     データサイズ = ") + QString::number(lines.size()) +
                          QStringLiteral(" Bytes,    表示サイズ = ") + QString::number(crLf) +
                          QStringLiteral(" Bytes");
  ASSERT_TRUE(QTest::qWaitFor([&] { return Form->Label3->text() == counted; }, 60000))
      << Form->Label3->text().toStdString();
  Form->RefreshDisplay();
  EXPECT_EQ(Form->Label3->text(), QStringLiteral("データ     データサイズ = ") + QString::number(lines.size()) +
                                      QStringLiteral(" Bytes,    表示サイズ = 数えています…"));
}

// Idle time reads the large blocks once, so that showing one need not read it whole to
// know the form of its text view; a delete of another block keeps what was found.
TEST_F(Form1Test, IdleTimeReadsTheLargeBlocksAhead) {
  const std::string text = "a~b" + std::string(9 << 20, 'c'), binary = std::string(5 << 20, 'd') + "\x01";
  OpenWith({{"x", "small"}, {text, "text"}, {binary, "binary"}});
  const TBlockStore& store = Form->InfoList1->Storage();
  ASSERT_TRUE(QTest::qWaitFor([&] { return store.KnownRunByte(1, false) && store.KnownRunByte(2, false); },
                              60000));
  EXPECT_EQ(store.KnownRunByte(1, false), false);
  EXPECT_EQ(store.KnownRunByte(1, true), false);
  EXPECT_EQ(store.KnownRunByte(2, false), true);

  GoTo(0);
  Dialogs.Answers = {true};
  Form->Button4->click();
  ASSERT_EQ(Form->InfoList1->Count(), 2);
  EXPECT_EQ(store.KnownRunByte(0, false), false);
  EXPECT_EQ(store.KnownRunByte(1, false), true);
  GoTo(0);
  EXPECT_EQ(Form->RichEdit1->LineText(0).left(4), QStringLiteral("a~bc")) << "the view, of the form found";

  // A large block shown before idle time read it (here at once after it came in) is read
  // by the refresh, saying so; then its field shows its lossless notation.
  const std::string later = "~41~" + std::string(66 << 20, 'e');
  const TDataBlock bytes = BlockOf(later);
  Form->InfoList1->InsertData(0, {bytes.Data, bytes.Size, "later"});
  Dialogs.Works.clear();
  Form->RefreshDisplay();
  EXPECT_EQ(store.LosslessRunForm(0, false, [](int64_t, int64_t) { return false; }), true);
  ASSERT_EQ(Dialogs.Works.size(), 1u);
  EXPECT_EQ(Dialogs.Works[0]->What, QStringLiteral("データを読んでいます..."));
  EXPECT_FALSE(Dialogs.Works[0]->Progress.empty());
  EXPECT_EQ(Form->Edit1->text().left(10), QStringLiteral("~~41~~eeee"));
}

// Enter in a shortened Edit1 would add a block cut off at the field's limit: it adds
// nothing and says why. At a block that fits, the field is whole and writable again.
TEST_F(Form1Test, AShortenedEdit1NeverBecomesACutOffBlock) {
  const std::string big(3 * TForm1::kEdit1MaxLength, 'x');
  OpenWith({{big, "big"}, {"small", "s"}});
  GoTo(0);
  Form->RefreshDisplay();
  ASSERT_TRUE(Form->Edit1Shortened());
  Enter(Form->Edit1);
  EXPECT_EQ(Dialogs.Events,
            std::vector<TDialogEvent>{Message(QStringLiteral(
                "インデックス番号 0 のデータは長いため、データ入力欄には先頭の一部だけを表示して"
                "います。一部だけのデータを追加しないよう、この表示からは追加しません。"))});
  EXPECT_EQ(Entries(), (TEntries{{big, "big"}, {"small", "s"}}));

  EXPECT_TRUE(Form->Label9->isVisible());
  GoTo(1);
  Form->RefreshDisplay();
  EXPECT_FALSE(Form->Edit1Shortened());
  EXPECT_FALSE(Form->Edit1->isReadOnly());
  EXPECT_FALSE(Form->Label9->isVisible()) << "a block that fits needs no note";
  EXPECT_EQ(Form->Edit1->text(), QStringLiteral("small"));
  // Exactly at the limit the block is whole.
  OpenWith({{std::string(TForm1::kEdit1MaxLength, 'y'), ""}});
  EXPECT_FALSE(Form->Edit1Shortened());
  EXPECT_EQ(Form->Edit1->text().size(), TForm1::kEdit1MaxLength);
}

// The box's model reads the list where it lies: a change of the list drops it at once,
// before the refresh that makes the next one.
TEST_F(Form1Test, AChangeOfTheListDropsTheViewBeforeItHappens) {
  OpenWith({{"abc", "1"}});
  ASSERT_NE(Form->RichEdit1->Model(), nullptr);
  bool droppedBefore = false;
  Form->InfoList1->SetOnChanged([&](TObject*) { droppedBefore = Form->RichEdit1->Model() == nullptr; });
  const std::string bytes = "xyz";
  const TDataBlock data = BlockOf(bytes);
  Form->InfoList1->AddData({data.Data, data.Size, "2"});
  Form->InfoList1->SetOnChanged(nullptr);
  EXPECT_TRUE(droppedBefore);
  Form->RefreshDisplay();
  EXPECT_EQ(BoxText(*Form->RichEdit1), QStringLiteral("abc"));
}

// Whatever the characters of its text column, a dump line is one line of the box, which
// scrolls sideways instead; bytes without a character of their own show as dots there.
TEST_F(Form1Test, ADumpLineIsOneLineOnTheScreen) {
  std::string kana;
  for (int i = 0; i < 200; ++i) kana += "\x82\xA0\x88\x9F";  // あ亜 ...
  kana += "A\x87\x90" "B\x7F";  // a raw pair and DEL
  OpenWith({{kana, "c"}});
  Form->RadioButton2->click();
  const std::string dump = Form->InfoList1->GetDumpView(0);
  TViewBox& box = *Form->RichEdit1;
  ASSERT_EQ(box.Model()->LineCount(), static_cast<int64_t>((kana.size() + 15) / 16));
  for (int64_t line = 0; line < box.Model()->LineCount(); ++line) {
    QString expected = ToQString(dump.substr(static_cast<size_t>(line) * 78, 76));
    const QString shown = box.LineText(line);
    ASSERT_FALSE(shown.contains(QLatin1Char('\n'))) << "line " << line;
    if (line + 1 < box.Model()->LineCount()) {
      ASSERT_EQ(shown, expected) << "line " << line;
    }
  }
  EXPECT_TRUE(box.LineText(box.Model()->LineCount() - 1).contains(QStringLiteral("A..B.")))
      << box.LineText(box.Model()->LineCount() - 1).toStdString();
  Form->RadioButton1->click();
  EXPECT_TRUE(BoxText(box).contains(QString::fromUcs4(U"A\U000F0087\U000F0090B")))
      << "the text view shows the bytes themselves";
}

// ---- The spin control ----

TEST_F(Form1Test, TypedIndexIsTakenOnlyWhenAWholeNumberWithinTheRange) {
  OpenWith({{"a", "1"}, {"b", "2"}});
  const struct {
    const char* typed;
    int32_t position;
    const char* why;
  } kCases[] = {
      {"1", 1, "a block"},          {"2", 2, "Count"},          {"-1", -1, "the image"},
      {"3", -1, "above Count"},     {"-2", -1, "below -1"},     {"0", 0, "first block"},
      {"1.5", 0, "not whole"},      {"x", 0, "not a number"},   {"", 0, "empty"},
      {"99999", 0, "far above"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    Form->Edit3->setText(QString::fromLatin1(c.typed));
    Enter(Form->Edit3);
    EXPECT_EQ(Form->UpDown1->Position(), c.position) << c.typed;
    EXPECT_EQ(Form->Edit3->text(), QString::number(c.position)) << "the edit shows the position";
    // The display follows the typed index at once, as it follows the arrows.
    const QString shown[] = {QString(), QStringLiteral("a"), QStringLiteral("b"), QString()};
    EXPECT_EQ(Form->Edit1->text(), shown[c.position + 1]) << c.typed;
  }
  EXPECT_EQ(Dialogs.Events, std::vector<TDialogEvent>{});
}

TEST_F(Form1Test, ArrowKeysMoveTheIndexWithinTheRangeWithoutWrap) {
  OpenWith({{"a", "1"}});
  const struct {
    int32_t from;
    Qt::Key key;
    int32_t to;
    const char* why;
  } kCases[] = {{0, Qt::Key_Up, 1, "up"},
                {1, Qt::Key_Up, 1, "Count is the top"},
                {0, Qt::Key_Down, -1, "down"},
                {-1, Qt::Key_Down, -1, "-1 is the bottom"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    GoTo(c.from);
    Form->RefreshDisplay();
    Stale();
    QTest::keyClick(Form->Edit3, c.key);
    EXPECT_EQ(Form->UpDown1->Position(), c.to);
    EXPECT_EQ(Form->Edit1->text(), c.to == 0 ? QStringLiteral("a") : QString());
    if (c.to != c.from)
      EXPECT_NE(Form->RichEdit1->Model(), nullptr) << "refreshed";
    else
      EXPECT_EQ(Form->RichEdit1->Model(), nullptr) << "no move, no refresh";
  }
}

TEST_F(Form1Test, ClickingAnArrowMovesTheIndexAndShowsTheNewOne) {
  OpenWith({{"a", "1"}, {"b", "2"}});
  QToolButton* up = nullptr;
  QToolButton* down = nullptr;
  for (QToolButton* b : Form->UpDown1->findChildren<QToolButton*>())
    (b->arrowType() == Qt::UpArrow ? up : down) = b;
  ASSERT_TRUE(up != nullptr && down != nullptr);

  QTest::mouseClick(up, Qt::LeftButton);
  EXPECT_EQ(Form->UpDown1->Position(), 1);
  EXPECT_EQ(Form->Edit1->text(), QStringLiteral("b")) << "the release shows the new index";
  QTest::mouseClick(down, Qt::LeftButton);
  QTest::mouseClick(down, Qt::LeftButton);
  EXPECT_EQ(Form->UpDown1->Position(), -1);
  EXPECT_EQ(Shown(Form->Edit2), kNoteMinus1);
}

TEST_F(Form1Test, ListsLongerThan32767BlocksAreReachable) {
  constexpr int kBlocks = 40000;
  TEntries entries;
  entries.reserve(kBlocks);
  // A blank ends each block, so that the box can wrap the view of all data quickly.
  for (int i = 0; i < kBlocks; ++i) entries.emplace_back(std::to_string(i) + " ", "");
  OpenWith(entries);
  EXPECT_EQ(Form->UpDown1->Max(), kBlocks);
  const struct {
    const char* typed;
    QString edit1;
    QString edit2;
  } kCases[] = {{"35000", "35000 ", ""}, {"39998", "39998 ", ""}, {"40000", "", kNoteCount}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.typed);
    Form->Edit3->setText(QString::fromLatin1(c.typed));
    Enter(Form->Edit3);
    Form->UpDown1MouseUp();
    EXPECT_EQ(Form->UpDown1->Position(), QString::fromLatin1(c.typed).toInt());
    EXPECT_EQ(Form->Edit1->text(), c.edit1);
    EXPECT_EQ(Shown(Form->Edit2), c.edit2);
  }
  EXPECT_EQ(Form->Label6->text(), QStringLiteral("of  40000"));

  // The number controls are wide enough for the largest index; the row keeps its order
  // and its line.
  const QFontMetrics metrics(Form->Edit3->font());
  const QMargins margins = Form->Edit3->textMargins() + Form->Edit3->contentsMargins();
  for (const int32_t index : {40000, -1}) {
    Form->UpDown1->SetPosition(index);
    EXPECT_LE(metrics.horizontalAdvance(Form->Edit3->text()),
              Form->Edit3->width() - margins.left() - margins.right())
        << Form->Edit3->text().toStdString();
  }
  EXPECT_LE(QFontMetrics(Form->Label6->font()).horizontalAdvance(Form->Label6->text()),
            Form->Label6->width());
  const QWidget* row[] = {Form->Label5, Form->Edit3,   Form->UpDown1, Form->Label6,
                          Form->Button8, Form->Button1, Form->Button4};
  for (size_t i = 1; i < std::size(row); ++i)
    EXPECT_LT(row[i - 1]->geometry().right(), row[i]->geometry().left())
        << row[i - 1]->objectName().toStdString() << " runs into "
        << row[i]->objectName().toStdString();
  EXPECT_EQ(Form->Edit3->geometry().right() + 1, Form->UpDown1->x()) << "the spin sits at its right";
  EXPECT_EQ(Form->Edit3->y(), 352);
  EXPECT_EQ(Form->Button8->y(), 352);
  EXPECT_LE(Form->Button4->geometry().right(), Form->width());
}

// ---- The error guard ----

TEST_F(Form1Test, ErrorGuardShowsTheMessageAndReturns) {
  bool after = false;
  RunGuarded(Dialogs, [&] {
    RaiseRangeError(7, 0, 3);
    after = true;
  });
  EXPECT_FALSE(after);
  RunGuarded(Dialogs, [] { throw 42; });
  bool ran = false;
  RunGuarded(Dialogs, [&] { ran = true; });
  EXPECT_TRUE(ran);
  ASSERT_EQ(Dialogs.Events.size(), 2u);
  EXPECT_EQ(Dialogs.Events[0], Error(QStringLiteral("7 は有効な範囲 0..3 の外です。")));
  EXPECT_EQ(Dialogs.Events[1].Kind, TDialogEvent::Error);
  EXPECT_FALSE(Dialogs.Events[1].Text.isEmpty()) << "an error without a message still shows";
}

// ---- The picture preview ----

// A block is previewed when its comment names a picture file, or else when its bytes begin
// like a picture. Text under a name that is no picture file's is not read as a picture: a
// decoder would refuse it with an error box.
TEST_F(Form1Test, PreviewShowsPicturesNamedByTheCommentOrKnownByTheirBytesAtTheirOwnSize) {
  const std::string bmp = Encoded(Solid({7, 5}, QColor(200, 20, 40)), "BMP");
  const std::string jpeg = Encoded(Solid({12, 9}, QColor(20, 40, 200)), "JPG");
  const std::string ico = Encoded(Solid({16, 16}, QColor(20, 200, 40)), "ICO");
  const std::string png = Encoded(Solid({11, 6}, QColor(20, 200, 40)), "PNG");
  const std::string text = "plain words";
  const struct {
    std::string comment;
    const std::string& bytes;
    QSize size;  // empty: no preview
    const char* why;
  } kCases[] = {
      {"pic.bmp", bmp, {7, 5}, "bitmap"},
      {"PIC.BMP", bmp, {7, 5}, "capitals"},
      {"photo.jpg", jpeg, {12, 9}, "JPEG"},
      {"dir/PHOTO.JPG", jpeg, {12, 9}, "JPEG in capitals, with a folder"},
      {"icon.ico", ico, {16, 16}, "icon"},
      {"pic.png", png, {11, 6}, "PNG"},
      {"photo.jpeg", text, {}, "the four-letter JPEG extension names no decoder"},
      {"a.jpg/x", text, {}, "a folder separator after the dot"},
      {"a.jpg\\x", text, {}, "a backslash after the dot"},
      {"a.bmp:x", text, {}, "a drive colon after the dot"},
      {"bmp", text, {}, "no dot"},
      {"photo.jpeg", jpeg, {12, 9}, "a JPEG known by its bytes"},
      {"notes", png, {11, 6}, "a PNG known by its bytes"},
      {"", bmp, {7, 5}, "a bitmap without a comment"},
      {"a.jpg/x", ico, {16, 16}, "an icon known by its bytes"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    OpenWith({{"text", "first"}, {c.bytes, c.comment}});
    GoTo(1);
    Form->UpDown1MouseUp();
    EXPECT_EQ(Dialogs.Events, std::vector<TDialogEvent>{});
    const QPixmap shown = Form->Image1->pixmap();
    if (c.size.isEmpty()) {
      EXPECT_TRUE(shown.isNull());
    } else {
      EXPECT_EQ(shown.size(), c.size);
      EXPECT_EQ(Form->Image1->size(), c.size) << "Image1 sizes itself to the picture";
    }
    EXPECT_EQ(PreviewLeftovers(), QStringList());
  }
}

// The preview goes by the comment stored with the block, not by a comment being typed.
TEST_F(Form1Test, ThePreviewFollowsTheStoredCommentNotTheTypedOne) {
  OpenWith({{Encoded(Solid({7, 5}, Qt::red), "BMP"), "a.bmp"}, {"text", "b.txt"}});
  Form->Edit2->setText(QStringLiteral("notes.txt"));
  Form->RadioButton2->click();
  EXPECT_FALSE(Form->Image1->pixmap().isNull());
  QTest::keyClick(Form->Edit3, Qt::Key_Up);
  Form->Edit2->setText(QStringLiteral("looks like.bmp"));
  Form->RadioButton1->click();
  EXPECT_TRUE(Form->Image1->pixmap().isNull());
  EXPECT_EQ(Dialogs.Events, std::vector<TDialogEvent>{}) << "no bitmap decoded from text";
}

TEST_F(Form1Test, PreviewKeepsTheBitmapColoursAndGoesAtOtherIndexes) {
  const QColor colour(200, 20, 40);
  OpenWith({{Encoded(Solid({7, 5}, colour), "BMP"), "a.bmp"}, {"text", "b"}});
  ASSERT_FALSE(Form->Image1->pixmap().isNull());
  EXPECT_EQ(Form->Image1->pixmap().toImage().pixelColor(3, 2), colour);
  for (const int32_t index : {1, -1, 2}) {
    SCOPED_TRACE(index);
    GoTo(0);
    Form->UpDown1MouseUp();
    ASSERT_FALSE(Form->Image1->pixmap().isNull());
    GoTo(index);
    Form->UpDown1MouseUp();
    EXPECT_TRUE(Form->Image1->pixmap().isNull());
  }
}

// A picture cut short shows as far as it goes, and a line under it says so: no box, which
// would stop browsing with the arrow keys at every pass.
TEST_F(Form1Test, PictureCutShortShowsItsFirstPartAndSaysItIsIncomplete) {
  const QColor colour(20, 40, 200);
  const std::string jpeg = Encoded(Solid({40, 60}, colour), "JPG");
  const size_t scan = jpeg.find("\xFF\xDA");
  ASSERT_NE(scan, std::string::npos);
  OpenWith({{"text", "first"}, {jpeg.substr(0, (scan + jpeg.size()) / 2), "photos/cut.JPG"}, {jpeg, "whole.jpg"}});
  QTest::keyClick(Form->Edit3, Qt::Key_Up);
  ASSERT_EQ(Form->UpDown1->Position(), 1);
  EXPECT_EQ(Dialogs.Events, std::vector<TDialogEvent>{});
  EXPECT_EQ(Form->Label8->text(),
            QStringLiteral("画像の一部しか読み込めませんでした。読み込めた部分だけを表示しています。"));
  EXPECT_EQ(Form->Label8->toolTip(), QStringLiteral(
                                         "画像ファイル「photos/cut.JPG」の一部しか読み込めませんでした。"
                                         "読み込めた部分だけを表示しています。"));
  const QImage shown = Form->Image1->pixmap().toImage();
  ASSERT_EQ(shown.size(), QSize(40, 60));
  EXPECT_EQ(Form->Image1->size(), QSize(40, 60));
  const QColor top = shown.pixelColor(20, 2), bottom = shown.pixelColor(20, 58);
  EXPECT_LT(std::abs(top.blue() - colour.blue()) + std::abs(top.red() - colour.red()), 20) << "the first part";
  EXPECT_LT(std::abs(bottom.blue() - 128) + std::abs(bottom.red() - 128), 20) << "grey below it";
  EXPECT_EQ(PreviewLeftovers(), QStringList()) << "the preview file is removed";

  Form->RadioButton2->click();
  EXPECT_FALSE(Form->Image1->pixmap().isNull());
  EXPECT_FALSE(Form->Label8->text().isEmpty());

  QTest::keyClick(Form->Edit3, Qt::Key_Up);
  EXPECT_EQ(Form->Label8->text(), QString()) << "a whole picture says nothing";
  EXPECT_EQ(Form->Image1->pixmap().size(), QSize(40, 60));
  EXPECT_EQ(Dialogs.Events, std::vector<TDialogEvent>{});
}

// Bytes that only begin like a picture get the decoder's error, named by the kind their
// beginning says.
TEST_F(Form1Test, BytesThatOnlyBeginLikeAPictureShowTheDecodersError) {
  const struct {
    std::string bytes;
    QString kind;
  } kCases[] = {
      {"\x89PNG\r\n\x1a\n and then words", QStringLiteral("PNG 画像")},
      {"GIF89a and then words", QStringLiteral("GIF 画像")},
      {"<svg width=\"10\"><rect", QStringLiteral("SVG 画像")},
      {"\xFF\xD8\xFF and then words", QStringLiteral("JPEG 画像")},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.kind.toStdString());
    OpenWith({{"text", "first"}, {c.bytes, "notes"}});
    QTest::keyClick(Form->Edit3, Qt::Key_Up);  // to block 1, under the error guard
    ASSERT_EQ(Dialogs.Events.size(), 1u);
    EXPECT_EQ(Dialogs.Events[0].Kind, TDialogEvent::Error);
    EXPECT_TRUE(Dialogs.Events[0].Text.startsWith(c.kind + QStringLiteral("として読み込めないため")))
        << Dialogs.Events[0].Text.toStdString();
    EXPECT_TRUE(Form->Image1->pixmap().isNull());
    EXPECT_EQ(PreviewLeftovers(), QStringList());
  }
}

TEST_F(Form1Test, BytesThatAreNoPictureShowTheErrorAfterTheViewsAreUpdated) {
  OpenWith({{Encoded(Solid({7, 5}, Qt::red), "BMP"), "good.bmp"}});
  ASSERT_FALSE(Form->Image1->pixmap().isNull());
  GoTo(1);
  Form->UpDown1MouseUp();
  WriteFile(Dir / "bad.BMP", "abc");
  Dialogs.Files = {QString::fromStdString((Dir / "bad.BMP").string())};
  Form->Button8->click();

  EXPECT_EQ(Entries().size(), 2u) << "the insert stands";
  ASSERT_EQ(Dialogs.Events.size(), 3u) << "the error, not the success message";
  EXPECT_EQ(Dialogs.Events[2].Kind, TDialogEvent::Error);
  EXPECT_TRUE(Dialogs.Events[2].Text.startsWith(
      QStringLiteral("ビットマップとして読み込めないため、画像を表示できません。")))
      << Dialogs.Events[2].Text.toStdString();
  EXPECT_EQ(BoxText(*Form->RichEdit1), QStringLiteral("abc"));
  EXPECT_EQ(Form->Edit1->text(), QStringLiteral("abc"));
  EXPECT_EQ(Shown(Form->Edit2), QStringLiteral("bad.BMP"));
  EXPECT_EQ(Form->Label3->text(), QStringLiteral("データ     データサイズ = 3 Bytes,    表示サイズ = 3 Bytes"));
  EXPECT_EQ(Form->Label6->text(), QStringLiteral("of  2"));
  EXPECT_TRUE(Form->Image1->pixmap().isNull());
  EXPECT_EQ(PreviewLeftovers(), QStringList());
}

}  // namespace
}  // namespace karometto::testing
