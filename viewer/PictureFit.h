// PictureFit.h: the picture area of the window, a scroll box holding a label that shows the
// preview.
//
// A picture that fits the scroll box shows at its own size. A larger one is scaled down to
// fit, its aspect ratio kept, and follows the box as the window grows; the check box
// "等倍表示" then shows it at 100 %, the scroll box scrolling it, and back. The check box
// is enabled only while the picture does not fit, and says by its tip how far it is
// scaled. The label and the check box belong to the window; this object only places the
// picture in them.
#pragma once

#include <QImage>
#include <QObject>
#include <QSize>

class QCheckBox;
class QLabel;
class QScrollArea;

namespace karometto {

class TPictureFit : public QObject {
  Q_OBJECT

 public:
  // The picture of Box is Picture; FullSize is the check box that shows it at 100 %.
  TPictureFit(QScrollArea* Box, QLabel* Picture, QCheckBox* FullSize);

  // Show() shows Image, scaled to fit unless shown at 100 %.
  void Show(const QImage& Image);
  // Clear() shows no picture; the label takes its empty size, EmptySize.
  void Clear(QSize EmptySize);

  // Scale() is the scale at which the picture shows now: 1 at its own size.
  double Scale() const { return FScale; }
  // Area() is the room the scroll box gives a picture without scroll bars.
  QSize Area() const;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  // Place() shows the picture at the scale that the box and the check box ask for.
  void Place();

  QScrollArea* FBox;
  QLabel* FPicture;
  QCheckBox* FFullSize;
  QImage FImage;
  QSize FShown;  // the picture's size on the screen, as last placed
  double FScale = 1.0;
};

}  // namespace karometto
