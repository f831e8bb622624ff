// Runs the window tests inside a QApplication on the offscreen platform. The folder for
// temporary files (TMPDIR, which QDir::tempPath() reads) is one made for this run alone,
// so that a preview file left behind by the window cannot hide among other programs' files;
// it is the folder for settings too.
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Form1TestMain.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (argc == 3 && std::string(argv[1]) == karometto::kTypeBlocksAndWait) {
    QApplication application(argc, argv);
    return karometto::TypeBlocksAndWait(argv[2]);
  }

  std::string pattern = (std::filesystem::temp_directory_path() / "karometto-form1-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 2;
  const std::filesystem::path temporary = pattern;
  ::setenv("TMPDIR", pattern.c_str(), 1);
  // Settings that anything might write go there too, never among the user's.
  ::setenv("XDG_CONFIG_HOME", pattern.c_str(), 1);

  int result;
  {
    QApplication application(argc, argv);
    // Tests close the window many times; the application must not end with it.
    application.setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    result = RUN_ALL_TESTS();
  }
  std::error_code ignored;
  std::filesystem::remove_all(temporary, ignored);
  return result;
}
