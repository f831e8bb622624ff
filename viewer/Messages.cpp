/*
 * Builds the Japanese texts that the window, its dialogs and its undo captions show, each from the
 * values passed in, without showing anything or changing any state. Longer texts are assembled
 * from a few shared pieces: IndexText() names a block, BlocksText() a set of blocks, and Quoted()
 * sets a path apart as its own paragraph. OpenNotices() turns the report of an opened data file
 * into separate messages and borrows ReadOnlyText() for one of them. Functions that return a list
 * of choices fix their order, and ExportBlockList() acts on the chosen position, so reordering
 * such a list changes what a choice does.
 */
#include "Messages.h"

#include <QFile>
#include <QLocale>

namespace karometto {
namespace {

// Two line ends make a blank line, so whatever follows starts a new paragraph. The functions below
// rely on it being constructed, so they must not run from another file's static initialiser.
const QString kBreak = QStringLiteral("\r\n\r\n");

// The breaks on both sides let a sentence run on around the path: the text before it ends in
// mid-sentence and the text after it begins with a particle.
QString Quoted(const std::filesystem::path& Path) { return kBreak + PathText(Path) + kBreak; }

// A number with the thousands separators of the user's language.
QString Number(int64_t Value) { return QLocale::system().toString(static_cast<qlonglong>(Value)); }

// "N 個 (インデックス番号 a, b, c)": how many blocks, and which, the first few of them.
QString BlocksText(const std::vector<int32_t>& Indexes) {
  // At most this many indexes are spelled out, so that a list with thousands of duplicates still
  // fits a message box.
  constexpr size_t kNamed = 10;
  // The count gets the user's thousands separators, while the indexes below are plain digits,
  // which keeps the commas between them unambiguous.
  QString text = Number(static_cast<int64_t>(Indexes.size())) + QStringLiteral(" 個 (インデックス番号 ");
  for (size_t k = 0; k < Indexes.size() && k < kNamed; ++k)
    text += (k == 0 ? QString() : QStringLiteral(", ")) + QString::number(Indexes[k]);
  // With 12 indexes the loop names the first 10 and this adds "ほか 2 個"; with exactly 10 nothing is
  // added. The subtraction is unsigned and relies on this test to stay above zero.
  if (Indexes.size() > kNamed)
    text += QStringLiteral(" ほか ") + Number(static_cast<int64_t>(Indexes.size() - kNamed)) +
            QStringLiteral(" 個");
  return text + QStringLiteral(")");
}

}  // namespace

// Goes through the bytes of the name and Qt's file name decoding, so a path reads here as it does
// elsewhere in Qt. The result is for display; bytes that do not decode are not kept.
QString PathText(const std::filesystem::path& Path) {
  return QFile::decodeName(QByteArray::fromStdString(Path.string()));
}

// Plain digits without separators, also for the two positions that are no block: -1 and the count.
QString IndexText(int32_t Index) { return QStringLiteral("インデックス番号 ") + QString::number(Index); }

QString InsertedText(int32_t Index) {
  return IndexText(Index) + QStringLiteral(" の位置にデータを追加しました。");
}

// Index is where the data was to go, Equal is where the same data already stands; swapping them
// would send the user to the wrong block.
QString NotAddedText(int32_t Index, int32_t Equal) {
  return IndexText(Index) + QStringLiteral(" の位置にデータを追加しませんでした。同じデータが既に") +
         IndexText(Equal) + QStringLiteral(" にあり、重複文字列は許可されていません。");
}

// Two cases where adding may be a slip: the input field is empty (AtBlock false), or it still
// shows the block at Index unchanged (AtBlock true). The second wording has to say that a copy
// will be added.
QString AddAgainQuestionText(int32_t Index, bool AtBlock) {
  if (!AtBlock)
    return QStringLiteral("データ入力欄には何も入力されていません。") + IndexText(Index) +
           QStringLiteral(" の位置に空のデータを追加しますか?");
  return QStringLiteral("データ入力欄は") + IndexText(Index) +
         QStringLiteral(" のデータを表示したままです。同じデータを ") + IndexText(Index) +
         QStringLiteral(" の位置にもう一度追加しますか?");
}

// Said before an edit that takes out more than the undo history keeps.
const QString kFinal = QStringLiteral("このデータは大きいため、削除すると元に戻せません。");

// Final puts the warning that undo is impossible ahead of the question, so it is read before the
// answer is given.
QString DeleteQuestionText(int32_t Index, bool Final) {
  return (Final ? kFinal + kBreak : QString()) + IndexText(Index) +
         QStringLiteral(" の位置のデータを削除しますか?");
}

QString DeletedText(int32_t Index) {
  return IndexText(Index) + QStringLiteral(" の位置のデータを削除しました。");
}

QString InsertFileText(int32_t Index) {
  return IndexText(Index) + QStringLiteral(" の位置にファイルのデータ追加します。");
}

QString InsertedFileText(int32_t Index, const QString& Path) {
  return IndexText(Index) + QStringLiteral(" の位置にファイル") + kBreak + Path + kBreak +
         QStringLiteral("のデータを追加しました。");
}

QString SaveBlockText(int32_t Index) {
  return IndexText(Index) + QStringLiteral(" の位置のデータをファイルに保存します。");
}

QString SavedBlockText(int32_t Index, const QString& Path) {
  return IndexText(Index) + QStringLiteral(" の位置のデータをファイル") + kBreak + Path + kBreak +
         QStringLiteral("に追加しました。");
}

QString ReplaceFileQuestionText(const QString& Path) {
  return QStringLiteral("ファイル") + kBreak + Path + kBreak +
         QStringLiteral("は既に存在します。置き換えますか?");
}

// Going holds the blocks that would be removed, not the earlier equal ones that stay. The warning
// goes between that list and the closing question.
QString RemoveDuplicatesQuestionText(const std::vector<int32_t>& Going, bool Final) {
  return QStringLiteral("「重複文字列」のチェックを外すと、前にあるデータと同じデータ ") +
         BlocksText(Going) + QStringLiteral(" が、コメントと共にリストから削除されます。") +
         kBreak + (Final ? kFinal + kBreak : QString()) + QStringLiteral("削除しますか?");
}

// The step captions are noun phrases without a full stop, so that they fit after a prefix:
// DeleteStepCaption(5) passed to UndoCaptionText() gives "元に戻す: インデックス番号 5 の削除".
QString InsertStepCaption(int32_t Index) {
  return IndexText(Index) + QStringLiteral(" へのデータの追加");
}

QString InsertFilesStepCaption(int32_t Index, int Files) {
  return IndexText(Index) + QStringLiteral(" へのファイル ") + QString::number(Files) +
         QStringLiteral(" 個の追加");
}

QString DeleteStepCaption(int32_t Index) { return IndexText(Index) + QStringLiteral(" の削除"); }

QString CommentStepCaption(int32_t Index) {
  return IndexText(Index) + QStringLiteral(" のコメントの変更");
}

// Checked is the state that the step sets, not the one it replaces.
QString BinaryOperationStepCaption(bool Checked) {
  return Checked ? QStringLiteral("「バイナリ表記文字列」のチェック")
                 : QStringLiteral("「バイナリ表記文字列」のチェックを外す");
}

QString AllowOverlappingStepCaption(bool Checked) {
  return Checked ? QStringLiteral("「重複文字列」のチェック")
                 : QStringLiteral("「重複文字列」のチェックを外す");
}

// An empty Step gives the bare verb without the colon, for when there is no step to name.
QString UndoCaptionText(const QString& Step) {
  return Step.isEmpty() ? QStringLiteral("元に戻す") : QStringLiteral("元に戻す: ") + Step;
}

QString RedoCaptionText(const QString& Step) {
  return Step.isEmpty() ? QStringLiteral("やり直し") : QStringLiteral("やり直し: ") + Step;
}

QString PreparingUndoText() { return QStringLiteral("元に戻す操作の準備をしています..."); }

// Reason comes last in its own paragraph, so its wording need not fit into the sentence. The same
// layout serves the other failure texts here.
QString HistoryNotKeptText(const std::filesystem::path& File, const QString& Reason) {
  return QStringLiteral("元に戻す操作の履歴を") + Quoted(File) +
         QStringLiteral("に保存できません。このウィンドウの編集は、ウィンドウを閉じると元に戻せなく"
                        "なります。") +
         kBreak + Reason;
}

// File is the name the history had and Aside the name under which it is now kept; the text
// promises that nothing was deleted.
QString HistorySetAsideText(const std::filesystem::path& File, const std::filesystem::path& Aside) {
  return QStringLiteral("元に戻す操作の履歴") + Quoted(File) +
         QStringLiteral("を読み込めませんでした。このファイルは消さずに") + Quoted(Aside) +
         QStringLiteral("として残し、履歴を新しく始めます。");
}

// For a data file that another program changed between sessions. HistoryMismatchText() covers the
// other case, where the list itself does not fit the history.
QString HistoryStaleText(const std::filesystem::path& File) {
  return QStringLiteral("データファイルが前回の終了の後に他のプログラムで変更されたため、元に戻す操作の"
                        "履歴") +
         Quoted(File) + QStringLiteral("は使えません。前回までの編集は元に戻せません。");
}

QString HistoryMismatchText() {
  return QStringLiteral("リストが元に戻す操作の履歴と合いません。履歴は現在のリストから新しく"
                        "始めます。");
}

QString RemovedDuplicatesText(const std::vector<int32_t>& Going) {
  return QStringLiteral("前にあるデータと同じデータ ") + BlocksText(Going) +
         QStringLiteral(" を、コメントと共に削除しました。");
}

// Says that the duplicates were kept and the box was ticked for them, and warns that clearing it
// removes them, which is the step RemoveDuplicatesQuestionText() asks about.
QString DuplicatesLoadedText(const std::vector<int32_t>& Duplicates) {
  return QStringLiteral("このデータファイルには、前にあるデータと同じデータが ") +
         BlocksText(Duplicates) +
         QStringLiteral(" あります。すべてそのまま読み込み、「重複文字列」にチェックを付けました。") +
         kBreak +
         QStringLiteral("チェックを外すと、これらのデータはコメントと共に削除されます (削除の前に確認します)。");
}

QString CountText(int32_t Count) { return QStringLiteral("of  ") + QString::number(Count); }

// A negative DisplaySize means that the size is still being counted; zero is a real size. Block,
// 1200 and -1 give "データサイズ = 1200 Bytes" followed by "数えています…", while any other Kind gets the
// shorter label "サイズ".
QString SizeLineText(TSizeKind Kind, int64_t DataSize, int64_t DisplaySize) {
  return (Kind == TSizeKind::Block ? QStringLiteral("データ     データサイズ = ")
                                   : QStringLiteral("データ     サイズ = ")) +
         QString::number(DataSize) + QStringLiteral(" Bytes,    表示サイズ = ") +
         (DisplaySize < 0 ? QStringLiteral("数えています…")
                          : QString::number(DisplaySize) + QStringLiteral(" Bytes"));
}

// Shown for index -1, where Home() goes; AllDataNoteText() is its counterpart for the index equal
// to the count, where End() goes.
QString ImageNoteText() {
  return QStringLiteral(
      "インデックスが、-1 の時は、データファイルに保存される時のファイルイメージを表わします。");
}

QString AllDataNoteText() {
  return QStringLiteral(
      "インデックスが、データ数 (Count) の時は、全データの連続したイメージを表わします。");
}

QString ShortenedEdit1Tip() {
  return QStringLiteral("長いデータなので、先頭の一部だけを表示しています。");
}

QString ShortenedEdit1Note() {
  return QStringLiteral("データ入力欄は先頭だけの表示です。全体は下の表示欄で見られます。");
}

// Explains why adding is refused while the field shows a shortened block: the field holds the
// beginning alone, and adding it would store truncated data as if it were whole.
QString ShortenedEdit1Text(int32_t Index) {
  return IndexText(Index) +
         QStringLiteral(" のデータは長いため、データ入力欄には先頭の一部だけを表示しています。"
                        "一部だけのデータを追加しないよう、この表示からは追加しません。");
}

QString TypingTip() {
  return QStringLiteral("入力した内容はまだ確定していません。Enter で確定し、Esc で元に戻します。");
}

// The short form for a note; NoTextEdit1Text() gives the full explanation with the index and says
// how to make the data editable.
QString NoTextEdit1Note() {
  return QStringLiteral("バイナリのバイトを含むため、「バイナリ表記文字列」をチェックすると表示します");
}

QString NoTextEdit1Text(int32_t Index) {
  return IndexText(Index) +
         QStringLiteral(" のデータにはバイナリのバイトがあり、テキストでは表せないため、データ入力欄には"
                        "表示していません。「バイナリ表記文字列」をチェックすると、バイナリ表記で表示して"
                        "入力できます。");
}

QString IncompletePictureNote() {
  return QStringLiteral("画像の一部しか読み込めませんでした。読み込めた部分だけを表示しています。");
}

QString IncompletePictureText(const QString& Name) {
  return QStringLiteral("画像ファイル「") + Name +
         QStringLiteral("」の一部しか読み込めませんでした。読み込めた部分だけを表示しています。");
}

// Percent is the scale now in use. From 100 up the tip offers to clear the box and shrink; below
// that, say 37, it shows "(37%)" and offers to tick the box for full size.
QString PictureScaleTip(int Percent) {
  if (Percent >= 100)
    return QStringLiteral("画像を等倍 (100%) で表示しています。チェックを外すと、枠に収まるように縮小します。");
  return QStringLiteral("画像を枠に収まるように縮小して (") + QString::number(Percent) +
         QStringLiteral("%) 表示しています。チェックすると等倍 (100%) で表示します。");
}

QString LoadingDataFileText() { return QStringLiteral("データファイルを読み込んでいます..."); }
QString SavingDataFileText() { return QStringLiteral("データファイルを保存しています..."); }
QString ReadingFileText() { return QStringLiteral("ファイルを読み込んでいます..."); }
QString ReadingBlockText() { return QStringLiteral("データを読んでいます..."); }

// The notices are independent, so one opening can yield several, in this order: read-only, damaged
// data file, recovered edits, journal not applied in full, journal not creatable. A clean opening
// gives an empty list. Journal is the journal's usual name; where a set-aside one went is in
// Report.
QStringList OpenNotices(const std::filesystem::path& File, const std::filesystem::path& Journal,
                        const TOpenReport& Report) {
  QStringList notices;
  // A non-empty ReadOnlyReason decides whether the notice appears, while ReadOnlyText() picks its
  // words from other fields of Report. The added sentence tells the user what being read-only
  // means for this window.
  if (!Report.ReadOnlyReason.empty())
    notices << ReadOnlyText(File, Report) +
                   QStringLiteral("読み取り専用で開きます。このウィンドウではデータを変更できず、"
                                  "終了する時にも保存しません。");
  if (Report.Damaged)
    notices << QStringLiteral("データファイル") + Quoted(File) +
                   QStringLiteral("を読み込めませんでした。このファイルは消さずに、"
                                  "次の保存の前に名前を変えて残します。");
  // A torn tail is reported even when no edit was recovered, since one edit was still lost. With 3
  // recovered edits and a torn tail, both sentences follow the same opening.
  if (Report.RecoveredEdits > 0 || Report.TornTail) {
    QString text = QStringLiteral("データファイル") + Quoted(File) +
                   QStringLiteral("は、前回保存されずに終了していました。");
    if (Report.RecoveredEdits > 0)
      text += QStringLiteral("保存されなかった編集 ") + QString::number(Report.RecoveredEdits) +
              QStringLiteral(" 件を編集の記録から復元しました。");
    if (Report.TornTail)
      text += QStringLiteral("最後の編集 1 件は記録が途中で切れていたため、復元できませんでした。");
    notices << text;
  }
  // The test is != 0 and not > 0 because a negative UnreadEdits means that the number of lost
  // edits is unknown.
  if (Report.UnreadEdits != 0 || Report.SetAsideReason != TSetAsideReason::None) {
    // Left without a predicate on purpose: each case below completes the sentence, starting with
    // the particle は.
    QString text = QStringLiteral("データファイル") + Quoted(File) + QStringLiteral("の編集の記録") +
                   Quoted(Journal);
    switch (Report.SetAsideReason) {
      case TSetAsideReason::OtherFile:
        text += QStringLiteral("は、前回の終了の後にデータファイルが置き換えられていたため、適用しませんでした。");
        break;
      case TSetAsideReason::OtherVersion:
        text += QStringLiteral("は別のバージョンのプログラムが書いたもので、読み取れませんでした。");
        break;
      case TSetAsideReason::Unloadable:
        text += QStringLiteral("は、データファイルを読み込めなかったため、適用しませんでした。");
        break;
      // None lands here when edits went unread but no reason was set. A negative count says that
      // the journal could not be read at all; a positive one, such as 2, says how many edits were
      // not restored.
      case TSetAsideReason::Damaged:
      case TSetAsideReason::None:
        text += Report.UnreadEdits < 0
                    ? QStringLiteral("は壊れていて、読み取れませんでした。")
                    : QStringLiteral("は一部が壊れていて、編集 ") + QString::number(Report.UnreadEdits) +
                          QStringLiteral(" 件を復元できませんでした。");
        break;
    }
    // An empty SetAsideJournal means that the journal was not renamed, so the text says that it
    // stays where it is rather than naming a new file.
    text += Report.SetAsideJournal.empty()
                ? QStringLiteral("記録はそのまま残してあります。")
                : QStringLiteral("記録は消さずに") + Quoted(Report.SetAsideJournal) +
                      QStringLiteral("として残しました。");
    notices << text;
  }
  // Unlike the problems above, this concerns edits still to come: without a journal, those made
  // since the last save would not survive a crash.
  if (!Report.JournalError.empty())
    notices << QStringLiteral("編集の記録ファイル") + Quoted(Journal) +
                   QStringLiteral("を作れないため、異常終了した時には前回の保存以降の編集が"
                                  "失われます。") +
                   kBreak + QString::fromStdString(Report.JournalError);
  return notices;
}

// Here the edit was refused, because one that is not in the journal could be lost. In
// FoldFailedText() it is the save that failed, and the edits remain in the journal.
QString JournalProblemText(const std::filesystem::path& Journal, const QString& Reason) {
  return QStringLiteral("編集の記録ファイル") + Quoted(Journal) +
         QStringLiteral("に書き込めないため、この編集は行いませんでした。記録に書き込めない編集は、"
                        "異常終了や停電で失われるからです。書き込めるようになれば、編集を続けられます。") +
         kBreak + Reason;
}

QString FoldFailedText(const std::filesystem::path& File, const QString& Reason) {
  return QStringLiteral("編集の記録が大きくなったため、データファイル") + Quoted(File) +
         QStringLiteral("に保存しようとしましたが、保存できませんでした。編集は記録に残っているので、"
                        "失われません。") +
         kBreak + Reason;
}

QString InsertFileCancelledText(int32_t Index) {
  return IndexText(Index) + QStringLiteral(" の位置へのファイルの読み込みを取り消しました。リストは元のままです。");
}

// Returns an empty string when no other program replaced the file, so a caller can test the result
// to see whether there is anything to say.
QString SaveNotice(const std::filesystem::path& File, const TSaveReport& Report) {
  if (!Report.Replaced) return {};
  return QStringLiteral("データファイル") + Quoted(File) +
         QStringLiteral("は、読み込んだ後に他のプログラムによって置き換えられていました。"
                        "そのファイルを") +
         Quoted(Report.KeptFile) + QStringLiteral("として残し、このウィンドウのリストを保存しました。");
}

// The last paragraph names three ways on: try again, save elsewhere, or quit without saving. The
// choices offered with this text have to match them.
QString SaveFailedText(const std::filesystem::path& File, const QString& Reason) {
  return QStringLiteral("データファイル") + Quoted(File) + QStringLiteral("に保存できませんでした。") +
         kBreak + Reason + kBreak +
         QStringLiteral("もう一度試すか、別の場所に保存するか、保存せずに終了するかを選んでください。");
}

// Journalled decides what quitting costs. When true, the edits stay in the journal and come back
// at the next start; when false, they are lost, so a wrong value here would mislead the user about
// their data.
QString CloseWithoutSavingText(bool Journalled) {
  return QStringLiteral("保存せずに終了しますか?") + kBreak +
         (Journalled ? QStringLiteral("前回の保存以降の編集はデータファイルに書き込まれませんが、"
                                      "編集の記録に残っているので、次に起動した時に復元されます。")
                     : QStringLiteral("前回の保存以降の編集はすべて失われます。"));
}

QString SavedElsewhereText(const QString& Path) {
  return QStringLiteral("リストを") + kBreak + Path + kBreak + QStringLiteral("に保存しました。");
}

// Ending in the program's name, which the desktop would otherwise add to the title again.
QString ReadOnlyTitle() { return QStringLiteral("[読み取り専用] カロメット"); }

// The causes are tested in order and the first that fits is told, so a file that is both in use
// and hard-linked is reported as in use. The text also opens the read-only notice of
// OpenNotices(), which appends its own sentences.
QString ReadOnlyText(const std::filesystem::path& File, const TOpenReport& Report) {
  QString why;
  if (Report.InUse && Report.InUseByReader) {
    why = QStringLiteral("は他のプログラムが読み込み中です。");
  } else if (Report.InUse) {
    // The process number is left out unless positive, as the holder may be unknown.
    why = QStringLiteral("は他のプログラム") +
          (Report.HolderPid > 0 ? QStringLiteral(" (プロセス番号 ") + QString::number(Report.HolderPid) +
                                      QStringLiteral(")")
                                : QString()) +
          QStringLiteral("が編集中です。");
  } else if (Report.OtherNames > 0) {
    // The user is told to copy the file first, because saving would part the names: one would get
    // the new contents while the others keep the old file.
    why = QStringLiteral("には別の名前 (ハードリンク) が ") + QString::number(Report.OtherNames) +
          QStringLiteral(" 個あり、保存するとそれらの名前が別々のファイルになってしまいます。"
                         "編集するには、ファイルをコピーしてから開いてください。");
  } else {
    // This branch takes whatever the tests above did not, and blames the journal's name for it; a
    // new cause of read-only needs a test of its own before this one. The closing break lets
    // OpenNotices() continue in a new paragraph.
    why = QStringLiteral("の編集の記録ファイルの名前に、通常のファイルでないもの (リンク、FIFO、フォルダー) "
                         "か他のユーザーのファイルがあり、使えません。") +
          kBreak + QString::fromStdString(Report.ReadOnlyReason) + kBreak;
  }
  return QStringLiteral("データファイル") + Quoted(File) + why;
}

// Mode, the name of the current display mode, goes into the first entry. The binary notation can
// be turned back into the data, whereas the last entry drops binary bytes and so may lose some.
QStringList CopyFormNames(const QString& Mode) {
  return {QStringLiteral("表示モードの形式 (") + Mode + QStringLiteral(")"),
          QStringLiteral("バイナリ表記 (元のデータに戻せる形式)"),
          QStringLiteral("16 進数 (61 62 00)"),
          QStringLiteral("C 言語の配列"),
          QStringLiteral("Base64"),
          QStringLiteral("テキスト (Unicode、バイナリのバイトを除く)")};
}

QString CopyAsQuestion() {
  return QStringLiteral("データと共にクリップボードに入れるテキストの形式を選んでください。");
}

// The same clipboard text can give different data: "abc~00~" read as text keeps its tildes and
// digits as characters, while as binary notation the part between the tildes is a byte value.
QStringList PasteFormNames() {
  return {QStringLiteral("テキスト (文字をそのままデータに)"),
          QStringLiteral("バイナリ表記 (abc~00~)"),
          QStringLiteral("16 進数 (61 62 00)"),
          QStringLiteral("Base64")};
}

QString PasteAsQuestion() {
  return QStringLiteral("クリップボードのテキストを、どの形式のデータとして読みますか?");
}

QString PastedText(int32_t Index) {
  return IndexText(Index) + QStringLiteral(" の位置にクリップボードのデータを追加しました。");
}

QString DroppedText(int32_t Index) {
  return IndexText(Index) + QStringLiteral(" の位置にドロップされたデータを追加しました。");
}

QString NothingToPasteText() {
  return QStringLiteral("クリップボードには、データとして追加できるものがありません。");
}

// For a block whose Size exceeds Limit: the copy did succeed, but without a text form, so pasting
// into a text field may give nothing.
QString CopiedBytesOnlyText(int32_t Index, int64_t Size, int64_t Limit) {
  return IndexText(Index) + QStringLiteral(" のデータは ") + QString::number(Size) +
         QStringLiteral(" バイトあり、テキストにできる大きさ (") + QString::number(Limit) +
         QStringLiteral(" バイト) を超えるため、データのバイトだけをコピーしました。");
}

// Index is where the first file went, and the others follow in the order of Paths. Either list may
// be empty: no Paths leaves out the first part, no Refused the second, and with neither the result
// is empty.
QString InsertedFilesText(int32_t Index, const QStringList& Paths,
                          const std::vector<TRefusedFile>& Refused) {
  QString text;
  if (!Paths.isEmpty())
    text = IndexText(Index) + QStringLiteral(" の位置から、次のファイル ") +
           QString::number(Paths.size()) + QStringLiteral(" 個のデータを順に追加しました。") +
           kBreak + Paths.join(QStringLiteral("\r\n"));
  if (!Refused.empty()) {
    // The blank line separates the two parts, so it is left out when no file was added and the
    // refusals begin the text.
    if (!text.isEmpty()) text += kBreak;
    text += QStringLiteral("次のファイルは追加しませんでした。") + kBreak;
    for (size_t i = 0; i < Refused.size(); ++i) {
      // Written before each entry except the first, which leaves no line end after the last one.
      if (i > 0) text += QStringLiteral("\r\n");
      text += Refused[i].Path + QStringLiteral(" (") + Refused[i].Reason + QStringLiteral(")");
    }
  }
  return text;
}

// The reason texts carry no full stop because InsertedFilesText() puts them in parentheses after
// the path, as in "name (フォルダーです)".
QString FolderReasonText() { return QStringLiteral("フォルダーです"); }
QString NotARegularFileReasonText() { return QStringLiteral("通常のファイルではありません"); }

QString EqualBlockReasonText(int32_t Equal) {
  return QStringLiteral("同じデータが既に ") + IndexText(Equal) +
         QStringLiteral(" にあり、重複文字列は許可されていません");
}

// Names both ends, -1 and Count, as valid, matching the range that GoToIndex() checks.
QString GoToQuestionText(int32_t Count) {
  return QStringLiteral("移動先のインデックス番号を入力してください (-1 から ") +
         QString::number(Count) + QStringLiteral(" まで)。");
}

// For input that is no number at all; Text is what the user typed, trimmed by GoToIndex(). A
// number outside the range goes to CheckRange() instead.
QString NoIndexText(const QString& Text) {
  return QStringLiteral("「") + Text + QStringLiteral("」はインデックス番号として読めません。");
}

QStringList TextKindNames() {
  return {QStringLiteral("テキスト"), QStringLiteral("バイナリ表記"), QStringLiteral("UTF-8 テキスト")};
}

QString BlockListTitle() { return QStringLiteral("ブロックの一覧 - カロメット"); }

QString BlockListFilterHint() {
  return QStringLiteral("コメントとデータから絞り込む文字列");
}

// When the two are equal, the filter hides nothing and the plain total is enough; this also covers
// an empty list, "0 個のブロック". Otherwise the total comes first: 3 of 20 reads "20 個のうち 3 個".
QString BlockListCountText(int Shown, int All) {
  if (Shown == All) return QString::number(All) + QStringLiteral(" 個のブロック");
  return QString::number(All) + QStringLiteral(" 個のうち ") + QString::number(Shown) +
         QStringLiteral(" 個を表示しています");
}

QString FilteringText() { return QStringLiteral("ブロックを絞り込んでいます..."); }

QString FilterStoppedText() {
  return QStringLiteral("絞り込みの検索を中止しました。すべてのブロックを表示しています。");
}

QString ExportFormatQuestion() { return QStringLiteral("一覧を書き出す形式:"); }

// ExportBlockList() reads the position: 2 is JSON, 1 is CSV in code page bytes and anything else
// is CSV in UTF-8. Insert or move a name here and those tests have to change too.
QStringList ExportFormatNames() {
  return {QStringLiteral("CSV (UTF-8)"), QStringLiteral("CSV (コードページのバイト)"),
          QStringLiteral("JSON (UTF-8)")};
}

QString ExportDataQuestion() { return QStringLiteral("データも書き出す形式:"); }

// ExportBlockList() casts the chosen position straight to TExportData, so this order has to follow
// the values of that enumeration.
QStringList ExportDataNames() {
  return {QStringLiteral("データなし (インデックス、サイズ、コメント)"),
          QStringLiteral("バイナリ表記 (読み戻せる形)"), QStringLiteral("16進ペア (61 62 00)"),
          QStringLiteral("Base64")};
}

QString ExportingText() { return QStringLiteral("一覧を書き出しています..."); }

// Can promise an unchanged file because the export is stopped by an exception thrown inside
// SaveFileSafely(), before the save completes.
QString ExportStoppedText(const QString& File) {
  return QStringLiteral("書き出しを中止しました。ファイル") + kBreak + File + kBreak +
         QStringLiteral("は元のままです。");
}

QString ExportedText(int32_t Count, const QString& File) {
  return QString::number(Count) + QStringLiteral(" 個のブロックの一覧をファイル") + kBreak + File +
         kBreak + QStringLiteral("に書き出しました。");
}

QString FindTitle() { return QStringLiteral("検索 - カロメット"); }

QStringList SearchPlaceNames() {
  return {QStringLiteral("データ"), QStringLiteral("コメント"), QStringLiteral("データとコメント")};
}

QString FindingText() { return QStringLiteral("検索しています..."); }
QString FindStoppedText() { return QStringLiteral("検索を中止しました。"); }

QString NotFoundText(const QString& Pattern) {
  return QStringLiteral("「") + Pattern + QStringLiteral("」は見つかりませんでした。");
}

// Forward matters only when Wrapped is true, where it tells which end the search ran past. The
// wrap notice then comes before the place found, so the user learns why the index jumped backwards
// or forwards. Offset is in bytes, not characters, so in multi-byte text it can exceed the number
// of characters before the match.
QString FoundText(int32_t Index, bool InComment, int64_t Offset, bool Wrapped, bool Forward) {
  QString text;
  if (Wrapped)
    text = Forward ? QStringLiteral("末尾まで検索したので、先頭に戻って検索しました。")
                   : QStringLiteral("先頭まで検索したので、末尾に戻って検索しました。");
  text += IndexText(Index) + (InComment ? QStringLiteral(" のコメント") : QStringLiteral(" のデータ")) +
          QStringLiteral("、先頭から ") + QString::number(Offset) +
          QStringLiteral(" バイトの位置で見つかりました。");
  return text;
}

}  // namespace karometto
