/*
 * Hands the names to Qt's static setters, so no application object is needed as an argument;
 * KAROMETTO_VERSION has to expand to a string literal.
 */
#include "ApplicationIdentity.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QString>

namespace karometto {

void SetApplicationIdentity() {
  QCoreApplication::setApplicationName(QStringLiteral("karometto"));
  QCoreApplication::setApplicationVersion(QStringLiteral(KAROMETTO_VERSION));
  QGuiApplication::setApplicationDisplayName(QStringLiteral("カロメット"));
  QGuiApplication::setDesktopFileName(QStringLiteral("karometto"));
}

}  // namespace karometto
