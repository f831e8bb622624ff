// TForm1's clipboard commands, and the inserting of what a paste or a drop brings.
#include <QAction>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QMimeData>
#include <QRadioButton>

#include <filesystem>
#include <optional>
#include <system_error>

#include "Dialogs.h"
#include "ErrorText.h"
#include "Form1.h"
#include "Messages.h"
#include "QtText.h"
#include "UpDown.h"
#include "infolist/InfoList.h"
#include "platform/FileStream.h"

namespace karometto {

// A command's last argument tells whether it applies at the current index. Copying needs a block
// there, while pasting needs only a gap, and the place after the last block is one: in a list of 3
// blocks, index 3 can be pasted at but not copied.
void TForm1::CreateClipboardCommands() {
  // Ctrl+C and Ctrl+V reach these only outside the text fields, which take them first.
  auto atBlock = [this] { return CurrentIndex() >= 0 && CurrentIndex() < InfoList1->Count(); };
  auto atGap = [this] { return CurrentIndex() >= 0 && CurrentIndex() <= InfoList1->Count(); };
  CopyAction = AddCommand("CopyAction", QStringLiteral("コピー"), {QKeySequence::Copy},
                          TCommandKind::Reads, &TForm1::CopyBlock, atBlock);
  CopyAsAction = AddCommand("CopyAsAction", QStringLiteral("コピー形式..."),
                            {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)}, TCommandKind::Reads,
                            &TForm1::CopyBlockAs, atBlock);
  PasteAction = AddCommand("PasteAction", QStringLiteral("貼り付け"), {QKeySequence::Paste},
                           TCommandKind::Edits, &TForm1::PasteBlock, atGap);
  PasteAsAction = AddCommand("PasteAsAction", QStringLiteral("形式を選択して貼り付け..."),
                             {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V)}, TCommandKind::Edits,
                             &TForm1::PasteBlockAs, atGap);
}

void TForm1::CopyBlock() { CopyCurrentBlock(TCopyForm::View); }

void TForm1::CopyBlockAs() {
  const int32_t i = CurrentIndex();
  if (i < 0 || i >= InfoList1->Count()) return;
  QString mode;
  // The text of the checked view button goes into the names offered, so that the choice for
  // TCopyForm::View can name the mode it stands for.
  for (const QRadioButton* button : {RadioButton1, RadioButton2, RadioButton3, RadioButton4})
    if (button->isChecked()) mode = button->text();
  // The answer is a position in the list of names and is cast straight to TCopyForm, so
  // CopyFormNames() must keep the order of the enumerators. The same holds for PasteFormNames()
  // and TPasteForm. A cancelled question leaves the remembered form as it was.
  const std::optional<int> chosen =
      FDialogs.Choose(CopyAsQuestion(), CopyFormNames(mode), static_cast<int>(FCopyAsForm));
  if (!chosen) return;
  FCopyAsForm = static_cast<TCopyForm>(*chosen);
  CopyCurrentBlock(FCopyAsForm);
}

void TForm1::CopyCurrentBlock(TCopyForm Form) {
  const int32_t i = CurrentIndex();
  if (i < 0 || i >= InfoList1->Count()) return;
  const TInfoBlock block = InfoList1->GetBlock(i);
  // A block of exactly 16 << 20 = 16777216 bytes still gets its text; one byte more and the text
  // stays a null QString, which BlockMimeData() leaves out.
  const bool withText = block.Size <= kCopyTextLimit;
  const QString text = withText ? CopyText(*InfoList1, i, Form, CurrentViewMode()) : QString();
  // The clipboard takes ownership of the object, so it is not deleted here. The bytes go in before
  // the message about the missing text, which therefore reports a copy already made.
  QGuiApplication::clipboard()->setMimeData(BlockMimeData({block.Data, block.Size}, block.Comment, text));
  if (!withText) FDialogs.ShowMessage(CopiedBytesOnlyText(i, block.Size, kCopyTextLimit));
}

void TForm1::PasteBlock() { Paste(TPasteForm::Text, false); }

void TForm1::PasteBlockAs() {
  const int32_t i = CurrentIndex();
  if (i < 0 || i > InfoList1->Count()) return;
  // Tested before the question, so that nobody picks a form for a paste that cannot happen.
  // Paste() tests again because PasteBlock() comes to it directly.
  if (!CheckEditable()) return;
  const std::optional<int> chosen =
      FDialogs.Choose(PasteAsQuestion(), PasteFormNames(), static_cast<int>(FPasteAsForm));
  if (!chosen) return;
  FPasteAsForm = static_cast<TPasteForm>(*chosen);
  // With TextOnly set, the chosen form is applied even when the clipboard also holds files, raw
  // bytes or a picture, which would otherwise be taken first.
  Paste(FPasteAsForm, true);
}

