// TForm1's block list: opening it beside the window, going to a block from it, and its
// comments edited in place.
#include <QAction>
#include <QGuiApplication>
#include <QKeySequence>
#include <QScreen>

#include "BlockDrag.h"
#include "BlockListDialog.h"
#include "BlockListModel.h"
#include "Dialogs.h"
#include "Form1.h"
#include "Messages.h"
#include "QtText.h"
#include "UpDown.h"
#include "infolist/InfoList.h"
#include "infolist/ListSearch.h"

namespace karometto {

void TForm1::CreateBlockListCommands() {
  BlockListAction = AddCommand("BlockListAction", QStringLiteral("ブロックの一覧..."),
                               {QKeySequence(Qt::CTRL | Qt::Key_L)}, TCommandKind::Reads,
                               &TForm1::ShowBlockList);
  ExportListAction = AddCommand("ExportListAction", QStringLiteral("一覧のエクスポート..."),
                                {QKeySequence(Qt::CTRL | Qt::Key_E)}, TCommandKind::Reads,
                                &TForm1::ExportBlockList);
}

void TForm1::ShowBlockList() {
  if (FBlockList == nullptr) {
    if (!FBlockFiles) FBlockFiles = std::make_unique<TBlockFiles>();
    FBlockList = new TBlockListDialog(
        *InfoList1, *FBlockFiles, [this](const std::string& Pattern) { return MatchBlocks(Pattern); },
        this);
    if (!ReadOnly())
      FBlockList->Model().SetCommentEditor(
          [this](int32_t Index, const QString& Text) { EditComment(Index, Text); });
    connect(FBlockList, &TBlockListDialog::GoTo, this,
            [this](int32_t Index) { RunCommand([this, Index] { MoveIndex(Index); }); });
    connect(FBlockList, &TBlockListDialog::ExportAsked, this,
            [this] { RunCommand([this] { ExportBlockList(); }); });
    connect(&FBlockList->Model(), &QAbstractItemModel::modelReset, FBlockList,
            [this] { FBlockList->ShowIndex(CurrentIndex()); });
    // Beside the window where the screen has room, else over its right part.
    const QRect screen = this->screen() != nullptr ? this->screen()->availableGeometry() : QRect();
    QPoint at = frameGeometry().topRight() + QPoint(8, 0);
    if (!screen.isEmpty() && at.x() + FBlockList->width() > screen.right())
      at = QPoint(std::max(screen.left(), screen.right() - FBlockList->width()), y() + 40);
    FBlockList->move(at);
  }
  FNoticedEdits = FData->EditCount();
  FBlockList->Model().SetViewMode(CurrentViewMode());
  FBlockList->show();
  FBlockList->raise();
  FBlockList->activateWindow();
  FBlockList->ShowIndex(CurrentIndex());
}

std::optional<std::vector<bool>> TForm1::MatchBlocks(const std::string& Pattern) {
  const int32_t count = InfoList1->Count();
  std::vector<bool> matches(static_cast<size_t>(count), false);
  TListSearch search(Pattern, TSearchIn::Both);
  const std::unique_ptr<TWork> work = FDialogs.StartCancellableWork(FilteringText());
  const int64_t total = int64_t{InfoList1->Size()} + InfoList1->Comments().Size();
  int64_t before = 0;  // the bytes of the blocks and comments that earlier searches passed
  // One match is enough for a block: the search goes on from the next block.
  for (int32_t from = 0; from < count;) {
    const TSearchResult hit = search.Next(
        *InfoList1, {from, false, 0}, TSearchDirection::Forward, false, [&](int64_t Done, int64_t) {
          work->Progress(before + Done, total);
          return !work->Cancelled();
        });
    if (hit.Cancelled) return std::nullopt;
    if (!hit.Found) break;
    matches[static_cast<size_t>(hit.Place.Index)] = true;
    from = hit.Place.Index + 1;
    before = int64_t{InfoList1->Storage().Offset(from)} + InfoList1->Comments().Storage().Offset(from);
  }
  return matches;
}

void TForm1::NoticeEdits() {
  if (FBlockList == nullptr || FData->EditCount() == FNoticedEdits) return;
  FNoticedEdits = FData->EditCount();
  FBlockList->Model().ListChanged();
}

// An edit like Enter in Edit2: a step of the undo history.
void TForm1::EditComment(int32_t Index, const QString& Text) {
  RunCommand([&] {
    if (!CheckEditable()) return;
    ChangeComment(Index, FromQString(Text));
    RefreshDisplay();
  });
}

}  // namespace karometto
