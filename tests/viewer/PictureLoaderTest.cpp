// LoadPicture(): each kind of picture decodes to its size and colours; bad input of each kind
// is refused with an EPictureError naming the kind, never a crash.
#include "PictureLoader.h"

#include "TestPictures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <vector>

namespace karometto {
namespace {

using namespace std::string_literals;

using testing::JpegInk;
using testing::ScratchFolder;

const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kOrange(230, 120, 40);

::testing::AssertionResult ColourNear(QRgb actual, QColor expected, int tolerance) {
  const int worst = std::max({std::abs(qRed(actual) - expected.red()),
                              std::abs(qGreen(actual) - expected.green()),
                              std::abs(qBlue(actual) - expected.blue())});
  if (worst <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "colour (" << qRed(actual) << ", " << qGreen(actual) << ", " << qBlue(actual) << ") is not within "
         << tolerance << " of (" << expected.red() << ", " << expected.green() << ", " << expected.blue() << ")";
}

// The message of the EPictureError that loading `file` raises, or "" when none is raised.
std::string LoadError(const std::filesystem::path& file) {
  try {
    LoadPicture(file);
  } catch (const EPictureError& error) {
    return error.what();
  }
  return {};
}

struct Sample {
  QPoint at;
  QColor colour;
};

// A 60 x 40 drawing, red with a blue square in its lower right quarter.
const std::string kSvgDrawing =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- a drawing -->\n"
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"60\" height=\"40\">"
    "<rect width=\"60\" height=\"40\" fill=\"#FF0000\"/>"
    "<rect x=\"30\" y=\"20\" width=\"30\" height=\"20\" fill=\"#0000FF\"/></svg>\n";

TEST(PictureLoader, EachKindDecodesToItsSizeAndColours) {
  const struct {
    const char* name;
    std::string bytes;
    QSize size;
    std::vector<Sample> samples;
    int tolerance;
  } kCases[] = {
      {"solid.bmp", testing::QtEncoded({30, 20}, kOrange, "bmp"), {30, 20}, {{{15, 10}, kOrange}}, 0},
      {"upper.BMP", testing::QtEncoded({3, 2}, kBlue, "bmp"), {3, 2}, {{{2, 1}, kBlue}}, 0},
      {"one.ico", testing::QtEncoded({32, 32}, kOrange, "ico"), {32, 32}, {{{16, 16}, kOrange}}, 0},
      // The largest image is in the middle, so neither the first nor the last is taken.
      {"sizes.ico", testing::IconWithSizes({{16, 16}, {48, 32}, {24, 24}}, kBlue), {48, 32},
       {{{40, 30}, kBlue}}, 0},
      {"photo.jpg", testing::SolidJpeg({40, 30}, kOrange, JpegInk::kRgb), {40, 30}, {{{20, 15}, kOrange}}, 4},
      {"grey.jpg", testing::SolidJpeg({9, 7}, QColor(90, 90, 90), JpegInk::kGrey), {9, 7},
       {{{4, 3}, QColor(90, 90, 90)}}, 2},
      // Adobe's inverted CMYK and plain CMYK come out the same only if the inversion is honoured.
      {"adobe.jpg", testing::SolidJpeg({16, 16}, kOrange, JpegInk::kCmykAdobe), {16, 16},
       {{{8, 8}, kOrange}}, 6},
      {"plain-cmyk.JPG", testing::SolidJpeg({16, 16}, kOrange, JpegInk::kCmykPlain), {16, 16},
       {{{8, 8}, kOrange}}, 6},
      {"drawing.wmf", testing::MakeWmf({.width = 200, .height = 100, .fill = kRed, .ellipse = kBlue}), {200, 100},
       {{{10, 10}, kRed}, {{100, 50}, kBlue}, {{190, 90}, kRed}}, 8},
      // The header's bounds are inclusive, 0..119; the converter takes right minus left.
      {"drawing.emf", testing::SolidEmf(120, 80, kOrange), {119, 79},
       {{{5, 5}, kOrange}, {{60, 40}, kOrange}, {{114, 74}, kOrange}}, 8},
      {"solid.png", testing::QtEncoded({33, 17}, kOrange, "png"), {33, 17}, {{{32, 16}, kOrange}}, 0},
      {"solid.gif", testing::SolidGif({21, 13}, kBlue), {21, 13}, {{{0, 0}, kBlue}, {{20, 12}, kBlue}}, 0},
      {"solid.webp", testing::QtEncoded({24, 16}, kOrange, "webp"), {24, 16}, {{{12, 8}, kOrange}}, 8},
      {"drawing.svg", kSvgDrawing, {60, 40}, {{{5, 5}, kRed}, {{45, 30}, kBlue}}, 8},
  };
  ScratchFolder folder;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TLoadedPicture picture;
    ASSERT_NO_THROW(picture = LoadPicture(folder.Write(c.name, c.bytes)));
    EXPECT_TRUE(picture.Complete);
    const QImage& image = picture.Image;
    ASSERT_EQ(image.size(), c.size);
    for (const Sample& sample : c.samples) {
      EXPECT_TRUE(ColourNear(image.pixel(sample.at), sample.colour, c.tolerance))
          << "at " << sample.at.x() << ", " << sample.at.y();
    }
  }
}

// A copy of `bytes` with its first `length` bytes only.
std::string Cut(const std::string& bytes, size_t length) { return bytes.substr(0, length); }

TEST(PictureLoader, BadInputIsRefusedNamingTheKind) {
  const std::string bmp = testing::QtEncoded({8, 8}, kRed, "bmp");
  const std::string ico = testing::IconWithSizes({{16, 16}, {32, 32}}, kRed);
  const std::string jpg = testing::SolidJpeg({8, 8}, kRed, JpegInk::kRgb);
  const std::string wmf = testing::MakeWmf({.width = 50, .height = 50, .fill = kRed, .ellipse = kBlue});
  const std::string emf = testing::SolidEmf(50, 50, kRed);
  const std::string png = testing::QtEncoded({8, 8}, kRed, "png");
  const std::string gif = testing::SolidGif({8, 8}, kRed);
  const std::string webp = testing::QtEncoded({8, 8}, kRed, "webp");
  const std::string garbage = "\x89PNG\r\n\x1a\n this is no picture of any kind, only words.";
  const struct {
    const char* name;
    std::string bytes;
    const char* kind;
    const char* why;
  } kCases[] = {
      {"a.bmp", "", "bitmap", "empty"},
      {"a.bmp", garbage, "bitmap", "garbage"},
      {"a.bmp", Cut(bmp, 20), "bitmap", "cut in the header"},
      {"a.bmp", jpg, "bitmap", "a JPEG named as a bitmap"},
      {"a.ico", "", "icon", "empty"},
      {"a.ico", garbage, "icon", "garbage"},
      {"a.ico", Cut(ico, 30), "icon", "cut in the directory"},
      {"a.ico", Cut(ico, ico.size() - 100), "icon", "cut in the last image"},
      {"a.ico", bmp, "icon", "a bitmap named as an icon"},
      {"a.jpg", "", "JPEG picture", "empty"},
      {"a.jpg", garbage, "JPEG picture", "garbage"},
      {"a.jpg", Cut(jpg, 100), "JPEG picture", "cut before the frame header"},
      {"a.jpg", bmp, "JPEG picture", "a bitmap named as a JPEG"},
      {"a.wmf", "", "Windows metafile", "empty"},
      {"a.wmf", garbage, "Windows metafile", "garbage"},
      {"a.wmf", Cut(wmf, 30), "Windows metafile", "cut in the header"},
      {"a.wmf", Cut(wmf, wmf.size() - 10), "Windows metafile", "cut in the records"},
      {"a.wmf", emf, "Windows metafile", "an enhanced metafile named as a Windows one"},
      {"a.emf", "", "enhanced metafile", "empty"},
      {"a.emf", garbage, "enhanced metafile", "garbage"},
      {"a.emf", Cut(emf, 60), "enhanced metafile", "cut in the header"},
      {"a.emf", Cut(emf, emf.size() - 20), "enhanced metafile", "the end record cut off"},
      {"a.emf", Cut(emf, emf.size() - 30), "enhanced metafile", "cut in a record"},
      {"a.emf", wmf, "enhanced metafile", "a Windows metafile named as an enhanced one"},
      {"a.png", "", "PNG picture", "empty"},
      {"a.png", garbage, "PNG picture", "a signature followed by words"},
      {"a.png", Cut(png, 30), "PNG picture", "cut in the header"},
      {"a.png", bmp, "PNG picture", "a bitmap named as a PNG picture"},
      {"a.gif", "", "GIF picture", "empty"},
      {"a.gif", "GIF89a and then words", "GIF picture", "a signature followed by words"},
      {"a.gif", Cut(gif, 20), "GIF picture", "cut in the colour table"},
      {"a.webp", "", "WebP picture", "empty"},
      {"a.webp", "RIFF\x10\0\0\0WEBPVP8 words"s, "WebP picture", "a signature followed by words"},
      {"a.webp", Cut(webp, 20), "WebP picture", "cut in the header"},
      {"a.svg", "", "SVG drawing", "empty"},
      {"a.svg", "<svg width=\"10\" height=\"10\"><rect", "SVG drawing", "cut in an element"},
      {"a.svg", garbage, "SVG drawing", "no drawing at all"},
  };
  ScratchFolder folder;
  for (const auto& c : kCases) {
    const std::string message = LoadError(folder.Write(c.name, c.bytes));
    const std::string prefix = std::string("The ") + c.kind + " could not be read: ";
    EXPECT_EQ(message.substr(0, prefix.size()), prefix) << c.name << ", " << c.why << ": " << message;
    EXPECT_GT(message.size(), prefix.size()) << c.name << ", " << c.why << ": the reason is missing";
  }
}

TEST(PictureLoader, MissingFileIsRefusedNamingTheKind) {
  ScratchFolder folder;
  for (const char* name : {"gone.bmp", "gone.ico", "gone.jpg", "gone.wmf", "gone.emf"}) {
    const std::string message = LoadError(folder.Path(name));
    EXPECT_EQ(message.rfind("The ", 0), 0u) << name << ": " << message;
    EXPECT_NE(message.find("could not be read"), std::string::npos) << name << ": " << message;
  }
}

// Bitmaps are stored bottom row first: cutting the pixel data short loses the top rows.
TEST(PictureLoader, TruncatedBitmapShowsItsMissingRowsBlack) {
  constexpr int kSide = 16, kRowBytes = kSide * 3, kPixelsAt = 54;
  const std::string bmp = testing::QtEncoded({kSide, kSide}, kOrange, "bmp");
  // Qt writes 24-bit bitmaps; the layout below relies on it.
  ASSERT_EQ(bmp.size(), size_t{kPixelsAt + kRowBytes * kSide});
  ScratchFolder folder;
  const auto file = folder.Write("cut.bmp", Cut(bmp, kPixelsAt + kRowBytes * 5));
  // Leave freed pixels of the same size behind, so that memory the decoder fails to clear
  // shows up as orange rather than as the zeros of fresh pages.
  { QImage(kSide, kSide, QImage::Format_RGB32).fill(kOrange); }
  TLoadedPicture picture;
  ASSERT_NO_THROW(picture = LoadPicture(file));
  EXPECT_FALSE(picture.Complete);
  const QImage& image = picture.Image;
  ASSERT_EQ(image.size(), QSize(kSide, kSide));
  for (int y = 0; y < kSide; ++y) {
    const QColor expected = y >= kSide - 5 ? kOrange : QColor(Qt::black);
    for (int x = 0; x < kSide; ++x) {
      ASSERT_TRUE(ColourNear(image.pixel(x, y), expected, 0)) << "at " << x << ", " << y;
    }
  }
}

// A bitmap whose header gives a negative height stores its top row first. It reads as the
// same picture as its bottom-up twin, and cut short it loses its bottom rows.
TEST(PictureLoader, TopDownBitmapReadsAsItsBottomUpTwin) {
  constexpr int kWidth = 4, kHeight = 3, kRowBytes = kWidth * 3, kHeightAt = 22, kPixelsAt = 54;
  const QColor rows[kHeight] = {kRed, kOrange, kBlue};
  QImage drawn(kWidth, kHeight, QImage::Format_RGB32);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) drawn.setPixel(x, y, rows[y].rgb());
  }
  const std::string bottomUp = testing::Encoded(drawn, "bmp");
  ASSERT_EQ(bottomUp.size(), size_t{kPixelsAt + kRowBytes * kHeight});  // 24 bits, rows unpadded
  std::string topDown = bottomUp.substr(0, kPixelsAt);
  const std::int32_t negative = -kHeight;
  std::memcpy(topDown.data() + kHeightAt, &negative, 4);  // little-endian, as the file is
  for (int row = kHeight - 1; row >= 0; --row) topDown += bottomUp.substr(kPixelsAt + row * kRowBytes, kRowBytes);

