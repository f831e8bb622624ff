// The metafile helpers answer on the command line like programs: --help on standard output
// with exit status 0, bad usage on standard error with exit status 2, and "--" before a file
// whose name begins with "-".
#include "TestPictures.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace karometto {
namespace {

// Starts each metafile helper as a separate process and checks its exit status and both output
// streams. RunProgram does the work for the tests, which walk kHelpers so that the two programs
// are held to the same wording and differ only in name and operand. The statuses expected are 0
// for success, 1 for an input that cannot be read and 2 for bad usage.
struct ProgramRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// A program that does not start, runs past ten seconds or crashes leaves the run as it was made:
// exitCode -1 and both texts empty. No test expects -1, so each such failure shows up in the
// status check.
ProgramRun RunProgram(const char* program, const QStringList& arguments, const QString& folder = {}) {
  QProcess process;
  process.setWorkingDirectory(folder);
  process.start(QString::fromUtf8(program), arguments);
  ProgramRun run;
  if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit) return run;
  run.exitCode = process.exitCode();
  run.out = process.readAllStandardOutput().toStdString();
  run.err = process.readAllStandardError().toStdString();
  return run;
}

struct Helper {
  const char* name;
  const char* path;
  const char* operand;
};

const Helper kHelpers[] = {
    {"karometto-emf2svg", KAROMETTO_EMF2SVG_PATH, "EMF-FILE"},
    {"karometto-wmf2svg", KAROMETTO_WMF2SVG_PATH, "WMF-FILE"},
};

TEST(HelperCommandLine, HelpGoesToStandardOutputWithStatusZero) {
  for (const Helper& helper : kHelpers) {
    for (const char* option : {"--help", "-h"}) {
      const ProgramRun run = RunProgram(helper.path, {QString::fromUtf8(option)});
      EXPECT_EQ(run.exitCode, 0) << helper.name << " " << option;
      // rfind with position 0 can match only at the very beginning, so this tests for a prefix.
      EXPECT_EQ(run.out.rfind(std::string("Usage: ") + helper.name + " [--] " + helper.operand + "\n", 0), 0u)
          << helper.name << " " << option << ":\n" << run.out;
      EXPECT_NE(run.out.find("Exit status"), std::string::npos) << run.out;
      EXPECT_EQ(run.err, "") << helper.name << " " << option;
    }
  }
}

TEST(HelperCommandLine, BadUsageGoesToStandardErrorWithStatusTwo) {
  // Only the beginning of each message is compared, so "missing " fits both helpers. The files
  // named here are never created: status 2 instead of 1 shows that the usage is judged before a
  // file is read.
  const struct {
    QStringList arguments;
    const char* problem;
  } kCases[] = {
      {{}, "missing "},
      {{"--"}, "missing "},
      {{"--verbose", "a.wmf"}, "unknown option --verbose"},
      {{"-x"}, "unknown option -x"},
      {{"a.wmf", "b.wmf"}, "one file only, not also b.wmf"},
  };
  for (const Helper& helper : kHelpers) {
    for (const auto& c : kCases) {
      const ProgramRun run = RunProgram(helper.path, c.arguments);
      const std::string label = std::string(helper.name) + " " + c.arguments.join(' ').toStdString();
      EXPECT_EQ(run.exitCode, 2) << label;
      EXPECT_EQ(run.out, "") << label;
      EXPECT_EQ(run.err.rfind(std::string(helper.name) + ": " + c.problem, 0), 0u) << label << ":\n" << run.err;
      EXPECT_NE(run.err.find(std::string("Try '") + helper.name + " --help'."), std::string::npos) << label;
    }
  }
}

TEST(HelperCommandLine, DoubleDashLetsAFileBeginWithADash) {
  testing::ScratchFolder folder;
  folder.Write("-picture.emf", testing::SolidEmf(10, 10, Qt::red));
  folder.Write("-picture.wmf", testing::MakeWmf({}));
  // The helper runs inside the folder so that it can be given the bare name; a full path would not
  // begin with a dash.
  const QString where = QString::fromStdString(folder.Path("").string());
  for (const auto& [helper, file] : {std::pair{kHelpers[0], "-picture.emf"}, std::pair{kHelpers[1], "-picture.wmf"}}) {
    const ProgramRun run = RunProgram(helper.path, {QStringLiteral("--"), QString::fromUtf8(file)}, where);
    EXPECT_EQ(run.exitCode, 0) << helper.name << ": " << run.err;
    EXPECT_NE(run.out.find("<svg"), std::string::npos) << helper.name;
    // A file that cannot be read is an error of the input (1), not of the usage (2).
    const ProgramRun missing = RunProgram(helper.path, {QStringLiteral("--"), QStringLiteral("-missing")}, where);
    EXPECT_EQ(missing.exitCode, 1) << helper.name << ": " << missing.err;
  }
}

}  // namespace
}  // namespace karometto
