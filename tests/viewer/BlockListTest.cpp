// The list of blocks (Ctrl+L): every block a row, sorted by any column, filtered by a typed
// text, a comment edited in place, Enter going to the block; it follows the window.
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QUrl>

#include <deque>
#include <fstream>
#include <optional>

#include "BlockListDialog.h"
#include "BlockListModel.h"
#include "Messages.h"
#include "QtText.h"
#include "WindowFixture.h"

namespace karometto::testing {
namespace {

using namespace std::string_literals;

class BlockList : public WindowCommands {
 protected:
  // Open() opens the list with Ctrl+L and waits for its rows.
  TBlockListDialog& Open() {
    Focus(Form->RadioButton1);
    QTest::keyClick(Form->RadioButton1, Qt::Key_L, Qt::ControlModifier);
    EXPECT_NE(Form->BlockList(), nullptr);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(Form->BlockList()));
    return *Form->BlockList();
  }

  // Column() is what the list shows in Column, row by row from the top.
  static QStringList Column(const TBlockListDialog& List, int Column) {
    QStringList shown;
    const QAbstractItemModel* model = List.Table->model();
    for (int row = 0; row < model->rowCount(); ++row)
      shown << model->index(row, Column).data().toString();
    return shown;
  }
};

TEST_F(BlockList, ShowsEveryBlockWithItsSizeCommentAndFirstBytes) {
  OpenWith({{"ab\0c"s, "\x83\x81\x83\x82"}, {std::string(100, 'x'), "long"}, {"", ""}});
  TBlockListDialog& list = Open();
  EXPECT_EQ(list.windowTitle(), QStringLiteral("ブロックの一覧 - カロメット"));
  EXPECT_EQ(Column(list, TBlockListModel::IndexColumn), (QStringList{"0", "1", "2"}));
  EXPECT_EQ(Column(list, TBlockListModel::SizeColumn), (QStringList{"4", "100", "0"}));
  EXPECT_EQ(Column(list, TBlockListModel::CommentColumn), (QStringList{"メモ", "long", ""}));
  EXPECT_EQ(list.Status->text(), QStringLiteral("3 個のブロック"));
  // The data column follows the window's view mode, cut to a line's worth.
  const struct {
    QRadioButton* mode;
    QString first;
  } kModes[] = {{Form->RadioButton1, QStringLiteral("ab~00~c")},
                {Form->RadioButton2, QStringLiteral("61 62 00 63")},
                {Form->RadioButton3, QStringLiteral("ab.c")},
                {Form->RadioButton4, QStringLiteral("ab c")}};
  for (const auto& m : kModes) {
    m.mode->click();
    EXPECT_EQ(Column(list, TBlockListModel::DataColumn)[0], m.first) << m.mode->text().toStdString();
  }
  EXPECT_EQ(Column(list, TBlockListModel::DataColumn)[1], QString(40, QLatin1Char('x')));
}

TEST_F(BlockList, SortsByEachColumn) {
  OpenWith({{"bb", "\x82\xA0"}, {"a", "z"}, {"ccc", "b"}, {"ab", "a"}});
  TBlockListDialog& list = Open();
  const struct {
    int column;
    Qt::SortOrder order;
    QStringList indexes;
  } kCases[] = {
      {TBlockListModel::IndexColumn, Qt::DescendingOrder, {"3", "2", "1", "0"}},
      {TBlockListModel::SizeColumn, Qt::AscendingOrder, {"1", "0", "3", "2"}},
      {TBlockListModel::CommentColumn, Qt::AscendingOrder, {"3", "2", "1", "0"}},
      {TBlockListModel::DataColumn, Qt::AscendingOrder, {"1", "3", "0", "2"}},
  };
  for (const auto& c : kCases) {
    list.Table->sortByColumn(c.column, c.order);
    EXPECT_EQ(Column(list, TBlockListModel::IndexColumn), c.indexes) << c.column;
  }
}

// The filter keeps the blocks whose comment or data holds the text, read as chosen; an
// "A" does not match the second byte of the character 83 41.
TEST_F(BlockList, FiltersByCommentsAndDataAsTheTextIsRead) {
  OpenWith({{"Apple", "fruit"}, {"\x83\x41", "katakana"}, {"nut", "has an A"}, {"\x01\x02", "bin"}});
  TBlockListDialog& list = Open();
  const struct {
    QString text;
    int kind;  // TTextKind
    QStringList indexes;
    QString status;
  } kCases[] = {
      {QStringLiteral("A"), 0, {"0", "2"}, QStringLiteral("4 個のうち 2 個を表示しています")},
      {QStringLiteral("ア"), 0, {"1"}, QStringLiteral("4 個のうち 1 個を表示しています")},
      {QStringLiteral("~0102~"), 1, {"3"}, QStringLiteral("4 個のうち 1 個を表示しています")},
      {QStringLiteral("nothing"), 0, {}, QStringLiteral("4 個のうち 0 個を表示しています")},
      {QString(), 0, {"0", "1", "2", "3"}, QStringLiteral("4 個のブロック")},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text.toStdString());
    list.FilterKind->setCurrentIndex(c.kind);
    list.Filter->setText(c.text);
    list.ApplyFilter();
    EXPECT_EQ(Column(list, TBlockListModel::IndexColumn), c.indexes);
    EXPECT_EQ(list.Status->text(), c.status);
  }
  // Typing filters after a pause.
  list.Filter->clear();
  QTest::keyClicks(list.Filter, QStringLiteral("nut"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return list.Table->model()->rowCount() == 1; }, 3000));

  // A text that the code page cannot hold is named; every row stays.
  list.Filter->setText(QStringLiteral("😀"));
  list.ApplyFilter();
  EXPECT_EQ(list.Table->model()->rowCount(), 4);
  EXPECT_TRUE(list.Status->text().contains(QStringLiteral("😀"))) << list.Status->text().toStdString();

  // A search that the user stops shows every row, and says so.
  Form->Data().InsertData(4, BlockOf(std::string(4 << 20, 'z')), "big");
  Form->RefreshDisplay();
  ASSERT_TRUE(QTest::qWaitFor([&] { return list.Status->text().startsWith(QStringLiteral("5 ")); }, 2000));
  Dialogs.CancelWorks = {1};
  list.Filter->setText(QStringLiteral("A"));
  list.ApplyFilter();
  EXPECT_EQ(list.Table->model()->rowCount(), 5);
  EXPECT_EQ(list.Status->text(),
            QStringLiteral("絞り込みの検索を中止しました。すべてのブロックを表示しています。"));
  EXPECT_TRUE(Dialogs.Works.back()->Cancellable);
}

