#include "ViewBox.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cctype>
#include <climits>
#include <string>

#include "QtText.h"
#include "platform/CodePageText.h"

namespace karometto {
namespace {

// One pixel, so that a dump line's 78 columns fit the window's first width beside the
// scroll bar.
constexpr int kMargin = TViewBox::kTextMargin;
// The data bytes that the model reads on from the start at each idle turn: a few ms.
constexpr int64_t kIndexStep = 4 << 20;

// A byte without a character of its own comes as a private character (kRawByteBase + the
// byte), and DEL as itself: both become ".".
void ShowRawBytesAsDots(QString& Text) {
  qsizetype to = 0;
  for (qsizetype from = 0; from < Text.size(); ++from) {
    const QChar c = Text.at(from);
    if (c == QChar(0x7F)) {
      Text[to++] = QLatin1Char('.');
      continue;
    }
    if (c.isHighSurrogate() && from + 1 < Text.size() && Text.at(from + 1).isLowSurrogate()) {
      const char32_t code = QChar::surrogateToUcs4(c, Text.at(from + 1));
      if (code >= kRawByteBase && code <= kRawByteBase + 0xFF) {
        Text[to++] = QLatin1Char('.');
        ++from;
        continue;
      }
    }
    Text[to++] = c;
  }
  Text.truncate(to);
}

// The end of the character that begins at At: a surrogate pair is one character.
qsizetype NextChar(const QString& Text, qsizetype At) {
  return At + (Text.at(At).isHighSurrogate() && At + 1 < Text.size() && Text.at(At + 1).isLowSurrogate() ? 2 : 1);
}

}  // namespace

TViewBox::TViewBox(QWidget* Parent) : QAbstractScrollArea(Parent) {
  setFocusPolicy(Qt::StrongFocus);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  FIdle.setInterval(0);
  connect(&FIdle, &QTimer::timeout, this, &TViewBox::IndexSome);
}

TViewBox::~TViewBox() = default;

// The text of a line of the view as shown, without its line break, and whether it had one.
QString TViewBox::ShownText(const std::string& Line, bool* Break) const {
  size_t end = Line.size();
  if (end > 0 && Line[end - 1] == '\n') --end;
  if (end > 0 && Line[end - 1] == '\r') --end;
  if (Break) *Break = end != Line.size();
  QString text = ToQString(Line.substr(0, end));
  if (FRawBytesAsDots) ShowRawBytesAsDots(text);
  return text;
}

void TViewBox::SetRawBytesAsDots(bool Value) {
  if (FRawBytesAsDots == Value) return;
  FRawBytesAsDots = Value;
  ForgetLayout();
  viewport()->update();
}

// The rows depend on the width and the font: work them out again.
void TViewBox::ForgetLayout() {
  FCacheFirst = -1;
  FCache.clear();
  FEndKey = {};
}

int TViewBox::CharWidth(const QString& Text, qsizetype At, qsizetype Next) {
  if (Next == At + 1) {
    const char16_t unit = Text.at(At).unicode();
    if (FCharWidths.empty()) FCharWidths.assign(0x10000, -1);
    int& width = FCharWidths[unit];
    if (width < 0) width = fontMetrics().horizontalAdvance(Text.at(At));
    return width;
  }
  const char32_t code = QChar::surrogateToUcs4(Text.at(At), Text.at(At + 1));
  auto found = FWideCharWidths.find(code);
  if (found == FWideCharWidths.end()) {
    found = FWideCharWidths.emplace(code, fontMetrics().horizontalAdvance(Text.mid(At, 2))).first;
  }
  return found->second;
}

int TViewBox::Advance(const QString& Text, qsizetype From, qsizetype To) {
  int width = 0;
  for (qsizetype at = From; at < To;) {
    const qsizetype next = NextChar(Text, at);
    width += CharWidth(Text, at, next);
    at = next;
  }
  return width;
}

int TViewBox::WrapWidth() const { return std::max(1, viewport()->width() - 2 * kMargin); }

// A row ends after its last space when the next word does not fit, or else after the last
// character that fits; a space that does not fit stays at the end of its row, and every
// row holds at least one character.
std::vector<qsizetype> TViewBox::RowStarts(const QString& Text) {
  std::vector<qsizetype> starts{0};
  const int width = WrapWidth();
  int x = 0;
  qsizetype afterSpace = 0;  // just after the last space of the row
  for (qsizetype at = 0; at < Text.size();) {
    const qsizetype next = NextChar(Text, at);
    const int advance = CharWidth(Text, at, next);
    const bool space = Text.at(at) == QLatin1Char(' ');
    if (x + advance > width && at > starts.back() && !space) {
      const qsizetype start = afterSpace > starts.back() ? afterSpace : at;
      starts.push_back(start);
      x = Advance(Text, start, at);
    }
    if (space) afterSpace = next;
    x += advance;
    at = next;
  }
  return starts;
}

int64_t TViewBox::RowOf(const TShown& Line, int64_t Char) {
  const auto after = std::upper_bound(Line.Rows.begin(), Line.Rows.end(), Char);
  return std::max<int64_t>(0, after - Line.Rows.begin() - 1);
}

// The character of row Row of Line nearest to X pixels from the row's start: a click in
// the left half of a character places the cursor before it, past a row's last character
// after it (which is where the next row begins, so that a drag there selects the whole
// row).
qsizetype TViewBox::CharAt(const TShown& Line, int64_t Row, int X) {
  const auto row = static_cast<size_t>(std::clamp<int64_t>(Row, 0, static_cast<int64_t>(Line.Rows.size()) - 1));
  const qsizetype end = row + 1 < Line.Rows.size() ? Line.Rows[row + 1] : Line.Text.size();
  qsizetype at = Line.Rows[row];
  int x = 0;
  while (at < end) {
    const qsizetype next = NextChar(Line.Text, at);
    const int width = CharWidth(Line.Text, at, next);
    if (X < x + width / 2) break;
    x += width;
    at = next;
  }
  return at;
}

bool TViewBox::InSelection(TBoxPlace Place) const {
  return HasSelection() && Place >= std::min(FAnchor, FCursor) && Place < std::max(FAnchor, FCursor);
}

void TViewBox::SelectAll() {
  if (!FModel) return;
  ScrollToEnd();
  const int64_t last = std::max<int64_t>(0, FModel->LineCount() - 1);
  FAnchor = {0, 0};
  FCursor = {last, LineText(last).size()};
  viewport()->update();
}

QMenu* TViewBox::CreateContextMenu(QWidget* Parent) {
  auto* menu = new QMenu(Parent);
  QAction* copy = menu->addAction(QStringLiteral("選択範囲をコピー"), this, &TViewBox::Copy);
  copy->setShortcut(QKeySequence::Copy);
  copy->setEnabled(HasSelection());
  QAction* all = menu->addAction(QStringLiteral("すべて選択"), this, &TViewBox::SelectAll);
  all->setShortcut(QKeySequence::SelectAll);
  all->setEnabled(FModel != nullptr);
  return menu;
}

void TViewBox::SetModel(std::unique_ptr<TViewModel> Model) {
  FIdle.stop();
  FModel = std::move(Model);
  FAnchor = FCursor = {};
  ForgetLayout();
  FNumbering = FModel ? FModel->Numbering() : 0;
  FTopLine = FTopRow = 0;
  UpdateRange();
  if (FModel && !FModel->LineCountExact()) FIdle.start();
  viewport()->update();
}

int TViewBox::LineHeight() const { return std::max(1, fontMetrics().lineSpacing()); }

int64_t TViewBox::TopLine() const { return FTopLine; }

int64_t TViewBox::VisibleLines() const { return std::max(1, viewport()->height() / LineHeight()); }

// The scroll bar counts lines: its value is the top line, and one more step past the top
// line of the view's last screen stands for that screen when it begins inside a wrapped
// line (a view of more than INT_MAX lines, which only two gigabytes of line breaks make,
// shows its first INT_MAX).
int TViewBox::BarValue(TRow Top) {
  const TRow end = EndTop();
  return static_cast<int>(std::clamp<int64_t>(Top.Line + (end.Row > 0 && Top == end ? 1 : 0), 0, INT_MAX));
}

void TViewBox::UpdateRange() {
  const TRow end = EndTop();
  if (TRow{FTopLine, FTopRow} > end) {
    FTopLine = end.Line;
    FTopRow = end.Row;
    viewport()->update();
  }
  FSettingTop = true;
  verticalScrollBar()->setRange(0, BarValue(end));
  verticalScrollBar()->setPageStep(static_cast<int>(std::min<int64_t>(VisibleLines(), INT_MAX)));
  verticalScrollBar()->setSingleStep(1);
  verticalScrollBar()->setValue(BarValue({FTopLine, FTopRow}));
  FSettingTop = false;
}

// The last screen: its last lines, read from the end, fill the rows of the box. While the
// count is an estimate, lines are not read from the end unless Read (Ctrl+End): a jump
// there would fix the estimated numbers of the end before the first screen was read;
// until then the last screen is taken to be a row a line.
TViewBox::TRow TViewBox::EndTop(bool Read) {
  if (!FModel) return {};
  const int64_t rows = VisibleLines();
  const TEndKey key{FModel->LineCount(), FModel->Numbering(), WrapWidth(), rows};
  if (key == FEndKey) return FEnd;
  if (!Read && !FModel->LineCountExact()) return {std::max<int64_t>(0, key.Count - rows), 0};
  const int64_t first = std::max<int64_t>(0, key.Count - rows);
  const std::vector<std::string> lines = FModel->Lines(first, key.Count);
  if (FModel->Numbering() != key.Numbering) FCacheFirst = -1;  // the lines in sight took new numbers
  AdoptNumbering();
  TRow end{first, 0};
  int64_t need = rows;
  for (auto line = static_cast<int64_t>(lines.size()) - 1; line >= 0 && need > 0; --line) {
    const auto count = static_cast<int64_t>(RowStarts(ShownText(lines[static_cast<size_t>(line)], nullptr)).size());
    end = {first + line, std::max<int64_t>(0, count - need)};
    need -= count;
  }
  if (need > 0) end = {first, 0};  // all of it fits
  FEnd = end;
  // Asking for lines near the end may have made the numbers exact: key what they are now.
  FEndKey = {FModel->LineCount(), FModel->Numbering(), key.Width, rows};
  if (!(FEndKey == key)) FEndKey = {};
  return FEnd;
}

void TViewBox::SetTop(TRow Top) {
  if (!FModel) return;
  Top.Line = std::max<int64_t>(0, Top.Line);
  Top.Row = std::clamp<int64_t>(Top.Row, 0, RowsOf(Top.Line) - 1);
  Top = std::min(Top, EndTop());
  FTopLine = Top.Line;
  FTopRow = Top.Row;
  FSettingTop = true;
  verticalScrollBar()->setValue(BarValue(Top));
  FSettingTop = false;
  viewport()->update();
}

int64_t TViewBox::RowsOf(int64_t Line) { return static_cast<int64_t>(ShownLine(Line).Rows.size()); }

// The row By rows below From (above it when By is negative), no further than the view's
// first and last rows.
TViewBox::TRow TViewBox::MoveRow(TRow From, int64_t By) {
  const int64_t last = std::max<int64_t>(0, FModel->LineCount() - 1);
  for (; By > 0; --By) {
    if (From.Row + 1 < RowsOf(From.Line)) {
      ++From.Row;
    } else if (From.Line < last) {
      From = {From.Line + 1, 0};
    } else {
      break;
    }
  }
  for (; By < 0; ++By) {
    if (From.Row > 0) {
      --From.Row;
    } else if (From.Line > 0) {
      --From.Line;
      From.Row = RowsOf(From.Line) - 1;
    } else {
      break;
    }
  }
  return From;
}

void TViewBox::ScrollRows(int64_t Rows) { SetTop(MoveRow({TopLine(), FTopRow}, Rows)); }

// When exact numbers replace estimated ones, the selection takes the numbers of now.
void TViewBox::AdoptNumbering() {
  if (FModel->Numbering() == FNumbering) return;
  FAnchor.Line = FModel->Renumber(FAnchor.Line, FNumbering);
  FCursor.Line = FModel->Renumber(FCursor.Line, FNumbering);
  FNumbering = FModel->Numbering();
}

// When exact numbers replace estimated ones, the lines in sight and the selection keep
// their numbers of now.
const std::vector<TViewBox::TShown>& TViewBox::Shown(int64_t First, int64_t Count) {
  if (FCacheFirst != First || static_cast<int64_t>(FCache.size()) < Count) {
    FCache.clear();
    FCacheFirst = First;
    const std::vector<std::string> lines = FModel->Lines(First, First + Count);
    AdoptNumbering();
    for (const std::string& line : lines) {
      TShown shown;
      shown.Text = ShownText(line, &shown.Break);
      shown.Rows = RowStarts(shown.Text);
      FCache.push_back(std::move(shown));
    }
  }
  return FCache;
}

TViewBox::TShown TViewBox::ShownLine(int64_t Line) {
  if (FCacheFirst >= 0 && Line >= FCacheFirst && Line < FCacheFirst + static_cast<int64_t>(FCache.size())) {
    return FCache[static_cast<size_t>(Line - FCacheFirst)];
  }
  TShown shown;
  if (FModel) {
    const std::vector<std::string> lines = FModel->Lines(Line, Line + 1);
    if (!lines.empty()) shown.Text = ShownText(lines[0], &shown.Break);
  }
  shown.Rows = RowStarts(shown.Text);
  return shown;
}

std::vector<QString> TViewBox::LineRows(int64_t Line) {
  const TShown shown = ShownLine(Line);
  std::vector<QString> rows;
  for (size_t row = 0; row < shown.Rows.size(); ++row) {
    const qsizetype end = row + 1 < shown.Rows.size() ? shown.Rows[row + 1] : shown.Text.size();
    rows.push_back(shown.Text.mid(shown.Rows[row], end - shown.Rows[row]));
  }
  return rows;
}

QString TViewBox::LineText(int64_t Line) {
  if (!FModel) return {};
  const std::vector<std::string> lines = FModel->Lines(Line, Line + 1);
  return lines.empty() ? QString() : ShownText(lines[0], nullptr);
}

void TViewBox::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  if (!FModel) return;
  const int64_t top = TopLine();
  const int height = LineHeight();
  const int bottom = viewport()->height();
  const uint64_t numbering = FModel->Numbering();
  const int64_t count = FModel->LineCount();
  // Each line takes a row at least: these fill the box.
  const std::vector<TShown> lines = Shown(top, VisibleLines() + 1);
  const TBoxPlace from = std::min(FAnchor, FCursor), to = std::max(FAnchor, FCursor);
  const QFontMetrics metrics = fontMetrics();
  int y = 0;
  for (size_t i = 0; i < lines.size() && y < bottom; ++i) {
    const int64_t line = top + static_cast<int64_t>(i);
    const TShown& shown = lines[i];
    const QString& text = shown.Text;
    const size_t rows = shown.Rows.size();
    for (auto row = static_cast<size_t>(i == 0 ? std::min<int64_t>(FTopRow, rows - 1) : 0); row < rows && y < bottom;
         ++row, y += height) {
      const qsizetype start = shown.Rows[row];
      const qsizetype end = row + 1 < rows ? shown.Rows[row + 1] : text.size();
      if (from != to && line >= from.Line && line <= to.Line) {
        const int64_t first = line == from.Line ? from.Char : 0;
        const int64_t last = line == to.Line ? to.Char : text.size();
        const auto clampToRow = [&](int64_t at) { return static_cast<qsizetype>(std::clamp<int64_t>(at, start, end)); };
        const int left = kMargin + Advance(text, start, clampToRow(first));
        int right = kMargin + Advance(text, start, clampToRow(last));
        if (line != to.Line && row + 1 == rows) right += metrics.averageCharWidth();  // the line break
        if (right > left) painter.fillRect(QRect(left, y, right - left, height), palette().highlight());
      }
      painter.drawText(kMargin, y + metrics.ascent(), text.mid(start, end - start));
    }
  }
  if (FModel->Numbering() != numbering || FModel->LineCount() != count ||
      !(FEndKey == TEndKey{count, numbering, WrapWidth(), VisibleLines()}))
    QTimer::singleShot(0, this, [this] { UpdateRange(); });
}

