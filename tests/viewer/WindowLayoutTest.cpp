// WindowLayoutTest.cpp: the window grows and is maximized with its controls in place, keeps
// its size and place between starts, fits a large picture into the picture area, and has
// room for the dump's columns. The tests named WindowLayout* run again at the scale
// factors 1.5 and 2 (QT_SCALE_FACTOR), where nothing may be cut either.
#include <QBuffer>
#include <QGuiApplication>
#include <QScreen>
#include <QCheckBox>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <ios>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "FormLayout.h"
#include "QtText.h"
#include "ViewBox.h"
#include "WindowFixture.h"
#include "WindowPlacement.h"

namespace karometto::testing {
namespace {

constexpr QSize kFirstSize(739, 424);

std::string Png(QSize Size, QColor Fill) {
  QImage image(Size, QImage::Format_RGB32);
  image.fill(Fill);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, "PNG"));
  return bytes.toStdString();
}

class WindowLayout : public WindowCommands {
 protected:
  // The controls with a name, and where each is.
  std::map<QString, QRect> Places() const {
    std::map<QString, QRect> places;
    for (QWidget* control : Form->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
      if (!control->objectName().isEmpty() && !control->isWindow())
        places[control->objectName()] = control->geometry();
    return places;
  }

  // Resize() gives the window Size and waits until its controls have followed.
  void Resize(QSize Size) {
    Form->resize(Size);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form->size() == Size; }, 5000)) << "the window took no new size";
    QCoreApplication::processEvents();
  }

  // ExpectNothingCut() checks that every control lies inside the window and that none
  // covers another.
  void ExpectNothingCut() {
    const std::map<QString, QRect> places = Places();
    const QRect window = Form->rect();
    for (const auto& [name, place] : places) {
      EXPECT_TRUE(window.contains(place)) << name.toStdString() << " lies outside the window";
      for (const auto& [other, otherPlace] : places) {
        if (name < other && Form->findChild<QWidget*>(name)->isVisible() &&
            Form->findChild<QWidget*>(other)->isVisible()) {
          EXPECT_FALSE(place.intersects(otherPlace)) << name.toStdString() << " covers " << other.toStdString();
        }
      }
    }
  }
};

TEST_F(WindowLayout, TheWindowGrowsAndTheViewBoxAndThePictureTakeTheRoom) {
  OpenWith({{"a", "first"}});
  EXPECT_EQ(Form->size(), kFirstSize);
  EXPECT_EQ(Form->minimumSize(), kFirstSize) << "never smaller than its first size";
  EXPECT_GT(Form->maximumWidth(), 10000);
  EXPECT_GT(Form->maximumHeight(), 10000);
  const std::map<QString, QRect> first = Places();
  ExpectNothingCut();

  // 300 pixels across, shared 489 : 209 between the view box's column and the picture's:
  // 210 and 90; 200 pixels down.
  Resize(kFirstSize + QSize(300, 200));
  const struct {
    const char* name;
    QPoint moved;
    QSize grown;
  } kFollow[] = {
      {"Edit1", {0, 0}, {210, 0}},       {"Edit2", {0, 0}, {210, 0}},       {"Label9", {0, 0}, {210, 0}},
      {"RichEdit1", {0, 0}, {210, 200}}, {"Label7", {210, 0}, {0, 0}},
      {"CheckBox3", {300, 0}, {0, 0}},   {"ScrollBox1", {210, 0}, {90, 200}},
      {"Label8", {210, 200}, {90, 0}},   {"Label5", {0, 200}, {0, 0}},
      {"Edit3", {0, 200}, {0, 0}},       {"UpDown1", {0, 200}, {0, 0}},
      {"Label6", {0, 200}, {0, 0}},      {"Button8", {0, 200}, {0, 0}},
      {"Button1", {0, 200}, {0, 0}},     {"Button4", {0, 200}, {0, 0}},
  };
  std::map<QString, QRect> expected = first;
  for (const auto& f : kFollow) {
    QRect& place = expected.at(QString::fromLatin1(f.name));
    place.translate(f.moved);
    place.setSize(place.size() + f.grown);
  }
  const std::map<QString, QRect> grown = Places();
  for (const auto& [name, place] : expected)
    EXPECT_EQ(grown.at(name), place) << name.toStdString() << (first.at(name) == place ? " keeps its place" : " follows");
  ExpectNothingCut();

  // Back at the first size every control is where it began.
  Resize(kFirstSize);
  EXPECT_EQ(Places(), first);
  // The window cannot be made smaller than that.
  Form->resize(kFirstSize - QSize(100, 100));
  QCoreApplication::processEvents();
  EXPECT_EQ(Form->size(), kFirstSize);
}

