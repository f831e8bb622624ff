// TForm1's drag and drop: what is dropped on the window becomes blocks; a block dragged
// from the view box's selection becomes a file where it is dropped.
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

#include <memory>

#include "BlockDrag.h"
#include "Dialogs.h"
#include "ErrorText.h"
#include "Form1.h"
#include "Messages.h"
#include "ViewBox.h"
#include "infolist/InfoList.h"

namespace karometto {
namespace {

// Whether the window takes what Event brings: anything a paste takes, from another
// program (a drag of the window's own is not dropped back into it).
bool Takes(const QDropEvent* Event) {
  const QMimeData* mime = Event->mimeData();
  return Event->source() == nullptr && mime != nullptr &&
         (mime->hasUrls() || mime->hasText() || mime->hasImage() ||
          mime->hasFormat(QString::fromLatin1(kOctetStreamMime)));
}

}  // namespace

void TForm1::dragEnterEvent(QDragEnterEvent* Event) {
  if (Takes(Event) && !ReadOnly()) Event->acceptProposedAction();
}

void TForm1::dragMoveEvent(QDragMoveEvent* Event) {
  if (Takes(Event) && !ReadOnly()) Event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* Event) {
  if (!Takes(Event)) return;
  Event->acceptProposedAction();
  // What the drop brings is read now, while the other program serves it; the blocks go in
  // once the drop has ended, so that the other program is not kept waiting by the boxes.
  std::shared_ptr<TIncoming> in;
  RunCommand([&] { in = std::make_shared<TIncoming>(ReadIncoming(*Event->mimeData(), TPasteForm::Text)); });
  if (!in) return;
  QTimer::singleShot(0, this, [this, in] {
    RunCommand([this, in] {
      const int32_t i = CurrentIndex();
      if (!CheckEditable()) return;
      InsertIncoming(i, *in, DroppedText(i));
    });
  });
}

// A press on the selection of the view box and a move of the mouse drag the current block
// out; a press and release without a move places the cursor, as a click does.
bool TForm1::FilterViewBoxDrag(QEvent* Event) {
  const auto type = Event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
      type != QEvent::MouseButtonRelease)
    return false;
  const auto* mouse = static_cast<QMouseEvent*>(Event);
  const QPoint at = mouse->position().toPoint();
  if (type == QEvent::MouseButtonPress) {
    FViewBoxPress = QPoint(-1, -1);
    const int i = CurrentIndex();
    if (mouse->button() != Qt::LeftButton || mouse->modifiers() != Qt::NoModifier ||
        !RichEdit1->InSelection(RichEdit1->PlaceAt(at)) || i < 0 || i >= InfoList1->Count())
      return false;
    FViewBoxPress = at;
    return true;
  }
  if (FViewBoxPress.x() < 0) return false;
  if (type == QEvent::MouseMove) {
    if ((at - FViewBoxPress).manhattanLength() < QApplication::startDragDistance()) return true;
    FViewBoxPress = QPoint(-1, -1);
    const QString text = RichEdit1->SelectedText();
    RunCommand([&] { StartBlockDrag(CurrentIndex(), text); });
    return true;
  }
  // Released without a drag: the click that the press held back.
  FViewBoxPress = QPoint(-1, -1);
  RichEdit1->SetCursor(RichEdit1->PlaceAt(at), false);
  return true;
}

void TForm1::StartBlockDrag(int32_t Index, const QString& Text) {
  if (Index < 0 || Index >= InfoList1->Count()) return;
  if (!FBlockFiles) FBlockFiles = std::make_unique<TBlockFiles>();
  const QPointer<TBlockDragData> data = new TBlockDragData(*InfoList1, {Index}, *FBlockFiles, Text);
  auto* drag = new QDrag(this);  // Qt deletes it, and its data, after the drag
  drag->setMimeData(data);
  drag->exec(Qt::CopyAction);
  if (data && data->Failure()) std::rethrow_exception(data->Failure());
}

}  // namespace karometto
