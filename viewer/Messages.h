// Messages.h: every text that the window tells or asks the user, in one place: what a
// command did, what it asks first, what opening and saving the data file found, the notes
// that stand in its fields, and what a long work says while it goes on. The captions of the
// controls stay with the controls (Form1.cpp); errors are worded by ErrorText.h.
//
// Texts are built with CR LF line breaks, as the boxes show them; a path or a file name
// stands on a line of its own between empty lines.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "infolist/DataFile.h"

namespace karometto {

// PathText() shows a path of the file system as the user knows it.
QString PathText(const std::filesystem::path& Path);

// ---- The commands ----

// IndexText() names index Index: "インデックス番号 " and the index.
QString IndexText(int32_t Index);
// InsertedText() tells that a typed block went to index Index.
QString InsertedText(int32_t Index);
// NotAddedText() tells that a block for index Index was not added, because block Equal
// holds the same bytes and duplicates are not allowed.
QString NotAddedText(int32_t Index, int32_t Equal);
// AddAgainQuestionText() asks whether to add what the data field shows though nothing was
// typed into it: at a block (AtBlock), a copy of the block Index; else an empty block.
QString AddAgainQuestionText(int32_t Index, bool AtBlock);
// DeleteQuestionText() asks whether to delete block Index, saying when the deletion cannot
// be undone (Final: the block is too big to keep); DeletedText() tells it was deleted.
QString DeleteQuestionText(int32_t Index, bool Final = false);
QString DeletedText(int32_t Index);
// InsertFileText() announces that a file's bytes will go to index Index;
// InsertedFileText() tells that the file Path went there.
QString InsertFileText(int32_t Index);
QString InsertedFileText(int32_t Index, const QString& Path);
// SaveBlockText() announces that block Index will be written to a file; SavedBlockText()
// tells that it was written to Path.
QString SaveBlockText(int32_t Index);
QString SavedBlockText(int32_t Index, const QString& Path);
// ReplaceFileQuestionText() asks whether to replace the existing file Path.
QString ReplaceFileQuestionText(const QString& Path);
// RemoveDuplicatesQuestionText() asks whether to remove the blocks Going (each equal to an
// earlier block) by unticking "重複文字列"; RemovedDuplicatesText() tells they went.
QString RemoveDuplicatesQuestionText(const std::vector<int32_t>& Going, bool Final = false);
QString RemovedDuplicatesText(const std::vector<int32_t>& Going);

// ---- Undo and redo ----

// The names of the steps of the undo history.
QString InsertStepCaption(int32_t Index);
QString InsertFilesStepCaption(int32_t Index, int Files);
QString DeleteStepCaption(int32_t Index);
QString CommentStepCaption(int32_t Index);
QString BinaryOperationStepCaption(bool Checked);
QString AllowOverlappingStepCaption(bool Checked);
// UndoCaptionText() and RedoCaptionText() are the captions of the commands, with the step
// they would take back or make again (Step, empty when none).
QString UndoCaptionText(const QString& Step);
QString RedoCaptionText(const QString& Step);
// PreparingUndoText() is said while the window reads the list to know the state that its
// undo history starts from.
QString PreparingUndoText();
// HistoryNotKeptText() says that the undo history cannot be kept in its file File, and
// why (Reason): the steps of this window cannot be undone after it closes.
QString HistoryNotKeptText(const std::filesystem::path& File, const QString& Reason);
// HistorySetAsideText() says that the history File could not be read whole and was kept
// as Aside; HistoryStaleText() that it no longer fits the data file, changed by another
// program, so that its steps cannot be undone.
QString HistorySetAsideText(const std::filesystem::path& File, const std::filesystem::path& Aside);
QString HistoryStaleText(const std::filesystem::path& File);
// HistoryMismatchText() says that an undo or a redo found the list otherwise than its step
// expected, so that the history starts anew from the list as it is.
QString HistoryMismatchText();

// ---- The display ----

// CountText() is the block count of Label6: "of  " and the count.
QString CountText(int32_t Count);
// SizeLineText() is the size line of Label3: the size of the data shown (Block: of one
// block; Whole: of the file image or of all data) and the size of the view in the box, both
// in bytes; a DisplaySize of -1 says that the view is still being counted.
enum class TSizeKind { Block, Whole };
QString SizeLineText(TSizeKind Kind, int64_t DataSize, int64_t DisplaySize);

// The notes that Edit2 shows, in grey, at index -1 (the file image) and at Count (all
// data in one run).
QString ImageNoteText();
QString AllDataNoteText();
// ShortenedEdit1Tip() says, over a shortened data field, that it shows only the beginning;
// ShortenedEdit1Note(), under it, also where the whole block is seen.
QString ShortenedEdit1Tip();
QString ShortenedEdit1Note();
// ShortenedEdit1Text() says why Enter in a shortened Edit1 adds nothing.
QString ShortenedEdit1Text(int32_t Index);
// TypingTip() says, over a field that holds typing, how to enter it or drop it.
QString TypingTip();
// NoTextEdit1Note() stands in the empty data field, and NoTextEdit1Text() answers Enter
// there, while "バイナリ表記文字列" is unticked and block Index holds binary bytes, which no
// plain text gives back.
QString NoTextEdit1Note();
QString NoTextEdit1Text(int32_t Index);
// IncompletePictureNote() says under the picture that only part of it could be read;
// IncompletePictureText() says the same naming the picture file Name.
QString IncompletePictureNote();
QString IncompletePictureText(const QString& Name);
// PictureScaleTip() is the tip of "等倍表示" while a picture larger than its area shows
// scaled to Percent % of its size, or at 100 %.
QString PictureScaleTip(int Percent);

// ---- Long work ----

QString LoadingDataFileText();
QString SavingDataFileText();
QString ReadingFileText();
// Said while a large block is read once to know how to show it.
QString ReadingBlockText();

// ---- The data file ----

// OpenNotices() gives one message for each thing Open() found that the user must know:
// a damaged file, recovered edits, a torn or damaged journal, a journal set aside, a file
// opened for reading only and why, edits that no journal protects. Journal is the file's
// journal. Empty when all went as usual.
QStringList OpenNotices(const std::filesystem::path& File, const std::filesystem::path& Journal,
                        const TOpenReport& Report);

// JournalProblemText() says that an edit was not made because the journal Journal cannot
// be written, and that edits wait until it can.
QString JournalProblemText(const std::filesystem::path& Journal, const QString& Reason);

// FoldFailedText() says that the save that was to fold a long journal into the data file
// failed, and that the edits are safe in the journal all the same.
QString FoldFailedText(const std::filesystem::path& File, const QString& Reason);

// InsertFileCancelledText() says that reading a file into block Index was cancelled and
// the list left as it was.
QString InsertFileCancelledText(int32_t Index);

// DuplicatesLoadedText() says that the loaded list holds the blocks Duplicates, each equal
// to an earlier one, and that unticking "重複文字列" would remove them.
QString DuplicatesLoadedText(const std::vector<int32_t>& Duplicates);

// SaveNotice() tells that a file found in the data file's place was kept before the save,
// because another program had put it there; empty otherwise.
QString SaveNotice(const std::filesystem::path& File, const TSaveReport& Report);

// SaveFailedText() says that the data file could not be saved, and why (Reason).
QString SaveFailedText(const std::filesystem::path& File, const QString& Reason);

// CloseWithoutSavingText() asks whether to close without saving; Journalled says whether
// the edits wait in the journal for the next start.
QString CloseWithoutSavingText(bool Journalled);

// SavedElsewhereText() tells where the list was saved instead.
QString SavedElsewhereText(const QString& Path);

// ReadOnlyTitle() is the window's title while it only reads its data file.
QString ReadOnlyTitle();
// ReadOnlyText() says why a window that only reads its data file changes nothing: another
// program uses it, it has other names, or its journal is no file of the user's (Report).
QString ReadOnlyText(const std::filesystem::path& File, const TOpenReport& Report);

// ---- The clipboard, drops and the index ----

// CopyFormNames() are the forms that "コピー形式" offers, in the order of TCopyForm; the
// first names the view mode Mode (its radio button's caption).
QStringList CopyFormNames(const QString& Mode);
QString CopyAsQuestion();
// PasteFormNames() are the ways of reading pasted text, in the order of TPasteForm.
QStringList PasteFormNames();
QString PasteAsQuestion();
// PastedText() tells that what the clipboard held went to index Index as a block;
// DroppedText() the same of what was dropped on the window.
QString PastedText(int32_t Index);
QString DroppedText(int32_t Index);
// NothingToPasteText() says that the clipboard holds nothing that can become a block.
QString NothingToPasteText();
// CopiedBytesOnlyText() says that block Index (Size bytes) was copied as its bytes alone,
// without a text form, being longer than Limit bytes.
QString CopiedBytesOnlyText(int32_t Index, int64_t Size, int64_t Limit);

// A file that was given to the window (dropped, pasted) and not inserted, and why.
struct TRefusedFile {
  QString Path;
  QString Reason;
};
// InsertedFilesText() tells that the files Paths went to the indexes from Index on, in
// order; Refused names the files that were not inserted, and why. Either may be empty.
QString InsertedFilesText(int32_t Index, const QStringList& Paths,
                          const std::vector<TRefusedFile>& Refused);
// The reasons for a file not inserted.
QString FolderReasonText();
QString NotARegularFileReasonText();
QString EqualBlockReasonText(int32_t Equal);

// GoToQuestionText() asks for an index from -1 to Count; NoIndexText() says that Text is
// no index.
QString GoToQuestionText(int32_t Count);
QString NoIndexText(const QString& Text);

// ---- The block list and find ----

// TextKindNames() are the ways of reading a typed pattern, in the order of TTextKind.
QStringList TextKindNames();
// BlockListTitle() is the block list's title; BlockListFilterHint() stands in its empty
// filter field.
QString BlockListTitle();
QString BlockListFilterHint();
// BlockListCountText() says how many of All blocks the list shows.
QString BlockListCountText(int Shown, int All);
// FilteringText() says that the block list is being filtered.
QString FilteringText();
// FilterStoppedText() says that the filter's search was stopped, and every row is shown.
QString FilterStoppedText();

// ExportFormatQuestion() asks in which format to export the list, ExportFormatNames()
// being the answers (CSV in UTF-8, CSV in the code page, JSON); ExportDataQuestion() asks
// in which form the blocks' bytes go with it, ExportDataNames() being the answers in the
// order of TExportData.
QString ExportFormatQuestion();
QStringList ExportFormatNames();
QString ExportDataQuestion();
QStringList ExportDataNames();
// ExportingText() says that the list is being exported; ExportStoppedText() that the user
// stopped it and File was left as it was; ExportedText() that Count blocks went to File.
QString ExportingText();
QString ExportStoppedText(const QString& File);
QString ExportedText(int32_t Count, const QString& File);

// FindTitle() is the find window's title; SearchPlaceNames() the places it searches, in
// the order of TSearchIn.
QString FindTitle();
QStringList SearchPlaceNames();
// FindingText() says that a search goes on; FindStoppedText() that the user stopped it.
QString FindingText();
QString FindStoppedText();
// NotFoundText() says that Pattern was not found anywhere.
QString NotFoundText(const QString& Pattern);
// FoundText() says where a match was found: in block Index's data or comment, Offset
// bytes from its start; Wrapped tells that the search went on from the other end of the
// list (Forward: from the start).
QString FoundText(int32_t Index, bool InComment, int64_t Offset, bool Wrapped, bool Forward);

}  // namespace karometto