void TViewBox::resizeEvent(QResizeEvent* Event) {
  QAbstractScrollArea::resizeEvent(Event);
  if (Event->size().width() != Event->oldSize().width()) ForgetLayout();
  UpdateRange();
  if (FModel) SetTop({TopLine(), FTopRow});
}

void TViewBox::changeEvent(QEvent* Event) {
  QAbstractScrollArea::changeEvent(Event);
  if (Event->type() == QEvent::FontChange) {
    FCharWidths.clear();
    FWideCharWidths.clear();
    ForgetLayout();
    UpdateRange();
  }
}

// A drag of the scroll bar shows the line it reaches from its first row, or the last
// screen.
void TViewBox::scrollContentsBy(int, int) {
  if (!FSettingTop && FModel) {
    const int64_t value = verticalScrollBar()->value();
    const TRow end = EndTop();
    const TRow top = value > end.Line ? end : TRow{value, 0};
    FTopLine = top.Line;
    FTopRow = top.Row;
  }
  viewport()->update();
}

void TViewBox::ScrollToLine(int64_t Line) { SetTop({Line, 0}); }

// The wheel goes by rows, as many a notch as the desktop asks; turns of less than a notch
// (touchpads) add up.
void TViewBox::wheelEvent(QWheelEvent* Event) {
  if (!FModel || Event->angleDelta().y() == 0) return QAbstractScrollArea::wheelEvent(Event);
  FWheelRest += Event->angleDelta().y();
  const int notches = FWheelRest / QWheelEvent::DefaultDeltasPerStep;
  FWheelRest -= notches * QWheelEvent::DefaultDeltasPerStep;
  ScrollRows(-int64_t{notches} * QApplication::wheelScrollLines());
  Event->accept();
}

