// Dialogs.h: the modal boxes and file dialogs that the window uses, behind one interface,
// so that tests can answer them. TQtDialogs shows the real ones.
#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace karometto {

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

 private:
  QWidget* Parent;
};

}  // namespace karometto
