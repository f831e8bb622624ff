// WindowPlacement.h: the window's size, place and maximized state, kept between starts.
//
// The settings hold them under "window/geometry", as QWidget::saveGeometry() writes them.
// The program keeps its settings in the user's configuration folder
// ($XDG_CONFIG_HOME/karometto/karometto.ini); tests pass settings of their own.
#pragma once

class QSettings;
class QWidget;

namespace karometto {

// RestoreWindowPlacement() gives Window the size, place and state that Settings keep, when
// they keep any that the window can take; the window stays within the screens and never
// smaller than its least size. Returns whether it did. Call it before the window is shown.
bool RestoreWindowPlacement(QWidget& Window, const QSettings& Settings);

// RememberWindowPlacement() keeps Window's size, place and state in Settings, and writes
// them out.
void RememberWindowPlacement(const QWidget& Window, QSettings& Settings);

}  // namespace karometto
