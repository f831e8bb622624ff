#include "ErrorGuard.h"

#include <exception>

#include "Dialogs.h"

namespace karometto {
namespace {

QString MessageOf(std::exception_ptr Error) {
  try {
    std::rethrow_exception(Error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("An unknown error occurred.");
  }
}

}  // namespace

void RunGuarded(TDialogs& Dialogs, const std::function<void()>& Handler) {
  try {
    Handler();
  } catch (...) {
    Dialogs.ShowError(MessageOf(std::current_exception()));
  }
}

TApplication::TApplication(int& Argc, char** Argv) : QApplication(Argc, Argv) {}

bool TApplication::notify(QObject* Receiver, QEvent* Event) {
  try {
    return QApplication::notify(Receiver, Event);
  } catch (...) {
    const QString message = MessageOf(std::current_exception());
    if (Dialogs != nullptr) Dialogs->ShowError(message);
    return false;
  }
}

}  // namespace karometto
