/*
 * Puts notices, questions and long waits on screen as modal Qt dialogs and turns the user's
 * answers into plain values. A question runs its own event loop until it is answered, and
 * dismissing it gives nullopt or the cautious answer. Long work goes the other way: the caller
 * holds an object that shows a wait cursor from its creation, reports progress through it, and
 * ends the display by destroying it.
 */
#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>

#include <algorithm>

#include "Dialogs.h"

namespace karometto {
namespace {

const QString kTitle = QStringLiteral("カロメット");

// Messages are built with CR LF line breaks; the boxes want LF.
QString ForDisplay(QString Text) { return Text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

// A wait cursor at once; a progress bar once the work has gone on for half a second.
class TQtWork : public TWork {
 public:
  TQtWork(QWidget* Parent, const QString& What, bool Cancellable)
      : Dialog(What, QString(), 0, kSteps, Parent) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Dialog.setWindowTitle(kTitle);
    Dialog.setWindowModality(Qt::ApplicationModal);
    if (Cancellable)
      Dialog.setCancelButtonText(QStringLiteral("キャンセル"));
    else
      Dialog.setCancelButton(nullptr);
    Dialog.setMinimumDuration(500);
    // Reaching the last step would otherwise reset and hide the dialog; it stays until this object
    // is destroyed.
    Dialog.setAutoClose(false);
    Dialog.setAutoReset(false);
    // Of a fixed size, like a message box: a window manager gives a resizable window a
    // grip strip along its bottom, which under the bar looks like a part cut off.
    Dialog.setFixedSize(Dialog.sizeHint());
    Dialog.setValue(0);
  }
  // Qt stacks override cursors, so this removes the one the constructor pushed and nested work
  // keeps its own.
  ~TQtWork() override { QApplication::restoreOverrideCursor(); }

  void Progress(int64_t Done, int64_t Total) override {
    // Scaled because the bar counts in int while sizes are 64-bit: 3 of 4 gives 1000 * 3 / 4 =
    // 750. Multiplying first keeps the fraction, Done beyond Total stays at 1000, and a Total of 0
    // shows an empty bar.
    const int step = Total > 0 ? static_cast<int>(kSteps * std::min(Done, Total) / Total) : 0;
    // A modal progress dialog lets the application paint while it is set.
    Dialog.setValue(step);
  }
  // A click on the cancel button is delivered while Progress() sets the value, so the work has to
  // keep reporting between its checks.
  bool Cancelled() const override { return Dialog.wasCanceled(); }

 private:
  static constexpr int kSteps = 1000;
  QProgressDialog Dialog;
};

}  // namespace

void TQtDialogs::ShowMessage(const QString& Text) {
  QMessageBox::information(Parent, kTitle, ForDisplay(Text), QMessageBox::Ok);
}

bool TQtDialogs::Confirm(const QString& Text, TAnswer Default) {
  QMessageBox box(QMessageBox::Warning, kTitle, ForDisplay(Text),
                  QMessageBox::Yes | QMessageBox::No, Parent);
  box.setDefaultButton(Default == TAnswer::Yes ? QMessageBox::Yes : QMessageBox::No);
  // Escape and closing the box count as No, even when Yes is the default button.
  box.setEscapeButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

void TQtDialogs::ShowError(const QString& Text) {
  QMessageBox::critical(Parent, kTitle, ForDisplay(Text), QMessageBox::Ok);
}

std::optional<QString> TQtDialogs::OpenFile(const QString& FileName) {
  QFileDialog dialog(Parent, QString(), QString(), QStringLiteral("*.* (*)"));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  if (!FileName.isEmpty()) dialog.selectFile(FileName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first();
}

std::unique_ptr<TWork> TQtDialogs::StartWork(const QString& What) {
  return std::make_unique<TQtWork>(Parent, What, false);
}

std::unique_ptr<TWork> TQtDialogs::StartCancellableWork(const QString& What) {
  return std::make_unique<TQtWork>(Parent, What, true);
}

TSaveFailedAnswer TQtDialogs::AskAfterFailedSave(const QString& Text) {
  QMessageBox box(QMessageBox::Warning, kTitle, ForDisplay(Text), QMessageBox::NoButton, Parent);
  QPushButton* retry = box.addButton(QStringLiteral("再試行"), QMessageBox::AcceptRole);
  QPushButton* elsewhere =
      box.addButton(QStringLiteral("別の場所に保存..."), QMessageBox::ActionRole);
  QPushButton* discard =
      box.addButton(QStringLiteral("保存せずに終了"), QMessageBox::DestructiveRole);
  QPushButton* keep = box.addButton(QStringLiteral("終了しない"), QMessageBox::RejectRole);
  box.setDefaultButton(retry);
  box.setEscapeButton(keep);
  box.exec();
  if (box.clickedButton() == retry) return TSaveFailedAnswer::Retry;
  if (box.clickedButton() == elsewhere) return TSaveFailedAnswer::SaveElsewhere;
  if (box.clickedButton() == discard) return TSaveFailedAnswer::CloseWithoutSaving;
  // Reached by the last button and by Escape alike, so dismissing the box never gives up unsaved
  // data.
  return TSaveFailedAnswer::KeepOpen;
}

std::optional<QString> TQtDialogs::SaveFile(const QString& FileName) {
  QFileDialog dialog(Parent, QString(), QString(), QStringLiteral("*.* (*)"));
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // An existing file's name is returned without a question, which leaves asking about overwriting
  // to the caller.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  if (!FileName.isEmpty()) dialog.selectFile(FileName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first();
}

std::optional<QString> TQtDialogs::AskText(const QString& Question, const QString& Text) {
  QInputDialog dialog(Parent);
  dialog.setWindowTitle(kTitle);
  dialog.setLabelText(ForDisplay(Question));
  dialog.setTextValue(Text);
  // Cancelling gives nullopt, while an accepted empty field gives an empty string; callers can
  // tell the two apart.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.textValue();
}

std::optional<int> TQtDialogs::Choose(const QString& Question, const QStringList& Choices,
                                      int Current) {
  QInputDialog dialog(Parent);
  dialog.setWindowTitle(kTitle);
  dialog.setLabelText(ForDisplay(Question));
  dialog.setComboBoxItems(Choices);
  dialog.setComboBoxEditable(false);
  // An index outside the list, such as -1, leaves the combo box at its own initial entry.
  if (Current >= 0 && Current < Choices.size()) dialog.setTextValue(Choices[Current]);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  // The dialog hands back text, not a position, so Choices must differ from each other: with "a",
  // "b", "b" the last entry returns 1.
  const int chosen = static_cast<int>(Choices.indexOf(dialog.textValue()));
  if (chosen < 0) return std::nullopt;
  return chosen;
}

}  // namespace karometto
