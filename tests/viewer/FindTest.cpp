// Find (Ctrl+F, F3, Shift+F3): the pattern read as chosen, looked for in the blocks, the
// comments or both from the current index on or back, going on from the other end with a
// note; a match moves the index and is selected where it shows.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include "FindDialog.h"
#include "QtText.h"
#include "ViewBox.h"
#include "WindowFixture.h"

namespace karometto::testing {
namespace {

using namespace std::string_literals;

class Find : public WindowCommands {
 protected:
  TFindDialog& OpenFind(const QString& Pattern, int Kind = 0, int Where = 0) {
    Focus(Form->RadioButton1);
    QTest::keyClick(Form->RadioButton1, Qt::Key_F, Qt::ControlModifier);
    TFindDialog* find = Form->FindWindow();
    EXPECT_NE(find, nullptr);
    find->Pattern->setText(Pattern);
    find->KindBox->setCurrentIndex(Kind);
    find->WhereBox->setCurrentIndex(Where);
    return *find;
  }

  QString Selected() const { return Form->RichEdit1->SelectedText(); }
};

// F3 steps through the matches in the list's order, Shift+F3 back; each match moves the
// index and is selected in the view box; past the last, the search goes on from the
// start and says so.
TEST_F(Find, StepsThroughTheMatchesAndWrapsWithANote) {
  OpenWith({{"no match", "1"}, {"one A and A", "2"}, {"\x83\x41 is not an A", "3"}, {"x", "4"}});
  TFindDialog& find = OpenFind(QStringLiteral("A"));
  const struct {
    bool forward;
    int32_t index;
    int start;  // of the selection in the view box (ア, 83 41, is one character there)
    bool wrapped;
  } kSteps[] = {{true, 1, 4, false},  {true, 1, 10, false}, {true, 2, 12, false},
                {true, 1, 4, true},   {false, 2, 12, true}, {false, 1, 10, false}};
  for (const auto& s : kSteps) {
    SCOPED_TRACE(::testing::Message() << (s.forward ? "F3 to " : "Shift+F3 to ") << s.index << ":" << s.start);
    s.forward ? Form->FindNextAction->trigger() : Form->FindPreviousAction->trigger();
    EXPECT_EQ(Form->UpDown1->Position(), s.index);
    EXPECT_EQ(Form->RichEdit1->SelectionStart(), (TBoxPlace{0, s.start}));
    EXPECT_EQ(Selected(), QStringLiteral("A"));
    EXPECT_EQ(find.Status->text().startsWith(QStringLiteral("末尾まで")) ||
                  find.Status->text().startsWith(QStringLiteral("先頭まで")),
              s.wrapped)
        << find.Status->text().toStdString();
  }
  EXPECT_EQ(find.Status->text(), QStringLiteral("インデックス番号 1 のデータ、先頭から 10 バイトの位置で見つかりました。"));
  EXPECT_EQ(Dialogs.Events, std::vector<TDialogEvent>{}) << "the find window says it all";

  // From the keyboard in the find window: Enter is the next, Shift+Enter the one before.
  QTest::keyClick(find.Pattern, Qt::Key_Return);
  EXPECT_EQ(Form->UpDown1->Position(), 2);
  QTest::keyClick(find.Pattern, Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(Form->UpDown1->Position(), 1);
}

// The match is selected in each view: the notation's characters, the dump's pairs, the
// dotted and the clean text.
TEST_F(Find, SelectsTheMatchInEveryView) {
  OpenWith({{"ab\0cd\xFF" "cd"s, ""}});
  TFindDialog& find = OpenFind(QStringLiteral("~FF~cd"), 1);
  const struct {
    QRadioButton* mode;
    QString selected;
  } kViews[] = {{Form->RadioButton1, QStringLiteral("~FF~cd")},
                {Form->RadioButton2, QStringLiteral("FF 63 64")},
                {Form->RadioButton3, QStringLiteral(".cd")},
                {Form->RadioButton4, QStringLiteral(" cd")}};
  for (const auto& v : kViews) {
    SCOPED_TRACE(v.mode->text().toStdString());
    v.mode->click();
    GoTo(0);
    Form->FindNextAction->trigger();
    EXPECT_EQ(Selected(), v.selected);
  }
  static_cast<void>(find);
}

// A match anywhere in a block of any length is selected in the view box and scrolled into
// sight; a run of the notation that the match closes shows its closing "~".
TEST_F(Find, SelectsAMatchFarIntoALongBlock) {
  std::string big;
  for (int i = 0; big.size() < (3u << 20); ++i) big += "line " + std::to_string(i) + " \x82\xA0\r\n";
  big += "the end \x01\x02 here\r\n";
  OpenWith({{big, "big"}});
  TFindDialog& find = OpenFind(QStringLiteral("~0102~"), 1);
  GoTo(0);
  Form->FindNextAction->trigger();
  TViewBox& box = *Form->RichEdit1;
  EXPECT_EQ(Selected(), QStringLiteral("~0102~"));
  const int64_t line = box.SelectionStart().Line;
  EXPECT_GE(line, box.TopLine());
  EXPECT_LT(line, box.TopLine() + box.VisibleLines()) << "in sight";
  EXPECT_TRUE(box.LineText(line).startsWith(QStringLiteral("the end ~0102~")))
      << box.LineText(line).toStdString();
  EXPECT_EQ(find.Status->text(), QStringLiteral("インデックス番号 0 のデータ、先頭から ") +
                                     QString::number(big.rfind("\x01\x02")) +
                                     QStringLiteral(" バイトの位置で見つかりました。"));
  // A match inside the run, and one that ends where it does.
  const struct {
    QString pattern;
    QString selected;
  } kInRun[] = {{QStringLiteral("~01~"), QStringLiteral("~01")}, {QStringLiteral("~02~"), QStringLiteral("02~")},
                {QStringLiteral(" ~01~"), QStringLiteral(" ~01")}, {QStringLiteral("~02~ h"), QStringLiteral("02~ h")}};
  for (const auto& c : kInRun) {
    find.Pattern->setText(c.pattern);
    Form->FindPreviousAction->trigger();
    EXPECT_EQ(Selected(), c.selected) << c.pattern.toStdString();
  }
}

// Comments are found where asked, and selected in the comment field.
TEST_F(Find, LooksInTheCommentsWhereAsked) {
  OpenWith({{"memo", "memo here"}, {"data", "no"}, {"other", "a memo"}});
  TFindDialog& find = OpenFind(QStringLiteral("memo"), 0, 1);  // comments
  Form->FindNextAction->trigger();
  EXPECT_EQ(Form->UpDown1->Position(), 0);
  EXPECT_EQ(Form->Edit2->selectedText(), QStringLiteral("memo"));
  EXPECT_EQ(Form->Edit2->selectionStart(), 0);
  Form->FindNextAction->trigger();
  EXPECT_EQ(Form->UpDown1->Position(), 2);
  EXPECT_EQ(Form->Edit2->selectionStart(), 2);
  EXPECT_EQ(find.Status->text(), QStringLiteral("インデックス番号 2 のコメント、先頭から 2 バイトの位置で見つかりました。"));

  find.WhereBox->setCurrentIndex(2);  // both: block 0's data, then its comment
  GoTo(0);
  Form->FindNextAction->trigger();
  EXPECT_EQ(Selected(), QStringLiteral("memo"));
  Form->FindNextAction->trigger();
  EXPECT_EQ(Form->Edit2->selectedText(), QStringLiteral("memo"));
  EXPECT_EQ(Form->UpDown1->Position(), 0);
}

// The pattern is read as chosen: text of the code page, binary notation, or UTF-8.
TEST_F(Find, ReadsThePatternAsChosen) {
  OpenWith({{"sjis \x82\xA0", ""}, {"utf8 \xE3\x81\x82", ""}, {"bin \x01\x02", ""}});
  const struct {
    QString pattern;
    int kind;
    int32_t index;
  } kCases[] = {{QStringLiteral("あ"), 0, 0}, {QStringLiteral("あ"), 2, 1}, {QStringLiteral("~0102~"), 1, 2}};
  for (const auto& c : kCases) {
    GoTo(-1);
    OpenFind(c.pattern, c.kind);
    Form->FindNextAction->trigger();
    EXPECT_EQ(Form->UpDown1->Position(), c.index) << c.kind;
  }
}

// Nothing found, a pattern that the code page cannot hold, a search the user stops: each
// is said, and the index stays. With the find window closed, a box says it.
TEST_F(Find, SaysWhatWentWrongAndLeavesTheIndex) {
  OpenWith({{"abc", ""}, {std::string(3 << 20, 'z'), "big"}});
  TFindDialog& find = OpenFind(QStringLiteral("nowhere"));
  GoTo(0);
  Form->FindNextAction->trigger();
  EXPECT_EQ(find.Status->text(), QStringLiteral("「nowhere」は見つかりませんでした。"));
  EXPECT_EQ(Form->UpDown1->Position(), 0);

  find.Pattern->setText(QStringLiteral("😀"));
  Form->FindNextAction->trigger();
  ASSERT_EQ(Dialogs.Errors().size(), 1u);
  EXPECT_TRUE(Dialogs.Errors()[0].contains(QStringLiteral("😀")));

  find.Pattern->setText(QStringLiteral("y"));
  Dialogs.CancelWorks = {1};
  Form->FindNextAction->trigger();
  EXPECT_EQ(find.Status->text(), QStringLiteral("検索を中止しました。"));
  EXPECT_TRUE(Dialogs.Works.back()->Cancellable);
  EXPECT_EQ(Form->UpDown1->Position(), 0);

  find.close();
  Dialogs.Events.clear();
  find.Pattern->setText(QStringLiteral("nowhere"));
  Form->FindNextAction->trigger();
  EXPECT_EQ(Dialogs.Events, std::vector<TDialogEvent>{Message(QStringLiteral("「nowhere」は見つかりませんでした。"))});
}

// F3 without a pattern opens the find window; an edit since the last match starts the
// next search at the current index again.
TEST_F(Find, F3WithoutAPatternOpensTheFindWindow) {
  OpenWith({{"A", ""}, {"B", "second"}});
  Focus(Form->RadioButton1);
  QTest::keyClick(Form->RadioButton1, Qt::Key_F3);
  ASSERT_NE(Form->FindWindow(), nullptr);
  EXPECT_TRUE(Form->FindWindow()->isVisible());
  EXPECT_EQ(Dialogs.Events, std::vector<TDialogEvent>{});
}

}  // namespace
}  // namespace karometto::testing
