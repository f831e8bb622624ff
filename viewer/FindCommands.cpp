// TForm1's find: the find window, the search from the current index through the library's
// search of the list (ListSearch.h), and the match shown where it is.
#include <QAction>
#include <QKeySequence>
#include <QLineEdit>

#include <limits>

#include "Dialogs.h"
#include "FindDialog.h"
#include "Form1.h"
#include "Messages.h"
#include "QtText.h"
#include "UpDown.h"
#include "ViewBox.h"
#include "infolist/InfoList.h"

namespace karometto {
namespace {

constexpr int64_t kEnd = std::numeric_limits<int64_t>::max();  // past the end of a place

}  // namespace

// The order of the calls is the order in the context menu. As commands that only read, these stay
// enabled in a read-only window.
void TForm1::CreateFindCommands() {
  FindAction = AddCommand("FindAction", QStringLiteral("検索..."), {QKeySequence::Find},
                          TCommandKind::Reads, &TForm1::ShowFind);
  FindNextAction = AddCommand("FindNextAction", QStringLiteral("次を検索"), {QKeySequence(Qt::Key_F3)},
                              TCommandKind::Reads, &TForm1::FindNext);
  FindPreviousAction = AddCommand("FindPreviousAction", QStringLiteral("前を検索"),
                                  {QKeySequence(Qt::SHIFT | Qt::Key_F3)}, TCommandKind::Reads,
                                  &TForm1::FindPrevious);
}

void TForm1::ShowFind() {
  // Built at first use and kept, so the pattern and the choices are still there when it is opened
  // again. Its signals go through RunCommand(), as the menu commands do, so that an error in a
  // search is shown.
  if (FFind == nullptr) {
    FFind = new TFindDialog(this);
    connect(FFind, &TFindDialog::FindNext, this, [this] { RunCommand([this] { FindNext(); }); });
    connect(FFind, &TFindDialog::FindPrevious, this,
            [this] { RunCommand([this] { FindPrevious(); }); });
    // Lines the right edges up, 40 pixels below the top: with the corner at (900, 100) and a width
    // of 460 it lands at (440, 140).
    FFind->move(frameGeometry().topRight() - QPoint(FFind->width(), -40));
  }
  // A short selection of the view box is what the user most likely looks for.
  const QString selected = RichEdit1->HasSelection() ? RichEdit1->SelectedText() : QString();
  // Otherwise the pattern of the last search stays in the field.
  if (!selected.isEmpty() && selected.size() <= 100 && !selected.contains(QLatin1Char('\n')))
    FFind->Pattern->setText(selected);
  FFind->show();
  FFind->raise();
  FFind->activateWindow();
  FFind->Pattern->setFocus();
  FFind->Pattern->selectAll();
}

void TForm1::FindNext() { Find(TSearchDirection::Forward); }
void TForm1::FindPrevious() { Find(TSearchDirection::Backward); }

// Chooses where the search begins. The last match counts only while the index, the pattern, the
// place searched and the edit count are unchanged; after an edit its offset could point at other
// bytes. For a match of 3 bytes at offset 10, the next search forward starts at 13, past the
// match, and one backward at 10.
TSearchPlace TForm1::FindStart(TSearchDirection Direction, const std::string& Pattern,
                               TSearchIn Where) const {
  const bool forward = Direction == TSearchDirection::Forward;
  const int32_t i = CurrentIndex(), count = InfoList1->Count();
  if (FLastMatch && FLastMatch->Place.Index == i && FLastMatch->Pattern == Pattern &&
      FLastMatch->Where == Where && FLastMatch->Edits == FData->EditCount()) {
    TSearchPlace from = FLastMatch->Place;
    if (forward) from.Offset += FLastMatch->Length;
    return from;
  }
  // From the current block on, or back from its end; -1 begins the list, Count ends it.
  if (i < 0) return {0, false, 0};
  // Past the last block, both directions start at the end of its comment. Find() has already
  // turned away an empty list, so count - 1 is a real index.
  if (i >= count) return {count - 1, true, kEnd};
  return forward ? TSearchPlace{i, false, 0} : TSearchPlace{i, true, kEnd};
}

void TForm1::Find(TSearchDirection Direction) {
  // F3 without a pattern opens the window instead of searching for nothing.
  if (FFind == nullptr || FFind->Pattern->text().isEmpty()) return ShowFind();
  const std::string pattern = TextBytes(FFind->Pattern->text(), FFind->Kind());
  const TSearchIn where = FFind->Where();
  const bool quiet = FFind->isVisible();  // the window says it; else a box does
  auto say = [&](const QString& Text) {
    FFind->SetStatus(Text);
    if (!quiet) FDialogs.ShowMessage(Text);
  };
  // The field holds text here, but the bytes it is read as are what is searched for, so they are
  // checked too.
  if (pattern.empty() || InfoList1->Count() == 0) return say(NotFoundText(FFind->Pattern->text()));

  TListSearch search(pattern, where);
  TSearchResult hit;
  {
    // The inner block ends the progress display before a message or the match is shown.
    const std::unique_ptr<TWork> work = FDialogs.StartCancellableWork(FindingText());
    hit = search.Next(*InfoList1, FindStart(Direction, pattern, where), Direction, true,
                      [&](int64_t Done, int64_t Total) {
                        work->Progress(Done, Total);
                        // Returning false asks the search to stop.
                        return !work->Cancelled();
                      });
  }
  // FLastMatch is left alone, so the next search starts from the same place as this one.
  if (hit.Cancelled) return FFind->SetStatus(FindStoppedText());
  if (!hit.Found) {
    FLastMatch.reset();
    return say(NotFoundText(FFind->Pattern->text()));
  }
  const auto length = static_cast<int64_t>(pattern.size());
  FLastMatch = TLastMatch{hit.Place, length, pattern, where, FData->EditCount()};
  // The index moves first: ShowMatch() selects in the controls that display the current block,
  // which must already be the one with the match.
  MoveIndex(hit.Place.Index);
  ShowMatch(hit.Place, length);
  const QString found = FoundText(hit.Place.Index, hit.Place.InComment, hit.Place.Offset,
                                  hit.Wrapped, Direction == TSearchDirection::Forward);
  // A wrapped search goes through say(), so it raises a box when the find window is hidden; an
  // ordinary match only sets the status line and does not interrupt repeated F3.
  if (hit.Wrapped)
    say(found);
  else
    FFind->SetStatus(found);
}

void TForm1::ShowMatch(const TSearchPlace& Place, int64_t Length) {
  if (Place.InComment) {
    const std::string& comment = InfoList1->GetBlock(Place.Index).Comment;
    // The place counts bytes but the field counts QString units, so the text before the match and
    // the match itself are converted and measured. If the comment starts with a character of two
    // bytes, a match at byte 2 is selected from position 1.
    const auto before = ToQString(comment.substr(0, static_cast<size_t>(Place.Offset))).size();
    const auto match = ToQString(comment.substr(static_cast<size_t>(Place.Offset),
                                                static_cast<size_t>(Length))).size();
    Edit2->setSelection(static_cast<int>(before), static_cast<int>(match));
    return;
  }
  // The box shows the whole view of the block: the match is selected there, wherever it is.
  RichEdit1->SelectData(Place.Offset, Length);
}

}  // namespace karometto
