// TForm1::RefreshDisplay: the view of the current index, the fields, the size line, the
// count and the picture preview.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

#include <algorithm>
#include <string>

#include "BlockListDialog.h"
#include "BlockListModel.h"
#include "Dialogs.h"
#include "Form1.h"
#include "Messages.h"
#include "PictureFit.h"
#include "PictureLoader.h"
#include "QtText.h"
#include "UpDown.h"
#include "datalist/ByteClasses.h"
#include "datalist/Notation.h"
#include "infolist/InfoList.h"
#include "platform/CodePageText.h"
#include "platform/TemporaryFile.h"

namespace karometto {
namespace {

// Bytes enough for the characters the box shows: a character takes at most two bytes of
// the code page, and a line break (CR LF) becomes one character.
constexpr size_t kViewLimit = 2 * static_cast<size_t>(TForm1::kRichEditMaxLength) + 2;

// A byte without a character of its own comes as a private character (kRawByteBase + the
// byte), and DEL as itself; no font draws either one column wide. In the dump's text column
// they show as the dot of the other bytes without a character, so that the column stays
// straight. The dump's pairs of digits give the byte itself.
void ShowRawBytesAsDots(QString& Text) {
  qsizetype to = 0;
  for (qsizetype from = 0; from < Text.size(); ++from) {
    const QChar c = Text.at(from);
    if (c == QChar(0x7F)) {
      Text[to++] = QLatin1Char('.');
      continue;
    }
    if (c.isHighSurrogate() && from + 1 < Text.size() && Text.at(from + 1).isLowSurrogate()) {
      const char32_t code = QChar::surrogateToUcs4(c, Text.at(from + 1));
      if (code >= kRawByteBase && code <= kRawByteBase + 0xFF) {
        Text[to++] = QLatin1Char('.');
        ++from;
        continue;
      }
    }
    Text[to++] = c;
  }
  Text.truncate(to);
}

}  // namespace

// The first checked of the radio buttons, which offer the views in their order.
TViewMode TForm1::CurrentViewMode() const {
  const QRadioButton* const buttons[] = {RadioButton1, RadioButton2, RadioButton3};
  for (size_t i = 0; i < std::size(buttons); ++i)
    if (buttons[i]->isChecked()) return kViewModes[i];
  return kViewModes[std::size(buttons)];
}

// The view in the box, at most kRichEditMaxLength characters of it; a view cut there ends
// in a line that says so, with the size of the data (DataSize bytes) it shows the
// beginning of. The display size counts the view, not that line.
void TForm1::SetRichEditText(TViewMode Mode, const std::string& View, int64_t DataSize) {
  // A dump line is one line on the screen, scrolled sideways where it does not fit; the
  // other views wrap at the box's width.
  const bool dump = Mode == TViewMode::Dump;
  RichEdit1->setLineWrapMode(dump ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
  RichEdit1->setHorizontalScrollBarPolicy(dump ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  QString text = ToQString(View);
  // Every line break, CR LF or a lone CR or LF, is one line break of the box.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  const bool cut = text.size() > kRichEditMaxLength;
  if (cut) {
    qsizetype length = kRichEditMaxLength;
    if (text.at(length - 1).isHighSurrogate()) --length;  // never half a character
    text.truncate(length);
  }
  // In bytes of the code page, each line break counted as CR LF.
  FDisplaySize = static_cast<int64_t>(FromQString(text).size()) + text.count(QLatin1Char('\n'));
  if (dump) ShowRawBytesAsDots(text);
  if (cut) text += QLatin1Char('\n') + ViewCutText(text.size(), DataSize);
  RichEdit1->setPlainText(text);
}

void TForm1::RefreshDisplay() {
  ++FRefreshes;
  const int32_t count = InfoList1->Count();
  UpDown1->SetMax(count);
  const int32_t i = CurrentIndex();
  const bool atBlock = i >= 0 && i < count;
  const int64_t dataSize =
      i < 0 ? InfoList1->ImageSize() : atBlock ? InfoList1->GetBlock(i).Size : InfoList1->Size();
  RichEdit1->clear();
  FDisplaySize = 0;
  if (i >= -1 && i <= count) {
    const TViewMode mode = CurrentViewMode();
    SetRichEditText(mode, InfoList1->GetView(mode, i, kViewLimit), dataSize);
  }
  // Text typed into a field and not yet entered stays until Enter takes it or Escape
  // drops it: a refresh never throws away what the user typed.
  if (!Typed(Edit1)) ShowBlockInEdit1(atBlock ? i : -1);
  if (!Typed(Edit2)) ShowInEdit(Edit2, atBlock ? ToQString(InfoList1->GetBlock(i).Comment) : QString());
  // A note in grey, never text: typed data must not take it as its comment.
  Edit2->setPlaceholderText(i < 0 ? ImageNoteText() : atBlock ? QString() : AllDataNoteText());
  Label6->setText(CountText(count));
  FitIndexRow();
  Label3->setText(SizeLineText(atBlock ? TSizeKind::Block : TSizeKind::Whole, dataSize, FDisplaySize));
  Label3->adjustSize();
  ShowOptions();  // an undo may have changed them
  UpdateCommands();

  // Before the preview, which may raise: the commands and the block list follow the index
  // all the same.
  UpdateCommands();
  if (FBlockList != nullptr) {
    NoticeEdits();
    FBlockList->Model().SetViewMode(CurrentViewMode());
    FBlockList->ShowIndex(i);
  }

  FPictureFit->Clear(QSize(105, 105));
  Label8->clear();
  Label8->setToolTip(QString());
  if (atBlock) PreviewPicture(i);
}

// Edit1 shows block Index (none for -1) as text that Enter reads back to the very block:
// with "バイナリ表記文字列" ticked its lossless binary notation, unticked its bytes as they
// are. A block with binary bytes has no such text while the option is unticked: the field
// then says so and stays read-only. At most kEdit1MaxLength characters are shown; a
// shortened field is read-only too, since Enter there would add a cut-off block.
void TForm1::ShowBlockInEdit1(int32_t Index) {
  QString text;
  bool shortened = false;
  bool noText = false;
  if (Index >= 0) {
    const TInfoBlock block = InfoList1->GetBlock(Index);
    const bool notation = InfoList1->BinaryOperation();
    // Bytes enough for the characters the field shows, and one more to tell a longer text.
    constexpr size_t kBytes = 2 * static_cast<size_t>(kEdit1MaxLength) + 2;
    std::string view;
    if (notation) {
      view = DataToLosslessText({block.Data, block.Size}, InfoList1->DataOption(), kBytes + 1);
    } else if (ContainsBinary(block.Data, block.Size)) {
      noText = true;
    } else {
      view.assign(reinterpret_cast<const char*>(block.Data),
                  std::min(static_cast<size_t>(block.Size), kBytes + 1));
    }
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
  FEdit1NoText = noText;
  ShowInEdit(Edit1, text);
  Edit1->setPlaceholderText(noText ? NoTextEdit1Note() : QString());
  if (shortened) Edit1->setCursorPosition(0);  // its beginning in sight, not the cut end
  Edit1->setReadOnly(shortened || noText || FReadOnly);
  Edit1->setToolTip(shortened ? ShortenedEdit1Tip() : QString());
}

// ShowInEdit() puts Text into the field Edit as the list's, not typed by the user.
void TForm1::ShowInEdit(QLineEdit* Edit, const QString& Text) {
  (Edit == Edit1 ? FShownEdit1 : FShownEdit2) = Text;
  Edit->setText(Text);
  MarkTyping(Edit);
}

bool TForm1::Typed(const QLineEdit* Edit) const {
  return Edit->text() != (Edit == Edit1 ? FShownEdit1 : FShownEdit2);
}

// A field that holds typing not yet entered looks so, and says how to enter or drop it.
void TForm1::MarkTyping(QLineEdit* Edit) {
  const bool typed = Typed(Edit);
  if (Edit->property("typed").toBool() == typed) return;
  Edit->setProperty("typed", typed);
  Edit->setStyleSheet(typed ? QStringLiteral("QLineEdit { background: #fff4c2; }") : QString());
  Edit->setToolTip(typed ? TypingTip() : Edit == Edit1 && FEdit1Shortened ? ShortenedEdit1Tip()
                                                                          : QString());
}

// The picture of block Index, when its comment names a picture file, or else when its
// bytes begin like a picture.
void TForm1::PreviewPicture(int32_t Index) {
  const TInfoBlock block = InfoList1->GetBlock(Index);
  std::string extension = PictureExtension(block.Comment);
  if (extension.empty()) {
    const size_t head = std::min(static_cast<size_t>(block.Size), kPictureHeadBytes);
    extension = PictureExtensionOfBytes({reinterpret_cast<const char*>(block.Data), head});
  }
  if (extension.empty()) return;
  TLoadedPicture picture;
  {
    // Named with the extension, which chooses the decoder; removed once it is read.
    TTemporaryFile file(TemporaryFolder(), "karometto-preview-", extension);
    file.Close();
    InfoList1->SaveDataToFile(Index, file.Path());
    picture = LoadPicture(file.Path());
  }
  FPictureFit->Show(picture.Image);
  // Said under the picture, not in a box: browsing over the block must not stop there.
  if (!picture.Complete) {
    Label8->setText(IncompletePictureNote());
    Label8->setToolTip(IncompletePictureText(ToQString(block.Comment)));
  }
}

}  // namespace karometto
