/*
 * Keeps one number in step between two arrow buttons and a line edit. Arrow clicks, the Up and
 * Down keys and typed text change FPosition, which is then written back to the edit in the system
 * locale's format. Typed text is read only when editing finishes or just before a key step, so
 * until then the edit may differ from FPosition. SetPosition() itself checks no range and emits no
 * signal.
 */
#include "UpDown.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QLocale>
#include <QToolButton>

#include <functional>
#include <limits>

namespace karometto {
namespace {

// An arrow that reports the release of the mouse after its click has moved the position.
class TArrowButton : public QToolButton {
 public:
  TArrowButton(QWidget* Parent, std::function<void()> Released)
      : QToolButton(Parent), FReleased(std::move(Released)) {}

 protected:
  void mouseReleaseEvent(QMouseEvent* Event) override {
    QToolButton::mouseReleaseEvent(Event);  // clicked, and so the step, comes first
    FReleased();
  }

 private:
  std::function<void()> FReleased;
};

}  // namespace

TUpDown::TUpDown(QLineEdit* Associate, QWidget* Parent)
    : QWidget(Parent),
      FAssociate(Associate),
      FUp(new TArrowButton(this, [this] { emit MouseUp(); })),
      FDown(new TArrowButton(this, [this] { emit MouseUp(); })) {
  for (QToolButton* button : {FUp, FDown}) {
    button->setArrowType(button == FUp ? Qt::UpArrow : Qt::DownArrow);
    // While an arrow is held, clicked repeats and so does the step; MouseUp waits for the real
    // release.
    button->setAutoRepeat(true);
    button->setFocusPolicy(Qt::NoFocus);
  }
  // The arrows share the control's height, one above the other.
  FUp->setGeometry(0, 0, 16, 10);
  FDown->setGeometry(0, 10, 16, 10);
  connect(FUp, &QToolButton::clicked, this, [this] { Step(1); });
  connect(FDown, &QToolButton::clicked, this, [this] { Step(-1); });
  FAssociate->installEventFilter(this);
  connect(FAssociate, &QLineEdit::editingFinished, this, [this] {
    const int32_t before = FPosition;
    TakeTypedNumber();
    if (FPosition != before) emit Moved();
  });
  ShowPosition();
}

void TUpDown::SetPosition(int32_t Value) {
  FPosition = Value;
  ShowPosition();
}

void TUpDown::Step(int32_t Delta) {
  // The sum is made in 64 bits, so a step from the largest int32_t cannot overflow before the
  // range check.
  const int64_t target = int64_t{FPosition} + Delta;
  if (target < FMin || target > FMax) return;
  SetPosition(static_cast<int32_t>(target));
}

void TUpDown::ShowPosition() { FAssociate->setText(QLocale::system().toString(FPosition)); }

void TUpDown::TakeTypedNumber() {
  const QString text = FAssociate->text().trimmed();
  bool ok = false;
  qlonglong value = QLocale::system().toLongLong(text, &ok);
  // Text that the system locale rejects gets a second reading by the C locale's rules.
  if (!ok) value = QLocale::c().toLongLong(text, &ok);
  if (ok && value >= FMin && value <= FMax)
    FPosition = static_cast<int32_t>(value);
  ShowPosition();
}

bool TUpDown::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == FAssociate && Event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(Event)->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
      const int32_t before = FPosition;
      // The typed number is taken before the step: 12 typed over 5, then Up, gives 13 and a single
      // Moved.
      TakeTypedNumber();
      Step(key == Qt::Key_Up ? 1 : -1);
      if (FPosition != before) emit Moved();
      return true;
    }
  }
  return QWidget::eventFilter(Watched, Event);
}


}  // namespace karometto
