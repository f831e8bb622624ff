// PictureLoader.h: turns a picture file into a QImage for the viewer's preview.
//
// The decoder is chosen by the file name's extension, compared as lower-case ASCII:
//   .bmp   bitmap             Qt's BMP reader
//   .ico   icon               Qt's ICO reader, the largest image of the file
//   .jpg   JPEG picture       libjpeg
//   .wmf   Windows metafile   libwmf's SVG output, drawn by Qt SVG
//   .emf   enhanced metafile  the helper program karometto-emf2svg, drawn by Qt SVG
//   .png   PNG picture        Qt's PNG reader
//   .gif   GIF picture        Qt's GIF reader, the first frame
//   .webp  WebP picture       Qt's WebP reader (the image-format plugins)
//   .svg   SVG drawing        Qt SVG
// PictureExtensionOfBytes() tells the same kinds by how their bytes begin, for bytes that
// come without a name.
//
// A QGuiApplication (or QApplication) must exist: metafiles are drawn with its fonts.
// Loading may be called from any thread: both kinds of metafile are converted to SVG by a
// helper program, in a process of its own for each picture, so loads share no decoder.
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
#include <string>
#include <string_view>
#include <utility>

namespace karometto {

// EPictureError is raised when a picture cannot be decoded. The message names the kind of
// picture and the reason: "The bitmap could not be read: <reason>". Extension() is the
// extension that chose the decoder (".bmp", ...; empty when none has a decoder) and
// Reason() the decoder's own words.
class EPictureError : public std::runtime_error {
 public:
  EPictureError(const std::string& Message, std::string Extension, std::string Reason)
      : std::runtime_error(Message), FExtension(std::move(Extension)), FReason(std::move(Reason)) {}

  const std::string& Extension() const { return FExtension; }
  const std::string& Reason() const { return FReason; }

 private:
  std::string FExtension;
  std::string FReason;
};

// IsPictureFileName() tells whether LoadPicture() has a decoder for the name's extension.
//   EXPECT_TRUE(IsPictureFileName("logo.JPG"));
//   EXPECT_FALSE(IsPictureFileName("logo.jpeg"));
bool IsPictureFileName(std::string_view name);

// PictureExtension() is the extension of the name that chooses LoadPicture()'s decoder, in
// lower case with its dot (".bmp", ".ico", ".jpg", ".wmf", ".emf", ".png", ".gif", ".webp",
// ".svg"); empty when there is none. A temporary copy named with it is read by the same
// decoder.
//   EXPECT_EQ(PictureExtension("photos/Logo.JPG"), ".jpg");
//   EXPECT_EQ(PictureExtension("a.bmp/x"), "");
std::string PictureExtension(std::string_view name);

// kPictureHeadBytes is how many of its first bytes PictureExtensionOfBytes() looks at.
constexpr size_t kPictureHeadBytes = 4096;

// PictureExtensionOfBytes() is the extension of the kind of picture whose file begins with
// Head (its first kPictureHeadBytes bytes, or all of a shorter file), as PictureExtension()
// gives it; empty when Head begins like none. It looks at the signature and the fields that
// follow it, enough that text seldom passes for a picture: a bitmap's "BM" must be followed
// by a known header size, an SVG drawing must begin, after an XML declaration, comments and
// a document type, with an svg element. Bytes that begin like a picture may still be none:
// LoadPicture() then raises the decoder's error.
//   EXPECT_EQ(PictureExtensionOfBytes("\x89PNG\r\n\x1A\n..."), ".png");
//   EXPECT_EQ(PictureExtensionOfBytes("<?xml version=\"1.0\"?>\n<svg width=\"4\"/>"), ".svg");
//   EXPECT_EQ(PictureExtensionOfBytes("BMW and other cars"), "");
std::string PictureExtensionOfBytes(std::string_view Head);

// TLoadedPicture is a decoded picture, and whether all of it could be decoded.
struct TLoadedPicture {
  QImage Image;
  // Complete is false when the file ends early or part of its data is damaged, so that
  // only part of the picture came from the file: Image shows what could be decoded, with
  // the rest filled (JPEG: grey, bitmap: black). Callers should say so to the user.
  bool Complete = true;
};

// LoadPicture() decodes the picture in `file`, choosing the decoder by its extension.
// Returns a non-null image the caller owns, marked incomplete when the file held only part
// of it (a JPEG whose data ends early or is damaged, a bitmap whose pixel rows end early).
// Raises EPictureError for an extension without a decoder, a file that cannot be read, and
// contents the decoder rejects.
//   const TLoadedPicture picture = LoadPicture("photo.jpg");
//   if (!picture.Complete) ...;  // tell the user that part of the picture is missing
TLoadedPicture LoadPicture(const std::filesystem::path& file);

}  // namespace karometto