// The count may firm up as the end is read: ask again until it stays.
void TViewBox::ScrollToEnd() {
  if (!FModel) return;
  for (int ask = 0; ask < 4; ++ask) {
    const int64_t count = FModel->LineCount();
    FModel->Lines(count - VisibleLines(), count);
    if (FModel->LineCount() == count) break;
  }
  EndTop(true);
  UpdateRange();
  SetTop(EndTop());
}

// The row that holds Place is brought to the top when it is above the box, and to the
// bottom when it is below.
void TViewBox::EnsureVisible(TBoxPlace Place) {
  if (!FModel) return;
  const TRow at{Place.Line, RowOf(ShownLine(Place.Line), Place.Char)};
  const TRow top{TopLine(), FTopRow};
  if (at < top) return SetTop(at);
  const int64_t rows = VisibleLines();
  // A place many lines below is far below; else count the rows down to it.
  if (at.Line - top.Line < rows && at <= MoveRow(top, rows - 1)) return;
  SetTop(MoveRow(at, -(rows - 1)));
}

// The place a row up (Direction -1) or down (+1) from From, as near across as From.
TBoxPlace TViewBox::RowStep(TBoxPlace From, int Direction) {
  const TShown line = ShownLine(From.Line);
  const int64_t row = RowOf(line, From.Char);
  const int x = Advance(line.Text, line.Rows[static_cast<size_t>(row)],
                        static_cast<qsizetype>(std::clamp<int64_t>(From.Char, 0, line.Text.size())));
  if (Direction < 0 && row > 0) return {From.Line, CharAt(line, row - 1, x)};
  if (Direction > 0 && row + 1 < static_cast<int64_t>(line.Rows.size())) return {From.Line, CharAt(line, row + 1, x)};
  const int64_t next = From.Line + Direction;
  if (next < 0 || next >= FModel->LineCount()) return From;
  const TShown other = ShownLine(next);
  return {next, CharAt(other, Direction < 0 ? static_cast<int64_t>(other.Rows.size()) - 1 : 0, x)};
}

