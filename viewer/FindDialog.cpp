/*
 * Builds the find window and turns its buttons and keys into two signals, without searching by
 * itself. The owner listens to FindNext and FindPrevious, reads the pattern, Kind() and Where()
 * when one arrives, and reports back through SetStatus().
 */
#include "FindDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "Messages.h"

namespace karometto {

TFindDialog::TFindDialog(QWidget* Parent) : QDialog(Parent, Qt::Tool) {
  setObjectName(QStringLiteral("Find"));
  setWindowTitle(FindTitle());
  Pattern = new QLineEdit(this);
  Pattern->setObjectName(QStringLiteral("FindPattern"));
  KindBox = new QComboBox(this);
  KindBox->addItems(TextKindNames());
  WhereBox = new QComboBox(this);
  WhereBox->addItems(SearchPlaceNames());
  // Setting and reading the choice by number requires SearchPlaceNames() to list its names in the
  // order of TSearchIn.
  WhereBox->setCurrentIndex(static_cast<int>(TSearchIn::Blocks));
  Status = new QLabel(this);
  Status->setWordWrap(true);
  PreviousButton = new QPushButton(QStringLiteral("前を検索"), this);
  NextButton = new QPushButton(QStringLiteral("次を検索"), this);
  NextButton->setDefault(true);
  auto* close = new QPushButton(QStringLiteral("閉じる"), this);
  // In a dialog, a push button with auto-default becomes the default when it gets the focus;
  // switched off, "次を検索" stays the default.
  for (QPushButton* button : {PreviousButton, NextButton, close}) button->setAutoDefault(false);

  auto* fields = new QGridLayout;
  fields->addWidget(new QLabel(QStringLiteral("検索する文字列:"), this), 0, 0);
  fields->addWidget(Pattern, 0, 1, 1, 3);
  fields->addWidget(new QLabel(QStringLiteral("読み方:"), this), 1, 0);
  fields->addWidget(KindBox, 1, 1);
  fields->addWidget(new QLabel(QStringLiteral("検索する所:"), this), 1, 2);
  fields->addWidget(WhereBox, 1, 3);
  fields->setColumnStretch(1, 1);
  fields->setColumnStretch(3, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(PreviousButton);
  buttons->addWidget(NextButton);
  buttons->addWidget(close);
  auto* layout = new QGridLayout(this);
  layout->addLayout(fields, 0, 0);
  layout->addWidget(Status, 1, 0);
  layout->addLayout(buttons, 2, 0);
  resize(460, sizeHint().height());

  connect(NextButton, &QPushButton::clicked, this, &TFindDialog::FindNext);
  connect(PreviousButton, &QPushButton::clicked, this, &TFindDialog::FindPrevious);
  connect(close, &QPushButton::clicked, this, &QDialog::close);
}

// The row is the enum value, so TextKindNames() must follow the order of TTextKind.
TTextKind TFindDialog::Kind() const { return static_cast<TTextKind>(KindBox->currentIndex()); }
TSearchIn TFindDialog::Where() const { return static_cast<TSearchIn>(WhereBox->currentIndex()); }

void TFindDialog::SetStatus(const QString& Text) { Status->setText(Text); }

// Enter is taken here before QDialog can click the default button, which would search forward even
// with Shift held. A key press that the pattern field leaves unhandled, as it does with Enter,
// reaches the dialog.
void TFindDialog::keyPressEvent(QKeyEvent* Event) {
  const bool shift = Event->modifiers() & Qt::ShiftModifier;
  switch (Event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F3:
      shift ? emit FindPrevious() : emit FindNext();
      return;
    default:
      // Keeps the dialog's usual keys working, such as Escape to close.
      QDialog::keyPressEvent(Event);
  }
}

}  // namespace karometto
