/*
 * Shifts and stretches a window's controls when the window is resized. The event filter turns a
 * resize into Place(), which has Gained() split the room between the columns and Move() apply to
 * each control the difference from FPlaced. FPlaced is replaced only after the whole pass, because
 * every control must start from the same old share.
 */
#include "FormLayout.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <cstdint>

namespace karometto {

TFormLayout::TFormLayout(QWidget* Window, QSize Columns)
    : QObject(Window), FWindow(Window), FFirstSize(Window->size()), FColumns(Columns) {
  FWindow->setMinimumSize(FFirstSize);
  FWindow->installEventFilter(this);
}

void TFormLayout::Add(QWidget* Control, TFollow Follow) {
  FControls.emplace_back(Control, Follow);
  // A control added to a window that has grown already takes its share at once.
  Move(Control, Follow, {}, FPlaced);
}

int TFormLayout::TGained::Of(TShare Share) const {
  switch (Share) {
    case TShare::None: return 0;
    case TShare::Left: return Left;
    case TShare::Right: return Right;
    case TShare::All: return Left + Right;
  }
  return 0;
}

TFormLayout::TGained TFormLayout::Gained(QSize Size) const {
  const int across = std::max(0, Size.width() - FFirstSize.width());
  const int down = std::max(0, Size.height() - FFirstSize.height());
  const int64_t columns = int64_t{FColumns.width()} + FColumns.height();
  // The product is formed in 64 bits so that it cannot overflow, and the right column takes the
  // remainder, so rounding loses no pixel: 100 pixels over columns of 489 and 209 give 70 and 30.
  const int left = columns > 0 ? int(int64_t{across} * FColumns.width() / columns) : across;
  return {left, across - left, down};
}

bool TFormLayout::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == FWindow && Event->type() == QEvent::Resize) Place();
  return QObject::eventFilter(Watched, Event);
}

void TFormLayout::Place() {
  const TGained now = Gained(FWindow->size());
  for (const auto& [control, follow] : FControls) Move(control, follow, FPlaced, now);
  FPlaced = now;
}

void TFormLayout::Move(QWidget* Control, TFollow Follow, const TGained& From, const TGained& To) {
  QRect place = Control->geometry();
  place.translate(To.Of(Follow.Left) - From.Of(Follow.Left), Follow.Top ? To.Down - From.Down : 0);
  place.setWidth(place.width() + To.Of(Follow.Width) - From.Of(Follow.Width));
  if (Follow.Height) place.setHeight(place.height() + To.Down - From.Down);
  if (place != Control->geometry()) Control->setGeometry(place);
}

}  // namespace karometto
