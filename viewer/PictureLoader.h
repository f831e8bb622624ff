// PictureLoader.h: turns a picture file into a QImage for the viewer's preview.
//
// The decoder is chosen by the file name's extension, compared as lower-case ASCII:
//   .bmp  bitmap             Qt's BMP reader
//   .ico  icon               Qt's ICO reader, the largest image of the file
//   .jpg  JPEG picture       libjpeg
//   .wmf  Windows metafile   libwmf's SVG output, drawn by Qt SVG
//   .emf  enhanced metafile  the helper program karometto-emf2svg, drawn by Qt SVG
//
// A QGuiApplication (or QApplication) must exist: metafiles are drawn with its fonts.
// Loading may be called from any thread; WMF decodes are serialised internally.
//
// The metafile helpers karometto-emf2svg and karometto-wmf2svg are looked for where they are
// installed, ../libexec/karometto/ from the running executable's folder
// (QCoreApplication::applicationDirPath()), else beside the executable, as in a build
// folder; a non-empty environment variable KAROMETTO_EMF2SVG or KAROMETTO_WMF2SVG names
// another path. They run with a time and a memory limit.
#pragma once

#include <QImage>

#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace karometto {

// EPictureError is raised when a picture cannot be decoded. The message names the kind of
// picture and the reason: "The bitmap could not be read: <reason>".
class EPictureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// IsPictureFileName() tells whether LoadPicture() has a decoder for the name's extension.
//   EXPECT_TRUE(IsPictureFileName("logo.JPG"));
//   EXPECT_FALSE(IsPictureFileName("logo.png"));
bool IsPictureFileName(std::string_view name);

// LoadPicture() decodes the picture in `file`, choosing the decoder by its extension.
// Returns a non-null image the caller owns. A picture whose data ends early may still be
// returned with its missing part filled (JPEG: grey, bitmap: black).
// Raises EPictureError for an extension without a decoder, a file that cannot be read, and
// contents the decoder rejects; never leaves a picture half made.
QImage LoadPicture(const std::filesystem::path& file);

}  // namespace karometto
