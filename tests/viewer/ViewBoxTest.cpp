// The view box over a view model: it shows any place of a long view at once, by the keys
// and by the scroll bar, and selects and copies ranges of it.
#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "QtText.h"
#include "ViewBox.h"
#include "infolist/InfoList.h"

namespace karometto::testing {
namespace {

// Numbered lines, long enough that the model must jump: "line 0\r\n" ... with "あ" (82 A0)
// in each, and a run of binary bytes in every hundredth when Binary.
std::string NumberedLines(int Count, bool Binary) {
  std::string bytes;
  for (int i = 0; i < Count; ++i) {
    bytes += "line " + std::to_string(i) + " \x82\xA0";
    if (Binary && i % 100 == 0) bytes += "\x01\x02";
    bytes += "\r\n";
  }
  return bytes;
}

struct TBox {
  TBox(const std::string& Bytes, TViewMode Mode) {
    List.InsertFilled(0, static_cast<int32_t>(Bytes.size()), "lines",
                      [&](uint8_t* Into) { std::memcpy(Into, Bytes.data(), Bytes.size()); });
    Box.resize(400, 200);
    Box.show();
    Box.SetModel(std::make_unique<TViewModel>(List, Mode, 0));
    Paint();
  }
  void Paint() { Box.grab(); }
  TInfoList List;
  TViewBox Box;
};

TEST(ViewBox, CtrlEndAndTheScrollBarReachAnyPlaceAtOnce) {
  const int count = 200000;  // about 3 MiB: the end is found from around it, not read to
  for (const TViewMode mode : {TViewMode::Text, TViewMode::Dump}) {
    TBox box(NumberedLines(count, true), mode);
    const std::string view = box.List.GetView(mode, 0);
    ASSERT_EQ(box.Box.LineText(0), ToQString(view.substr(0, view.find('\r'))));

    QTest::keyClick(&box.Box, Qt::Key_End, Qt::ControlModifier);
    box.Paint();
    EXPECT_LT(box.Box.Model()->IndexedBytes(), box.Box.Model()->DataSize() / 2) << "Ctrl+End read the view";
    // The last line of the view is what follows its last line break (the text view ends
    // with one, so its last line is empty); it is the last in sight.
    const size_t lastBreak = view.rfind('\n');
    std::string body = view.substr(0, lastBreak);
    if (!body.empty() && body.back() == '\r') body.pop_back();
    const std::string before = body.substr(body.rfind('\n') + 1);
    const int64_t last = box.Box.TopLine() + box.Box.VisibleLines() - 1;
    EXPECT_EQ(box.Box.LineText(last), ToQString(view.substr(lastBreak + 1))) << ViewModeName(mode);
    EXPECT_EQ(box.Box.LineText(last - 1), ToQString(before)) << ViewModeName(mode);
    EXPECT_EQ(box.Box.Model()->Lines(last + 1, last + 2).size(), 0u) << ViewModeName(mode);

    // A drag of the scroll bar to the middle shows lines of the middle.
    QScrollBar& bar = *box.Box.verticalScrollBar();
    bar.setValue(bar.maximum() / 2);
    box.Paint();
    const QString middle = box.Box.LineText(box.Box.TopLine());
    if (mode == TViewMode::Text) {
      ASSERT_TRUE(middle.startsWith(QStringLiteral("line "))) << middle.toStdString();
      const int number = middle.mid(5).section(QLatin1Char(' '), 0, 0).toInt();
      EXPECT_NEAR(number, count / 2, count / 10);
    } else {
      EXPECT_EQ(middle.left(8).toLongLong(nullptr, 16), 16 * box.Box.TopLine());
    }

    QTest::keyClick(&box.Box, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(box.Box.TopLine(), 0);
  }
}

TEST(ViewBox, SelectsTheDataThatFindMatchedAndCopiesIt) {
  const std::string bytes = NumberedLines(200000, false);
  TBox box(bytes, TViewMode::Text);
  const std::string wanted = "line 150000 \x82\xA0\r\nline 150001";
  const auto offset = static_cast<int64_t>(bytes.find(wanted));
  box.Box.SelectData(offset, static_cast<int64_t>(wanted.size()));
  box.Paint();
  EXPECT_EQ(box.Box.SelectedText(), QStringLiteral("line 150000 あ\nline 150001"));
  bool inSight = false;
  for (int64_t line = box.Box.TopLine(); line < box.Box.TopLine() + box.Box.VisibleLines(); ++line)
    inSight = inSight || box.Box.LineText(line).startsWith(QStringLiteral("line 150000 "));
  EXPECT_TRUE(inSight) << "the selection is scrolled into sight";

  QApplication::clipboard()->clear();
  QTest::keyClick(&box.Box, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("line 150000 あ\nline 150001"));

  // Shift and the arrows make a selection from the cursor.
  QTest::keyClick(&box.Box, Qt::Key_Home);
  QTest::keyClick(&box.Box, Qt::Key_Right, Qt::ShiftModifier);
  QTest::keyClick(&box.Box, Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(box.Box.SelectedText(), QStringLiteral("li"));
}

}  // namespace
}  // namespace karometto::testing
