/*
 * Serves the block list's table from the list itself: each cell is built when the view asks for
 * it, and the only thing kept about the list is the row count taken at the last reset.
 * ListChanged() queues one Reset() on the event loop, and until it runs the view's row count may
 * differ from the list's, so data() and setData() test the row against the list and not against
 * FRows. Edits go out through the editor callback, and drags leave as a TBlockDragData built from
 * the rows picked.
 */
#include "BlockListModel.h"

#include <QLocale>
#include <QTimer>

#include <algorithm>

#include "BlockDrag.h"
#include "QtText.h"
#include "datalist/ByteForms.h"
#include "infolist/InfoList.h"

namespace karometto {
namespace {

constexpr int kDumpShownBytes = 16;  // a dump line's worth of hexadecimal pairs
constexpr int kShownCharacters = 40;

// The bytes of a view that give at least kShownCharacters characters: two per character
// at most, and one more character cut short at the end.
constexpr size_t kViewBytes = 2 * kShownCharacters + 2;

}  // namespace

TBlockListModel::TBlockListModel(TInfoList& List, TBlockFiles& Files, QObject* Parent)
    : QAbstractTableModel(Parent), FList(List), FFiles(Files), FRows(List.Count()) {}

void TBlockListModel::SetViewMode(TViewMode Mode) {
  // Choosing the same mode again causes no repaint. A new mode changes only how the data column
  // reads, so the rows, the selection and the scroll position stay as they are.
  if (Mode == FMode) return;
  FMode = Mode;
  if (FRows > 0) emit dataChanged(index(0, DataColumn), index(FRows - 1, DataColumn));
}

void TBlockListModel::ListChanged() {
  // Many changes in one turn of the event loop cost one reset: the first queues it and the others
  // return here. With this object as the timer's context, a model destroyed in the meantime is not
  // called.
  if (FResetPending) return;
  FResetPending = true;
  QTimer::singleShot(0, this, [this] { Reset(); });
}

void TBlockListModel::Reset() {
  // Cleared before the reset signals go out, so that a change reported while the views react to
  // them queues a further reset and is not lost.
  FResetPending = false;
  beginResetModel();
  FRows = FList.Count();
  endResetModel();
}

int TBlockListModel::rowCount(const QModelIndex& Parent) const {
  return Parent.isValid() ? 0 : FRows;
}

int TBlockListModel::columnCount(const QModelIndex& Parent) const {
  return Parent.isValid() ? 0 : ColumnCount;
}

QVariant TBlockListModel::data(const QModelIndex& Index, int Role) const {
  const int32_t i = Index.row();
  // Rows past the list's end wait for the reset that ListChanged() sent.
  if (!Index.isValid() || i >= FList.Count()) return {};
  if (Role == Qt::TextAlignmentRole && (Index.column() == IndexColumn || Index.column() == SizeColumn))
    return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
  if (Role != Qt::DisplayRole && Role != Qt::EditRole && Role != kSortRole) return {};
  switch (Index.column()) {
    case IndexColumn:
      // The sort role gives a number, for as text "10" would sort before "9". The size below does
      // the same, since its shown form also carries the locale's digit grouping.
      return Role == kSortRole ? QVariant(i) : QVariant(QString::number(i));
    case SizeColumn: {
      const int32_t size = FList.Storage().BlockSize(i);
      return Role == kSortRole ? QVariant(size) : QVariant(QLocale::system().toString(size));
    }
    case CommentColumn: {
      const TDataBlock comment = FList.Comments().Storage().Block(i);
      const std::string bytes(reinterpret_cast<const char*>(comment.Data), static_cast<size_t>(comment.Size));
      if (Role == kSortRole) return QByteArray::fromStdString(bytes);
      // Edited as it is kept, every byte; shown readable.
      return Role == Qt::EditRole ? ToQString(bytes) : ToReadableQString(bytes);
    }
    case DataColumn: {
      if (Role == kSortRole) {
        const TDataBlock data = FList.Storage().Block(i);
        // The key is cut to kShownBytes so that sorting does not copy whole blocks; blocks that
        // agree in their first 32 bytes therefore compare as equal.
        return QByteArray(reinterpret_cast<const char*>(data.Data), std::min(data.Size, kShownBytes));
      }
      return ShownData(i);
    }
  }
  return {};
}

QString TBlockListModel::ShownData(int32_t Index) const {
  if (FMode == TViewMode::Dump) {
    const TDataBlock data = FList.Storage().Block(Index);
    // A block of 20 bytes shows its first 16 as pairs, a shorter one all it has.
    return QString::fromLatin1(DataToHexPairs({data.Data, std::min(data.Size, kDumpShownBytes)}));
  }
  // kViewBytes is 2 * 40 + 2 = 82, so a long block is never converted whole. left() then drops
  // what exceeds 40 characters, including a character cut at the end of those bytes.
  QString text = ToReadableQString(FList.GetView(FMode, Index, kViewBytes)).left(kShownCharacters);
  for (QChar& c : text)
    if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t')) c = QLatin1Char(' ');
  return text;
}

QVariant TBlockListModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
  if (Role != Qt::DisplayRole) return {};
  if (Orientation == Qt::Vertical) return {};
  switch (Section) {
    case IndexColumn: return QStringLiteral("インデックス");
    case SizeColumn: return QStringLiteral("サイズ");
    case CommentColumn: return QStringLiteral("コメント");
    case DataColumn: return QStringLiteral("データ");
  }
  return {};
}

Qt::ItemFlags TBlockListModel::flags(const QModelIndex& Index) const {
  if (!Index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
  if (Index.column() == CommentColumn && FEditor) flags |= Qt::ItemIsEditable;
  return flags;
}

bool TBlockListModel::setData(const QModelIndex& Index, const QVariant& Value, int Role) {
  if (Role != Qt::EditRole || Index.column() != CommentColumn || !FEditor ||
      Index.row() >= FList.Count())
    return false;
  // The editor may change the list and so lead to ListChanged(), but the reset waits for the event
  // loop, which keeps Index usable for the signal below. That signal makes the view read the
  // comment again from the list, whatever the editor did with the text.
  FEditor(Index.row(), Value.toString());
  emit dataChanged(Index, Index);
  return true;
}

QStringList TBlockListModel::mimeTypes() const {
  return {QStringLiteral("text/uri-list"), QStringLiteral("text/plain")};
}

QMimeData* TBlockListModel::mimeData(const QModelIndexList& Indexes) const {
  std::vector<int32_t> rows;
  // The view passes one index per selected cell, so a row selected across its four columns comes
  // four times. Cells in rows 5, 2, 5 give the blocks 2 and 5, in list order after the sort.
  for (const QModelIndex& index : Indexes)
    if (std::find(rows.begin(), rows.end(), index.row()) == rows.end()) rows.push_back(index.row());
  std::sort(rows.begin(), rows.end());
  return new TBlockDragData(FList, rows, FFiles, QString());
}

}  // namespace karometto
