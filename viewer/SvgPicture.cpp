// Metafiles arrive here as SVG and leave as a white-backed raster picture.
#include "PictureDecoders.h"

#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

namespace karometto::pictures {
namespace {

// The SVG's size comes from the metafile's bounds, which may be zero or absurd.
QSize ClampedSize(QSizeF size) {
  if (!(size.width() > 0 && size.height() > 0)) throw DecodeFailure("the picture has no size");
  const double scale = std::min({1.0, kMaxMetafileSide / size.width(), kMaxMetafileSide / size.height()});
  const auto side = [scale](double length) {
    return std::clamp(static_cast<int>(std::lround(length * scale)), 1, kMaxMetafileSide);
  };
  return {side(size.width()), side(size.height())};
}

}  // namespace

QImage RenderSvg(const QByteArray& svg) {
  QuietQtMessages quiet;
  QSvgRenderer renderer(svg);
  if (!renderer.isValid()) throw DecodeFailure("the drawing it holds is not valid SVG");
  QSizeF size = renderer.defaultSize();
  if (size.isEmpty()) size = renderer.viewBoxF().size();
  QImage image(ClampedSize(size), QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) throw DecodeFailure("out of memory");
  image.fill(Qt::white);
  renderer.setAspectRatioMode(Qt::KeepAspectRatio);
  QPainter painter(&image);
  renderer.render(&painter);
  painter.end();
  return image;
}

}  // namespace karometto::pictures
