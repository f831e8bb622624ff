// The viewer's name to Qt decides where its user data lies and which desktop entry and icon
// its windows belong to.
#include "ApplicationIdentity.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace karometto {
namespace {

// Restores the test program's own names and XDG_DATA_HOME for the tests that follow.
class IdentityRestorer {
 public:
  IdentityRestorer()
      : name_(QCoreApplication::applicationName()),
        version_(QCoreApplication::applicationVersion()),
        displayName_(QGuiApplication::applicationDisplayName()),
        desktopFileName_(QGuiApplication::desktopFileName()),
        dataHome_(qgetenv("XDG_DATA_HOME")) {}
  ~IdentityRestorer() {
    QCoreApplication::setApplicationName(name_);
    QCoreApplication::setApplicationVersion(version_);
    QGuiApplication::setApplicationDisplayName(displayName_);
    QGuiApplication::setDesktopFileName(desktopFileName_);
    if (dataHome_.isNull()) {
      qunsetenv("XDG_DATA_HOME");
    } else {
      qputenv("XDG_DATA_HOME", dataHome_);
    }
  }
  IdentityRestorer(const IdentityRestorer&) = delete;
  IdentityRestorer& operator=(const IdentityRestorer&) = delete;

 private:
  QString name_, version_, displayName_, desktopFileName_;
  QByteArray dataHome_;
};

TEST(ApplicationIdentity, NamesTheViewerItsDataFolderAndItsDesktopEntry) {
  IdentityRestorer restorer;
  qunsetenv("XDG_DATA_HOME");
  SetApplicationIdentity();

  EXPECT_EQ(QCoreApplication::applicationName().toStdString(), "karometto");
  EXPECT_EQ(QCoreApplication::applicationVersion().toStdString(), KAROMETTO_PROJECT_VERSION);
  EXPECT_EQ(QGuiApplication::applicationDisplayName().toStdString(), "カロメット");
  // No organisation folder in between.
  EXPECT_EQ(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString(),
            (QDir::homePath() + QStringLiteral("/.local/share/karometto")).toStdString());
  // The desktop file name is the base name of the entry that is installed.
  const QFileInfo entry(QStringLiteral(KAROMETTO_DESKTOP_ENTRY));
  EXPECT_TRUE(entry.isFile()) << KAROMETTO_DESKTOP_ENTRY;
  EXPECT_EQ(QGuiApplication::desktopFileName().toStdString(), entry.completeBaseName().toStdString());
}

}  // namespace
}  // namespace karometto
