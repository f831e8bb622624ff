// The real boxes of TQtDialogs, answered from the keyboard as a user would: Enter takes
// the answer offered first, Escape cancels.
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "Dialogs.h"

namespace karometto {
namespace {

// Answer() runs Act on the modal box that the next call opens, once it is shown.
void Answer(const std::function<void(QWidget*)>& Act) {
  QTimer::singleShot(0, [Act] {
    QWidget* box = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (box = QApplication::activeModalWidget()) != nullptr; }, 5000));
    Act(box);
  });
}

void Press(Qt::Key Key) {
  Answer([Key](QWidget* Box) { QTest::keyClick(Box, Key); });
}

TEST(QtDialogs, EnterGivesTheAnswerOfferedFirstAndEscapeSaysNo) {
  TQtDialogs dialogs;
  const struct {
    TAnswer offered;
    Qt::Key key;
    bool answer;
  } kCases[] = {{TAnswer::No, Qt::Key_Return, false},
                {TAnswer::Yes, Qt::Key_Return, true},
                {TAnswer::Yes, Qt::Key_Escape, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.offered == TAnswer::Yes ? "Yes offered" : "No offered");
    Press(c.key);
    EXPECT_EQ(dialogs.Confirm(QStringLiteral("削除しますか?"), c.offered), c.answer);
  }
}

TEST(QtDialogs, AskTextGivesTheLineTypedOrNothing) {
  TQtDialogs dialogs;
  Answer([](QWidget* Box) {
    auto* line = Box->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), QStringLiteral("preset"));
    line->selectAll();
    QTest::keyClicks(line, QStringLiteral("abc"));
    QTest::keyClick(line, Qt::Key_Return);
  });
  EXPECT_EQ(dialogs.AskText(QStringLiteral("検索する文字列:"), QStringLiteral("preset")),
            QStringLiteral("abc"));
  Press(Qt::Key_Escape);
  EXPECT_EQ(dialogs.AskText(QStringLiteral("検索する文字列:"), QString()), std::nullopt);
}

TEST(QtDialogs, ChooseGivesTheIndexChosenOrNothing) {
  TQtDialogs dialogs;
  const QStringList choices = {QStringLiteral("テキスト"), QStringLiteral("バイナリ表記"),
                               QStringLiteral("UTF-8")};
  Answer([](QWidget* Box) {
    auto* list = Box->findChild<QComboBox*>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->currentIndex(), 1) << "Current is selected first";
    list->setCurrentIndex(2);
    QTest::keyClick(Box, Qt::Key_Return);
  });
  EXPECT_EQ(dialogs.Choose(QStringLiteral("形式:"), choices, 1), 2);
  Press(Qt::Key_Return);
  EXPECT_EQ(dialogs.Choose(QStringLiteral("形式:"), choices, 0), 0);
  Press(Qt::Key_Escape);
  EXPECT_EQ(dialogs.Choose(QStringLiteral("形式:"), choices, 0), std::nullopt);
}

// The progress dialog is of a fixed size, big enough for its text and bar, so that no
// window manager adds a grip strip under the bar.
TEST(QtDialogs, TheProgressDialogHasAFixedSizeThatHoldsItsText) {
  TQtDialogs dialogs;
  const QString what = QStringLiteral("データファイルを読み込んでいます...");
  const std::unique_ptr<TWork> work = dialogs.StartWork(what);
  QProgressDialog* dialog = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QProgressDialog*>(w); d != nullptr && d->labelText() == what) dialog = d;
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
  EXPECT_GE(dialog->width(), QFontMetrics(dialog->font()).horizontalAdvance(what));
}

}  // namespace
}  // namespace karometto
