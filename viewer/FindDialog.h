// FindDialog.h: the find window: a pattern, how it is read (text of the code page, binary
// notation, UTF-8), where it is looked for (the blocks, the comments, both), and a line
// that says what the last search found. The main window does the finding (FindCommands.cpp).
#pragma once

#include <QDialog>

#include "TextBytes.h"
#include "infolist/ListSearch.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace karometto {

class TFindDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TFindDialog(QWidget* Parent);

  TTextKind Kind() const;
  TSearchIn Where() const;
  // SetStatus() says what the last search did.
  void SetStatus(const QString& Text);

  QLineEdit* Pattern;
  QComboBox* KindBox;   // TTextKind
  QComboBox* WhereBox;  // TSearchIn
  QLabel* Status;
  QPushButton* NextButton;
  QPushButton* PreviousButton;

 signals:
  // Enter, F3 and "次を検索" ask for the next match; Shift+Enter, Shift+F3 and "前を検索"
  // for the one before.
  void FindNext();
  void FindPrevious();

 protected:
  void keyPressEvent(QKeyEvent* Event) override;
};

}  // namespace karometto
