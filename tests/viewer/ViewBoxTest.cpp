// The view box over a view model: it shows any place of a long view at once, by the keys
// and by the scroll bar, and selects and copies ranges of it.
#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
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
    Box.resize(640, 200);  // the dump's lines fit: a row each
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

// A line wider than the box wraps onto rows that fit it, after a space where there is one;
// the wheel, the arrow and page keys and a selection found by find go by rows, so that a
// long line is seen whole.
TEST(ViewBox, LongLinesWrapAtTheBoxWidthAndTheWheelAndKeysGoByRows) {
  std::string words;
  for (int i = 0; i < 100; ++i) words += "word" + std::to_string(i) + " ";  // under 1 KiB: a line
  std::string kana;
  for (int i = 0; i < 300; ++i) kana += "\x82\xA0";  // あ: no spaces
  std::string bytes = words + "\r\n" + kana + "\r\n";
  for (int i = 0; i < 40; ++i) bytes += "short " + std::to_string(i) + "\r\n";
  TBox box(bytes, TViewMode::Text);
  TViewBox& view = box.Box;
  EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0);
  EXPECT_FALSE(view.horizontalScrollBar()->isVisible());

  const int width = view.viewport()->width() - 2 * TViewBox::kTextMargin;
  const QFontMetrics metrics(view.font());
  const std::vector<QString> wordRows = view.LineRows(0), kanaRows = view.LineRows(1);
  ASSERT_GT(wordRows.size(), 3u);
  ASSERT_GT(kanaRows.size(), 3u);
  QString joined;
  for (size_t row = 0; row < wordRows.size(); ++row) {
    const QString& text = wordRows[row];
    joined += text;
    EXPECT_LE(metrics.horizontalAdvance(text.trimmed()), width) << text.toStdString();
    if (row + 1 < wordRows.size()) {
      // No word is cut, and the next would not have fitted.
      EXPECT_TRUE(text.endsWith(QLatin1Char(' ')) && wordRows[row + 1].startsWith(QStringLiteral("word")))
          << text.toStdString();
      EXPECT_GT(metrics.horizontalAdvance(text + wordRows[row + 1].section(QLatin1Char(' '), 0, 0)), width);
    }
  }
  EXPECT_EQ(joined, view.LineText(0));
  joined.clear();
  for (size_t row = 0; row < kanaRows.size(); ++row) {
    joined += kanaRows[row];
    if (row + 1 < kanaRows.size()) {
      EXPECT_EQ(kanaRows[row].size(), width / metrics.horizontalAdvance(QStringLiteral("あ"))) << "row " << row;
    }
  }
  EXPECT_EQ(joined, view.LineText(1));

  // A notch of the wheel scrolls three rows, into the first line.
  QWheelEvent wheel(QPointF(10, 10), view.viewport()->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(view.viewport(), &wheel);
  const int wheelRows = QApplication::wheelScrollLines();
  ASSERT_LT(wheelRows, static_cast<int>(wordRows.size()));
  EXPECT_EQ(view.TopLine(), 0);
  EXPECT_EQ(view.TopRow(), wheelRows);
  qsizetype before = 0;
  for (int row = 0; row < wheelRows; ++row) before += wordRows[static_cast<size_t>(row)].size();
  EXPECT_EQ(view.PlaceAt(QPoint(TViewBox::kTextMargin, 1)), (TBoxPlace{0, before})) << "the top row's first character";

  // Down goes a row, at the same column: Shift+Down from the third character of the first
  // row selects to the third of the second.
  QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(view.TopRow(), 0);
  view.SetCursor({0, 2}, false);
  QTest::keyClick(&view, Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(view.SelectedText(), wordRows[0].mid(2) + wordRows[1].left(2));

  // Page Down moves the box and the cursor a screen of rows, on into the next line.
  const auto wordRowCount = static_cast<int64_t>(wordRows.size());
  ASSERT_GE(view.VisibleLines(), wordRowCount);
  ASSERT_LT(view.VisibleLines() - wordRowCount, static_cast<int64_t>(kanaRows.size()));
  QTest::keyClick(&view, Qt::Key_PageDown);
  EXPECT_EQ(view.TopLine(), 1);
  EXPECT_EQ(view.TopRow(), view.VisibleLines() - wordRowCount);

  // Find's selection in the first line, now above the box, is brought into sight by its row.
  const auto offset = static_cast<int64_t>(words.find("word90 "));
  view.SelectData(offset, 6);
  EXPECT_EQ(view.SelectedText(), QStringLiteral("word90"));
  int64_t matchRow = 0;
  qsizetype rowEnd = wordRows[0].size();
  while (rowEnd <= view.SelectionStart().Char) rowEnd += wordRows[static_cast<size_t>(++matchRow)].size();
  EXPECT_EQ(view.TopLine(), 0);
  EXPECT_EQ(view.TopRow(), matchRow) << "scrolled up to the row, no further";
  EXPECT_LT(matchRow, view.TopRow() + view.VisibleLines());

  // Ctrl+End shows the last line in the last row.
  QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
  const int bottom = static_cast<int>(view.VisibleLines() - 1) * metrics.lineSpacing() + 1;
  EXPECT_EQ(view.PlaceAt(QPoint(1, bottom)).Line, view.Model()->LineCount() - 1);
  EXPECT_EQ(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());

  // A view of one line longer than the box: the scroll bar has a step for its last screen.
  std::string paragraph;
  for (int i = 0; i < 200; ++i) paragraph += "w" + std::to_string(i) + " ";  // under 1 KiB
  TBox single(paragraph, TViewMode::Text);
  single.Box.resize(300, 200);
  single.Paint();
  QScrollBar& bar = *single.Box.verticalScrollBar();
  const auto rows = static_cast<int64_t>(single.Box.LineRows(0).size());
  ASSERT_GT(rows, single.Box.VisibleLines());
  EXPECT_EQ(bar.maximum(), 1);
  bar.setValue(1);
  EXPECT_EQ(single.Box.TopRow(), rows - single.Box.VisibleLines()) << "the last row last in sight";
  bar.setValue(0);
  EXPECT_EQ(single.Box.TopRow(), 0);
}

}  // namespace
}  // namespace karometto::testing
