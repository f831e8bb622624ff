// Where the viewer looks for its metafile helpers: installed, they lie in libexec/karometto/
// beside bin/ (off PATH); in a build folder they lie beside the viewer.
#include "HelperProcess.h"

#include "TestPictures.h"

#include <QCoreApplication>
#include <QDir>
#include <QString>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace karometto {
namespace {

namespace fs = std::filesystem;

const QString kHelper = QStringLiteral("karometto-wmf2svg");

void WriteProgram(const fs::path& file, fs::perms permissions = fs::perms::owner_all) {
  fs::create_directories(file.parent_path());
  testing::WriteFile(file, "#!/bin/sh\n");
  fs::permissions(file, permissions);
}

QString Q(const fs::path& path) { return QString::fromStdString(path.string()); }

TEST(HelperLocation, InstalledPlaceComesFirstThenBesideTheViewer) {
  enum Place { kInstalled, kBeside };
  const struct {
    const char* name;
    bool installed;             // an executable helper in the installed place
    bool installedNotRunnable;  // a helper file there that cannot be run
    bool beside;                // an executable helper beside the viewer
    Place found;
  } kCases[] = {
      {"installed layout", true, false, false, kInstalled},
      {"build folder", false, false, true, kBeside},
      {"both: an old helper left beside the viewer", true, false, true, kInstalled},
      {"installed file not runnable", false, true, true, kBeside},
      {"neither: the installed place, for the message", false, false, false, kInstalled},
  };
  for (const auto& c : kCases) {
    testing::ScratchFolder prefix;
    const fs::path bin = prefix.Path("bin");
    fs::create_directories(bin);
    // KAROMETTO_HELPER_DIR is the installed helper folder seen from bin/, as configured.
    const fs::path installed = bin / KAROMETTO_HELPER_DIR / kHelper.toStdString();
    const fs::path beside = bin / kHelper.toStdString();
    if (c.installed) WriteProgram(installed);
    if (c.installedNotRunnable) WriteProgram(installed, fs::perms::owner_read | fs::perms::owner_write);
    if (c.beside) WriteProgram(beside);

    const QString found = pictures::FindHelper(Q(bin), kHelper);
    const QString expected = c.found == kBeside ? Q(beside) : QDir::cleanPath(Q(installed));
    EXPECT_EQ(found.toStdString(), expected.toStdString()) << c.name;
    EXPECT_EQ(found.toStdString().find(".."), std::string::npos) << c.name << ": " << found.toStdString();
  }
}

TEST(HelperLocation, EnvironmentVariableNamesAnotherHelper) {
  const QByteArray previous = qgetenv("KAROMETTO_TEST_HELPER");
  qputenv("KAROMETTO_TEST_HELPER", "/elsewhere/converter");
  EXPECT_EQ(pictures::HelperPath("KAROMETTO_TEST_HELPER", kHelper).toStdString(), "/elsewhere/converter");
  qputenv("KAROMETTO_TEST_HELPER", "");
  EXPECT_EQ(pictures::HelperPath("KAROMETTO_TEST_HELPER", kHelper),
            pictures::FindHelper(QCoreApplication::applicationDirPath(), kHelper));
  if (previous.isNull()) {
    qunsetenv("KAROMETTO_TEST_HELPER");
  } else {
    qputenv("KAROMETTO_TEST_HELPER", previous);
  }
}

}  // namespace
}  // namespace karometto
