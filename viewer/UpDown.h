// UpDown.h: TUpDown, the spin control bound to a line edit that shows its position.
//
// Two small arrow buttons step the position by one between Min() and Max(), without wrap;
// the up and down arrow keys in the edit do the same. The arrows report the mouse's
// release (MouseUp), the keys and a typed number a move (Moved). A number typed into the edit becomes
// the position when it is a whole number within the range (thousands separators of the
// system's locale allowed); otherwise the edit shows the position again. The position is
// not clamped when the maximum is lowered, so it may stand above Max() until it is next
// moved.
#pragma once

#include <QWidget>

#include <cstdint>

class QLineEdit;
class QToolButton;

namespace karometto {

class TUpDown : public QWidget {
  Q_OBJECT

 public:
  TUpDown(QLineEdit* Associate, QWidget* Parent);

  int32_t Position() const { return FPosition; }
  void SetPosition(int32_t Value);
  int32_t Min() const { return FMin; }
  void SetMin(int32_t Value) { FMin = Value; }
  int32_t Max() const { return FMax; }
  void SetMax(int32_t Value) { FMax = Value; }

  // Step() moves the position by Delta within the range.
  void Step(int32_t Delta);

 signals:
  // Sent when a mouse button is released over one of the arrows.
  void MouseUp();
  // Sent when the arrow keys or a number typed into the edit moved the position.
  void Moved();

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void ShowPosition();
  void TakeTypedNumber();

  QLineEdit* FAssociate;
  QToolButton* FUp;
  QToolButton* FDown;
  int32_t FPosition = 0;
  int32_t FMin = -1;
  int32_t FMax = 32767;
};

}  // namespace karometto