  ScratchFolder folder;
  TLoadedPicture twin, picture, cut;
  ASSERT_NO_THROW(twin = LoadPicture(folder.Write("up.bmp", bottomUp)));
  ASSERT_NO_THROW(picture = LoadPicture(folder.Write("down.bmp", topDown)));
  EXPECT_TRUE(picture.Complete);
  ASSERT_EQ(picture.Image.size(), QSize(kWidth, kHeight));
  EXPECT_EQ(picture.Image, twin.Image);
  for (int y = 0; y < kHeight; ++y) EXPECT_TRUE(ColourNear(picture.Image.pixel(1, y), rows[y], 0)) << "row " << y;

  ASSERT_NO_THROW(cut = LoadPicture(folder.Write("cut.bmp", Cut(topDown, kPixelsAt + kRowBytes * 2))));
  EXPECT_FALSE(cut.Complete);
  EXPECT_TRUE(ColourNear(cut.Image.pixel(1, 1), kOrange, 0));
  EXPECT_TRUE(ColourNear(cut.Image.pixel(1, 2), Qt::black, 0));
}

// A JPEG cut short or damaged in its scan data is still a picture: libjpeg fills what it
// could not decode with grey, and the picture is marked incomplete. Stray bytes between
// markers are skipped without losing a pixel.
TEST(PictureLoader, JpegMissingPartOfItsScanIsGreyAndIncomplete) {
  const std::string jpg = testing::SolidJpeg({64, 64}, kOrange, JpegInk::kRgb);
  const size_t scan = jpg.find("\xFF\xDA");  // start of scan := FF DA length:u16be ...
  ASSERT_NE(scan, std::string::npos);
  const size_t data = scan + 2 + ((static_cast<unsigned char>(jpg[scan + 2]) << 8) | static_cast<unsigned char>(jpg[scan + 3]));
  const size_t half = (data + jpg.size()) / 2;
  std::string ended = jpg;
  ended.replace(half, 2, "\xFF\xD9");  // an end marker in the middle of the scan
  const QColor kGrey(128, 128, 128);
  const struct {
    std::string bytes;
    bool complete;
    QColor bottom;  // the colour of the last rows
    const char* why;
  } kCases[] = {
      {jpg, true, kOrange, "whole"},
      {Cut(jpg, half), false, kGrey, "cut in the middle of the scan"},
      {Cut(jpg, data + 20), false, kGrey, "cut early in the scan"},
      {ended, false, kGrey, "an end marker in the middle of the scan"},
      {jpg.substr(0, scan) + "junk" + jpg.substr(scan), true, kOrange, "stray bytes before the scan"},
  };
  ScratchFolder folder;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    TLoadedPicture picture;
    ASSERT_NO_THROW(picture = LoadPicture(folder.Write("photo.jpg", c.bytes)));
    EXPECT_EQ(picture.Complete, c.complete);
    ASSERT_EQ(picture.Image.size(), QSize(64, 64));
    EXPECT_TRUE(ColourNear(picture.Image.pixel(32, 2), kOrange, 6));
    EXPECT_TRUE(ColourNear(picture.Image.pixel(32, 62), c.bottom, 6));
  }
}