// A row that made room for a long number keeps it as the window grows and shrinks.
TEST_F(WindowLayout, ControlsPlacedByTheWindowKeepThatPlaceAsItGrows) {
  OpenWith({{"a", "first"}});
  const int button8 = Form->Button8->x();
  Form->UpDown1->SetMax(1234567);
  Form->UpDown1->SetPosition(1234567);
  Form->RefreshDisplay();
  Form->UpDown1->SetPosition(0);
  const int moved = Form->Button8->x();
  Resize(kFirstSize + QSize(120, 80));
  EXPECT_EQ(Form->Button8->pos(), QPoint(moved, 352 + 80));
  Resize(kFirstSize);
  EXPECT_EQ(Form->Button8->pos(), QPoint(moved, 352));
  EXPECT_GE(moved, button8);
}

TEST_F(WindowLayout, TheWindowCanBeMaximized) {
  const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
  if (screen.width() < kFirstSize.width() || screen.height() < kFirstSize.height())
    GTEST_SKIP() << "a screen of " << screen.width() << " x " << screen.height() << " has no room to grow";
  OpenWith({{"a", "first"}});
  Form->showMaximized();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Form->isMaximized() && Form->size() != kFirstSize; }, 5000));
  QCoreApplication::processEvents();
  const QSize gained = Form->size() - kFirstSize;
  EXPECT_GT(gained.width() + gained.height(), 0);
  EXPECT_EQ(Form->RichEdit1->height(), 169 + gained.height());
  EXPECT_EQ(Form->ScrollBox1->geometry().bottom(), Form->RichEdit1->geometry().bottom());
  EXPECT_EQ(Form->CheckBox3->geometry().right(), Form->ScrollBox1->geometry().right());
  EXPECT_EQ(Form->Button4->geometry().bottom(), Form->height() - 424 + 352 + 25 - 1);
  ExpectNothingCut();
  Form->showNormal();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Form->size() == kFirstSize; }, 5000));
}

