#include "WindowPlacement.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QSettings>
#include <QWidget>

#include <algorithm>

namespace karometto {
namespace {

// The place of the window's frame (its top left corner, as QWidget::pos() and move() have
// it) and the size of the window's own area. A window manager puts a window not yet shown
// at the place asked for with its frame's corner there: a place of the window's own area
// given back would move it down by its title bar at every start.
constexpr char kPlaceKey[] = "window/place";
constexpr char kMaximizedKey[] = "window/maximized";

// Place moved and cut, as little as need be, to lie within the screen that holds most of
// it, or the first screen.
QRect OnAScreen(QRect Place) {
  const QScreen* best = QGuiApplication::primaryScreen();
  int bestArea = 0;
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect common = screen->availableGeometry() & Place;
    if (common.width() * common.height() > bestArea) {
      best = screen;
      bestArea = common.width() * common.height();
    }
  }
  if (best == nullptr) return Place;
  const QRect area = best->availableGeometry();
  Place.setSize(Place.size().boundedTo(area.size()));
  Place.moveLeft(std::clamp(Place.left(), area.left(), area.right() + 1 - Place.width()));
  Place.moveTop(std::clamp(Place.top(), area.top(), area.bottom() + 1 - Place.height()));
  return Place;
}

}  // namespace

bool RestoreWindowPlacement(QWidget& Window, const QSettings& Settings) {
  const QVariant kept = Settings.value(QLatin1String(kPlaceKey));
  if (!kept.canConvert<QRect>()) return false;
  QRect place = kept.toRect();
  if (!place.isValid()) return false;
  place.setSize(place.size().expandedTo(Window.minimumSize()));
  place = OnAScreen(place);
  Window.resize(place.size());
  Window.move(place.topLeft());  // where the frame's corner goes
  if (Settings.value(QLatin1String(kMaximizedKey)).toBool())
    Window.setWindowState(Window.windowState() | Qt::WindowMaximized);
  return true;
}

void RememberWindowPlacement(const QWidget& Window, QSettings& Settings) {
  const bool maximized = Window.isMaximized();
  // A maximized window keeps the place it goes back to.
  const QRect own = maximized ? Window.normalGeometry() : Window.geometry();
  const QPoint frame = Window.geometry().topLeft() - Window.pos();
  Settings.setValue(QLatin1String(kPlaceKey), QRect(own.topLeft() - frame, own.size()));
  Settings.setValue(QLatin1String(kMaximizedKey), maximized);
  Settings.sync();
}

}  // namespace karometto
