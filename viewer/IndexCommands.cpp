// TForm1's commands that move the current index: by a page, to either end, to a typed one.
#include <QAction>
#include <QKeySequence>
#include <QLocale>

#include <algorithm>
#include <optional>

#include "BlockListDialog.h"
#include "Dialogs.h"
#include "Form1.h"
#include "Messages.h"
#include "UpDown.h"
#include "infolist/InfoList.h"
#include "platform/Exceptions.h"

namespace karometto {
namespace {

// The step used while the block list is hidden or was not yet created; a visible list gives its
// own row count instead.
constexpr int32_t kPageSize = 10;

}  // namespace

// Each command is registered as TCommandKind::Reads, since moving the index changes what is shown
// and not the list.
void TForm1::CreateIndexCommands() {
  PageUpAction = AddCommand("PageUpAction", QStringLiteral("前のページへ"),
                            {QKeySequence(Qt::Key_PageUp)}, TCommandKind::Reads, &TForm1::PageUp);
  PageDownAction = AddCommand("PageDownAction", QStringLiteral("次のページへ"),
                              {QKeySequence(Qt::Key_PageDown)}, TCommandKind::Reads,
                              &TForm1::PageDown);
  HomeAction = AddCommand("HomeAction", QStringLiteral("先頭へ (ファイルイメージ)"),
                          {QKeySequence(Qt::Key_Home)}, TCommandKind::Reads, &TForm1::Home);
  EndAction = AddCommand("EndAction", QStringLiteral("末尾へ (全データ)"),
                         {QKeySequence(Qt::Key_End)}, TCommandKind::Reads, &TForm1::End);
  GoToAction = AddCommand("GoToAction", QStringLiteral("インデックス番号を指定して移動..."),
                          {QKeySequence(Qt::CTRL | Qt::Key_G)}, TCommandKind::Reads,
                          &TForm1::GoToIndex);
}

int32_t TForm1::PageSize() const {
  return FBlockList != nullptr && FBlockList->isVisible() ? FBlockList->VisibleRows() : kPageSize;
}

// Count itself is a valid target, one past the last block: -1 shows the file image and Count shows
// all data joined. To is 64-bit and clamped before it is narrowed, so a page step near either end
// cannot overflow. With 20 blocks, PageUp() from 3 by 10 asks for -7 and lands on -1.
void TForm1::MoveIndex(int64_t To) {
  UpDown1->SetPosition(static_cast<int32_t>(std::clamp<int64_t>(To, -1, InfoList1->Count())));
  RefreshDisplay();
}

void TForm1::PageUp() { MoveIndex(int64_t{CurrentIndex()} - PageSize()); }
void TForm1::PageDown() { MoveIndex(int64_t{CurrentIndex()} + PageSize()); }
void TForm1::Home() { MoveIndex(-1); }
void TForm1::End() { MoveIndex(InfoList1->Count()); }

void TForm1::GoToIndex() {
  const int32_t count = InfoList1->Count();
  const std::optional<QString> typed =
      FDialogs.AskText(GoToQuestionText(count), QLocale::system().toString(CurrentIndex()));
  if (!typed) return;
  const QString text = typed->trimmed();
  bool ok = false;
  // The user's locale is tried first because the preset text was formatted with it; plain C digits
  // get a second try.
  qlonglong index = QLocale::system().toLongLong(text, &ok);
  if (!ok) index = QLocale::c().toLongLong(text, &ok);
  if (!ok) return FDialogs.ShowMessage(NoIndexText(text));
  // This has to come before MoveIndex(), whose clamp would quietly turn a typed 500 into 20 in a
  // list of 20 blocks.
  CheckRange(index, -1, count);
  MoveIndex(index);
}

}  // namespace karometto
