/*
 * Shows the blocks in a table that can be filtered, sorted, edited and dragged from. Rows pass
 * from the block model through a sorting and filtering proxy to the table, so a table row has to
 * be mapped back before it can serve as a block index. Typed filter text waits for a pause, is
 * turned into bytes and goes to the matcher the owner supplied, whose answer, one flag for each
 * block, decides what the proxy lets through. Going to a block and exporting are only signalled;
 * the owner carries them out. When the model is reset, an active filter is run again.
 */
#include "BlockListDialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

#include "BlockListModel.h"
#include "ErrorText.h"
#include "Messages.h"
#include "infolist/InfoList.h"

namespace karometto {
namespace {

constexpr int kFilterPause = 300;  // ms of no typing before the filter applies

}  // namespace

// The rows that the filter lets through, sorted by the model's sort role.
class TBlockListDialog::TFilterModel : public QSortFilterProxyModel {
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;

  // SetMatches() shows the rows whose entry is true; nothing shows every row.
  void SetMatches(std::optional<std::vector<bool>> Matches) {
    FMatches = std::move(Matches);
    // Makes the proxy ask filterAcceptsRow() again; without it the table would keep the rows of
    // the old filter.
    invalidateFilter();
  }
  bool Filtered() const { return FMatches.has_value(); }

 protected:
  // Rows that sort alike keep the order of their indexes.
  bool lessThan(const QModelIndex& Left, const QModelIndex& Right) const override {
    if (QSortFilterProxyModel::lessThan(Left, Right)) return true;
    if (QSortFilterProxyModel::lessThan(Right, Left)) return false;
    // For a descending sort the proxy calls this with the two rows exchanged, so the comparison is
    // turned round as well. With equal rows 3 and 7 it asks whether 7 comes before 3, and the yes
    // given here leaves 3 ahead of 7.
    return sortOrder() == Qt::AscendingOrder ? Left.row() < Right.row() : Left.row() > Right.row();
  }

  bool filterAcceptsRow(int Row, const QModelIndex&) const override {
    // The proxy can ask about a list that has just grown while the matches are still those of the
    // old one; rows past their end stay hidden until the filter has run again.
    return !FMatches || (Row < static_cast<int>(FMatches->size()) && (*FMatches)[static_cast<size_t>(Row)]);
  }

 private:
  // Indexed by the model's row, not the table's. No value means no filter, while a vector of false
  // entries hides every row.
  std::optional<std::vector<bool>> FMatches;
};

TBlockListDialog::TBlockListDialog(TInfoList& List, TBlockFiles& Files, TMatcher Matcher,
                                   QWidget* Parent)
    : QDialog(Parent, Qt::Window),
      FList(List),
      FModel(new TBlockListModel(List, Files, this)),
      FProxy(new TFilterModel(this)),
      FMatcher(std::move(Matcher)),
      FFilterTimer(new QTimer(this)) {
  setObjectName(QStringLiteral("BlockList"));
  setWindowTitle(BlockListTitle());
  resize(620, 420);

  Filter = new QLineEdit(this);
  Filter->setObjectName(QStringLiteral("BlockListFilter"));
  Filter->setPlaceholderText(BlockListFilterHint());
  Filter->setClearButtonEnabled(true);
  FilterKind = new QComboBox(this);
  FilterKind->addItems(TextKindNames());
  Table = new QTableView(this);
  Table->setObjectName(QStringLiteral("BlockListTable"));
  Status = new QLabel(this);
  ExportButton = new QPushButton(QStringLiteral("エクスポート..."), this);
  ExportButton->setObjectName(QStringLiteral("BlockListExport"));
  ExportButton->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
  ExportButton->setAutoDefault(false);  // Enter in the table goes to the block
  ExportButton->setToolTip(QStringLiteral("一覧を CSV か JSON で書き出します (Ctrl+E)"));
  auto* close = new QPushButton(QStringLiteral("閉じる"), this);
  close->setAutoDefault(false);

  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("絞り込み:"), this));
  top->addWidget(Filter, 1);
  top->addWidget(FilterKind);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(Status, 1);
  bottom->addWidget(ExportButton);
  bottom->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(Table, 1);
  layout->addLayout(bottom);

  FProxy->setSourceModel(FModel);
  FProxy->setSortRole(TBlockListModel::kSortRole);
  Table->setModel(FProxy);
  Table->setSortingEnabled(true);
  // Turning sorting on sorts at once by whatever the header shows, so the order by index is asked
  // for after it.
  Table->sortByColumn(TBlockListModel::IndexColumn, Qt::AscendingOrder);
  Table->setSelectionBehavior(QAbstractItemView::SelectRows);
  Table->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // A double click is left out because it activates the row and goes to the block.
  Table->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  Table->setDragEnabled(true);
  Table->setDragDropMode(QAbstractItemView::DragOnly);
  Table->setWordWrap(false);
  Table->verticalHeader()->hide();
  Table->verticalHeader()->setDefaultSectionSize(Table->fontMetrics().height() + 6);
  Table->horizontalHeader()->setStretchLastSection(true);
  Table->setColumnWidth(TBlockListModel::IndexColumn, 80);
  Table->setColumnWidth(TBlockListModel::SizeColumn, 100);
  Table->setColumnWidth(TBlockListModel::CommentColumn, 200);

  FFilterTimer->setSingleShot(true);
  FFilterTimer->setInterval(kFilterPause);
  connect(FFilterTimer, &QTimer::timeout, this, &TBlockListDialog::ApplyFilter);
  // Each keystroke starts the pause afresh. qOverload<>() picks the start() without an argument,
  // which keeps the interval set above.
  connect(Filter, &QLineEdit::textEdited, FFilterTimer, qOverload<>(&QTimer::start));
  connect(Filter, &QLineEdit::returnPressed, this, &TBlockListDialog::ApplyFilter);
  connect(FilterKind, &QComboBox::currentIndexChanged, this, &TBlockListDialog::ApplyFilter);
  // Enter and a double click activate a row.
  connect(Table, &QTableView::activated, this, [this](const QModelIndex& Index) {
    // The row of the model is the index of the block; the table's row differs once the list is
    // sorted or filtered.
    emit GoTo(FProxy->mapToSource(Index).row());
  });
  connect(FModel, &QAbstractItemModel::modelReset, this, &TBlockListDialog::ListReset);
  connect(FProxy, &QAbstractItemModel::rowsInserted, this, &TBlockListDialog::ShowCount);
  connect(FProxy, &QAbstractItemModel::rowsRemoved, this, &TBlockListDialog::ShowCount);
  connect(FProxy, &QAbstractItemModel::layoutChanged, this, &TBlockListDialog::ShowCount);
  connect(ExportButton, &QPushButton::clicked, this, &TBlockListDialog::ExportAsked);
  connect(close, &QPushButton::clicked, this, &QDialog::close);
  // Nothing has triggered the connections above yet, so the first count is set by hand.
  ShowCount();
}

