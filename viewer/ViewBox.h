// ViewBox.h: a read-only box that shows the whole view of an index through a TViewModel,
// making only the lines in sight as the user scrolls.
//
// The box paints the lines of the model in a fixed-pitch font. A line wider than the box
// wraps onto further rows, after its last space that fits or else at the last character
// that fits; nothing scrolls sideways. The scroll bar counts lines: a drag, Ctrl+Home and
// Ctrl+End reach any place at once, and while the box is idle the model reads on from the
// start so that the count firms up (the top line stays where it is when the numbers
// change). The wheel, the arrow keys and the page keys go by rows, so a line longer than
// the box is seen whole. A selection is made with the mouse (Shift+click extends it) or
// with Shift and the arrow and page keys, Ctrl+A selects all, and Ctrl+C copies it; Tab
// moves on to the next control.
#pragma once

#include <QAbstractScrollArea>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "infolist/ViewModel.h"

namespace karometto {

// A place in the box: a line of the view and a character of its text (UTF-16 units).
struct TBoxPlace {
  int64_t Line = 0;
  int64_t Char = 0;
  auto operator<=>(const TBoxPlace&) const = default;
};

class TViewBox : public QAbstractScrollArea {
  Q_OBJECT
 public:
  // The space left and right of the text, in pixels.
  static constexpr int kTextMargin = 1;

  explicit TViewBox(QWidget* Parent = nullptr);
  ~TViewBox() override;

  // SetModel() shows Model's view from its top (nothing for none); the box owns it.
  void SetModel(std::unique_ptr<TViewModel> Model);
  TViewModel* Model() const { return FModel.get(); }

  // The line at the top of the box and its row there (0 unless a wrapped line begins
  // above the box), and the rows that fit in the box.
  int64_t TopLine() const;
  int64_t TopRow() const { return FTopRow; }
  int64_t VisibleLines() const;
  // ScrollToLine() shows line Line from its first row at the top (or the view's end).
  void ScrollToLine(int64_t Line);
  // ScrollToEnd() shows the view's last lines (Ctrl+End).
  void ScrollToEnd();

  // Select() selects From..To and scrolls it into sight; SelectData() the text of the
  // data bytes [Offset, Offset + Length) (what find selects).
  void Select(TBoxPlace From, TBoxPlace To);
  void SelectData(int64_t Offset, int64_t Length);
  bool HasSelection() const { return FAnchor != FCursor; }
  // SelectionStart() is where the selection begins (the cursor, without one).
  TBoxPlace SelectionStart() const { return std::min(FAnchor, FCursor); }
  // SelectedText() is the selection, each line break as "\n".
  QString SelectedText();
  void Copy();

  // The text of line Line as the box shows it, without its line break, and the rows it
  // wraps onto at the box's width (joined, they are LineText()).
  QString LineText(int64_t Line);
  std::vector<QString> LineRows(int64_t Line);

  // With SetRawBytesAsDots(true) a byte without a character of its own (shown as a
  // private character) and DEL show as ".": no font draws them one column wide, and the
  // dump's text column must stay straight. Its pairs of digits give the byte itself.
  void SetRawBytesAsDots(bool Value);

  // PlaceAt() is the place under Point of the viewport; InSelection() whether a place is
  // in the selection; SetCursor() moves the cursor there (extending the selection).
  TBoxPlace PlaceAt(const QPoint& Point);
  bool InSelection(TBoxPlace Place) const;
  void SetCursor(TBoxPlace Place, bool Extend) { MoveCursor(Place, Extend); }
  // SelectAll() selects the whole view.
  void SelectAll();
  // CreateContextMenu() makes the box's own menu (copy the selection, select all), owned
  // by the caller.
  class QMenu* CreateContextMenu(QWidget* Parent);

 signals:
  // ViewRead() tells that the view was read to its end in idle time: its line count and
  // sizes are now known.
  void ViewRead();

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void scrollContentsBy(int Dx, int Dy) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;
  void changeEvent(QEvent* Event) override;
  bool event(QEvent* Event) override;

 private:
  struct TShown {
    QString Text;
    std::vector<qsizetype> Rows;  // where each row begins in Text: 0 first
    bool Break = false;           // the line ends with a line break
  };
  // A row of the box: row Row of line Line.
  struct TRow {
    int64_t Line = 0;
    int64_t Row = 0;
    auto operator<=>(const TRow&) const = default;
  };
  // The lines First..First+Count-1 as shown, from a small cache of the screen in sight.
  const std::vector<TShown>& Shown(int64_t First, int64_t Count);
  QString ShownText(const std::string& Line, bool* Break) const;
  TShown ShownLine(int64_t Line);

  // Wrapping: the width of a character (Text[At..Next)), of Text[From..To), the rows of
  // Text at the box's width, the row that holds character Char, and the character of a
  // row nearest to X pixels from the row's start.
  int CharWidth(const QString& Text, qsizetype At, qsizetype Next);
  int Advance(const QString& Text, qsizetype From, qsizetype To);
  int WrapWidth() const;
  std::vector<qsizetype> RowStarts(const QString& Text);
  static int64_t RowOf(const TShown& Line, int64_t Char);
  qsizetype CharAt(const TShown& Line, int64_t Row, int X);
  int64_t RowsOf(int64_t Line);

  // Scrolling by rows: the top row of the last screen, the scroll bar's value for a top,
  // the top set (never past the last screen), the row By rows away, the top moved by
  // Rows, and the place a row up or down.
  TRow EndTop(bool Read = false);
  int BarValue(TRow Top);
  void SetTop(TRow Top);
  TRow MoveRow(TRow From, int64_t By);
  void ScrollRows(int64_t Rows);
  TBoxPlace RowStep(TBoxPlace From, int Direction);

  TBoxPlace ToBox(const TViewPlace& Place);
  bool EndsInRun(int64_t Offset, int64_t Length, const TViewPlace& End);
  void MoveCursor(TBoxPlace To, bool Extend);
  void EnsureVisible(TBoxPlace Place);
  void UpdateRange();
  void AdoptNumbering();
  void IndexSome();
  int LineHeight() const;
  void ForgetLayout();

  std::unique_ptr<TViewModel> FModel;
  TBoxPlace FAnchor, FCursor;
  uint64_t FNumbering = 0;
  int64_t FCacheFirst = -1;
  std::vector<TShown> FCache;
  int64_t FTopLine = 0, FTopRow = 0;
  bool FSettingTop = false;  // the scroll bar moves because the box moved its top
  int FWheelRest = 0;        // wheel turns of less than a notch, kept for the next
  // EndTop() of the last count, numbering and size it was worked out for.
  struct TEndKey {
    int64_t Count = -1;
    uint64_t Numbering = 0;
    int Width = 0;
    int64_t Rows = 0;
    bool operator==(const TEndKey&) const = default;
  } FEndKey;
  TRow FEnd;
  std::vector<int> FCharWidths;  // by UTF-16 unit, -1 until measured
  std::unordered_map<char32_t, int> FWideCharWidths;
  bool FRawBytesAsDots = false;
  QTimer FIdle;
};

}  // namespace karometto