// Enter or a double click on a row goes to its block; the row of the window's index is
// selected as it moves; PageDown moves by the rows in sight.
TEST_F(BlockList, FollowsTheWindowAndGoesToABlock) {
  TEntries blocks;
  for (int i = 0; i < 200; ++i) blocks.emplace_back("block " + std::to_string(i), "");
  OpenWith(blocks);
  GoTo(5);
  TBlockListDialog& list = Open();
  auto selectedIndex = [&] {
    return list.Table->selectionModel()->currentIndex().siblingAtColumn(0).data().toString();
  };
  EXPECT_EQ(selectedIndex(), QStringLiteral("5"));
  list.Table->sortByColumn(TBlockListModel::IndexColumn, Qt::DescendingOrder);
  list.Table->setCurrentIndex(list.Table->model()->index(3, 0));  // block 196
  QTest::keyClick(list.Table, Qt::Key_Return);
  EXPECT_EQ(Form->UpDown1->Position(), 196);
  EXPECT_EQ(Form->Edit1->text(), QStringLiteral("block 196"));

  const int rows = list.VisibleRows();
  EXPECT_GT(rows, 1);
  EXPECT_NE(rows, 10);
  GoTo(0);
  Form->PageDownAction->trigger();
  EXPECT_EQ(Form->UpDown1->Position(), rows);
  EXPECT_EQ(selectedIndex(), QString::number(rows));
  list.close();
  Form->PageDownAction->trigger();
  EXPECT_EQ(Form->UpDown1->Position(), rows + 10) << "ten again once the list is closed";
}

