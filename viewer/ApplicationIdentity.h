// ApplicationIdentity.h: who the viewer is to Qt and to the desktop.
#pragma once

namespace karometto {

// SetApplicationIdentity() names the running application: "karometto" (so that
// QStandardPaths::AppDataLocation is ~/.local/share/karometto, without an organisation
// folder), the project's version, the display name "カロメット" and the desktop file name
// "karometto", which ties its windows to the installed karometto.desktop and its icon.
// Call it once the QApplication exists.
void SetApplicationIdentity();

}  // namespace karometto
