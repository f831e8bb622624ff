#include "WindowPlacement.h"

#include <QByteArray>
#include <QSettings>
#include <QWidget>

namespace karometto {
namespace {

constexpr char kGeometryKey[] = "window/geometry";

}  // namespace

bool RestoreWindowPlacement(QWidget& Window, const QSettings& Settings) {
  const QByteArray geometry = Settings.value(QLatin1String(kGeometryKey)).toByteArray();
  return !geometry.isEmpty() && Window.restoreGeometry(geometry);
}

void RememberWindowPlacement(const QWidget& Window, QSettings& Settings) {
  Settings.setValue(QLatin1String(kGeometryKey), Window.saveGeometry());
  Settings.sync();
}

}  // namespace karometto