TBoxPlace TViewBox::ToBox(const TViewPlace& Place) {
  const std::vector<std::string> lines = FModel->Lines(Place.Line, Place.Line + 1);
  if (lines.empty()) return {Place.Line, 0};
  const auto column = static_cast<size_t>(std::clamp<int64_t>(Place.Column, 0, lines[0].size()));
  return {Place.Line, ShownText(lines[0].substr(0, column), nullptr).size()};
}

void TViewBox::Select(TBoxPlace From, TBoxPlace To) {
  FAnchor = From;
  FCursor = To;
  UpdateRange();
  EnsureVisible(From);
  viewport()->update();
}

void TViewBox::SelectData(int64_t Offset, int64_t Length) {
  if (!FModel) return;
  const TViewPlace from = FModel->Locate(Offset);
  uint64_t numbering = FModel->Numbering();
  TViewPlace to = FModel->Locate(Offset + Length);
  const uint64_t toNumbering = FModel->Numbering();
  const bool closes = EndsInRun(Offset, Length, to);
  to.Line = FModel->Renumber(to.Line, toNumbering);
  if (closes) ++to.Column;
  const TBoxPlace first = ToBox({FModel->Renumber(from.Line, numbering), from.Column});
  Select(first, ToBox(to));
}

// In the text view a byte in a run of the notation is written as two hexadecimal digits
// (after the run's opening "~"), and the run's closing "~" with the byte after it: a match
// that ends in a run ends with that "~", as the view of the match alone would.
bool TViewBox::EndsInRun(int64_t Offset, int64_t Length, const TViewPlace& End) {
  if (FModel->Mode() != TViewMode::Text || Length <= 0) return false;
  const uint64_t numbering = FModel->Numbering();
  const TViewPlace last = FModel->Locate(Offset + Length - 1);
  const int64_t endLine = FModel->Renumber(End.Line, numbering);
  if (last.Line > endLine || endLine - last.Line > 1) return false;
  const std::vector<std::string> lines = FModel->Lines(last.Line, endLine + 1);
  if (static_cast<int64_t>(lines.size()) != endLine - last.Line + 1) return false;
  const std::string& tail = lines.back();
  if (End.Column >= static_cast<int64_t>(tail.size()) || tail[static_cast<size_t>(End.Column)] != '~') return false;
  // The text of the last byte of the match, which a long run may have split over two lines.
  std::string text = lines.front().substr(static_cast<size_t>(std::min<int64_t>(last.Column, lines.front().size())));
  if (lines.size() == 1) {
    text.resize(static_cast<size_t>(std::max<int64_t>(0, End.Column - last.Column)));
  } else {
    text += tail.substr(0, static_cast<size_t>(End.Column));
  }
  if (!text.empty() && text.front() == '~') text.erase(0, 1);
  return text.size() == 2 && std::isxdigit(static_cast<unsigned char>(text[0])) &&
         std::isxdigit(static_cast<unsigned char>(text[1]));
}