TEST(PictureLoader, ForgedJpegSizeIsRefusedBeforeAllocating) {
  std::string jpg = testing::SolidJpeg({8, 8}, kRed, JpegInk::kRgb);
  // SOF0 := FF C0 length:u16be precision:u8 height:u16be width:u16be ...
  const size_t frame = jpg.find("\xFF\xC0");
  ASSERT_NE(frame, std::string::npos);
  for (size_t i : {frame + 5, frame + 6, frame + 7, frame + 8}) jpg[i] = '\xFD';  // 65021 x 65021
  ScratchFolder folder;
  const std::string message = LoadError(folder.Write("huge.jpg", jpg));
  EXPECT_EQ(message.rfind("The JPEG picture could not be read: ", 0), 0u) << message;
  EXPECT_NE(message.find("65021 x 65021"), std::string::npos) << message;
}

TEST(PictureLoader, WmfTextWithMarkupCharactersIsDrawn) {
  // Raw 8-bit text: markup characters, a control character and a Latin-1 letter.
  const std::string text = "a&b <c> \x01 \xE9";
  ScratchFolder folder;
  QImage image;
  ASSERT_NO_THROW(image = LoadPicture(folder.Write("text.wmf", testing::MakeWmf({.width = 300, .height = 100, .fill = kRed, .ellipse = kRed, .text = text}))).Image);
  ASSERT_EQ(image.size(), QSize(300, 100));
  EXPECT_TRUE(ColourNear(image.pixel(290, 5), kRed, 8));
}

