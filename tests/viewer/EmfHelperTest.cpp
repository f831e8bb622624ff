// The EMF helper runs in a process of its own: whatever it does (crash, hang, refuse, write
// nonsense) comes back as an EPictureError naming the enhanced metafile, within the time limit.
#include "PictureLoader.h"

#include "TestPictures.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace karometto {
namespace {

using std::chrono::steady_clock;

const std::string kPrefix = "The enhanced metafile could not be read: ";

// Points KAROMETTO_EMF2SVG at another helper for the life of the object.
class HelperOverride {
 public:
  explicit HelperOverride(const std::filesystem::path& helper) : previous_(qgetenv("KAROMETTO_EMF2SVG")) {
    qputenv("KAROMETTO_EMF2SVG", QByteArray(helper.c_str()));
  }
  ~HelperOverride() { qputenv("KAROMETTO_EMF2SVG", previous_); }
  HelperOverride(const HelperOverride&) = delete;
  HelperOverride& operator=(const HelperOverride&) = delete;

 private:
  QByteArray previous_;
};

std::filesystem::path WriteScript(const testing::ScratchFolder& folder, const std::string& name,
                                  const std::string& body) {
  const auto script = folder.Write(name, "#!/bin/sh\n" + body + "\n");
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  return script;
}

struct Outcome {
  std::string message;
  double seconds;
};

Outcome LoadWith(const std::filesystem::path& helper, const std::filesystem::path& emf) {
  HelperOverride use(helper);
  const auto start = steady_clock::now();
  std::string message;
  try {
    LoadPicture(emf);
  } catch (const EPictureError& error) {
    message = error.what();
  }
  return {message, std::chrono::duration<double>(steady_clock::now() - start).count()};
}

TEST(EmfHelper, MisbehavingHelperBecomesAnError) {
  const struct {
    const char* name;
    const char* body;  // of a shell script standing in for the helper
    const char* reason;
  } kCases[] = {
      {"crashes", "kill -SEGV $$", "the converter crashed"},
      {"refuses", "echo 'the records make no sense' >&2; exit 1", "the records make no sense"},
      {"fails-silently", "exit 4", "exit code 4"},
      {"writes-nothing", "exit 0", "produced no picture"},
      {"writes-nonsense", "echo '<svg width=\"10\"'", "not valid SVG"},
  };
  testing::ScratchFolder folder;
  const auto emf = folder.Write("a.emf", testing::SolidEmf(10, 10, Qt::red));
  for (const auto& c : kCases) {
    const Outcome outcome = LoadWith(WriteScript(folder, c.name, c.body), emf);
    EXPECT_EQ(outcome.message.rfind(kPrefix, 0), 0u) << c.name << ": " << outcome.message;
    EXPECT_NE(outcome.message.find(c.reason), std::string::npos) << c.name << ": " << outcome.message;
    EXPECT_LT(outcome.seconds, 3.0) << c.name;
  }
}

TEST(EmfHelper, MissingHelperBecomesAnError) {
  testing::ScratchFolder folder;
  const auto emf = folder.Write("a.emf", testing::SolidEmf(10, 10, Qt::red));
  const Outcome outcome = LoadWith(folder.Path("no-such-helper"), emf);
  EXPECT_EQ(outcome.message.rfind(kPrefix, 0), 0u) << outcome.message;
  EXPECT_NE(outcome.message.find("could not be started"), std::string::npos) << outcome.message;
}

TEST(EmfHelper, HangingHelperIsStoppedAtTheTimeLimit) {
  testing::ScratchFolder folder;
  const auto emf = folder.Write("a.emf", testing::SolidEmf(10, 10, Qt::red));
  const Outcome outcome = LoadWith(WriteScript(folder, "hangs", "exec sleep 60"), emf);
  EXPECT_EQ(outcome.message.rfind(kPrefix, 0), 0u) << outcome.message;
  EXPECT_NE(outcome.message.find("took longer than 5 seconds"), std::string::npos) << outcome.message;
  EXPECT_GT(outcome.seconds, 4.5);
  EXPECT_LT(outcome.seconds, 8.0);
}

TEST(EmfHelper, EndlessOutputIsCutOff) {
  testing::ScratchFolder folder;
  const auto emf = folder.Write("a.emf", testing::SolidEmf(10, 10, Qt::red));
  const Outcome outcome = LoadWith(WriteScript(folder, "floods", "exec yes '<svg>'"), emf);
  EXPECT_EQ(outcome.message.rfind(kPrefix, 0), 0u) << outcome.message;
  // Cut off by its size; on a slow or busy machine (a sanitised build under load) the time
  // limit may come first, which stops it as well.
  EXPECT_TRUE(outcome.message.find("wrote more than") != std::string::npos ||
              outcome.message.find("took longer than") != std::string::npos)
      << outcome.message;
  EXPECT_LT(outcome.seconds, 8.0);
}

TEST(EmfHelper, HelperRunsUnderAnAddressSpaceLimit) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitised helper runs without the limit";
#endif
  testing::ScratchFolder folder;
  const auto emf = folder.Write("a.emf", testing::SolidEmf(10, 10, Qt::red));
  const Outcome outcome = LoadWith(WriteScript(folder, "tells-limit", "echo \"limit $(ulimit -v)\" >&2; exit 1"), emf);
  EXPECT_NE(outcome.message.find("limit 1048576"), std::string::npos) << outcome.message;  // KiB
}

