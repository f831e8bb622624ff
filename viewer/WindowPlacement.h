// WindowPlacement.h: the window's size, place and maximized state, kept between starts.
//
// The settings hold the place of the window's frame with the size of its own area
// ("window/place") and whether it is maximized ("window/maximized").
// The program keeps its settings in the user's configuration folder
// ($XDG_CONFIG_HOME/karometto/karometto.ini); tests pass settings of their own.
#pragma once

class QSettings;
class QWidget;

namespace karometto {

// RestoreWindowPlacement() gives Window the size, place and state that Settings keep, when
// they keep any; the window is moved onto a screen and cut to it as need be, and never made
// smaller than its least size. Returns whether it did. Call it before the window is shown.
bool RestoreWindowPlacement(QWidget& Window, const QSettings& Settings);

// RememberWindowPlacement() keeps Window's size, place and state in Settings, and writes
// them out.
void RememberWindowPlacement(const QWidget& Window, QSettings& Settings);

}  // namespace karometto
