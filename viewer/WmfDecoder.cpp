// Windows metafiles are converted to SVG by the helper program karometto-wmf2svg, in a
// process of its own: libwmf trusts the sizes a file claims, allocating gigabytes or looping
// on damaged input, and keeps global state. A crash, a hang or a refusal of the helper
// becomes an ordinary decode failure here; its raw SVG is mended and drawn with Qt SVG.
#include "PictureDecoders.h"

#include "HelperProcess.h"

namespace karometto::pictures {

QImage DecodeWmf(const std::filesystem::path& file) {
  const QByteArray svg = RunHelper(HelperPath("KAROMETTO_WMF2SVG", QStringLiteral("karometto-wmf2svg")), file);
  return RenderSvg(MendWmfSvg(svg));
}

}  // namespace karometto::pictures