// libwmf places an image by position and size and scales it once more by a transform; only
// without that transform does the bitmap cover the rectangle the metafile gives it.
TEST(PictureLoader, WmfBitmapLandsWhereTheMetafilePutsIt) {
  const QColor kGreen(0, 160, 0);
  ScratchFolder folder;
  QImage image;
  ASSERT_NO_THROW(image = LoadPicture(folder.Write(
                      "bitmap.wmf", testing::MakeWmf({.width = 200, .height = 100, .fill = kRed, .ellipse = kRed,
                                                      .bitmap = QRect(20, 10, 40, 30), .bitmapColour = kGreen}))).Image);
  ASSERT_EQ(image.size(), QSize(200, 100));
  const Sample kSamples[] = {{{22, 12}, kGreen}, {{57, 37}, kGreen}, {{64, 20}, kRed}, {{40, 44}, kRed},
                             {{100, 50}, kRed}, {{190, 90}, kRed}};
  for (const Sample& sample : kSamples) {
    EXPECT_TRUE(ColourNear(image.pixel(sample.at), sample.colour, 8)) << "at " << sample.at.x() << ", " << sample.at.y();
  }
}

// A placeable metafile is its frame: a 100 x 80 frame around a rectangle from (10, 10) to
// (90, 70) previews at 100 x 80, with white margins around the rectangle.
TEST(PictureLoader, PlaceableWmfIsDrawnAtItsFrameMarginsIncluded) {
  ScratchFolder folder;
  QImage image;
  ASSERT_NO_THROW(image = LoadPicture(folder.Write("framed.wmf", testing::MakeFramedWmf({}))).Image);
  ASSERT_EQ(image.size(), QSize(100, 80));
  const QColor kWhite(255, 255, 255);
  const Sample kSamples[] = {{{11, 11}, kRed}, {{88, 68}, kRed}, {{50, 40}, kRed}, {{8, 40}, kWhite},
                             {{92, 40}, kWhite}, {{50, 8}, kWhite}, {{50, 72}, kWhite}, {{98, 78}, kWhite}};
  for (const Sample& sample : kSamples) {
    EXPECT_TRUE(ColourNear(image.pixel(sample.at), sample.colour, 8)) << "at " << sample.at.x() << ", " << sample.at.y();
  }
}