void TBlockListDialog::ApplyFilter() {
  // Enter or a change of kind can come during the pause; the pending run would only repeat this
  // one.
  FFilterTimer->stop();
  const QString text = Filter->text();
  std::optional<std::vector<bool>> matches;
  QString problem;
  if (!text.isEmpty()) {
    try {
      // The entries of the combo box have to stand in the order of TTextKind's values, as the
      // position is cast to the kind.
      const std::string pattern = TextBytes(text, static_cast<TTextKind>(FilterKind->currentIndex()));
      if (!pattern.empty()) matches = FMatcher(pattern);
      if (!matches) problem = FilterStoppedText();
    } catch (...) {
      // The error ends up in the status line, since an exception must not leave a slot that Qt's
      // event loop called. The matches stay unset, so every row is shown.
      problem = ErrorText(std::current_exception());
    }
  }
  FProxy->SetMatches(std::move(matches));
  ShowCount();
  // Has to come last: ShowCount() writes to the same label, here and whenever the proxy's rows
  // change.
  if (!problem.isEmpty()) Status->setText(problem);
}

// The rows were made anew: the filter's matches were for the list as it was.
void TBlockListDialog::ListReset() {
  if (FProxy->Filtered())
    ApplyFilter();
  else
    ShowCount();
}

void TBlockListDialog::ShowCount() {
  Status->setText(BlockListCountText(FProxy->rowCount(), FModel->rowCount()));
}

void TBlockListDialog::ShowIndex(int32_t Index) {
  // A block that the filter hides has no row in the proxy. The selection is then cleared, so that
  // no other block looks like the current one.
  const QModelIndex row = FProxy->mapFromSource(FModel->index(Index, TBlockListModel::IndexColumn));
  if (!row.isValid()) {
    Table->clearSelection();
    return;
  }
  // Setting the current row does not activate it, so GoTo is not sent back to the window that
  // asked for this.
  Table->selectionModel()->setCurrentIndex(
      row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  Table->scrollTo(row);
}

int TBlockListDialog::VisibleRows() const {
  const int height = Table->verticalHeader()->defaultSectionSize();
  // Counts whole rows only: a viewport of 300 pixels with rows of 22 gives 13. The inner max()
  // prevents a division by zero, the outer one keeps the result at 1 or more in a very low window.
  return std::max(1, Table->viewport()->height() / std::max(1, height));
}

}  // namespace karometto