QString TViewBox::SelectedText() {
  if (!FModel || !HasSelection()) return {};
  const TBoxPlace from = std::min(FAnchor, FCursor), to = std::max(FAnchor, FCursor);
  QString text;
  int64_t line = from.Line;
  for (const std::string& raw : FModel->Lines(from.Line, to.Line + 1)) {
    bool lineBreak = false;
    QString shown = ShownText(raw, &lineBreak);
    if (line == to.Line) shown.truncate(static_cast<qsizetype>(std::min<int64_t>(to.Char, shown.size())));
    if (line == from.Line) shown.remove(0, static_cast<qsizetype>(std::min<int64_t>(from.Char, shown.size())));
    text += shown;
    if (line != to.Line && lineBreak) text += QLatin1Char('\n');
    ++line;
  }
  return text;
}

void TViewBox::Copy() {
  if (HasSelection()) QApplication::clipboard()->setText(SelectedText());
}

TBoxPlace TViewBox::PlaceAt(const QPoint& Point) {
  if (!FModel) return {};
  // The row under Point, counted from the top one (a point above the box is above it).
  const int height = LineHeight();
  const int down = Point.y() >= 0 ? Point.y() / height : -((height - 1 - Point.y()) / height);
  const int64_t last = std::max<int64_t>(0, FModel->LineCount() - 1);
  TRow row = MoveRow({std::min(TopLine(), last), FTopRow}, down);
  const TShown line = ShownLine(row.Line);
  row.Row = std::min<int64_t>(row.Row, static_cast<int64_t>(line.Rows.size()) - 1);
  return {row.Line, CharAt(line, row.Row, Point.x() - kMargin)};
}

