// TestPictures.h: picture files made by the tests themselves, byte by byte, so that every
// test input is known exactly and no sample file is needed.
#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QTemporaryDir>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace karometto::testing {

// LittleEndianWriter appends little-endian fields, the byte order of every format here.
class LittleEndianWriter {
 public:
  void U8(std::uint8_t value) { bytes_.push_back(static_cast<char>(value)); }
  void U16(std::uint16_t value);
  void U32(std::uint32_t value);
  void I16(std::int16_t value) { U16(static_cast<std::uint16_t>(value)); }
  void I32(std::int32_t value) { U32(static_cast<std::uint32_t>(value)); }
  void Bytes(const std::string& more) { bytes_ += more; }
  size_t Size() const { return bytes_.size(); }
  // PatchU32() overwrites a field written earlier, for sizes known only at the end.
  void PatchU32(size_t offset, std::uint32_t value);
  const std::string& Result() const { return bytes_; }

 private:
  std::string bytes_;
};

// `image` as Qt writes it in `format` ("bmp", "ico").
std::string Encoded(const QImage& image, const char* format);

// A solid picture of `size` filled with `fill`, as Qt writes it in `format`.
std::string QtEncoded(QSize size, QColor fill, const char* format);

// An icon file holding one solid image per size, in that order.
std::string IconWithSizes(const std::vector<QSize>& sizes, QColor fill);

enum class JpegInk { kRgb, kGrey, kCmykAdobe, kCmykPlain };

// A solid JPEG written with libjpeg's compressor. kCmykAdobe stores the inverted ink values
// Adobe's marker announces; kCmykPlain stores plain ink values without the marker.
std::string SolidJpeg(QSize size, QColor fill, JpegInk ink);

// WmfContent describes a Windows metafile for MakeWmf(): a `fill` rectangle over the whole
// picture with an `ellipse` inside it, optionally text, a stretched bitmap and raw records
// on top.
struct WmfContent {
  int width = 100;  // logical units, 96 per inch
  int height = 100;
  QColor fill = Qt::white;
  QColor ellipse = Qt::white;
  bool placeable = true;  // a placeable header in front, declaring the size
  std::string text = {};  // raw bytes written near the left edge, when not empty
  QRect bitmap = {};      // where a solid 2 x 2 bitmap is stretched to, when not empty
  QColor bitmapColour = Qt::black;
  std::string records = {};  // raw records placed last, before the end record
};

std::string MakeWmf(const WmfContent& content);

// FramedWmfContent describes a placeable Windows metafile for MakeFramedWmf(): its frame, the
// mapping records it holds (map mode 0: none; an empty optional: no such record) and one
// rectangle in a solid colour without an outline.
struct FramedWmfContent {
  QRect frame{0, 0, 100, 80};  // the placeable header's box, in logical units
  int inch = 96;               // logical units per inch
  int mapMode = 0;
  std::optional<QPoint> windowOrg{QPoint(0, 0)};
  std::optional<QSize> windowExt{QSize(100, 80)};
  std::optional<QSize> viewportExt = {};
  std::string moreMapping = {};     // raw records after those above, before the drawing
  QRect rectangle{10, 10, 80, 60};  // logical units; x + width is its right edge
  QColor colour = Qt::red;
};

std::string MakeFramedWmf(const FramedWmfContent& content);

// WmfRecord() is one raw metafile record: size in words, function, parameters.
std::string WmfRecord(std::uint16_t function, const std::string& parameters);

// Dib() is a device-independent bitmap of 2 x 2 pixels of `colour` whose header claims
// `headerSize` bytes (40 is right).
std::string Dib(QColor colour, std::uint32_t headerSize = 40);

// An enhanced metafile of `width` x `height` device pixels, filled with a `fill` rectangle.
// Without `withEof` the end record is left off.
std::string SolidEmf(int width, int height, QColor fill, bool withEof = true);

// An enhanced metafile of `width` x `height` device pixels (96 per inch, one per logical
// unit) on which each pen draws one horizontal line from x 20 to `width` - 20 at its y,
// made by a create-pen record of its width and colour.
struct EmfPen {
  int width;
  QColor colour;
  int y;
};
std::string EmfWithPens(int width, int height, const std::vector<EmfPen>& pens);

// A GIF picture of `size` filled with `fill` (Qt reads GIF but does not write it).
std::string SolidGif(QSize size, QColor fill);

// ScratchFolder is a folder for one test's files, removed with the object. It lies under
// $KAROMETTO_TEST_TMP when that is set (ctest sets it), else in the system's temporary folder.
class ScratchFolder {
 public:
  ScratchFolder();
  std::filesystem::path Path(const std::string& name) const;
  // Write() stores `bytes` as the file `name` in the folder and returns its path.
  std::filesystem::path Write(const std::string& name, const std::string& bytes) const;

 private:
  QTemporaryDir dir_;
};

// WriteFile() stores `bytes` as `file`. Raises std::runtime_error when it cannot.
void WriteFile(const std::filesystem::path& file, const std::string& bytes);

}  // namespace karometto::testing
