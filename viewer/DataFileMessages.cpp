/*
 * Words the messages about opening, saving and closing the data file, from the reports that these
 * steps give. The functions only build text: showing it, and acting on the answer, is the caller's
 * part. Paths and reasons are set off by blank lines.
 */
#include "DataFileMessages.h"

#include <QFile>

namespace karometto {
namespace {

const QString kBreak = QStringLiteral("\r\n\r\n");

QString Quoted(const std::filesystem::path& Path) { return kBreak + PathText(Path) + kBreak; }

}  // namespace

QString PathText(const std::filesystem::path& Path) {
  // The path's own bytes are decoded as Qt decodes file names, so that a name outside ASCII reads
  // as it does elsewhere in the window.
  return QFile::decodeName(QByteArray::fromStdString(Path.string()));
}

// The conditions are tested one by one, not as alternatives, so one opening can give several
// notices, in this order; an ordinary opening gives an empty list.
QStringList OpenNotices(const std::filesystem::path& File, const TOpenReport& Report) {
  QStringList notices;
  if (Report.InUse) {
    // The process number is added only when it is known, that is above 0.
    const QString holder = Report.HolderPid > 0
                               ? QStringLiteral(" (プロセス番号 ") + QString::number(Report.HolderPid) +
                                     QStringLiteral(")")
                               : QString();
    notices << QStringLiteral("データファイル") + Quoted(File) + QStringLiteral("は他のプログラム") +
                   holder +
                   QStringLiteral("が編集中です。読み取り専用で開きます。このウィンドウではデータを"
                                  "変更できず、終了する時にも保存しません。");
  }
  if (Report.Damaged)
    notices << QStringLiteral("データファイル") + Quoted(File) +
                   QStringLiteral("を読み込めませんでした。このファイルは消さずに、"
                                  "次の保存の前に名前を変えて残します。");
  // Recovered edits and a torn last record come from the same unsaved ending and share one notice:
  // 3 recovered edits and a torn tail give the opening sentence, then the count, then the loss of
  // the last edit.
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
  if (!Report.SetAsideJournal.empty())
    notices << QStringLiteral("データファイル") + Quoted(File) +
                   QStringLiteral("は前回の終了の後に置き換えられていたため、保存されなかった"
                                  "編集の記録は適用せず、") +
                   Quoted(Report.SetAsideJournal) + QStringLiteral("として残しました。");
  // The list is still open in this case; the notice tells what a crash would now cost and ends
  // with the reason.
  if (!Report.JournalError.empty())
    notices << QStringLiteral("編集の記録ファイル") +
                   Quoted(TDataFile::JournalNameFor(File)) +
                   QStringLiteral("を作れないため、異常終了した時には前回の保存以降の編集が"
                                  "失われます。") +
                   kBreak + QString::fromStdString(Report.JournalError);
  return notices;
}

QString SaveNotice(const std::filesystem::path& File, const TSaveReport& Report) {
  // A null string means that there is nothing to tell, so the caller must test for it before
  // showing a message.
  if (!Report.Replaced) return {};
  return QStringLiteral("データファイル") + Quoted(File) +
         QStringLiteral("は、読み込んだ後に他のプログラムによって置き換えられていました。"
                        "そのファイルを") +
         Quoted(Report.KeptFile) + QStringLiteral("として残し、このウィンドウのリストを保存しました。");
}

// The last sentence offers three ways on: trying again, saving elsewhere, or closing without
// saving. The dialog that shows this text has to offer the same three.
QString SaveFailedText(const std::filesystem::path& File, const QString& Reason) {
  return QStringLiteral("データファイル") + Quoted(File) + QStringLiteral("に保存できませんでした。") +
         kBreak + Reason + kBreak +
         QStringLiteral("もう一度試すか、別の場所に保存するか、保存せずに終了するかを選んでください。");
}

// Journalled decides what the user is told to expect: with a record of the edits they come back at
// the next start, without one they are lost. A wrong value here would mislead that decision.
QString CloseWithoutSavingText(bool Journalled) {
  return QStringLiteral("保存せずに終了しますか?") + kBreak +
         (Journalled ? QStringLiteral("前回の保存以降の編集はデータファイルに書き込まれませんが、"
                                      "編集の記録に残っているので、次に起動した時に復元されます。")
                     : QStringLiteral("前回の保存以降の編集はすべて失われます。"));
}

QString SavedElsewhereText(const QString& Path) {
  return QStringLiteral("リストを") + kBreak + Path + kBreak + QStringLiteral("に保存しました。");
}

QString ReadOnlyText(const std::filesystem::path& File) {
  return QStringLiteral("データファイル") + Quoted(File) +
         QStringLiteral("は他のプログラムが編集中のため、このウィンドウは読み取り専用です。"
                        "データもコメントも変更できません。");
}

QString ShortenedEdit1Text(int32_t Index) {
  return QStringLiteral("インデックス番号 ") + QString::number(Index) +
         QStringLiteral(" のデータは長いため、データ入力欄には先頭の一部だけを表示しています。"
                        "一部だけのデータを追加しないよう、この表示からは追加しません。");
}

}  // namespace karometto