void TViewBox::MoveCursor(TBoxPlace To, bool Extend) {
  To.Line = std::clamp<int64_t>(To.Line, 0, std::max<int64_t>(0, FModel->LineCount() - 1));
  FCursor = To;
  if (!Extend) FAnchor = To;
  EnsureVisible(To);
  viewport()->update();
}

void TViewBox::mousePressEvent(QMouseEvent* Event) {
  if (Event->button() != Qt::LeftButton || !FModel) return QAbstractScrollArea::mousePressEvent(Event);
  MoveCursor(PlaceAt(Event->position().toPoint()), Event->modifiers() & Qt::ShiftModifier);
}

void TViewBox::mouseMoveEvent(QMouseEvent* Event) {
  if (!(Event->buttons() & Qt::LeftButton) || !FModel) return QAbstractScrollArea::mouseMoveEvent(Event);
  MoveCursor(PlaceAt(Event->position().toPoint()), true);
}

// The keys that the box takes before the window's shortcuts do: copying a selection,
// and moving through the view.
bool TViewBox::event(QEvent* Event) {
  if (Event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(Event);
    // The keys that move through the view are the box's, not the window's shortcuts
    // (which move the index), as a text field keeps Home and End.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~(Qt::ShiftModifier | Qt::ControlModifier | Qt::KeypadModifier);
    const bool moves = modifiers == Qt::NoModifier &&
                       (key->key() == Qt::Key_Home || key->key() == Qt::Key_End ||
                        key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown);
    if ((key == QKeySequence::Copy && HasSelection()) || key == QKeySequence::SelectAll || moves) {
      Event->accept();
      return true;
    }
  }
  return QAbstractScrollArea::event(Event);
}