// Sends file descriptor 2 to `file` for the life of the object.
class StderrToFile {
 public:
  explicit StderrToFile(const std::filesystem::path& file) : saved_(dup(2)) {
    std::fflush(stderr);
    const int target = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(target, 2);
    close(target);
  }
  ~StderrToFile() {
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
  }
  StderrToFile(const StderrToFile&) = delete;
  StderrToFile& operator=(const StderrToFile&) = delete;

 private:
  int saved_;
};

// Qt SVG and QFont complain on stderr about drawings like these; the picture is drawn anyway
// and the complaints are of no use to the person looking at it.
TEST(EmfHelper, QtWarningsAboutTheDrawingStayOffStderr) {
  testing::ScratchFolder folder;
  const auto emf = folder.Write("a.emf", testing::SolidEmf(10, 10, Qt::red));
  const auto helper = WriteScript(folder, "odd-svg",
                                  "echo \"<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10'>"
                                  "<rect fill='url(#missing)' width='5' height='5'/>"
                                  "<text font-size='-3'>x</text></svg>\"");
  const auto log = folder.Path("stderr.txt");
  Outcome outcome;
  {
    StderrToFile capture(log);
    outcome = LoadWith(helper, emf);
  }
  EXPECT_EQ(outcome.message, "");
  std::ostringstream written;
  written << std::ifstream(log).rdbuf();
  EXPECT_EQ(written.str(), "");
}

// The real helper checks the header itself and says why it refuses.
TEST(EmfHelper, HelperNamesWhatIsWrongWithTheHeader) {
  std::string emf = testing::SolidEmf(10, 10, Qt::red);
  std::string wrongSignature = emf;
  wrongSignature[41] = 'X';
  std::string wrongType = emf;
  wrongType[0] = 2;
  std::string oversizedHeader = emf;
  oversizedHeader[6] = 0x10;  // header record size 0x100058
  const struct {
    std::string bytes;
    const char* reason;
  } kCases[] = {
      {emf.substr(0, 87), "fewer than a metafile header"},
      {wrongSignature, "not an enhanced metafile"},
      {wrongType, "not an enhanced metafile"},
      {oversizedHeader, "header's size"},
  };
  testing::ScratchFolder folder;
  for (const auto& c : kCases) {
    std::string message;
    try {
      LoadPicture(folder.Write("bad.emf", c.bytes));
    } catch (const EPictureError& error) {
      message = error.what();
    }
    EXPECT_EQ(message.rfind(kPrefix, 0), 0u) << c.reason << ": " << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
  }
}

}  // namespace
}  // namespace karometto
