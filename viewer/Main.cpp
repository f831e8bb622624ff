// The viewer's start: the application, its error guard and the main window over the data
// file "Ormel.dat" (DataFilePlace.h says where it lies).
#include <QDir>
#include <QStandardPaths>

#include "ApplicationIdentity.h"
#include "DataFilePlace.h"
#include "Dialogs.h"
#include "ErrorGuard.h"
#include "Form1.h"
#include "QtText.h"
#include "QtTranslations.h"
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
  karometto::TForm1 form(dialogs, dataFile);
  form.move(slot.Place(form.pos()));
  dialogs.SetParent(&form);
  form.show();
  return application.exec();
}
