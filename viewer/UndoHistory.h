// UndoHistory.h: TUndoHistory, the window's undo and redo. The steps that the window's
// commands made (EditSteps.h) stand on a QUndoStack; an undo or a redo goes through the
// data file as an edit like any other (journalled), and the history is kept in its file
// beside the data file (HistoryFile.h), so that the next window can still undo the last
// steps. It holds at most kMaxSteps steps, and only as many of the last ones as keep at
// most kMaxBytes bytes of blocks and comments between them; past either bound the oldest
// go, down to kTrimSteps and kTrimBytes. A step that alone keeps more than kMaxBytes
// cannot be undone. The file holds at most twice the kept bytes and kFileSlack besides.
//
// The history belongs to the list as the steps left it: a window that finds the data file
// otherwise (changed by another program) starts a new history and says so.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUndoStack>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "EditSteps.h"
#include "platform/ProgressStream.h"

namespace karometto {

class TDataFile;
class THistoryFile;
class TInfoList;

class TUndoHistory : public QObject {
  Q_OBJECT

 public:
  static constexpr int kMaxSteps = 100;
  static constexpr int64_t kMaxBytes = int64_t{256} << 20;
  static constexpr int kTrimSteps = kMaxSteps - kMaxSteps / 5;
  static constexpr int64_t kTrimBytes = kMaxBytes / 4 * 3;
  static constexpr int64_t kFileSlack = int64_t{1} << 20;
  // Where a step leaves the current index alone.
  static constexpr int32_t kKeepIndex = -2;

  // The history of List, which File keeps.
  TUndoHistory(TDataFile& File, TInfoList& List, QObject* Parent = nullptr);
  ~TUndoHistory() override;

  // Start() takes up the history file of the data file, once that is open for editing,
  // and keeps the steps that lead to the list as it was loaded. It returns what the user
  // must be told: a history set aside as damaged, one that no longer fits the data file,
  // one that cannot be kept in its file. Raises nothing.
  QStringList Start(const TProgress& Progress = {});

  // BeforeEdit() must come before every edit that Record() will record: the first one
  // reads the whole list once (Progress follows it), to know the state it starts from.
  void BeforeEdit(const TProgress& Progress = {});
  // Record() puts Step, which was just made, after the current step, and drops the steps
  // that an undo had taken back. Returns false when the step keeps too many bytes to be
  // undone: the history then starts after it. Never raises: a history file that cannot be
  // written is given up for this session (Problem() says why).
  bool Record(TEditStep Step);

  // Undo() takes the current step back; Redo() makes the next one again. Each returns the
  // index that shows the change best (kKeepIndex for none). They raise the data file's
  // errors, the list and the history as they were; EHistoryMismatch when the list is not
  // as the step expects it (the history then starts anew from the list as it is).
  int32_t Undo();
  int32_t Redo();

  bool CanUndo() const { return FStack.canUndo(); }
  bool CanRedo() const { return FStack.canRedo(); }
  // UndoCaption() and RedoCaption() say what the next undo or redo does.
  QString UndoCaption() const { return FStack.undoText(); }
  QString RedoCaption() const { return FStack.redoText(); }
  // Steps() is how many steps there are; Position() how many of them are done.
  int Steps() const { return FStack.count(); }
  int Position() const { return FStack.index(); }
  // KeptBytes() is how many bytes of blocks and comments the steps keep.
  int64_t KeptBytes() const;

  // Keeps() tells whether a step that keeps Bytes bytes can be undone.
  static bool Keeps(int64_t Bytes) { return Bytes <= kMaxBytes; }
  // Problem() says why the history is not kept in its file, empty while it is.
  const QString& Problem() const { return FProblem; }
  const std::filesystem::path& FileName() const { return FFileName; }

 signals:
  // Changed() is sent whenever what can be undone or redone changed.
  void Changed();

 private:
  TEditStep& StepAt(int Index);
  std::vector<TEditStep> TakeSteps();
  // Reset() makes Steps, Position of them done, the history from the state Base on, in
  // the stack and in the file.
  void Reset(const TListState& Base, std::vector<TEditStep> Steps, int Position);
  void Trim();
  // GiveUp() starts the history anew from the list as it is and raises EHistoryMismatch.
  [[noreturn]] void GiveUp();
  TListState StateAt(int Position);
  std::string ReadKept(const TKeptBytes& Kept) const;
  template <class F>
  void Persist(F Write);

  TDataFile& FDataFile;
  TInfoList& List;
  QUndoStack FStack;
  TBlockHashes FHashes;
  TListState FBase;
  bool FHasBase = false;
  std::unique_ptr<THistoryFile> FFile;  // null while the history lives in memory only
  bool FFileHasBase = false;
  std::filesystem::path FFileName;
  QString FProblem;
};

}  // namespace karometto
