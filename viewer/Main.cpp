// The viewer's start: its own options (CommandLine.h), the application, its error guard and
// the main window over the data file "Ormel.dat" (DataFilePlace.h says where it lies) or
// the one that --data-file names.
#include <QDir>
#include <QSettings>
#include <QStandardPaths>

#include <cstdio>
#include <filesystem>

#include "ApplicationIdentity.h"
#include "CommandLine.h"
#include "DataFilePlace.h"
#include "Dialogs.h"
#include "ErrorGuard.h"
#include "Form1.h"
#include "QtText.h"
#include "QtTranslations.h"
#include "WindowPlacement.h"
#include "WindowSlot.h"

int main(int argc, char* argv[]) {
  // Before the application, which would need a display for --help.
  const karometto::TViewerArguments arguments = karometto::ParseViewerArguments(argc, argv);
  if (arguments.Exit) {
    std::fputs(arguments.Output.c_str(), arguments.Status == 0 ? stdout : stderr);
    return std::fflush(stdout) == 0 ? arguments.Status : 1;
  }
  karometto::TApplication application(argc, argv);
  karometto::SetApplicationIdentity();
  karometto::LoadQtTranslations();
  karometto::TQtDialogs dialogs;
  application.SetDialogs(&dialogs);
  const std::filesystem::path dataFile =
      !arguments.DataFile.empty()
          ? arguments.DataFile
          : karometto::DataFilePlace(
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
