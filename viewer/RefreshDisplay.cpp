// TForm1::RefreshDisplay: the view of the current index, the fields, the size line, the
// count and the picture preview.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QRadioButton>

#include <algorithm>
#include <string>

#include "Dialogs.h"
#include "Form1.h"
#include "Messages.h"
#include "PictureLoader.h"
#include "QtText.h"
#include "UpDown.h"
#include "infolist/InfoList.h"
#include "platform/TemporaryFile.h"

namespace karometto {
namespace {

// Bytes enough for the characters the box shows: a character takes at most two bytes of
// the code page, and a line break (CR LF) becomes one character.
constexpr size_t kViewLimit = 2 * static_cast<size_t>(TForm1::kRichEditMaxLength) + 2;

}  // namespace

TViewMode TForm1::CurrentViewMode() const {
  if (RadioButton1->isChecked()) return TViewMode::Text;
  if (RadioButton2->isChecked()) return TViewMode::Dump;
  if (RadioButton3->isChecked()) return TViewMode::Binary;
  return TViewMode::Crystal;
}

void TForm1::SetRichEditText(TViewMode Mode, const std::string& View) {
  // A dump line is one line on the screen, scrolled sideways where it does not fit; the
  // other views wrap at the box's width.
  const bool dump = Mode == TViewMode::Dump;
  RichEdit1->setLineWrapMode(dump ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
  RichEdit1->setHorizontalScrollBarPolicy(dump ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  QString text = ToQString(View);
  // Every line break, CR LF or a lone CR or LF, is one line break of the box.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  if (text.size() > kRichEditMaxLength) {
    qsizetype length = kRichEditMaxLength;
    if (text.at(length - 1).isHighSurrogate()) --length;  // never half a character
    text.truncate(length);
  }
  RichEdit1->setPlainText(text);
}

// The box's text in bytes of the code page, each line break counted as CR LF.
int64_t TForm1::DisplaySize() const {
  const QString text = RichEdit1->toPlainText();
  return static_cast<int64_t>(FromQString(text).size()) + text.count(QLatin1Char('\n'));
}

void TForm1::RefreshDisplay() {
  const int32_t count = InfoList1->Count();
  UpDown1->SetMax(count);
  const int32_t i = CurrentIndex();
  RichEdit1->clear();
  if (i >= -1 && i <= count) {
    const TViewMode mode = CurrentViewMode();
    SetRichEditText(mode, InfoList1->GetView(mode, i, kViewLimit));
  }
  ShowBlockInEdit1(i >= 0 && i < count ? i : -1);
  Edit2->setText(i >= 0 && i < count ? ToQString(InfoList1->GetBlock(i).Comment) : QString());
  Edit2->setPlaceholderText(QString());
  Label6->setText(CountText(count));
  FitIndexRow();

  const int64_t shown = DisplaySize();
  if (i < 0) {
    Label3->setText(SizeLineText(TSizeKind::Whole, InfoList1->ImageSize(), shown));
    // A note in grey, never text: typed data must not take it as its comment.
    Edit2->setPlaceholderText(ImageNoteText());
  } else if (i < count) {
    Label3->setText(SizeLineText(TSizeKind::Block, InfoList1->GetBlock(i).Size, shown));
  } else {
    Label3->setText(SizeLineText(TSizeKind::Whole, InfoList1->Size(), shown));
    Edit2->setPlaceholderText(AllDataNoteText());
  }
  Label3->adjustSize();

  // Before the preview, which may raise: the commands follow the index all the same.
  UpdateCommands();

  Image1->clear();
  Image1->resize(105, 105);
  if (i >= 0 && i < count) PreviewPicture(i);
}

// Edit1 shows the text view of block Index (none for -1), at most kEdit1MaxLength
// characters of it. A shortened view is read-only: Enter there would add a cut-off block.
void TForm1::ShowBlockInEdit1(int32_t Index) {
  QString text;
  bool shortened = false;
  if (Index >= 0) {
    // Bytes enough for the characters the field shows, and one more to tell a longer view.
    constexpr size_t kBytes = 2 * static_cast<size_t>(kEdit1MaxLength) + 2;
    std::string view = InfoList1->GetTextView(Index, kBytes + 1);
    shortened = view.size() > kBytes;
    view.resize(std::min(view.size(), kBytes));
    text = ToQString(view);
    if (text.size() > kEdit1MaxLength) {
      shortened = true;
      qsizetype length = kEdit1MaxLength;
      if (text.at(length - 1).isHighSurrogate()) --length;
      text.truncate(length);
    }
  }
  FEdit1Shortened = shortened;
  Edit1->setText(text);
  if (shortened) Edit1->setCursorPosition(0);  // its beginning in sight, not the cut end
  Edit1->setReadOnly(shortened || FReadOnly);
  Edit1->setToolTip(shortened ? ShortenedEdit1Tip() : QString());
}

// The picture of block Index, when its comment names a picture file.
void TForm1::PreviewPicture(int32_t Index) {
  const TInfoBlock block = InfoList1->GetBlock(Index);
  const std::string extension = PictureExtension(block.Comment);
  if (extension.empty()) return;
  TLoadedPicture picture;
  {
    // Named with the extension, which chooses the decoder; removed once it is read.
    TTemporaryFile file(TemporaryFolder(), "karometto-preview-", extension);
    file.Close();
    InfoList1->SaveDataToFile(Index, file.Path());
    picture = LoadPicture(file.Path());
  }
  Image1->setPixmap(QPixmap::fromImage(picture.Image));
  Image1->resize(picture.Image.size());
  // Said once for a block, not again at each refresh of it (another view mode, say).
  const QString name = ToQString(block.Comment);
  const QString shown = QString::number(Index) + QLatin1Char('/') + name + QLatin1Char('/') +
                        QString::number(block.Size);
  if (!picture.Complete && shown != FIncompleteNoted) {
    FIncompleteNoted = shown;
    FDialogs.ShowMessage(IncompletePictureText(name));
  }
}

}  // namespace karometto
