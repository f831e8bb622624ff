// Windows metafiles are played by the helper karometto-wmf2svg in a process of its own:
// inputs that made libwmf hang or allocate gigabytes are refused by the helper's checks, and
// whatever the helper does (crash, hang, refuse) comes back as an EPictureError naming the
// Windows metafile, within the time limit.
#include "PictureLoader.h"

#include "HelperProcess.h"
#include "TestPictures.h"

#include <QByteArray>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace karometto {
namespace {

using std::chrono::steady_clock;

// What a failed load has to start with, whatever the cause; the reason follows it.
const std::string kPrefix = "The Windows metafile could not be read: ";

// Points KAROMETTO_WMF2SVG at another helper for the life of the object.
class HelperOverride {
 public:
  // The initialiser saves the old value before the body overwrites it.
  explicit HelperOverride(const std::filesystem::path& helper) : previous_(qgetenv("KAROMETTO_WMF2SVG")) {
    qputenv("KAROMETTO_WMF2SVG", QByteArray(helper.c_str()));
  }
  ~HelperOverride() { qputenv("KAROMETTO_WMF2SVG", previous_); }
  // A copy would put the old value back a second time, when it is destroyed in its turn.
  HelperOverride(const HelperOverride&) = delete;
  HelperOverride& operator=(const HelperOverride&) = delete;