// A comment edited in the list is an edit of the data file like any other, and the window
// shows it; the list follows every edit of the window.
TEST_F(BlockList, EditsCommentsInPlaceAndFollowsEdits) {
  OpenWith({{"one", "1"}, {"two", "2"}});
  GoTo(1);
  TBlockListDialog& list = Open();
  QAbstractItemModel* model = list.Table->model();
  const QModelIndex comment = model->index(1, TBlockListModel::CommentColumn);
  EXPECT_TRUE(model->flags(comment) & Qt::ItemIsEditable);
  EXPECT_FALSE(model->flags(model->index(1, TBlockListModel::DataColumn)) & Qt::ItemIsEditable);
  EXPECT_TRUE(model->setData(comment, QStringLiteral("二番")));
  EXPECT_EQ(Entries(), (TEntries{{"one", "1"}, {"two", "\x93\xF1\x94\xD4"}}));
  EXPECT_EQ(Form->Edit2->text(), QStringLiteral("二番"));
  // A step of the undo history like Enter in Edit2.
  Form->UndoAction->trigger();
  EXPECT_EQ(Entries(), (TEntries{{"one", "1"}, {"two", "2"}}));
  EXPECT_EQ(model->index(1, TBlockListModel::CommentColumn).data().toString(), QStringLiteral("2"))
      << "the list follows the undo";
  Form->RedoAction->trigger();
  EXPECT_EQ(Entries(), (TEntries{{"one", "1"}, {"two", "\x93\xF1\x94\xD4"}}));

  // A comment the code page cannot hold is refused, with the character named.
  Dialogs.Events.clear();
  model->setData(comment, QStringLiteral("😀"));
  ASSERT_EQ(Dialogs.Errors().size(), 1u);
  EXPECT_EQ(Entries()[1].second, "\x93\xF1\x94\xD4");

  // A block typed in the window appears in the list, its row selected.
  Form->UpDown1->SetPosition(2);
  Form->Edit1->setText(QStringLiteral("three"));
  Form->Edit2->setText(QStringLiteral("3"));
  Dialogs.Events.clear();
  QTest::keyClick(Form->Edit1, Qt::Key_Return);
  EXPECT_TRUE(QTest::qWaitFor([&] { return model->rowCount() == 3; }, 2000));
  EXPECT_EQ(model->index(2, TBlockListModel::CommentColumn).data().toString(), QStringLiteral("3"));

}

TEST_F(BlockList, AWindowThatOnlyReadsItsFileEditsNoComment) {
  OpenWith({{"one", "1"}});
  TScriptedDialogs readerDialogs;
  TForm1 reader(readerDialogs, DataFile());
  reader.FormShow();
  ASSERT_TRUE(reader.ReadOnly());
  reader.ShowBlockList();
  QAbstractItemModel* model = reader.BlockList()->Table->model();
  EXPECT_FALSE(model->flags(model->index(0, TBlockListModel::CommentColumn)) & Qt::ItemIsEditable);
}

// Rows dragged out of the list become files named after their comments.
TEST_F(BlockList, RowsDragOutAsFiles) {
  OpenWith({{"one", "first.txt"}, {"two", "second.txt"}});
  TBlockListDialog& list = Open();
  QAbstractItemModel* model = list.Table->model();
  const std::unique_ptr<QMimeData> mime(
      model->mimeData({model->index(1, 0), model->index(0, 2), model->index(1, 3)}));
  ASSERT_NE(mime, nullptr);
  const QList<QUrl> urls = mime->urls();
  ASSERT_EQ(urls.size(), 2);
  EXPECT_TRUE(urls[0].toLocalFile().endsWith(QStringLiteral("/first.txt")));
  EXPECT_EQ(ReadFile(ToPath(urls[1].toLocalFile())), "two");
}

