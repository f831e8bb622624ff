/*
 * Shows one picture in a label inside a scroll box, at its own size or scaled down to fit. Show(),
 * a toggle of the check box and a resize of the box all lead to Place(), which works out the scale
 * afresh from FImage, the box and the check box. FShown remembers the size last placed, so that
 * repeated calls rebuild the pixmap only when that size changes.
 */
#include "PictureFit.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>

#include <algorithm>
#include <cmath>

#include "Messages.h"

namespace karometto {

TPictureFit::TPictureFit(QScrollArea* Box, QLabel* Picture, QCheckBox* FullSize)
    : QObject(Box), FBox(Box), FPicture(Picture), FFullSize(FullSize) {
  FFullSize->setEnabled(false);
  FBox->installEventFilter(this);
  connect(FFullSize, &QCheckBox::toggled, this, [this] { Place(); });
}

QSize TPictureFit::Area() const { return FBox->contentsRect().size(); }

void TPictureFit::Show(const QImage& Image) {
  FImage = Image;
  // Without this reset, a new picture that comes out at the old one's size would leave the old
  // pixmap standing.
  FShown = QSize();
  Place();
}

void TPictureFit::Clear(QSize EmptySize) {
  FImage = QImage();
  FShown = QSize();
  FScale = 1.0;
  FPicture->clear();
  FPicture->resize(EmptySize);
  FFullSize->setEnabled(false);
  FFullSize->setToolTip(QString());
}

bool TPictureFit::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == FBox && Event->type() == QEvent::Resize && !FImage.isNull()) Place();
  return QObject::eventFilter(Watched, Event);
}

void TPictureFit::Place() {
  if (FImage.isNull()) return;
  const QSize own = FImage.size();
  const QSize area = Area();
  const bool fits = own.width() <= area.width() && own.height() <= area.height();
  FFullSize->setEnabled(!fits);
  double scale = 1.0;
  // The smaller ratio wins: 2000 x 1000 in an area of 500 x 400 gives min(0.25, 0.4), shown as 500
  // x 250.
  if (!fits && !FFullSize->isChecked())
    scale = std::min(double(area.width()) / own.width(), double(area.height()) / own.height());
  const QSize shown(std::max(1, int(std::lround(own.width() * scale))),
                    std::max(1, int(std::lround(own.height() * scale))));
  FScale = scale;
  FFullSize->setToolTip(fits ? QString() : PictureScaleTip(int(std::lround(scale * 100))));
  // Must follow the check box and tip updates, which depend on the box even when the shown size
  // stays.
  if (shown == FShown) return;  // the box moved or grew, the picture did not change
  FShown = shown;
  if (scale == 1.0) {
    FPicture->setPixmap(QPixmap::fromImage(FImage));
  } else {
    // Scaled for the screen's pixels, so that a picture shrunk on a high-density screen
    // keeps the detail that the screen can show.
    const qreal ratio = FPicture->devicePixelRatioF();
    QPixmap pixmap = QPixmap::fromImage(
        FImage.scaled(shown * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(ratio);
    FPicture->setPixmap(pixmap);
  }
  FPicture->resize(shown);
}

}  // namespace karometto