 private:
  QByteArray previous_;
};

// What one attempt to load a picture came to, and how long it took.
struct Outcome {
  std::string message;  // empty when the picture loaded
  double seconds;
};

// Catches only EPictureError: an exception of another type leaves Load() and fails the test, so a
// message here also proves the type of the error. The time covers the whole load, on a clock that
// does not jump when the system time is set.
Outcome Load(const std::filesystem::path& wmf) {
  const auto start = steady_clock::now();
  std::string message;
  try {
    LoadPicture(wmf);
  } catch (const EPictureError& error) {
    message = error.what();
  }
  return {message, std::chrono::duration<double>(steady_clock::now() - start).count()};
}

// Both inputs are tiny and claim huge sizes, so the refusal has to come from the claimed numbers,
// before memory is asked for. In the second, 4294967294 colours of four bytes each would take
// 17179869176 bytes, just under 16 GB.
TEST(WmfHelper, InputsThatMadeTheLibraryAllocateGigabytesAreRefused) {
  const struct {
    const char* hex;
    const char* reason;
    const char* why;
  } kCases[] = {
      {"d7cd09002d0102000700004b613c624b613c62", "largest record of 2529458370 bytes",
       "19 bytes whose header claims a record of 2.5 GB"},
      {"0100090000033600000000002a00000000002a000000430f2000cc000000020002000000000014001400"
       "0a000a002800000002000000020000000100180000000000000000000000000000000000feffffff0000"
       "000000000000000000000000000000000000030000000000",
       "claims 4294967294 colours", "a STRETCHDIB whose bitmap claims a colour table of 16 GB"},
  };
  testing::ScratchFolder folder;
  for (const auto& c : kCases) {
    const QByteArray bytes = QByteArray::fromHex(c.hex);
    const Outcome outcome = Load(folder.Write("fuzzed.wmf", bytes.toStdString()));
    // rfind() from position 0 can match only at the start, so this asks whether the message begins
    // with the prefix.
    EXPECT_EQ(outcome.message.rfind(kPrefix, 0), 0u) << c.why << ": " << outcome.message;
    EXPECT_NE(outcome.message.find(c.reason), std::string::npos) << c.why << ": " << outcome.message;
    // Three seconds is below the 5 after which a hanging helper is given up, so a run ended by the
    // time limit cannot pass for a refusal.
    EXPECT_LT(outcome.seconds, 3.0) << c.why;
  }
}

TEST(WmfHelper, LoaderRefusesTheBitmapInsteadOfHanging) {
  testing::ScratchFolder folder;
  // The bitmap follows directly after the fixed parameters of the STRETCHDIB record.
  const std::string stretchDib = testing::WmfRecord(
      0x0F43, QByteArray::fromHex("2000cc0000000200020000000000140014000a000a00").toStdString() +
                  testing::Dib(Qt::red, 9));
  const Outcome outcome = Load(folder.Write("loops.wmf", testing::MakeWmf({.width = 50, .height = 50, .records = stretchDib})));
  EXPECT_EQ(outcome.message.rfind(kPrefix, 0), 0u) << outcome.message;
  // The message has to name the record, which tells a refusal by the checks from a crash or a
  // timeout.
  EXPECT_NE(outcome.message.find("STRETCHDIB"), std::string::npos) << outcome.message;
  EXPECT_LT(outcome.seconds, 3.0);
}

std::filesystem::path WriteScript(const testing::ScratchFolder& folder, const std::string& name,
                                  const std::string& body) {
  const auto script = folder.Write(name, "#!/bin/sh\n" + body + "\n");
  // The script needs the execute permission; without it each case would end as a helper that could
  // not be started.
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  return script;
}

// In the scripts $$ is the shell's own process, so the kill lines end the helper itself by a
// signal. The hanging one uses exec so that sleep takes the shell's place: ending the helper then
// ends the sleep too, and no child is left behind. Its 8 seconds leave room for the limit of 5 to
// pass.
TEST(WmfHelper, MisbehavingHelperBecomesAnError) {
  const struct {
    const char* name;
    const char* body;  // of a shell script standing in for the helper; empty: no such file
    const char* reason;
    double maxSeconds;
  } kCases[] = {
      {"crashes", "kill -SEGV $$", "the converter crashed", 3},
      {"aborts", "kill -ABRT $$", "the converter crashed", 3},
      {"refuses", "echo 'no metafile' >&2; exit 1", "no metafile", 3},
      {"writes-nothing", "exit 0", "produced no picture", 3},
      {"missing", "", "could not be started", 3},
      {"hangs", "exec sleep 60", "took longer than 5 seconds", 8},
  };
  testing::ScratchFolder folder;
  const auto wmf = folder.Write("a.wmf", testing::MakeWmf({.fill = Qt::red}));
  for (const auto& c : kCases) {
    // An empty body writes no script, so the path leads to a file that does not exist.
    const auto helper = *c.body != '\0' ? WriteScript(folder, c.name, c.body) : folder.Path(c.name);
    Outcome outcome;
    {
      // Lives only for this one load; the old helper is back before the results are checked.
      HelperOverride use(helper);
      outcome = Load(wmf);
    }
    EXPECT_EQ(outcome.message.rfind(kPrefix, 0), 0u) << c.name << ": " << outcome.message;
    EXPECT_NE(outcome.message.find(c.reason), std::string::npos) << c.name << ": " << outcome.message;
    EXPECT_LT(outcome.seconds, c.maxSeconds) << c.name;
  }
  // The same file loads here, which also shows that the errors above came from the scripts and not
  // from the picture.
  EXPECT_EQ(Load(wmf).message, "") << "the helper of this build is used again";
}

// The helper draws a placeable metafile at the size of its frame, with the window its
// records set filling the frame: margins stay, whatever map mode and units the file uses.
TEST(WmfHelper, PlaceableMetafileFillsItsFrameWithItsWindow) {
  using testing::FramedWmfContent;
  // A rectangle lands at (its position - window origin) * drawn size / window extent. With 1440
  // units to the inch, 1500 units are 1500 * 96 / 1440 = 100 pixels, and 150 of them become 10. A
  // window of 200 x 160 on the 100 x 80 picture halves everything: 10, 10, 80, 60 becomes 5, 5,
  // 40, 30. With the origin at 5 the rectangle moves from 10 to 5 and keeps its size.
  const struct {
    FramedWmfContent content;
    QRectF drawn;  // where the rectangle lands in the SVG
    const char* why;
  } kCases[] = {
      {{}, {10, 10, 80, 60}, "a 100 x 80 frame with margins of 10"},
      {{.frame = {0, 0, 1500, 1200}, .inch = 1440, .windowExt = QSize(1500, 1200), .rectangle = {150, 150, 1200, 900}},
       {10, 10, 80, 60}, "1440 units to the inch"},
      {{.mapMode = 8 /* MM_ANISOTROPIC */}, {10, 10, 80, 60}, "a map mode that scales by the extents"},
      {{.mapMode = 8, .viewportExt = QSize(200, 160)}, {10, 10, 80, 60}, "a viewport extent of the file's own"},
      {{.windowOrg = QPoint(5, 5)}, {5, 5, 80, 60}, "the window moved by 5"},
      {{.windowExt = QSize(200, 160)}, {5, 5, 40, 30}, "a window of twice the frame's units"},
      {{.windowOrg = std::nullopt, .windowExt = std::nullopt}, {10, 10, 80, 60}, "no window: the frame is the window"},
      {{.frame = {20, 20, 100, 80}, .windowOrg = QPoint(20, 20), .rectangle = {30, 30, 80, 60}}, {10, 10, 80, 60},
       "frame and window away from the origin"},
  };
  const QRegularExpression size(QStringLiteral("<svg width=\"([0-9.]+)\" height=\"([0-9.]+)\""));
  // Minus signs are let through so that a box turned over is reported with its numbers and not as
  // a missing rectangle.
  const QRegularExpression rect(
      QStringLiteral("<rect x=\"([-0-9.]+)\" y=\"([-0-9.]+)\" width=\"([-0-9.]+)\" height=\"([-0-9.]+)\""));
  testing::ScratchFolder folder;
  const QString helper = pictures::HelperPath("KAROMETTO_WMF2SVG", QStringLiteral("karometto-wmf2svg"));
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    // Runs the helper directly, not through LoadPicture(), because the test reads numbers out of
    // the SVG text.
    const QString svg = QString::fromLatin1(pictures::RunHelper(helper, folder.Write("framed.wmf", testing::MakeFramedWmf(c.content))));
    const QRegularExpressionMatch sized = size.match(svg), drawn = rect.match(svg);
    // Stops here without both matches, as the captures read below would be empty.
    ASSERT_TRUE(sized.hasMatch() && drawn.hasMatch()) << svg.toStdString();
    EXPECT_EQ(sized.captured(1).toDouble(), 100);
    EXPECT_EQ(sized.captured(2).toDouble(), 80);
    const QRectF got(drawn.captured(1).toDouble(), drawn.captured(2).toDouble(), drawn.captured(3).toDouble(),
                     drawn.captured(4).toDouble());
    // The first pair is spelled out because the element type is deduced from it; the bare braces
    // after it convert to that type.
    for (const auto& [value, expected] : {std::pair{got.x(), c.drawn.x()}, {got.y(), c.drawn.y()},
                                          {got.width(), c.drawn.width()}, {got.height(), c.drawn.height()}}) {
      EXPECT_NEAR(value, expected, 0.01) << svg.toStdString();
    }
  }
}

}  // namespace
}  // namespace karometto
