// Dialogs.h: the modal boxes and file dialogs that the window uses, behind one interface,
// so that tests can answer them. TQtDialogs shows the real ones.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class QWidget;

namespace karometto {

// TWork shows that a long operation is going on, from its creation to its destruction.
class TWork {
 public:
  virtual ~TWork() = default;
  // Progress() tells how far the work has come, and lets the window paint meanwhile.
  virtual void Progress(int64_t Done, int64_t Total) = 0;
};

// What the user wants when the data file cannot be saved at close.
enum class TSaveFailedAnswer { Retry, SaveElsewhere, CloseWithoutSaving, KeepOpen };

class TDialogs {
 public:
  virtual ~TDialogs() = default;
  // ShowMessage() shows Text with one OK button.
  virtual void ShowMessage(const QString& Text) = 0;
  // Confirm() asks a question in a warning box with Yes (the default) and No; Escape
  // answers No. Returns whether the answer was Yes.
  virtual bool Confirm(const QString& Text) = 0;
  // ShowError() shows the message of an error that ended a command.
  virtual void ShowError(const QString& Text) = 0;
  // OpenFile() / SaveFile() run a file dialog that shows every file, preset with
  // FileName; they return the full path chosen, or nothing when cancelled. The save
  // dialog does not ask before replacing a file.
  virtual std::optional<QString> OpenFile(const QString& FileName) = 0;
  virtual std::optional<QString> SaveFile(const QString& FileName) = 0;
  // StartWork() shows a wait cursor at once and, for work that goes on for more than about
  // half a second, a progress dialog saying What. The work ends with the returned object,
  // which is never null.
  virtual std::unique_ptr<TWork> StartWork(const QString& What) = 0;
  // AskAfterFailedSave() shows why the data file could not be saved at close and asks what
  // to do; Escape answers KeepOpen.
  virtual TSaveFailedAnswer AskAfterFailedSave(const QString& Text) = 0;
};

class TQtDialogs : public TDialogs {
 public:
  explicit TQtDialogs(QWidget* Parent = nullptr) : Parent(Parent) {}
  void SetParent(QWidget* Value) { Parent = Value; }

  void ShowMessage(const QString& Text) override;
  bool Confirm(const QString& Text) override;
  void ShowError(const QString& Text) override;
  std::optional<QString> OpenFile(const QString& FileName) override;
  std::optional<QString> SaveFile(const QString& FileName) override;
  std::unique_ptr<TWork> StartWork(const QString& What) override;
  TSaveFailedAnswer AskAfterFailedSave(const QString& Text) override;

 private:
  QWidget* Parent;
};

}  // namespace karometto