// A window with a negative height turns the drawing over: y grows upwards, so a rectangle
// near y = 0 lies at the bottom of the picture.
TEST(PictureLoader, WmfWindowTurnedOverIsDrawnTheWayItsMakerMeant) {
  ScratchFolder folder;
  QImage image;
  ASSERT_NO_THROW(image = LoadPicture(folder.Write("upwards.wmf", testing::MakeFramedWmf(
                                                                      {.windowOrg = QPoint(0, 80), .windowExt = QSize(100, -80),
                                                                       .rectangle = {10, 0, 80, 20}}))).Image);
  ASSERT_EQ(image.size(), QSize(100, 80));
  EXPECT_TRUE(ColourNear(image.pixel(50, 70), kRed, 8));
  EXPECT_TRUE(ColourNear(image.pixel(50, 10), QColor(Qt::white), 8));
}

// Without a placeable header the size comes from the drawing; its proportions are kept.
TEST(PictureLoader, WmfWithoutPlaceableHeaderKeepsItsProportions) {
  ScratchFolder folder;
  QImage image;
  ASSERT_NO_THROW(image = LoadPicture(folder.Write(
                      "bare.wmf", testing::MakeWmf({.width = 200, .height = 100, .fill = kRed, .ellipse = kBlue,
                                                    .placeable = false}))).Image);
  EXPECT_NEAR(image.width(), 2 * image.height(), 2);
  EXPECT_TRUE(ColourNear(image.pixel(image.width() / 2, image.height() / 2), kBlue, 8));
  EXPECT_TRUE(ColourNear(image.pixel(4, 4), kRed, 8));
}

