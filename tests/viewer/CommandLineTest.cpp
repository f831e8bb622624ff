// The viewer's own options: read and removed before Qt sees the rest, and --help and
// --version answered by the program on a terminal that has no display.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

#include "CommandLine.h"

namespace karometto {
namespace {

// Parse() runs ParseViewerArguments() over Words (the program's name first) and gives
// what it found with the words it left.
struct TParsed {
  TViewerArguments Arguments;
  std::vector<std::string> Left;
};

TParsed Parse(std::vector<std::string> Words) {
  std::vector<char*> argv;
  for (std::string& word : Words) argv.push_back(word.data());
  argv.push_back(nullptr);
  int argc = static_cast<int>(Words.size());
  TParsed parsed{ParseViewerArguments(argc, argv.data()), {}};
  for (int i = 0; i < argc; ++i) parsed.Left.emplace_back(argv[static_cast<size_t>(i)]);
  EXPECT_EQ(argv[static_cast<size_t>(argc)], nullptr) << "the words left end with a null";
  return parsed;
}

TEST(ViewerCommandLine, ReadsItsOwnOptionsAndLeavesQtsOptions) {
  const struct {
    std::vector<std::string> words;
    const char* dataFile;
    std::vector<std::string> left;
  } kCases[] = {
      {{"karometto"}, "", {"karometto"}},
      {{"karometto", "--data-file", "list.dat"}, "list.dat", {"karometto"}},
      {{"karometto", "--data-file=/a b/list.dat"}, "/a b/list.dat", {"karometto"}},
      {{"karometto", "-platform", "offscreen", "-f", "x.dat", "-style", "fusion"},
       "x.dat",
       {"karometto", "-platform", "offscreen", "-style", "fusion"}},
      // A file named like an option is still the option's value.
      {{"karometto", "-f", "--help"}, "--help", {"karometto"}},
      // After "--" everything is Qt's, also what looks like the viewer's own.
      {{"karometto", "--", "--data-file", "y"}, "", {"karometto", "--", "--data-file", "y"}},
  };
  for (const auto& c : kCases) {
    const TParsed parsed = Parse(c.words);
    EXPECT_FALSE(parsed.Arguments.Exit) << c.words.back() << ": " << parsed.Arguments.Output;
    EXPECT_EQ(parsed.Arguments.DataFile.string(), c.dataFile) << c.words.back();
    EXPECT_EQ(parsed.Left, c.left) << c.words.back();
  }
}

TEST(ViewerCommandLine, AnswersHelpAndVersionAndRefusesBadUsage) {
  const struct {
    std::vector<std::string> words;
    int status;
    const char* start;  // how the output begins
  } kCases[] = {
      {{"karometto", "--help"}, 0, "Usage: karometto [--data-file FILE]"},
      {{"karometto", "-f", "x.dat", "-h"}, 0, "Usage: karometto"},
      {{"karometto", "--version"}, 0, "karometto " KAROMETTO_PROJECT_VERSION "\n"},
      {{"karometto", "-V"}, 0, "karometto "},
      {{"karometto", "--data-file"}, 2, "karometto: --data-file needs a file name\n"},
      {{"karometto", "--data-file="}, 2, "karometto: --data-file needs a file name\n"},
      {{"karometto", "-f", "a", "--data-file=b"}, 2, "karometto: --data-file given twice\n"},
  };
  for (const auto& c : kCases) {
    const TParsed parsed = Parse(c.words);
    EXPECT_TRUE(parsed.Arguments.Exit) << c.words.back();
    EXPECT_EQ(parsed.Arguments.Status, c.status) << c.words.back();
    EXPECT_EQ(parsed.Arguments.Output.rfind(c.start, 0), 0u) << c.words.back() << ":\n" << parsed.Arguments.Output;
  }
}

#ifdef KAROMETTO_VIEWER_PATH
// The program itself, with no display to open a window on: --help and --version must not
// need one.
TEST(ViewerCommandLine, TheProgramAnswersWithoutADisplay) {
  const struct {
    QStringList arguments;
    int status;
    const char* out;
    const char* err;
  } kCases[] = {
      {{"--help"}, 0, "Usage: karometto", ""},
      {{"--version"}, 0, "karometto " KAROMETTO_PROJECT_VERSION "\n", ""},
      {{"--data-file"}, 2, "", "karometto: --data-file needs a file name\nTry 'karometto --help'.\n"},
  };
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(QString::fromUtf8(name));
  for (const auto& c : kCases) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(KAROMETTO_VIEWER_PATH), c.arguments);
    ASSERT_TRUE(process.waitForFinished(60000)) << c.arguments.join(' ').toStdString();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), c.status) << c.arguments.join(' ').toStdString();
    const std::string out = process.readAllStandardOutput().toStdString();
    const std::string err = process.readAllStandardError().toStdString();
    EXPECT_EQ(out.rfind(c.out, 0), 0u) << out;
    if (*c.out == '\0') {
      EXPECT_EQ(out, "");
    }
    EXPECT_EQ(err, c.err);
  }
}
#endif

}  // namespace
}  // namespace karometto
