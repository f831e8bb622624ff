// MendWmfSvg(): libwmf's raw SVG output becomes a document Qt SVG reads as meant.
#include "PictureDecoders.h"

#include <gtest/gtest.h>

namespace karometto::pictures {
namespace {

// The opening tag expected for a raw <svg width="9">: both namespaces go in ahead of the
// attributes already there. The xlink prefix has to be declared for xlink:href to be readable.
const std::string kRoot =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"9\">";

TEST(WmfSvgMending, MendsWhatLibwmfWrites) {
  // Numbers that change are written with six decimals, others keep their spelling and place. A box
  // with a negative size moves its corner: y = 70 - 60 = 10 with height 60, and x = 3 - 2 = 1 with
  // width 2. An ellipse is placed by its centre, so only the sign of its radius changes.
  const struct {
    // Bytes as libwmf writes them, with text in Latin-1: E9 alone is a letter here and becomes C3
    // A9 in UTF-8.
    std::string raw;
    std::string mended;
    const char* why;
  } kCases[] = {
      {"<svg width=\"9\">\n</svg>", kRoot + "\n</svg>", "namespaces declared"},
      {"<svg xmlns=\"urn:x\">\n</svg>", "<svg xmlns=\"urn:x\">\n</svg>", "declared namespaces kept"},
      {"<svg width=\"9\">\n<text x=\"0\"\n\t>a & b <c></text>\n</svg>",
       kRoot + "\n<text x=\"0\"\n\t>a &amp; b &lt;c&gt;</text>\n</svg>", "markup in text escaped"},
      {"<svg width=\"9\">\n<text>1</text><text>&</text>\n</svg>",
       kRoot + "\n<text>1</text><text>&amp;</text>\n</svg>", "every text escaped"},
      {"<svg width=\"9\">\n<text>\x01\tb\xE9</text>\n</svg>",
       kRoot + "\n<text>\xEF\xBF\xBD\tb\xC3\xA9</text>\n</svg>", "control replaced, Latin-1 to UTF-8"},
      {"<svg width=\"9\">\n<image x=\"1\" width=\"2\"\n\ttransform=\"matrix(2 0 0 2 1 1)\"\n\txlink:href=\"d\"/>\n</svg>",
       kRoot + "\n<image x=\"1\" width=\"2\"\n\t\n\txlink:href=\"d\"/>\n</svg>", "image transform dropped"},
      {"<svg width=\"9\">\n<rect transform=\"scale(2)\"/>\n</svg>",
       kRoot + "\n<rect transform=\"scale(2)\"/>\n</svg>", "other transforms kept"},
      {"<svg width=\"9\">\n<text>cut off", kRoot + "\n<text>cut off", "unterminated text left alone"},
      {"<svg width=\"9\">\n<rect x=\"10.000000\" y=\"70.000000\" width=\"80.000000\" height=\"-60.000000\" rx=\"-5\" />",
       kRoot + "\n<rect x=\"10.000000\" y=\"10.000000\" width=\"80.000000\" height=\"60.000000\" rx=\"5.000000\" />",
       "a box turned over"},
      {"<svg width=\"9\">\n<image width=\"-2\" x=\"3\" height=\"4\" xlink:href=\"d\"/>\n<ellipse cx=\"5\" rx=\"3\" ry=\"-2\"/>",
       kRoot + "\n<image width=\"2.000000\" x=\"1.000000\" height=\"4\" xlink:href=\"d\"/>\n<ellipse cx=\"5\" rx=\"3\" ry=\"2.000000\"/>",
       "a mirrored image, an ellipse turned over"},
  };
  for (const auto& c : kCases) {
    // Compares the whole document, so a change outside the mended places fails as well.
    EXPECT_EQ(MendWmfSvg(QByteArray::fromStdString(c.raw)).toStdString(), c.mended) << c.why;
  }
}

}  // namespace
}  // namespace karometto::pictures
