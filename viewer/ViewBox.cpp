#include "ViewBox.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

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

}  // namespace

TViewBox::TViewBox(QWidget* Parent) : QAbstractScrollArea(Parent) {
  setFocusPolicy(Qt::StrongFocus);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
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
  FCacheFirst = -1;
  viewport()->update();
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
  FCacheFirst = -1;
  FCache.clear();
  FWidest = 0;
  FNumbering = FModel ? FModel->Numbering() : 0;
  verticalScrollBar()->setValue(0);
  horizontalScrollBar()->setValue(0);
  UpdateRange();
  if (FModel && !FModel->LineCountExact()) FIdle.start();
  viewport()->update();
}

int TViewBox::LineHeight() const { return std::max(1, fontMetrics().lineSpacing()); }

int64_t TViewBox::TopLine() const { return verticalScrollBar()->value(); }

int64_t TViewBox::VisibleLines() const { return std::max(1, viewport()->height() / LineHeight()); }

// The scroll bar counts lines (a view of more than INT_MAX lines, which only two
// gigabytes of line breaks make, shows its first INT_MAX).
void TViewBox::UpdateRange() {
  const int64_t count = FModel ? FModel->LineCount() : 0;
  const int64_t top = std::clamp<int64_t>(count - VisibleLines(), 0, INT_MAX);
  verticalScrollBar()->setRange(0, static_cast<int>(top));
  verticalScrollBar()->setPageStep(static_cast<int>(VisibleLines()));
  verticalScrollBar()->setSingleStep(1);
  horizontalScrollBar()->setRange(0, std::max(0, FWidest + 2 * kMargin - viewport()->width()));
  horizontalScrollBar()->setPageStep(viewport()->width());
  horizontalScrollBar()->setSingleStep(fontMetrics().averageCharWidth());
}

// When exact numbers replace estimated ones, the lines in sight and the selection keep
// their numbers of now.
const std::vector<TViewBox::TShown>& TViewBox::Shown(int64_t First, int64_t Count) {
  if (FCacheFirst != First || static_cast<int64_t>(FCache.size()) < Count) {
    FCache.clear();
    FCacheFirst = First;
    const std::vector<std::string> lines = FModel->Lines(First, First + Count);
    if (FModel->Numbering() != FNumbering) {
      FAnchor.Line = FModel->Renumber(FAnchor.Line, FNumbering);
      FCursor.Line = FModel->Renumber(FCursor.Line, FNumbering);
      FNumbering = FModel->Numbering();
    }
    for (const std::string& line : lines) {
      TShown shown;
      shown.Text = ShownText(line, &shown.Break);
      FWidest = std::max(FWidest, fontMetrics().horizontalAdvance(shown.Text));
      FCache.push_back(std::move(shown));
    }
  }
  return FCache;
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
  const int64_t count = VisibleLines() + 1;
  const uint64_t numbering = FModel->Numbering();
  const std::vector<TShown> lines = Shown(top, count);
  const int x0 = kMargin - horizontalScrollBar()->value();
  const TBoxPlace from = std::min(FAnchor, FCursor), to = std::max(FAnchor, FCursor);
  const QFontMetrics metrics = fontMetrics();
  for (size_t i = 0; i < lines.size(); ++i) {
    const int64_t line = top + static_cast<int64_t>(i);
    const int y = static_cast<int>(i) * height;
    const QString& text = lines[i].Text;
    if (from != to && line >= from.Line && line <= to.Line) {
      const auto first = static_cast<qsizetype>(line == from.Line ? std::min<int64_t>(from.Char, text.size()) : 0);
      const qsizetype last = line == to.Line ? std::min<qsizetype>(to.Char, text.size()) : text.size();
      const int left = x0 + metrics.horizontalAdvance(text.left(first));
      int right = x0 + metrics.horizontalAdvance(text.left(last));
      if (line != to.Line) right += metrics.averageCharWidth();  // the line break
      painter.fillRect(QRect(left, y, right - left, height), palette().highlight());
    }
    painter.drawText(x0, y + metrics.ascent(), text);
  }
  if (FModel->Numbering() != numbering || verticalScrollBar()->maximum() + VisibleLines() != FModel->LineCount())
    QTimer::singleShot(0, this, [this] { UpdateRange(); });
}

void TViewBox::resizeEvent(QResizeEvent* Event) {
  QAbstractScrollArea::resizeEvent(Event);
  UpdateRange();
}

void TViewBox::scrollContentsBy(int, int) { viewport()->update(); }

void TViewBox::ScrollToLine(int64_t Line) {
  verticalScrollBar()->setValue(static_cast<int>(std::clamp<int64_t>(Line, 0, verticalScrollBar()->maximum())));
  viewport()->update();
}

// The count may firm up as the end is read: ask again until it stays.
void TViewBox::ScrollToEnd() {
  if (!FModel) return;
  for (int ask = 0; ask < 4; ++ask) {
    const int64_t count = FModel->LineCount();
    FModel->Lines(count - VisibleLines(), count);
    if (FModel->LineCount() == count) break;
  }
  UpdateRange();
  ScrollToLine(verticalScrollBar()->maximum());
}

void TViewBox::EnsureVisible(int64_t Line) {
  if (Line < TopLine()) {
    ScrollToLine(Line);
  } else if (Line >= TopLine() + VisibleLines()) {
    ScrollToLine(Line - VisibleLines() + 1);
  }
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
  EnsureVisible(From.Line);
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
  const int64_t line = std::max<int64_t>(0, TopLine() + Point.y() / LineHeight());
  const QString text = LineText(line);
  const int x = Point.x() - kMargin + horizontalScrollBar()->value();
  const QFontMetrics metrics = fontMetrics();
  qsizetype at = 0;
  while (at < text.size()) {
    const qsizetype next = at + (text.at(at).isHighSurrogate() && at + 1 < text.size() ? 2 : 1);
    const int middle = (metrics.horizontalAdvance(text.left(at)) + metrics.horizontalAdvance(text.left(next))) / 2;
    if (x < middle) break;
    at = next;
  }
  return {line, at};
}

void TViewBox::MoveCursor(TBoxPlace To, bool Extend) {
  To.Line = std::clamp<int64_t>(To.Line, 0, std::max<int64_t>(0, FModel->LineCount() - 1));
  FCursor = To;
  if (!Extend) FAnchor = To;
  EnsureVisible(To.Line);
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
    case Qt::Key_Up: --to.Line; break;
    case Qt::Key_Down: ++to.Line; break;
    case Qt::Key_PageUp:
      to.Line -= VisibleLines();
      ScrollToLine(TopLine() - VisibleLines());
      break;
    case Qt::Key_PageDown:
      to.Line += VisibleLines();
      ScrollToLine(TopLine() + VisibleLines());
      break;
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
    ScrollToLine(FModel->Renumber(top, was));
  } else {
    UpdateRange();
  }
  if (exact) {
    FIdle.stop();
    emit ViewRead();
  }
}

}  // namespace karometto
