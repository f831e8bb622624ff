// The keys that move the current index: PageUp and PageDown by a page, Home and End to -1
// and Count, Ctrl+G to a typed index; and the groups of the context menu.
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTest>

#include "WindowFixture.h"

namespace karometto::testing {
namespace {

// Drives the window with key presses and triggered actions, then checks the index in UpDown1, the
// fields that follow it and the dialogs asked for. Blocks makes numbered entries, which OpenWith
// loads so that the expected text for an index is known. The index runs from -1 to Count, both
// ends included, so with 25 blocks 25 is still a valid position.
class IndexCommands : public WindowCommands {
 protected:
  TEntries Blocks(int Count) {
    TEntries entries;
    for (int i = 0; i < Count; ++i) entries.emplace_back("block " + std::to_string(i), "");
    return entries;
  }
};

TEST_F(IndexCommands, PageKeysMoveByTenHomeAndEndToTheEnds) {
  OpenWith(Blocks(25));
  // The focus is on a radio button because Home and End would move the cursor in a text field.
  Focus(Form->RadioButton1);
  // A move past an end stops there: PageDown from 20 would reach 30 and gives 25, PageUp from 5
  // would reach -5 and gives -1.
  const struct {
    Qt::Key key;
    int32_t from, to;
  } kCases[] = {
      {Qt::Key_PageDown, 0, 10},  {Qt::Key_PageDown, 20, 25}, {Qt::Key_PageDown, 25, 25},
      {Qt::Key_PageUp, 12, 2},    {Qt::Key_PageUp, 5, -1},    {Qt::Key_PageUp, -1, -1},
      {Qt::Key_Home, 7, -1},      {Qt::Key_End, 7, 25},
  };
  for (const auto& c : kCases) {
    GoTo(c.from);
    // Emptied first, so that the text checked below can only come from the key press, even where
    // the index stays the same, as from 25 to 25.
    Form->Label6->clear();
    QTest::keyClick(Form->RadioButton1, c.key);
    EXPECT_EQ(Form->UpDown1->Position(), c.to) << c.from << " key " << c.key;
    EXPECT_EQ(Form->Label6->text(), QStringLiteral("of  25")) << "the display follows";
  }
  GoTo(3);
  EXPECT_EQ(Form->Edit1->text(), QStringLiteral("block 3"));

  // In a text field, Home and End move its cursor; PageDown still moves the index.
  Focus(Form->Edit1);
  // The text "block 3" has seven characters, so End must take the cursor from 3 to 7 while the
  // index stays at 3.
  Form->Edit1->setCursorPosition(3);
  QTest::keyClick(Form->Edit1, Qt::Key_End);
  EXPECT_EQ(Form->Edit1->cursorPosition(), 7);
  EXPECT_EQ(Form->UpDown1->Position(), 3);
  QTest::keyClick(Form->Edit1, Qt::Key_PageDown);
  EXPECT_EQ(Form->UpDown1->Position(), 13);
}

TEST_F(IndexCommands, GoToAsksForAnIndexAndTakesOnlyOneInRange) {
  OpenWith(Blocks(3));
  GoTo(1);
  Dialogs.Events.clear();
  // The answers are used up in order, one for each question: 3 with blanks around it, -1, a word,
  // a number just past Count, and a cancel.
  Dialogs.Texts = {QStringLiteral(" 3 "), QStringLiteral("-1"), QStringLiteral("eins"),
                   QStringLiteral("4"), std::nullopt};
  Focus(Form->RadioButton1);
  QTest::keyClick(Form->RadioButton1, Qt::Key_G, Qt::ControlModifier);
  EXPECT_EQ(Form->UpDown1->Position(), 3);
  // Index 3 equals Count here, so the field shows the hint for the position after the last block.
  EXPECT_EQ(Form->Edit2->placeholderText(),
            QStringLiteral("インデックスが、データ数 (Count) の時は、全データの連続したイメージを表わします。"));
  Form->GoToAction->trigger();
  EXPECT_EQ(Form->UpDown1->Position(), -1);
  Form->GoToAction->trigger();
  Form->GoToAction->trigger();
  Form->GoToAction->trigger();
  EXPECT_EQ(Form->UpDown1->Position(), -1) << "a bad answer or a cancel changes nothing";
  const QString question = QStringLiteral("移動先のインデックス番号を入力してください (-1 から 3 まで)。");
  // Each question offers the current index as its default: 1, then 3, then -1 for the rest, since
  // the refused answers leave it alone. The word and the 4 each bring one notice after their
  // question, the cancel none.
  EXPECT_EQ(Dialogs.Events,
            (std::vector<TDialogEvent>{
                AskText(question, QStringLiteral("1")), AskText(question, QStringLiteral("3")),
                AskText(question, QStringLiteral("-1")),
                Message(QStringLiteral("「eins」はインデックス番号として読めません。")),
                AskText(question, QStringLiteral("-1")),
                Error(QStringLiteral("4 は有効な範囲 -1..3 の外です。")),
                AskText(question, QStringLiteral("-1"))}));
}

// The context menus list the commands in groups: undo and redo, the Part's commands, the
// clipboard, the moves of the index.
TEST_F(IndexCommands, TheContextMenuSetsTheGroupsApart) {
  OpenWith(Blocks(1));
  const std::unique_ptr<QMenu> menu(Form->ContextMenu(Form.get()));
  QStringList shown;
  for (const QAction* action : menu->actions())
    shown << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
  // Separators were written as "-", so splitting at " - " yields one string of action names for
  // each group.
  const QStringList groups = shown.join(QLatin1Char(' ')).split(QStringLiteral(" - "));
  // Stops the test before the lookups below could run past the end; further groups may follow
  // these four.
  ASSERT_GE(groups.size(), 4);
  EXPECT_EQ(groups[0], QStringLiteral("UndoAction RedoAction"));
  EXPECT_EQ(groups[1], QStringLiteral("DeleteAction InsertFileAction SaveBlockAction"));
  EXPECT_EQ(groups[2], QStringLiteral("CopyAction CopyAsAction PasteAction PasteAsAction"));
  EXPECT_EQ(groups[3],
            QStringLiteral("PageUpAction PageDownAction HomeAction EndAction GoToAction"));
}

}  // namespace
}  // namespace karometto::testing