// Ctrl+E in the window and the export button of the list write the list to a file chosen,
// in the format and data form chosen; a stopped export leaves the file as it was.
TEST_F(BlockList, ExportsTheListToAFile) {
  OpenWith({{"ab", "x,\"y\""}, {"\x01", "\x82\xA0"}});
  const std::filesystem::path json = Dir / "list.json";
  Dialogs.Choices = {2, 2};  // JSON, hexadecimal pairs
  Dialogs.Files = {PathText(json)};
  Focus(Form->RadioButton1);
  QTest::keyClick(Form->RadioButton1, Qt::Key_E, Qt::ControlModifier);
  EXPECT_EQ(ReadFile(json),
            "[\n{\"index\":0,\"size\":2,\"comment\":\"x,\\\"y\\\"\",\"hex\":\"61 62\"},\n"
            "{\"index\":1,\"size\":1,\"comment\":\"あ\",\"hex\":\"01\"}\n]\n");
  EXPECT_EQ(Dialogs.Events,
            (std::vector<TDialogEvent>{Choose(ExportFormatQuestion(), ExportFormatNames(), 0),
                                       Choose(ExportDataQuestion(), ExportDataNames(), 0),
                                       SaveFile(PathText(Dir / "Ormel.json")),
                                       Message(ExportedText(2, PathText(json)))}));

  // From the list's button, over a file that is there: the window asks first.
  TBlockListDialog& list = Open();
  Dialogs.Events.clear();
  Dialogs.Choices = {1, 0};  // CSV in the code page, no data
  Dialogs.Files = {PathText(json)};
  Dialogs.Answers = {true};
  list.ExportButton->click();
  EXPECT_EQ(ReadFile(json), "index,size,comment\r\n0,2,\"x,\"\"y\"\"\"\r\n1,1,\"\x82\xA0\"\r\n");
  EXPECT_EQ(Dialogs.Events.back(), Message(ExportedText(2, PathText(json))));
  EXPECT_EQ(Dialogs.Errors(), std::vector<QString>{});
}

TEST_F(BlockList, AStoppedOrCancelledExportLeavesTheFile) {
  OpenWith({{std::string(3 << 20, 'a'), "big"}, {std::string(3 << 20, 'b'), "big too"}});
  const std::filesystem::path csv = Dir / "list.csv";
  std::ofstream(csv, std::ios::binary) << "kept";
  Dialogs.Choices = {0, 3};  // CSV, Base64
  Dialogs.Files = {PathText(csv)};
  Dialogs.Answers = {true};
  Dialogs.CancelWorks = {1};
  Form->ExportListAction->trigger();
  EXPECT_EQ(ReadFile(csv), "kept");
  EXPECT_EQ(Dialogs.Events.back(), Message(ExportStoppedText(PathText(csv))));
  ASSERT_FALSE(Dialogs.Works.empty());
  EXPECT_EQ(Dialogs.Works.back()->What, ExportingText());
  EXPECT_TRUE(Dialogs.Works.back()->Cancellable);
  EXPECT_TRUE(Dialogs.Works.back()->Ended) << "the progress is gone before the message";

  for (const std::deque<std::optional<int>>& choices :
       {std::deque<std::optional<int>>{std::nullopt}, std::deque<std::optional<int>>{0, std::nullopt}}) {
    Dialogs.Events.clear();
    Dialogs.Choices = choices;
    Form->ExportListAction->trigger();
    EXPECT_EQ(Dialogs.Events.size(), choices.size()) << "no file dialog, no message";
  }
  Dialogs.Choices = {0, 0};
  Dialogs.Files = {std::nullopt};
  Form->ExportListAction->trigger();
  EXPECT_EQ(ReadFile(csv), "kept");
}

}  // namespace
}  // namespace karometto::testing
