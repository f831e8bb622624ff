// TForm1's edits of the list, and undo and redo. Every change that a command makes goes
// through these: each is made through the data file (journalled) and recorded as a step of
// the undo history, or as part of the step that a TStepScope holds open.
#include <QAction>
#include <QKeySequence>

#include <algorithm>
#include <utility>

#include "Dialogs.h"
#include "EditSteps.h"
#include "Form1.h"
#include "Messages.h"
#include "UndoHistory.h"
#include "UpDown.h"
#include "infolist/InfoList.h"

namespace karometto {

TForm1::TStepScope::TStepScope(TForm1& Form, const QString& Caption, int32_t Focus)
    : Form(Form), Opened(Form.BeginStep(Caption, Focus)) {}

TForm1::TStepScope::~TStepScope() {
  if (!Opened) return;
  try {
    Form.EndStep();
  } catch (...) {
    // Only memory can run out here: the edits stand, the step is not kept.
  }
}

bool TForm1::BeginStep(const QString& Caption, int32_t Focus) {
  if (FStep || !FRecordEdits) return false;
  std::unique_ptr<TWork> work;
  FHistory->BeforeEdit(WorkOnBigList(work));
  FStep.emplace();
  FStep->Caption = Caption.toStdString();
  FStep->Focus = Focus;
  return true;
}

void TForm1::EndStep() {
  std::optional<TEditStep> step = std::move(FStep);
  FStep.reset();
  if (!step || step->Actions.empty()) return;
  // A step too big to keep starts the history after it; the question before it said so.
  FHistory->Record(std::move(*step));
}

void TForm1::Recorded(TEditAction Action) {
  if (FStep) FStep->Actions.push_back(std::move(Action));
}

int32_t TForm1::InsertText(int32_t Index, const std::string& Text, const std::string& Comment) {
  TStepScope step(*this, InsertStepCaption(Index), Index);
  const int32_t equal = FData->Insert(Index, Text, Comment);
  if (equal < 0) RecordInsert(Index);
  return equal;
}

int32_t TForm1::InsertBytes(int32_t Index, const TDataBlock& Bytes, const std::string& Comment,
                            const TProgress& Progress) {
  TStepScope step(*this, InsertStepCaption(Index), Index);
  const int32_t equal = FData->InsertData(Index, Bytes, Comment, Progress);
  if (equal < 0) RecordInsert(Index);
  return equal;
}

int32_t TForm1::InsertFileAt(int32_t Index, const std::filesystem::path& FileName,
                             const std::string& Comment, const TProgress& Progress) {
  TStepScope step(*this, InsertStepCaption(Index), Index);
  const int32_t equal = FData->InsertFile(Index, FileName, Comment, Progress);
  if (equal < 0) RecordInsert(Index);
  return equal;
}

// The bytes of an inserted block are not kept: the list has them, and an undo keeps them.
void TForm1::RecordInsert(int32_t Index) {
  TEditAction action;
  action.Kind = TEditAction::TKind::Insert;
  action.Index = Index;
  action.Comment = RawComment(*InfoList1, Index);
  Recorded(std::move(action));
}

void TForm1::DeleteBlock(int32_t Index) {
  TStepScope step(*this, DeleteStepCaption(Index), Index);
  TRemovedBlock removed = FData->Delete(Index);
  TEditAction action;
  action.Kind = TEditAction::TKind::Delete;
  action.Index = Index;
  action.Comment = std::move(removed.Comment);
  action.Data.Known = true;
  action.Data.Size = static_cast<int64_t>(removed.Data.size());
  action.Data.Memory = std::move(removed.Data);
  Recorded(std::move(action));
}

void TForm1::ChangeComment(int32_t Index, const std::string& Comment) {
  TStepScope step(*this, CommentStepCaption(Index), Index);
  TEditAction action;
  action.Kind = TEditAction::TKind::Comment;
  action.Index = Index;
  action.OldComment = FData->SetComment(Index, Comment);
  action.Comment = RawComment(*InfoList1, Index);
  Recorded(std::move(action));
}

void TForm1::SwitchBinaryOperation(bool Value) {
  TStepScope step(*this, BinaryOperationStepCaption(Value), TUndoHistory::kKeepIndex);
  TEditAction action;
  action.Kind = TEditAction::TKind::BinaryOperation;
  action.Value = Value;
  action.OldValue = FData->SetBinaryOperation(Value);
  if (action.OldValue != Value) Recorded(std::move(action));
}

std::vector<int32_t> TForm1::SwitchAllowOverlapping(bool Value) {
  TStepScope step(*this, AllowOverlappingStepCaption(Value), TUndoHistory::kKeepIndex);
  TEditAction action;
  action.Kind = TEditAction::TKind::AllowOverlapping;
  action.Value = Value;
  action.OldValue = InfoList1->AllowOverlapping();
  std::vector<int32_t> removed;
  for (TRemovedBlock& block : FData->SetAllowOverlapping(Value)) {
    removed.push_back(block.Index);
    TRemovedEntry entry;
    entry.Index = block.Index;
    entry.Comment = std::move(block.Comment);
    entry.Data.Known = true;
    entry.Data.Size = static_cast<int64_t>(block.Data.size());
    entry.Data.Memory = std::move(block.Data);
    action.Removed.push_back(std::move(entry));
  }
  if (action.OldValue != Value || !action.Removed.empty()) Recorded(std::move(action));
  return removed;
}

// The first edit and the start read the whole list for the undo history: a list big
// enough for that to take a while shows it.
TProgress TForm1::WorkOnBigList(std::unique_ptr<TWork>& Work) {
  constexpr int64_t kBig = int64_t{16} << 20;
  return [this, &Work](int64_t Done, int64_t Total) {
    if (Work == nullptr && Total >= kBig) Work = FDialogs.StartWork(PreparingUndoText());
    if (Work != nullptr) Work->Progress(Done, Total);
  };
}

void TForm1::CreateUndoCommands() {
  QList<QKeySequence> redo = QKeySequence::keyBindings(QKeySequence::Redo);
  for (const QKeySequence& key : {QKeySequence(Qt::CTRL | Qt::Key_Y),
                                  QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)})
    if (!redo.contains(key)) redo << key;
  UndoAction = AddCommand("UndoAction", QStringLiteral("元に戻す"), {QKeySequence::Undo},
                          TCommandKind::Edits, &TForm1::UndoEdit,
                          [this] { return FHistory->CanUndo(); });
  RedoAction = AddCommand("RedoAction", QStringLiteral("やり直し"), redo, TCommandKind::Edits,
                          &TForm1::RedoEdit, [this] { return FHistory->CanRedo(); });
  connect(FHistory.get(), &TUndoHistory::Changed, this, [this] { UpdateCommands(); });
}

void TForm1::UndoEdit() { MoveInHistory(true); }
void TForm1::RedoEdit() { MoveInHistory(false); }

// The step taken back or made again is shown: the index goes where it changed the list.
void TForm1::MoveInHistory(bool Back) {
  if (!CheckEditable()) return;
  if (!(Back ? FHistory->CanUndo() : FHistory->CanRedo())) return;
  int32_t focus = TUndoHistory::kKeepIndex;
  try {
    focus = Back ? FHistory->Undo() : FHistory->Redo();
  } catch (const EHistoryMismatch&) {
    Finish(HistoryMismatchText());
    return;
  }
  if (focus != TUndoHistory::kKeepIndex)
    UpDown1->SetPosition(std::clamp(focus, -1, InfoList1->Count()));
  Finish(QString());
}

}  // namespace karometto
