// Dialogs.h: the modal boxes and file dialogs that the window uses, behind one interface,
// so that tests can answer them. TQtDialogs shows the real ones.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <exception>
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
  // Cancelled() tells whether the user asked to stop a work that may be cancelled.
  virtual bool Cancelled() const { return false; }
};

// TWorkCancelled is raised from a progress report of a work that the user cancelled, to
// end it; the work's caller catches it.
class TWorkCancelled : public std::exception {
 public:
  const char* what() const noexcept override { return "cancelled by the user"; }
};

// What the user wants when the data file cannot be saved at close.
enum class TSaveFailedAnswer { Retry, SaveElsewhere, CloseWithoutSaving, KeepOpen };

// The answer that a question offers first, which Enter gives. A question before something
// that removes or replaces data offers No.
enum class TAnswer { Yes, No };

class TDialogs {
 public:
  virtual ~TDialogs() = default;
  // ShowMessage() shows Text with one OK button.
  virtual void ShowMessage(const QString& Text) = 0;
  // Confirm() asks a question in a warning box with Yes and No, Default offered first;
  // Escape answers No. Returns whether the answer was Yes.
  virtual bool Confirm(const QString& Text, TAnswer Default) = 0;
  // ShowError() shows the message of an error that ended a command.
  virtual void ShowError(const QString& Text) = 0;
  // OpenFile() / SaveFile() run a file dialog that shows every file, preset with
  // FileName; they return the full path chosen, or nothing when cancelled. The save
  // dialog does not ask before replacing a file: the window asks itself (Confirm), so
  // that the question and its default are the window's.
  virtual std::optional<QString> OpenFile(const QString& FileName) = 0;
  virtual std::optional<QString> SaveFile(const QString& FileName) = 0;
  // StartWork() shows a wait cursor at once and, for work that goes on for more than about
  // half a second, a progress dialog saying What. The work ends with the returned object,
  // which is never null.
  virtual std::unique_ptr<TWork> StartWork(const QString& What) = 0;
  // StartCancellableWork() is StartWork() for work that the user may cancel: its progress
  // dialog has a button that does, and the work's Cancelled() then answers true.
  virtual std::unique_ptr<TWork> StartCancellableWork(const QString& What) = 0;
  // AskAfterFailedSave() shows why the data file could not be saved at close and asks what
  // to do; Escape answers KeepOpen.
  virtual TSaveFailedAnswer AskAfterFailedSave(const QString& Text) = 0;
  // AskText() asks for one line of text, saying Question, preset with Text; it returns
  // the line, or nothing when cancelled.
  virtual std::optional<QString> AskText(const QString& Question, const QString& Text) = 0;
  // Choose() offers the Choices (at least one), Current first selected, and returns the
  // index of the one chosen, or nothing when cancelled.
  virtual std::optional<int> Choose(const QString& Question, const QStringList& Choices,
                                    int Current) = 0;
};

class TQtDialogs : public TDialogs {
 public:
  explicit TQtDialogs(QWidget* Parent = nullptr) : Parent(Parent) {}
  void SetParent(QWidget* Value) { Parent = Value; }

  void ShowMessage(const QString& Text) override;
  bool Confirm(const QString& Text, TAnswer Default) override;
  void ShowError(const QString& Text) override;
  std::optional<QString> OpenFile(const QString& FileName) override;
  std::optional<QString> SaveFile(const QString& FileName) override;
  std::unique_ptr<TWork> StartWork(const QString& What) override;
  std::unique_ptr<TWork> StartCancellableWork(const QString& What) override;
  TSaveFailedAnswer AskAfterFailedSave(const QString& Text) override;
  std::optional<QString> AskText(const QString& Question, const QString& Text) override;
  std::optional<int> Choose(const QString& Question, const QStringList& Choices,
                            int Current) override;

 private:
  QWidget* Parent;
};

}  // namespace karometto
