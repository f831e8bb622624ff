// PictureDecoders.h: the decoders behind LoadPicture(), one per kind of picture.
// Internal to the viewer library. Each decoder returns a non-null image the caller owns
// (the decoders of kinds that can be cut short say whether it is complete), or raises
// DecodeFailure with the reason alone; LoadPicture() adds the kind of picture.
#pragma once

#include "PictureLoader.h"

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace karometto::pictures {

// DecodeFailure carries why a decoder rejected its input, e.g. "not a JPEG file".
class DecodeFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Raster pictures above this many pixels are refused before anything is allocated.
constexpr std::int64_t kMaxPicturePixels = std::int64_t{1} << 25;
// Metafiles are drawn at their own size, scaled down to fit this many pixels a side.
constexpr int kMaxMetafileSide = 4096;

TLoadedPicture DecodeBitmap(const std::filesystem::path& file);
QImage DecodeIcon(const std::filesystem::path& file);
// DecodeWithQtReader() reads the first image of `file` with Qt's reader of `format` ("png",
// "gif", "webp"), forced: a file is never read as another kind.
QImage DecodeWithQtReader(const std::filesystem::path& file, const char* format);
TLoadedPicture DecodeJpeg(const std::string& bytes);
QImage DecodeWmf(const std::filesystem::path& file);
QImage DecodeEmf(const std::filesystem::path& file);

// MendWmfSvg() turns libwmf's SVG output into a document Qt SVG reads as meant: it declares
// the svg and xlink namespaces, reads the raw 8-bit text as Latin-1 and escapes it, drops
// the transform libwmf adds to images on top of their position and size, and turns boxes
// with a negative width, height or radius (from a window turned over) the right way round.
// Returns UTF-8 SVG.
//   EXPECT_EQ(MendWmfSvg("<svg>\n<text x=\"0\"\n\t>a&b</text>\n</svg>"),
//             "<svg xmlns=\"http://www.w3.org/2000/svg\" "
//             "xmlns:xlink=\"http://www.w3.org/1999/xlink\">\n<text x=\"0\"\n\t>a&amp;b</text>\n</svg>");
QByteArray MendWmfSvg(const QByteArray& svg);

// RenderSvg() draws an SVG document on white at its own size (clamped to
// kMaxMetafileSide). Raises DecodeFailure for an invalid document.
QImage RenderSvg(const QByteArray& svg);

// While a QuietQtMessages lives, Qt's debug, info and warning messages of the same thread
// are dropped: readers and the SVG renderer complain on stderr about odd input that the
// decoders already report as errors.
class QuietQtMessages {
 public:
  QuietQtMessages();
  ~QuietQtMessages();
  QuietQtMessages(const QuietQtMessages&) = delete;
  QuietQtMessages& operator=(const QuietQtMessages&) = delete;
};

}  // namespace karometto::pictures
