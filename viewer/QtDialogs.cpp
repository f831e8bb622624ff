#include <QFileDialog>
#include <QMessageBox>

#include "Dialogs.h"

namespace karometto {
namespace {

const QString kTitle = QStringLiteral("カロメット");

// Messages are built with CR LF line breaks; the boxes want LF.
QString ForDisplay(QString Text) { return Text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

}  // namespace

void TQtDialogs::ShowMessage(const QString& Text) {
  QMessageBox::information(Parent, kTitle, ForDisplay(Text), QMessageBox::Ok);
}

bool TQtDialogs::Confirm(const QString& Text) {
  QMessageBox box(QMessageBox::Warning, kTitle, ForDisplay(Text),
                  QMessageBox::Yes | QMessageBox::No, Parent);
  box.setDefaultButton(QMessageBox::Yes);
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

std::optional<QString> TQtDialogs::SaveFile(const QString& FileName) {
  QFileDialog dialog(Parent, QString(), QString(), QStringLiteral("*.* (*)"));
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  if (!FileName.isEmpty()) dialog.selectFile(FileName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first();
}

}  // namespace karometto