// Settings of the test's own: the user's are never read or written.
TEST_F(WindowLayout, SizeAndPlaceAreRememberedBetweenStarts) {
  QSettings settings(QString::fromStdString((Dir / "karometto.ini").string()), QSettings::IniFormat);
  OpenWith({{"a", "first"}});
  Form->hide();
  EXPECT_FALSE(RestoreWindowPlacement(*Form, settings)) << "nothing kept yet";
  // A place on the screen, larger than the first size; where the screen is too small for
  // it (at a high scale factor) the window's corner lies on the screen.
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const QRect kept(screen.topLeft() + QPoint(10, 20), kFirstSize + QSize(41, 76));
  Form->setGeometry(kept);
  RememberWindowPlacement(*Form, settings);

  Form = std::make_unique<TForm1>(Dialogs, DataFile());
  ASSERT_TRUE(RestoreWindowPlacement(*Form, settings));
  Form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
  if (screen.contains(kept)) {
    EXPECT_EQ(Form->geometry(), kept);
    EXPECT_EQ(Form->RichEdit1->size(), QSize(489 + 41 * 489 / 698, 169 + 76)) << "the controls follow";
  } else {
    EXPECT_TRUE(screen.contains(Form->pos())) << Form->pos().x() << ", " << Form->pos().y();
  }

  // A maximized window starts maximized.
  Form->showMaximized();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Form->isMaximized(); }, 5000));
  RememberWindowPlacement(*Form, settings);
  Form = std::make_unique<TForm1>(Dialogs, DataFile());
  ASSERT_TRUE(RestoreWindowPlacement(*Form, settings));
  EXPECT_TRUE(Form->isMaximized());

  // A place off every screen is brought onto one.
  settings.setValue(QStringLiteral("window/maximized"), false);
  settings.setValue(QStringLiteral("window/place"), QRect(QPoint(-5000, 40000), kFirstSize));
  Form = std::make_unique<TForm1>(Dialogs, DataFile());
  ASSERT_TRUE(RestoreWindowPlacement(*Form, settings));
  EXPECT_EQ(Form->size(), kFirstSize);
  EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().intersects(Form->geometry()))
      << Form->geometry().x() << ", " << Form->geometry().y();

  // What the settings hold is no window's place: the window opens at its first.
  settings.setValue(QStringLiteral("window/place"), QByteArray("no geometry"));
  Form = std::make_unique<TForm1>(Dialogs, DataFile());
  EXPECT_FALSE(RestoreWindowPlacement(*Form, settings));
  EXPECT_EQ(Form->geometry(), QRect(QPoint(196, 114), kFirstSize));
}

TEST_F(WindowLayout, APictureLargerThanItsAreaIsScaledToFitAndShownAtFullSizeOnRequest) {
  const QColor colour(30, 160, 90);
  OpenWith({{Png({600, 400}, colour), "big.png"}, {Png({50, 30}, colour), "small.png"}});
  const QSize area = Form->ScrollBox1->contentsRect().size();
  ASSERT_LT(area.width(), 600);

  // Scaled by the width, which is tighter: 600 x 400 to the area's width.
  const QSize fitted(area.width(), int(std::lround(area.width() * 400.0 / 600)));
  EXPECT_EQ(Form->Image1->size(), fitted);
  EXPECT_TRUE(Form->CheckBox3->isEnabled());
  EXPECT_FALSE(Form->CheckBox3->isChecked());
  EXPECT_TRUE(Form->CheckBox3->toolTip().contains(QString::number(std::lround(100.0 * area.width() / 600)) + QLatin1Char('%')))
      << Form->CheckBox3->toolTip().toStdString();
  EXPECT_EQ(Form->Image1->pixmap().toImage().pixelColor(fitted.width() / 2, fitted.height() / 2), colour);
  EXPECT_EQ(Form->ScrollBox1->horizontalScrollBar()->maximum(), 0) << "nothing to scroll";

  Form->CheckBox3->click();
  EXPECT_EQ(Form->Image1->size(), QSize(600, 400)) << "at 100 %";
  EXPECT_EQ(Form->Image1->pixmap().size(), QSize(600, 400));
  QCoreApplication::processEvents();
  EXPECT_GT(Form->ScrollBox1->horizontalScrollBar()->maximum(), 0) << "scrolled";

  Form->CheckBox3->click();
  EXPECT_EQ(Form->Image1->size(), fitted) << "and back";

  // A picture that fits shows at its own size; there is nothing to zoom.
  GoTo(1);
  EXPECT_EQ(Form->Image1->size(), QSize(50, 30));
  EXPECT_FALSE(Form->CheckBox3->isEnabled());

  // The fitted picture follows the area as the window grows.
  GoTo(0);
  Resize(kFirstSize + QSize(698, 300));
  const QSize larger = Form->ScrollBox1->contentsRect().size();
  ASSERT_EQ(larger, area + QSize(209, 300));
  const double scale = std::min(larger.width() / 600.0, larger.height() / 400.0);
  EXPECT_EQ(Form->Image1->size(), QSize(int(std::lround(600 * scale)), int(std::lround(400 * scale))));
  EXPECT_EQ(Dialogs.Events, std::vector<TDialogEvent>{});
}

