// ReadWmfFrame() and WindowProbe(): the frame of a placeable metafile and the window its
// records map onto it, as they stand when the first drawing record comes.
#include "WmfFrame.h"

#include "TestPictures.h"
#include "WmfCheck.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace karometto::pictures {
namespace {

using karometto::testing::LittleEndianWriter;
using karometto::testing::MakeFramedWmf;
using karometto::testing::MakeWmf;
using karometto::testing::WmfRecord;

// A record whose parameters are the words given, in the file's order.
std::string Record(std::uint16_t function, std::initializer_list<std::int16_t> words) {
  // The words of a point or size go in with y before x, so {4, 3} in OFFSETWINDOWORG moves the
  // origin by 3 across and 4 down.
  LittleEndianWriter parameters;
  for (std::int16_t w : words) parameters.I16(w);
  return WmfRecord(function, parameters.Result());
}

struct Window {
  std::int32_t x, y, width, height;
};

// The scaled case starts from the 100 x 80 window of the first case. SCALEWINDOWEXT takes divisor
// and multiplier for y, then for x, so {2, 1, 2, 3} makes the height 80 * 1 / 2 = 40 and the width
// 100 * 3 / 2 = 150.
TEST(WmfFrame, WindowIsWhatTheRecordsSetBeforeTheFirstDrawing) {
  const struct {
    std::string wmf;
    Window window;
    const char* why;
  } kCases[] = {
      {MakeFramedWmf({}), {0, 0, 100, 80}, "origin and extent set"},
      {MakeFramedWmf({.frame = {20, 10, 50, 40}, .windowOrg = std::nullopt, .windowExt = std::nullopt}),
       {20, 10, 50, 40}, "none set: the frame's box"},
      {MakeFramedWmf({.windowOrg = std::nullopt, .windowExt = QSize(60, 30)}), {0, 0, 60, 30},
       "the extent set, the origin the frame's"},
      {MakeFramedWmf({.moreMapping = Record(0x020F, {4, 3}) + Record(0x0410, {2, 1, 2, 3})}), {3, 4, 150, 40},
       "moved by OFFSETWINDOWORG, scaled by SCALEWINDOWEXT"},
      {MakeWmf({.width = 60, .height = 30, .records = Record(0x020B, {7, 7})}), {0, 0, 60, 30},
       "a window set after the drawing began is not the frame's"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    const std::optional<WmfFrame> frame = ReadWmfFrame(c.wmf);
    // Ends the test when there is no frame, since the lines below dereference it.
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->windowX, c.window.x);
    EXPECT_EQ(frame->windowY, c.window.y);
    EXPECT_EQ(frame->windowWidth, c.window.width);
    EXPECT_EQ(frame->windowHeight, c.window.height);
  }
}

TEST(WmfFrame, OnlyPlaceableMetafilesHaveOne) {
  EXPECT_FALSE(ReadWmfFrame("").has_value());
  EXPECT_FALSE(ReadWmfFrame(MakeWmf({.placeable = false})).has_value());
  // 30 bytes hold the 22 of the placeable header but only 8 of the 18 of the standard header that
  // follows.
  EXPECT_FALSE(ReadWmfFrame(MakeWmf({}).substr(0, 30)).has_value()) << "the header cut off";
  // The box goes in as x, y, width and height and comes back as edges: -5 + 1500 = 1495 and 2 +
  // 1200 = 1202.
  const std::optional<WmfFrame> frame = ReadWmfFrame(MakeFramedWmf({.frame = {-5, 2, 1500, 1200}, .inch = 1440}));
  ASSERT_TRUE(frame.has_value());
  EXPECT_EQ(frame->left, -5);
  EXPECT_EQ(frame->top, 2);
  EXPECT_EQ(frame->right, 1495);
  EXPECT_EQ(frame->bottom, 1202);
  EXPECT_EQ(frame->inch, 1440);
}

// The probe is a sound metafile with the same frame and window, which a player may scan.
TEST(WmfFrame, ProbeKeepsTheFrameAndTheMapping) {
  // The scale record doubles the default 100 x 80 window both ways, which gives the 200 x 160
  // expected below.
  const std::string wmf = MakeFramedWmf({.mapMode = 8, .windowOrg = QPoint(-3, 4), .viewportExt = QSize(9, 9),
                                         .moreMapping = Record(0x0410, {1, 2, 1, 2})});
  const std::optional<WmfFrame> frame = ReadWmfFrame(wmf);
  ASSERT_TRUE(frame.has_value());
  const std::string probe = WindowProbe(*frame);
  EXPECT_EQ(CheckWmf(probe), "");
  EXPECT_EQ(probe.compare(0, 22, wmf, 0, 22), 0) << "the same placeable header";
  // Reading the probe back shows that its records, not just its header, carry the same mapping.
  const std::optional<WmfFrame> again = ReadWmfFrame(probe);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->mappingRecords, frame->mappingRecords);
  EXPECT_EQ(again->windowX, -3);
  EXPECT_EQ(again->windowY, 4);
  EXPECT_EQ(again->windowWidth, 200);
  EXPECT_EQ(again->windowHeight, 160);
}

// Each number fits a signed 16-bit word by itself, but the window's right edge, 30000 + 5000 =
// 35000, is past 32767. The frame is still read; only the probe is refused.
TEST(WmfFrame, NoProbeForAWindowBeyondSixteenBits) {
  const std::optional<WmfFrame> frame = ReadWmfFrame(MakeFramedWmf({.windowOrg = QPoint(30000, 0), .windowExt = QSize(5000, 80)}));
  ASSERT_TRUE(frame.has_value());
  EXPECT_EQ(WindowProbe(*frame), "");
}

}  // namespace
}  // namespace karometto::pictures
