// TForm1::RefreshDisplay: the view of the current index, the fields, the size line, the
// count and the picture preview.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>
#include <memory>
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
#include "ViewBox.h"
#include "datalist/ByteClasses.h"
#include "datalist/Notation.h"
#include "infolist/InfoList.h"
#include "infolist/ViewModel.h"
#include "platform/CodePageText.h"
#include "platform/TemporaryFile.h"

namespace karometto {
namespace {

// The data bytes of the view that a refresh reads at once, so that the size line of a
// view of up to that much data is whole at once; a longer one is read on in idle time.
constexpr int64_t kReadAtOnce = 4 << 20;

}  // namespace

// The first checked of the radio buttons, which offer the views in their order.
TViewMode TForm1::CurrentViewMode() const {
  const QRadioButton* const buttons[] = {RadioButton1, RadioButton2, RadioButton3};
  for (size_t i = 0; i < std::size(buttons); ++i)
    if (buttons[i]->isChecked()) return kViewModes[i];
  return kViewModes[std::size(buttons)];
}

// The size line: the data's size, and the view's size in the box, in bytes of the code
// page with each line break counted as CR LF; a view not yet read to its end is still
// being counted.
void TForm1::ShowSizeLine() {
  const int32_t count = InfoList1->Count();
  const int32_t i = CurrentIndex();
  const bool atBlock = i >= 0 && i < count;
  const int64_t dataSize =
      i < 0 ? InfoList1->ImageSize() : atBlock ? InfoList1->GetBlock(i).Size : InfoList1->Size();
  const int64_t displaySize = RichEdit1->Model() ? RichEdit1->Model()->DisplaySize() : 0;
  Label3->setText(SizeLineText(atBlock ? TSizeKind::Block : TSizeKind::Whole, dataSize, displaySize));
  Label3->adjustSize();
}

void TForm1::RefreshDisplay() {
  ++FRefreshes;
  const int32_t count = InfoList1->Count();
  UpDown1->SetMax(count);
  const int32_t i = CurrentIndex();
  const bool atBlock = i >= 0 && i < count;
  // The box shows the whole view, made line by line as it is scrolled through.
  RichEdit1->SetModel(nullptr);
  FScanTimer->start();
  if (atBlock) ReadBlockAhead(i);
  if (i >= -1 && i <= count) {
    const TViewMode mode = CurrentViewMode();
    auto model = std::make_unique<TViewModel>(*InfoList1, mode, i);
    model->IndexSome(kReadAtOnce);
    RichEdit1->SetRawBytesAsDots(mode == TViewMode::Dump);
    RichEdit1->SetModel(std::move(model));
  }
  // Text typed into a field and not yet entered stays until Enter takes it or Escape
  // drops it: a refresh never throws away what the user typed.
  if (!Typed(Edit1)) ShowBlockInEdit1(atBlock ? i : -1);
  if (!Typed(Edit2)) ShowInEdit(Edit2, atBlock ? ToQString(InfoList1->GetBlock(i).Comment) : QString());
  // A note in grey, never text: typed data must not take it as its comment.
  Edit2->setPlaceholderText(i < 0 ? ImageNoteText() : atBlock ? QString() : AllDataNoteText());
  Label6->setText(CountText(count));
  FitIndexRow();
  ShowSizeLine();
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

// The text view and the field of a block show it in a form that the whole block decides.
// Idle time reads large blocks ahead; one shown before that (just inserted, say) is read
// now, with a progress dialog when that takes a while, rather than by the view unseen.
void TForm1::ReadBlockAhead(int32_t Index) {
  // A block this large takes a good part of a second to read.
  constexpr int64_t kSaysSo = int64_t{64} << 20;
  if (InfoList1->GetBlock(Index).Size < kReadAtOnce) return;
  std::unique_ptr<TWork> work;
  const auto progress = [&](int64_t Done, int64_t Total) {
    if (work == nullptr && Total >= kSaysSo) work = FDialogs.StartWork(ReadingBlockText());
    if (work != nullptr) work->Progress(Done, Total);
    return true;
  };
  InfoList1->Storage().LosslessRunForm(Index, InfoList1->DataOption(), progress);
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
      // The store knows the form of a large block once it was read (idle time reads it).
      const bool option = InfoList1->DataOption();
      const auto runForm = [&] { return *InfoList1->Storage().LosslessRunForm(Index, option); };
      view = DataToLosslessText({block.Data, block.Size}, option, kBytes + 1, runForm);
    } else if (InfoList1->IsBinary(Index)) {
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
  // Said where it is seen, not only over the field: the view box below shows it all.
  Label9->setText(shortened ? ShortenedEdit1Note() : QString());
  Label9->setVisible(shortened);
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
