// Enhanced metafiles are converted to SVG by the helper program karometto-emf2svg, in a
// process of its own: the converting library can read past short input and abort, and its
// licence keeps it out of this program. A crash, a hang or a refusal of the helper becomes
// an ordinary decode failure here.
#include "PictureDecoders.h"

#include "HelperProcess.h"

namespace karometto::pictures {

QImage DecodeEmf(const std::filesystem::path& file) {
  return RenderSvg(RunHelper(HelperPath("KAROMETTO_EMF2SVG", QStringLiteral("karometto-emf2svg")), file));
}

}  // namespace karometto::pictures
