// BlockListModel.h: the blocks of a TInfoList as rows of a table, for the block list.
//
// A row is made when the view asks for it, from the list itself: the model holds nothing
// per block, so that it opens at once on any number of blocks. Columns: the index, the
// size, the comment (editable when the model is given an editor) and the first bytes in
// the form of a view mode. The model learns of changes of the list from ListChanged(),
// which makes the rows anew once the event loop comes back (so that an edit made from the
// model itself ends first); until then rows past the list's end read empty.
#pragma once

#include <QAbstractTableModel>

#include <cstdint>
#include <functional>

#include "infolist/ViewMode.h"

namespace karometto {

class TBlockFiles;
class TInfoList;

class TBlockListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum TColumn { IndexColumn, SizeColumn, CommentColumn, DataColumn, ColumnCount };
  // The role by which the rows sort: the index and the size as numbers, the comment and
  // the data as their bytes.
  static constexpr int kSortRole = Qt::UserRole;
  // The first bytes that the data column shows.
  static constexpr int kShownBytes = 32;

  // The model shows List; blocks dragged out of it become files in Files. Both must
  // outlive it.
  TBlockListModel(TInfoList& List, TBlockFiles& Files, QObject* Parent = nullptr);

  // SetViewMode() chooses the form of the data column.
  void SetViewMode(TViewMode Mode);
  // SetCommentEditor() lets the comments be edited: Editor(Index, Comment) makes the edit
  // and shows what went wrong itself (nothing may leave it). Without one they are
  // read-only.
  using TCommentEditor = std::function<void(int32_t Index, const QString& Comment)>;
  void SetCommentEditor(TCommentEditor Editor) { FEditor = std::move(Editor); }
  // ListChanged() says that the list may have changed.
  void ListChanged();

  int rowCount(const QModelIndex& Parent = {}) const override;
  int columnCount(const QModelIndex& Parent = {}) const override;
  QVariant data(const QModelIndex& Index, int Role) const override;
  QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;
  Qt::ItemFlags flags(const QModelIndex& Index) const override;
  bool setData(const QModelIndex& Index, const QVariant& Value, int Role) override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& Indexes) const override;
  Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

 private:
  void Reset();
  QString ShownData(int32_t Index) const;

  TInfoList& FList;
  TBlockFiles& FFiles;
  TViewMode FMode = TViewMode::Text;
  TCommentEditor FEditor;
  int32_t FRows = 0;           // the rows as the last reset made them
  bool FResetPending = false;  // a reset is on its way
};

}  // namespace karometto
