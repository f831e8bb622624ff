/*
 * Turns exceptions that leave a handler or an event delivery into an error box, so that they do
 * not unwind into Qt's event loop.
 */
#include "ErrorGuard.h"

#include <exception>

#include "Dialogs.h"
#include "ErrorText.h"

namespace karometto {

void RunGuarded(TDialogs& Dialogs, const std::function<void()>& Handler) {
  try {
    Handler();
  } catch (...) {
    Dialogs.ShowError(ErrorText(std::current_exception()));
  }
}

TApplication::TApplication(int& Argc, char** Argv) : QApplication(Argc, Argv) {}

bool TApplication::notify(QObject* Receiver, QEvent* Event) {
  try {
    return QApplication::notify(Receiver, Event);
  } catch (...) {
    const QString message = ErrorText(std::current_exception());
    // Before SetDialogs() has given a place to show it, the message is dropped.
    if (Dialogs != nullptr) Dialogs->ShowError(message);
    return false;
  }
}

}  // namespace karometto