// A drawing that spills past the frame its header declares is cut at the frame, not
// squeezed into it: the 100 x 50 ellipse keeps its proportions.
TEST(PictureLoader, WmfDrawingLargerThanItsHeaderIsNotDistorted) {
  ScratchFolder folder;
  QImage image;
  ASSERT_NO_THROW(image = LoadPicture(folder.Write(
                      "spill.wmf", testing::MakeWmf({.width = 200, .height = 100, .fill = kRed, .ellipse = kBlue,
                                                     .bitmap = QRect(150, 0, 100, 100), .bitmapColour = kRed}))).Image);
  QRect ellipse;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (ColourNear(image.pixel(x, y), kBlue, 8)) ellipse |= QRect(x, y, 1, 1);
    }
  }
  ASSERT_FALSE(ellipse.isEmpty());
  EXPECT_NEAR(double(ellipse.width()) / ellipse.height(), 2.0, 0.1)
      << "ellipse of " << ellipse.width() << " x " << ellipse.height() << " in " << image.width() << " x "
      << image.height();
}

TEST(PictureLoader, WmfDecodesFromSeveralThreadsAtOnce) {
  ScratchFolder folder;
  const auto file = folder.Write("shared.wmf", testing::MakeWmf({.width = 80, .height = 40, .fill = kBlue, .ellipse = kRed}));
  std::vector<std::future<QImage>> decodes;
  for (int i = 0; i < 4; ++i) decodes.push_back(std::async(std::launch::async, [&file] { return LoadPicture(file).Image; }));
  for (auto& decode : decodes) {
    const QImage image = decode.get();
    ASSERT_EQ(image.size(), QSize(80, 40));
    EXPECT_TRUE(ColourNear(image.pixel(3, 3), kBlue, 8));
    EXPECT_TRUE(ColourNear(image.pixel(40, 20), kRed, 8));
  }
}

// Bytes that come without a name are known by how they begin; text that merely shares a
// letter or two with a signature is not taken for a picture.
TEST(PictureLoader, PicturesAreKnownByTheirFirstBytes) {
  const std::string emf = testing::SolidEmf(10, 10, kRed);
  const struct {
    std::string bytes;
    const char* extension;  // "": no picture
    const char* why;
  } kCases[] = {
      {testing::QtEncoded({4, 4}, kRed, "bmp"), ".bmp", "bitmap"},
      {testing::IconWithSizes({{16, 16}}, kRed), ".ico", "icon"},
      {testing::SolidJpeg({8, 8}, kRed, JpegInk::kRgb), ".jpg", "JPEG"},
      {testing::MakeWmf({}), ".wmf", "placeable Windows metafile"},
      {emf, ".emf", "enhanced metafile"},
      {testing::QtEncoded({4, 4}, kRed, "png"), ".png", "PNG"},
      {testing::SolidGif({4, 4}, kRed), ".gif", "GIF"},
      {"GIF87a", ".gif", "the older GIF signature"},
      {testing::QtEncoded({4, 4}, kRed, "webp"), ".webp", "WebP"},
      {kSvgDrawing, ".svg", "SVG after a declaration and a comment"},
      {"\xEF\xBB\xBF  <svg/>", ".svg", "SVG after a byte order mark and blanks"},
      {"<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"x\">\n<svg\n>", ".svg", "SVG after a document type"},
      {"\x89PNG\r\n\x1a\n words", ".png", "a signature alone is enough: the decoder judges the rest"},
      {"", "", "empty"},
      {"BM", "", "too short for a bitmap header"},
      {"BMW and other cars, the whole list", "", "text that begins with BM"},
      {"GIF90a", "", "no GIF version"},
      {"RIFF\x10\0\0\0WAVEfmt "s, "", "another kind of RIFF file"},
      {"<?xml version=\"1.0\"?><html><svg/></html>", "", "XML whose first element is not svg"},
      {"<svgfoo/>", "", "an element that only begins like svg"},
      {"<!-- <svg/> never closed", "", "a comment never closed"},
      {"\0\0\1"s, "", "too short for an icon"},
      {"\0\0\1\0\0\0"s, "", "an icon directory of no images"},
      {emf.substr(0, 43), "", "too short for the metafile signature"},
      {std::string(5000, ' ') + "<svg/>", "", "the drawing begins past the bytes looked at"},
  };
  for (const auto& c : kCases) EXPECT_EQ(PictureExtensionOfBytes(c.bytes), c.extension) << c.why;
}

