// The viewer's start: the application, its error guard and the main window over the data
// file "Ormel.dat" (DataFilePlace.h says where it lies).
#include <QDir>
#include <QSettings>
#include <QStandardPaths>

#include "ApplicationIdentity.h"
#include "DataFilePlace.h"
#include "Dialogs.h"
#include "ErrorGuard.h"
#include "Form1.h"
#include "QtText.h"
#include "QtTranslations.h"
#include "WindowPlacement.h"
#include "WindowSlot.h"

int main(int argc, char* argv[]) {
  karometto::TApplication application(argc, argv);
  karometto::SetApplicationIdentity();
  karometto::LoadQtTranslations();
  karometto::TQtDialogs dialogs;
  application.SetDialogs(&dialogs);
  const std::filesystem::path dataFile = karometto::DataFilePlace(
      karometto::ToPath(QCoreApplication::applicationDirPath()),
      karometto::ToPath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)));
  // A second window opens beside the first rather than over it.
  const karometto::TWindowSlot slot(
      karometto::ToPath(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)) /
      "karometto");
  // The window's size and place as the user last left them, in the user's settings.
  QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("karometto"),
                     QStringLiteral("karometto"));
  karometto::TForm1 form(dialogs, dataFile);
  karometto::RestoreWindowPlacement(form, settings);
  if (!form.isMaximized()) form.move(slot.Place(form.pos()));
  dialogs.SetParent(&form);
  form.show();
  const int result = application.exec();
  karometto::RememberWindowPlacement(form, settings);
  return result;
}