void TForm1::Paste(TPasteForm Form, bool TextOnly) {
  const int32_t i = CurrentIndex();
  if (i < 0 || i > InfoList1->Count()) return;
  if (!CheckEditable()) return;
  // The object belongs to the clipboard and may be null; an empty TIncoming then has the kind
  // Nothing and ends in the message that there is nothing to paste.
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  InsertIncoming(i, mime != nullptr ? ReadIncoming(*mime, Form, TextOnly) : TIncoming(),
                 PastedText(i));
}

void TForm1::InsertIncoming(int32_t Index, const TIncoming& In, const QString& DoneText) {
  if (In.Kind == TIncoming::Files) return InsertFiles(Index, In.Paths);
  if (In.Kind == TIncoming::Nothing) return FDialogs.ShowMessage(NothingToPasteText());
  // Negative means that the block went in; otherwise it is the index of an equal block already in
  // the list, and nothing was added.
  int32_t equal = -1;
  {
    // The inner scope ends the progress display before Finish() reports the result.
    const std::unique_ptr<TWork> work = FDialogs.StartWork(ReadingFileText());
    equal = InsertBytes(Index, BlockOf(In.Bytes), In.Comment,
                              [&](int64_t Done, int64_t Total) { work->Progress(Done, Total); });
  }
  // Past the new block, so that the next one follows it, as typed text follows a cursor.
  if (equal < 0) UpDown1->SetPosition(Index + 1);
  // When an equal block was found the position has not moved, and the text names that block
  // instead of DoneText.
  Finish(equal >= 0 ? NotAddedText(Index, equal) : DoneText);
}

// Works in two passes: the first sorts out the files that cannot be read and adds up the sizes for
// the progress, the second inserts the rest one after another. A file that fails in either pass
// joins the refused ones with its reason, and the others still go in.
void TForm1::InsertFiles(int32_t Index, const QStringList& Files) {
  CheckRange(Index, 0, InfoList1->Count());
  if (!CheckEditable()) return;
  // Each file is looked at before any is read: what cannot be read is named, not tried.
  std::vector<TRefusedFile> refused;
  QStringList readable;
  std::vector<int64_t> sizes;
  for (const QString& file : Files) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(ToPath(file), error);
    // A failed status is not refused here: it falls through to the opening below, whose exception
    // supplies the reason. A pipe or a device is refused unopened, since opening or reading one
    // could block.
    if (std::filesystem::is_directory(status)) {
      refused.push_back({file, FolderReasonText()});
    } else if (!error && !std::filesystem::is_regular_file(status)) {
      refused.push_back({file, NotARegularFileReasonText()});
    } else {
      try {
        TFileStream stream(ToPath(file), TFileMode::OpenRead);
        // Size() may raise, so it comes before the file is added to readable. Both lists then grow
        // together, and sizes[f] is the size of readable[f].
        sizes.push_back(stream.Size());
        readable << file;
      } catch (...) {
        refused.push_back({file, ReasonText(std::current_exception())});
      }
    }
  }
  int64_t total = 0;
  for (const int64_t size : sizes) total += size;

  QStringList inserted;
  // Moves on only after a file went in, so that refused files leave no gap. From Index 5, with the
  // second of three files equal to a block in the list, the first lands at 5, the third at 6, and
  // at ends as 7.
  int32_t at = Index;
  {
    // The files go in as one step of the undo history, undone together.
    TStepScope step(*this, InsertFilesStepCaption(Index, static_cast<int>(readable.size())),
                    Index);
    // Declared after the step, so it is destroyed first: the progress display is gone when the
    // undo step closes.
    const std::unique_ptr<TWork> work = FDialogs.StartWork(ReadingFileText());
    int64_t before = 0;
    for (qsizetype f = 0; f < readable.size(); ++f) {
      const QString& file = readable[f];
      try {
        const int32_t equal = InsertFileAt(
            at, ToPath(file), FromQString(QFileInfo(file).fileName()),
            [&](int64_t Done, int64_t) { work->Progress(before + Done, total); });
        if (equal >= 0) {
          refused.push_back({file, EqualBlockReasonText(equal)});
        } else {
          inserted << file;
          ++at;
        }
      } catch (...) {
        refused.push_back({file, ReasonText(std::current_exception())});
      }
      // Added for refused files too, since total counts them. Sizes 10, 20 and 30 start their
      // files at 0, 10 and 30 of 60.
      before += sizes[static_cast<size_t>(f)];
    }
  }
  UpDown1->SetPosition(at);
  // The short text fits only one file inserted and none refused; any other outcome, even no file
  // at all, gets the text that lists both groups.
  Finish(inserted.size() == 1 && refused.empty() ? InsertedFileText(Index, inserted[0])
                                                 : InsertedFilesText(Index, inserted, refused));
}

}  // namespace karometto