// The EMF helper draws a pen as wide as its create-pen record says: lines of pens 3 and 10
// units wide hold 3 and 10 rows of ink, and a pen of width 0 or 1 one row.
TEST(PictureLoader, EmfPensKeepTheirWidths) {
  const struct {
    int width;
    QColor colour;
    int y;
    double ink;  // rows of ink across the line
  } kPens[] = {{3, kRed, 20, 3.0}, {10, kBlue, 50, 10.0}, {1, kRed, 80, 1.0}, {0, kBlue, 95, 1.0}};
  std::vector<testing::EmfPen> pens;
  for (const auto& pen : kPens) pens.push_back({pen.width, pen.colour, pen.y});
  ScratchFolder folder;
  QImage image;
  ASSERT_NO_THROW(image = LoadPicture(folder.Write("pens.emf", testing::EmfWithPens(200, 110, pens))).Image);
  ASSERT_EQ(image.size(), QSize(199, 109));
  for (const auto& pen : kPens) {
    // The ink in a column about the line: how far each pixel is from white, in the channel
    // that the pen's colour leaves out, summed over the rows; antialiased edges count in part.
    double ink = 0;
    for (int y = pen.y - 8; y <= pen.y + 8; ++y) {
      const QRgb pixel = image.pixel(100, y);
      ink += (255 - (pen.colour == kRed ? qGreen(pixel) : qRed(pixel))) / 255.0;
    }
    EXPECT_NEAR(ink, pen.ink, 0.6) << "pen of width " << pen.width;
  }
}

TEST(PictureLoader, UnknownExtensionIsRefused) {
  ScratchFolder folder;
  for (const char* name : {"a.tif", "a.jpeg", "bmp", "a.bmp.txt", "a.em", "a.svgz", "noextension"}) {
    const std::string message = LoadError(folder.Write(name, testing::QtEncoded({4, 4}, kRed, "bmp")));
    EXPECT_NE(message.find(std::string("\"") + name + "\""), std::string::npos) << name << ": " << message;
  }
}

TEST(PictureLoader, IsPictureFileNameComparesTheExtensionIgnoringAsciiCase) {
  const struct {
    const char* name;
    const char* extension;  // "": no decoder
  } kCases[] = {
      {"a.bmp", ".bmp"},  {"A.BMP", ".bmp"}, {"x.Ico", ".ico"},      {"photo.jpg", ".jpg"},
      {"c.WMF", ".wmf"},  {"d.emf", ".emf"}, {".emf", ".emf"},       {"dir.x/a.Jpg", ".jpg"},
      {"a.png", ".png"},  {"b.GIF", ".gif"}, {"c.WebP", ".webp"},    {"d.svg", ".svg"},
      {"a.jpeg", ""},     {"a.tif", ""},     {"jpg", ""},            {"a.jpg ", ""},
      {"a.bmp.txt", ""},  {"a.jpg/x", ""},   {"a.bmp:x", ""},        {"", ""},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(IsPictureFileName(c.name), *c.extension != '\0') << '"' << c.name << '"';
    EXPECT_EQ(PictureExtension(c.name), c.extension) << '"' << c.name << '"';
  }
}

}  // namespace
}  // namespace karometto