// The dump's lines hold the address, sixteen pairs and sixteen characters; a double-byte
// character takes two columns, so that the text column stays straight. At the first size
// the box shows the whole line, a character that runs over the line's end included,
// on one row, without a scroll bar across.
TEST_F(WindowLayout, TheDumpHasRoomForItsColumnsAtTheFirstSize) {
  std::string bytes;
  std::mt19937 random(7);
  // Random bytes: controls and bytes without a character of their own show as dots,
  // half-width katakana as themselves; then double-byte characters that start at an odd
  // byte, so that some cross a line end.
  for (int i = 0; i < 2048; ++i) bytes += static_cast<char>(random() & 0xFF);
  bytes += "x";
  for (int i = 0; i < 40; ++i) bytes += "\x82\xA0\x88\x9F";  // あ亜
  OpenWith({{bytes, "random"}});
  Form->RadioButton2->click();
  QCoreApplication::processEvents();
  const QFontMetrics metrics(Form->RichEdit1->font());
  const int column = metrics.horizontalAdvance(QLatin1Char('0'));
  EXPECT_EQ(metrics.horizontalAdvance(QStringLiteral("あ")), 2 * column) << "a double-byte character is two columns";
  EXPECT_EQ(metrics.horizontalAdvance(QStringLiteral("ｱ")), column) << "a half-width katakana is one";
  int widest = 0;
  TViewBox& box = *Form->RichEdit1;
  for (int64_t number = 0; number < box.Model()->LineCount(); ++number) {
    const QString line = box.LineText(number);
    const int width = metrics.horizontalAdvance(line);
    // Every character is as many columns wide as it has bytes in the code page.
    for (const QChar c : line) {
      // A byte without a character shows as a dot, never as a private character that no
      // font draws one column wide.
      ASSERT_FALSE(c.isSurrogate()) << line.toStdString();
      EXPECT_EQ(metrics.horizontalAdvance(c), column * int(FromQString(QString(c)).size()))
          << "U+" << std::hex << int(c.unicode()) << " in " << line.toStdString();
    }
    EXPECT_EQ(width, column * int(FromQString(line).size())) << line.toStdString();
    widest = std::max(widest, width);
  }
  EXPECT_LE(widest, 78 * column);
  box.grab();  // painted: the box knows its widest line
  const int room = box.viewport()->width() - 2 * TViewBox::kTextMargin;
  EXPECT_GE(room, 78 * column) << "78 columns fit";
  EXPECT_EQ(box.horizontalScrollBar()->maximum(), 0) << "no scrolling across";
  for (int64_t number = 0; number < box.Model()->LineCount(); ++number) {
    EXPECT_EQ(box.LineRows(number).size(), 1u) << "line " << number << " is not wrapped";
  }
}

// At every scale factor the captions fit their controls and the window shows all of them.
TEST_F(WindowLayout, CaptionsFitAndNothingIsCut) {
  OpenWith({{"a", "first"}});
  // The scale asked for is the one the window has.
  if (const QByteArray scale = qgetenv("QT_SCALE_FACTOR"); !scale.isEmpty()) {
    EXPECT_EQ(Form->devicePixelRatioF(), scale.toDouble());
  }
  // Captions: Form1Test.CaptionsFitTheirControlsWithTheWindowFonts, which runs at each
  // scale too. Here: the fields are high enough for their text, and every control is in
  // the window, none over another.
  for (QLineEdit* field : {Form->Edit1, Form->Edit2, Form->Edit3}) {
    const int frame = Form->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, field);
    EXPECT_LE(QFontMetrics(field->font()).height(), field->height() - 2 * frame) << field->objectName().toStdString();
  }
  ExpectNothingCut();
  Resize(kFirstSize + QSize(200, 100));
  ExpectNothingCut();
}

}  // namespace
}  // namespace karometto::testing
