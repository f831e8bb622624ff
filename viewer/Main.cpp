// The viewer's start: the application, its error guard and the main window, whose data
// file "Ormel.dat" lies in the folder of the program's own file.
#include <QDir>

#include "Dialogs.h"
#include "ErrorGuard.h"
#include "Form1.h"
#include "QtText.h"

int main(int argc, char* argv[]) {
  karometto::TApplication application(argc, argv);
  karometto::TQtDialogs dialogs;
  application.SetDialogs(&dialogs);
  const QString dataFile = QDir(QCoreApplication::applicationDirPath()).filePath("Ormel.dat");
  karometto::TForm1 form(dialogs, karometto::ToPath(dataFile));
  dialogs.SetParent(&form);
  form.show();
  return application.exec();
}
