// FormLayout.h: how the window's controls follow the window as it grows.
//
// At its first size the window shows every control at the place the window gave it. The
// window may grow from there; the room it gains across is shared between a left column
// (the fields and the view box) and a right column (the picture area) in proportion to
// their first widths, and the room it gains downwards goes to the controls that grow with
// the height. Each control added says which of its edges follow:
//
//   TFormLayout layout(Form, {489, 209});
//   layout.Add(Edit1, {.Width = TShare::Left});                         // widens
//   layout.Add(ScrollBox1, {.Left = TShare::Left, .Width = TShare::Right, .Height = true});
//   layout.Add(Button4, {.Top = true});                                 // keeps to the bottom
//
// Controls not added keep their places. The layout moves controls by the change of the
// shares since it last placed them, so that what other code does to a control's place
// meanwhile (a label sizing itself to its caption, a row making room for a longer number)
// stands.
#pragma once

#include <QObject>
#include <QSize>

#include <utility>
#include <vector>

class QWidget;

namespace karometto {

// TShare is a part of the room the window has gained across.
enum class TShare {
  None,   // none of it
  Left,   // the left column's part
  Right,  // the right column's part
  All,    // all of it
};

// TFollow says how a control follows the window: how far its left edge moves and its width
// grows across, and whether its top moves and its height grows by the room gained downwards.
struct TFollow {
  TShare Left = TShare::None;
  TShare Width = TShare::None;
  bool Top = false;
  bool Height = false;
};

class TFormLayout : public QObject {
  Q_OBJECT

 public:
  // Columns: the first widths of the left and the right column, which share the room
  // gained across in their proportion. The window's size now is its first size.
  TFormLayout(QWidget* Window, QSize Columns);

  // Add() makes Control follow the window as Follow says.
  void Add(QWidget* Control, TFollow Follow);

  // FirstSize() is the window's size when the layout was made: the least it takes.
  QSize FirstSize() const { return FFirstSize; }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  struct TGained {
    int Left = 0, Right = 0, Down = 0;
    int Of(TShare Share) const;
  };
  // Gained() is the room the window has gained at Size over its first size.
  TGained Gained(QSize Size) const;
  // Place() moves the controls by what the window gained since they were last placed.
  void Place();
  // Move() moves Control from its place for the room From to its place for To.
  static void Move(QWidget* Control, TFollow Follow, const TGained& From, const TGained& To);

  QWidget* FWindow;
  QSize FFirstSize;
  QSize FColumns;
  TGained FPlaced;  // the room the controls were last placed for
  std::vector<std::pair<QWidget*, TFollow>> FControls;
};

}  // namespace karometto
