// BlockListDialog.h: the list of blocks, a window beside the main window that shows every
// block of the list as a row (TBlockListModel): sorted by any column, filtered by a typed
// text found in the comments or the data, a comment edited in place, and Enter or a
// double click going to the block in the main window.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "TextBytes.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;
class QTimer;

namespace karometto {

class TBlockFiles;
class TBlockListModel;
class TInfoList;

class TBlockListDialog : public QDialog {
  Q_OBJECT

 public:
  // Matches(Pattern) gives, for each block, whether Pattern is in its comment or its data;
  // nothing when the user stopped the search. It may raise.
  using TMatcher = std::function<std::optional<std::vector<bool>>(const std::string& Pattern)>;

  TBlockListDialog(TInfoList& List, TBlockFiles& Files, TMatcher Matcher, QWidget* Parent);

  TBlockListModel& Model() { return *FModel; }

  // ShowIndex() selects the row of block Index and scrolls it into sight, when the filter
  // shows it.
  void ShowIndex(int32_t Index);
  // VisibleRows() is the number of rows that the table shows at once (at least one).
  int VisibleRows() const;
  // ApplyFilter() filters the rows by the text of the filter field now (typing filters
  // after a short pause). A text that cannot be read as the chosen kind says so under the
  // table and shows every row.
  void ApplyFilter();

  QLineEdit* Filter;
  QComboBox* FilterKind;  // how the filter's text is read (TTextKind)
  QTableView* Table;
  QLabel* Status;         // how many rows are shown, or why the filter does not apply
  QPushButton* ExportButton;

 signals:
  // GoTo() asks the main window to show block Index (Enter or a double click on its row).
  void GoTo(int32_t Index);
  // ExportAsked() asks the main window to export the list (the export button).
  void ExportAsked();

 private:
  void ListReset();
  void ShowCount();

  TInfoList& FList;
  TBlockListModel* FModel;
  class TFilterModel;
  TFilterModel* FProxy;
  TMatcher FMatcher;
  QTimer* FFilterTimer;
};

}  // namespace karometto
