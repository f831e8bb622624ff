// JPEG through the libjpeg API. libjpeg reports a fatal error by calling error_exit, which
// must not return: ours longjmps back into DecodeInto(), which therefore holds no object
// with a destructor of its own.
#include "PictureDecoders.h"

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t first

#include <jpeglib.h>
#include <jerror.h>

namespace karometto::pictures {
namespace {

struct ErrorManager {
  jpeg_error_mgr manager;  // first, so libjpeg's pointer to it is a pointer to us
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool incomplete;  // libjpeg filled in part of the picture
};

[[noreturn]] void ExitWithMessage(j_common_ptr info) {
  auto* errors = reinterpret_cast<ErrorManager*>(info->err);
  (*info->err->format_message)(info, errors->message);
  std::longjmp(errors->jump, 1);
}

// The warnings after which libjpeg fills the rest of a scan with grey instead of decoding
// it: the data ends early, or is damaged so that it cannot be read on.
bool MeansPixelsAreMissing(int code) {
  switch (code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC: return true;
    default: return false;
  }
}

// Warnings would go to stderr; the picture is shown anyway, marked when pixels are missing.
void NoteWarning(j_common_ptr info, int level) {
  if (level < 0 && MeansPixelsAreMissing(info->err->msg_code)) {
    reinterpret_cast<ErrorManager*>(info->err)->incomplete = true;
  }
}
void IgnoreOutput(j_common_ptr) {}

// Adobe writes CMYK inverted (0 is full ink); other writers do not.
void CmykToRgb(const JSAMPLE* cmyk, uchar* rgb, JDIMENSION width, bool inverted) {
  for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
    int c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
    if (!inverted) {
      c = 255 - c;
      m = 255 - m;
      y = 255 - y;
      k = 255 - k;
    }
    rgb[0] = static_cast<uchar>(c * k / 255);
    rgb[1] = static_cast<uchar>(m * k / 255);
    rgb[2] = static_cast<uchar>(y * k / 255);
  }
}

bool Allocate(QImage& image, JDIMENSION width, JDIMENSION height) {
  image = QImage(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB888);
  return !image.isNull();
}

// Returns false with errors.message set when the data is refused; sets errors.incomplete
// when libjpeg filled in part of the picture. Holds only plain data: a longjmp out of
// libjpeg skips no destructor.
bool DecodeInto(const std::string& bytes, QImage& image, ErrorManager& errors) {
  jpeg_decompress_struct info;
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = ExitWithMessage;
  errors.manager.emit_message = NoteWarning;
  errors.manager.output_message = IgnoreOutput;
  errors.message[0] = '\0';
  errors.incomplete = false;
  if (setjmp(errors.jump) != 0) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);

  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;  // libjpeg has no CMYK to RGB conversion
  if (std::int64_t{info.image_width} * info.image_height > kMaxPicturePixels) {
    std::snprintf(errors.message, sizeof errors.message,
                  "the picture claims %u x %u pixels, more than the %lld a preview allows",
                  info.image_width, info.image_height, static_cast<long long>(kMaxPicturePixels));
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_start_decompress(&info);
  if (!Allocate(image, info.output_width, info.output_height)) {
    std::snprintf(errors.message, sizeof errors.message, "out of memory");
    jpeg_destroy_decompress(&info);
    return false;
  }
  // Owned by libjpeg's image pool, released by jpeg_destroy_decompress().
  JSAMPARRAY cmykRow =
      cmyk ? (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                       info.output_width * 4, 1)
           : nullptr;
  while (info.output_scanline < info.output_height) {
    uchar* line = image.scanLine(static_cast<int>(info.output_scanline));
    if (cmyk) {
      jpeg_read_scanlines(&info, cmykRow, 1);
      CmykToRgb(cmykRow[0], line, info.output_width, info.saw_Adobe_marker);
    } else {
      JSAMPROW row = line;
      jpeg_read_scanlines(&info, &row, 1);
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace

TLoadedPicture DecodeJpeg(const std::string& bytes) {
  ErrorManager errors;
  TLoadedPicture picture;
  if (!DecodeInto(bytes, picture.Image, errors)) throw DecodeFailure(errors.message);
  picture.Complete = !errors.incomplete;
  return picture;
}

}  // namespace karometto::pictures