void TViewBox::keyPressEvent(QKeyEvent* Event) {
  if (!FModel) return QAbstractScrollArea::keyPressEvent(Event);
  const bool extend = Event->modifiers() & Qt::ShiftModifier;
  const bool control = Event->modifiers() & Qt::ControlModifier;
  if (Event == QKeySequence::Copy) return Copy();
  if (Event == QKeySequence::SelectAll) return SelectAll();
  TBoxPlace to = FCursor;
  switch (Event->key()) {
    case Qt::Key_Home:
      if (control) {
        ScrollToLine(0);
        to = {0, 0};
      } else {
        to.Char = 0;
      }
      break;
    case Qt::Key_End:
      if (control) {
        ScrollToEnd();
        to.Line = std::max<int64_t>(0, FModel->LineCount() - 1);
      }
      to.Char = LineText(to.Line).size();
      break;
    case Qt::Key_Up: to = RowStep(to, -1); break;
    case Qt::Key_Down: to = RowStep(to, 1); break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
      // The box and the cursor move a screen of rows.
      const int direction = Event->key() == Qt::Key_PageUp ? -1 : 1;
      ScrollRows(direction * VisibleLines());
      for (int64_t row = 0; row < VisibleLines(); ++row) to = RowStep(to, direction);
      break;
    }
    case Qt::Key_Left:
      if (to.Char > 0) --to.Char;
      break;
    case Qt::Key_Right: ++to.Char; break;
    default: return QAbstractScrollArea::keyPressEvent(Event);
  }
  to.Char = std::clamp<int64_t>(to.Char, 0, LineText(std::max<int64_t>(0, to.Line)).size());
  MoveCursor(to, extend);
}

// Idle time: the model reads on from the start, and the box keeps its top line when the
// line numbers become exact.
void TViewBox::IndexSome() {
  if (!FModel) return FIdle.stop();
  const uint64_t was = FNumbering;
  const int64_t top = TopLine();
  const bool exact = FModel->IndexSome(kIndexStep);
  if (FModel->Numbering() != was) {
    FAnchor.Line = FModel->Renumber(FAnchor.Line, was);
    FCursor.Line = FModel->Renumber(FCursor.Line, was);
    FNumbering = FModel->Numbering();
    FCacheFirst = -1;
    UpdateRange();
    SetTop({FModel->Renumber(top, was), FTopRow});
  } else {
    UpdateRange();
  }
  if (exact) {
    FIdle.stop();
    emit ViewRead();
  }
}

}  // namespace karometto
