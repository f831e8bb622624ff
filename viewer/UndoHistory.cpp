#include "UndoHistory.h"

#include <QUndoCommand>

#include <exception>
#include <utility>

#include "ErrorText.h"
#include "HistoryFile.h"
#include "Messages.h"
#include "infolist/DataFile.h"
#include "infolist/InfoList.h"
#include "platform/Exceptions.h"

namespace karometto {
namespace {

// A step on the stack. The stack keeps the steps and the place between the done and the
// undone ones; the history makes and takes back the edits itself, through the data file,
// before it moves the stack, so that an edit that fails leaves the stack where it was.
class TStepCommand : public QUndoCommand {
 public:
  explicit TStepCommand(TEditStep Value)
      : QUndoCommand(QString::fromStdString(Value.Caption)), Step(std::move(Value)) {}
  void undo() override {}
  void redo() override {}

  TEditStep Step;
};

}  // namespace

TUndoHistory::TUndoHistory(TDataFile& File, TInfoList& List, QObject* Parent)
    : QObject(Parent), FDataFile(File), List(List) {}

TUndoHistory::~TUndoHistory() = default;

TEditStep& TUndoHistory::StepAt(int Index) {
  return static_cast<TStepCommand*>(const_cast<QUndoCommand*>(FStack.command(Index)))->Step;
}

TListState TUndoHistory::StateAt(int Position) {
  return Position == 0 ? FBase : StepAt(Position - 1).After;
}

int64_t TUndoHistory::KeptBytes() const {
  int64_t bytes = 0;
  for (int i = 0; i < FStack.count(); ++i)
    bytes += static_cast<const TStepCommand*>(FStack.command(i))->Step.KeptBytes();
  return bytes;
}

std::vector<TEditStep> TUndoHistory::TakeSteps() {
  std::vector<TEditStep> steps;
  for (int i = 0; i < FStack.count(); ++i) steps.push_back(std::move(StepAt(i)));
  return steps;
}

std::string TUndoHistory::ReadKept(const TKeptBytes& Kept) const {
  if (FFile == nullptr) throw EReadError("The undo history's file is not open");
  return FFile->ReadKept(Kept);
}

template <class F>
void TUndoHistory::Persist(F Write) {
  // Without a file of the data file (not opened for editing) the steps live in memory.
  if (FFileName.empty() || !FProblem.isEmpty()) return;
  try {
    if (FFile == nullptr) {
      FFile = THistoryFile::Create(FFileName);
      FFileHasBase = false;
    }
    Write();
  } catch (...) {
    // The steps go on in memory; what the file holds stays readable for them.
    FProblem = ErrorText(std::current_exception());
  }
}

void TUndoHistory::Reset(const TListState& Base, std::vector<TEditStep> Steps, int Position) {
  FStack.clear();
  for (TEditStep& step : Steps) FStack.push(new TStepCommand(std::move(step)));
  FStack.setIndex(Position);
  FBase = Base;
  FHasBase = true;
  Persist([&] {
    std::vector<TEditStep*> steps;
    for (int i = 0; i < FStack.count(); ++i) steps.push_back(&StepAt(i));
    FFile->Rewrite(FBase, steps, Position);
    FFileHasBase = true;
  });
}

// Trim() keeps the history within its bounds. Past kMaxSteps steps or kMaxBytes bytes, the
// oldest steps go in a batch, down to kTrimSteps steps and kTrimBytes bytes (when the done
// ones are not enough, the undone ones go from the last; the current step always stays), so
// that the file is rewritten once a batch, not at every step. The file is rewritten too
// when what it holds for nothing (steps dropped, moves) passes what the steps keep.
void TUndoHistory::Trim() {
  int count = FStack.count();
  const int position = FStack.index();
  int64_t bytes = KeptBytes();
  int first = 0;
  if (count > kMaxSteps || bytes > kMaxBytes) {
    auto over = [&] { return count - first > kTrimSteps || bytes > kTrimBytes; };
    while (first < position - 1 && over()) bytes -= StepAt(first++).KeptBytes();
    while (count > position && over()) bytes -= StepAt(--count).KeptBytes();
  }
  const bool bloated = FFile != nullptr && FFile->Size() > 2 * bytes + kFileSlack;
  if (first == 0 && count == FStack.count() && !bloated) return;
  const TListState base = StateAt(first);
  std::vector<TEditStep> steps = TakeSteps();
  steps.erase(steps.begin() + count, steps.end());
  steps.erase(steps.begin(), steps.begin() + first);
  Reset(base, std::move(steps), position - first);
}

QStringList TUndoHistory::Start(const TProgress& Progress) {
  QStringList notices;
  FFileName = THistoryFile::HistoryNameFor(FDataFile.RealName());
  THistoryContents contents;
  std::filesystem::path aside;
  try {
    FFile = THistoryFile::Open(FFileName, contents, aside);
  } catch (...) {
    FFile.reset();
    FProblem = ErrorText(std::current_exception());
    notices << HistoryNotKeptText(FFileName, FProblem);
    return notices;
  }
  if (!aside.empty()) notices << HistorySetAsideText(FFileName, aside);
  if (FFile == nullptr || !contents.HasBase) return notices;

  // The state of the history that the list is in: the place where it stood, else another
  // (an undo whose move was cut off by a crash). The counts tell first, the hashes then.
  const int steps = static_cast<int>(contents.Steps.size());
  auto stateAt = [&](int Position) {
    return Position == 0 ? contents.Base : contents.Steps[static_cast<size_t>(Position - 1)].After;
  };
  int found = -1;
  for (int k = 0; k <= steps; ++k) {
    const TListState state = stateAt(k);
    if (state.Count != List.Count() || state.Size != List.Size()) continue;
    if (!FHashes.Built()) FHashes.Build(List, Progress);
    if (FHashes.State(List) == state && (found < 0 || k == contents.Position)) found = k;
  }
  if (found < 0) {
    if (steps > 0) notices << HistoryStaleText(FFileName);
    Persist([&] { FFile->Clear(); });
    return notices;
  }
  for (TEditStep& step : contents.Steps) FStack.push(new TStepCommand(std::move(step)));
  FStack.setIndex(found);
  FBase = contents.Base;
  FHasBase = true;
  FFileHasBase = true;
  if (found != contents.Position) Persist([&] { FFile->AppendMove(found, {}); });
  Trim();
  if (!FProblem.isEmpty()) notices << HistoryNotKeptText(FFileName, FProblem);
  emit Changed();
  return notices;
}

void TUndoHistory::BeforeEdit(const TProgress& Progress) {
  if (!FHashes.Built()) FHashes.Build(List, Progress);
  if (!FHasBase) {
    FBase = FHashes.State(List);
    FHasBase = true;
  }
}

bool TUndoHistory::Record(TEditStep Step) {
  for (const TEditAction& action : Step.Actions) FHashes.Follow(List, action, false);
  Step.After = FHashes.State(List);
  if (!Keeps(Step.KeptBytes())) {
    // Too big to keep: the history starts anew after it.
    Reset(Step.After, {}, 0);
    emit Changed();
    return false;
  }
  auto* command = new TStepCommand(std::move(Step));
  FStack.push(command);  // drops the undone steps
  Persist([&] {
    if (!FFileHasBase) {
      FFile->AppendBase(FBase);
      FFileHasBase = true;
    }
    FFile->AppendStep(command->Step);
  });
  Trim();
  emit Changed();
  return true;
}

void TUndoHistory::GiveUp() {
  Reset(FHashes.State(List), {}, 0);
  emit Changed();
  throw EHistoryMismatch("The undo history does not fit the list; it starts anew");
}

int32_t TUndoHistory::Undo() {
  if (!CanUndo()) return kKeepIndex;
  const int position = FStack.index() - 1;
  TEditStep& step = StepAt(position);
  try {
    UndoStep(FDataFile, List, step, FHashes, [this](const TKeptBytes& Kept) { return ReadKept(Kept); });
  } catch (const EHistoryMismatch&) {
    GiveUp();
  }
  const int32_t focus = step.Focus;
  // The list is not what the step left behind it: the history cannot go on from here.
  if (FHashes.State(List) != StateAt(position)) GiveUp();
  FStack.undo();
  if (!Keeps(step.KeptBytes())) {
    // It took out more than the history keeps: it cannot be made again.
    std::vector<TEditStep> steps = TakeSteps();
    steps.resize(static_cast<size_t>(position));
    Reset(FBase, std::move(steps), position);
  } else {
    std::vector<TKeptUpdate> kept;
    for (size_t a = 0; a < step.Actions.size(); ++a) {
      TKeptBytes& data = step.Actions[a].Data;
      if (data.Known && data.Offset < 0 && step.Actions[a].Kind == TEditAction::TKind::Insert)
        kept.push_back({position, static_cast<int32_t>(a), &data});
    }
    Persist([&] { FFile->AppendMove(position, kept); });
    Trim();
  }
  emit Changed();
  return focus;
}

int32_t TUndoHistory::Redo() {
  if (!CanRedo()) return kKeepIndex;
  const int position = FStack.index();
  TEditStep& step = StepAt(position);
  RedoStep(FDataFile, List, step, FHashes, [this](const TKeptBytes& Kept) { return ReadKept(Kept); });
  const int32_t focus = step.Focus;
  if (FHashes.State(List) != step.After) GiveUp();
  FStack.redo();
  Persist([&] { FFile->AppendMove(position + 1, {}); });
  emit Changed();
  return focus;
}

}  // namespace karometto
