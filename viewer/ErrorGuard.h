// ErrorGuard.h: the application's error guard. An error that leaves an event handler ends
// that handler; its message is shown in the error box and the program goes on.
#pragma once

#include <QApplication>

#include <functional>

namespace karometto {

class TDialogs;

// RunGuarded() runs Handler and shows any exception that leaves it, worded by ErrorText().
void RunGuarded(TDialogs& Dialogs, const std::function<void()>& Handler);

// TApplication catches what escapes any event delivery, as a last line of defence.
class TApplication : public QApplication {
 public:
  TApplication(int& Argc, char** Argv);
  void SetDialogs(TDialogs* Value) { Dialogs = Value; }
  bool notify(QObject* Receiver, QEvent* Event) override;

 private:
  TDialogs* Dialogs = nullptr;
};

}  // namespace karometto
