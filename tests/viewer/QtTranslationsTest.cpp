// Qt's own buttons speak Japanese in the Japanese window.
#include "QtTranslations.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMessageBox>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace karometto {
namespace {

TEST(QtTranslations, TheBoxesButtonsAreJapanese) {
  ASSERT_TRUE(LoadQtTranslations()) << "qtbase_ja is not installed";
  QMessageBox box(QMessageBox::Warning, QString(), QString(),
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok);
  const struct {
    QMessageBox::StandardButton button;
    QString text;
  } kButtons[] = {{QMessageBox::Yes, QStringLiteral("はい")},
                  {QMessageBox::No, QStringLiteral("いいえ")},
                  {QMessageBox::Ok, QStringLiteral("OK")}};
  for (const auto& b : kButtons) {
    // Without the access key that the catalogue may add, as "はい(&Y)".
    QString text = box.button(b.button)->text();
    text.remove(QRegularExpression(QStringLiteral("\\(&.\\)|&")));
    EXPECT_EQ(text.toStdString(), b.text.toStdString());
  }
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Open").toStdString(), "開く");
}

}  // namespace
}  // namespace karometto
