// Undo and redo: every edit of the list can be taken back (Ctrl+Z) and made again (Ctrl+Y,
// Ctrl+Shift+Z), each an edit of the data file; the history outlives the window in its file
// beside the data file, bounded, and survives a crash and a damaged or cut file.
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <functional>
#include <iterator>

#include "UndoHistory.h"
#include "WindowFixture.h"
#include "infolist/DataFile.h"

namespace karometto::testing {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

// What the window shows and holds: the blocks with their comments and both options.
struct TListSeen {
  TEntries Entries;
  bool BinaryOperation;
  bool AllowOverlapping;
  friend bool operator==(const TListSeen&, const TListSeen&) = default;
  friend void PrintTo(const TListSeen& Seen, std::ostream* Out) {
    *Out << ::testing::PrintToString(Seen.Entries) << (Seen.BinaryOperation ? " binary" : "")
         << (Seen.AllowOverlapping ? " duplicates" : "");
  }
};

class Undo : public WindowCommands {
 protected:
  fs::path HistoryFile() const { return THistoryFile::HistoryNameFor(DataFile()); }

  // Start() shows a new window over the data file as it is (with its journal and history)
  // and waits for its first refresh; what it said is in Dialogs.
  void Start() {
    Form.reset();
    Dialogs = TScriptedDialogs();
    Form = std::make_unique<TForm1>(Dialogs, DataFile());
    Form->show();
    ASSERT_TRUE(QTest::qWaitFor([this] { return Form->Label3->text() != QStringLiteral("データ"); },
                                5000));
  }

  // OpenAllowingNotes() shows a window over a new data file holding Entries, which may
  // make the window say something at the start (equal blocks); Dialogs starts empty then.
  void OpenAllowingNotes(const TEntries& Entries) {
    Form.reset();
    TInfoList list;
    for (const auto& [bytes, comment] : Entries) {
      const TDataBlock data = BlockOf(bytes);
      list.AddData({data.Data, data.Size, comment});
    }
    list.SaveToFile(DataFile());
    fs::remove(HistoryFile());
    Start();
    Dialogs.Events.clear();
  }

  // Close() closes the window as the user does, saving the list.
  void Close() {
    bool canClose = false;
    Form->FormCloseQuery(canClose);
    ASSERT_TRUE(canClose);
    Form.reset();
  }

  // Key() presses Ctrl with Key (and Shift) where the focus is, as the user does.
  void Key(Qt::Key Key, Qt::KeyboardModifiers More = Qt::NoModifier) {
    QWidget* at = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : Form.get();
    QTest::keyClick(at, Key, Qt::ControlModifier | More);
  }
  void PressUndo() { Key(Qt::Key_Z); }

  TListSeen Seen() const {
    return {Entries(), Form->InfoList1->BinaryOperation(), Form->InfoList1->AllowOverlapping()};
  }

  // ExpectShown() checks that the window shows the list as it is: the count, the options'
  // boxes, and at a block its comment.
  void ExpectShown() {
    const TInfoList& list = *Form->InfoList1;
    EXPECT_EQ(Form->Label6->text(), QStringLiteral("of  ") + QString::number(list.Count()));
    EXPECT_EQ(Form->CheckBox1->isChecked(), list.BinaryOperation());
    EXPECT_EQ(Form->CheckBox2->isChecked(), list.AllowOverlapping());
    const int32_t i = Form->UpDown1->Position();
    if (i >= 0 && i < list.Count()) {
      EXPECT_EQ(Form->Edit2->text().toStdString(), Entries()[static_cast<size_t>(i)].second);
    }
  }

  void TypeBlock(int32_t Index, const QString& Text, const QString& Comment) {
    GoTo(Index);
    Form->Edit1->setText(Text);
    Form->Edit2->setText(Comment);
    QTest::keyClick(Form->Edit1, Qt::Key_Return);
  }
  void TypeComment(int32_t Index, const QString& Comment) {
    GoTo(Index);
    Form->Edit2->setText(Comment);
    QTest::keyClick(Form->Edit2, Qt::Key_Return);
  }
};

// Each kind of edit, made as the user makes it, is taken back by Ctrl+Z and made again by
// Ctrl+Y and by Ctrl+Shift+Z; the window shows the list after each, and the index goes to
// the block that changed.
TEST_F(Undo, EveryEditIsTakenBackAndMadeAgainByTheKeys) {
  WriteFile(Dir / "a.bin", "file a\0"s);
  WriteFile(Dir / "b.bin", "file b");
  const struct {
    std::function<void()> edit;
    int32_t focus;  // where the index goes after the undo; -2: where it was
    const char* what;
  } kEdits[] = {
      {[&] { TypeBlock(1, QStringLiteral("typed~00~"), QStringLiteral("new")); }, 1, "a typed block"},
      {[&] { TypeComment(2, QStringLiteral("changed")); }, 2, "a comment"},
      {[&] { GoTo(2), Dialogs.Answers = {true}, Form->Button4->click(); }, 2, "a deletion"},
      {[&] { GoTo(4), Dialogs.Files = {PathOf("a.bin")}, Form->Button8->click(); }, 4, "a file"},
      {[&] { GoTo(0), Drop(Files({PathOf("a.bin"), PathOf("b.bin")})); }, 0, "two files dropped"},
      {[&] { GoTo(3), Dialogs.Answers = {true}, Form->CheckBox2->click(); }, -2,
       "duplicates removed by the option"},
      {[&] { GoTo(1), Form->CheckBox1->click(); }, -2, "binary notation switched off"},
  };
  for (const auto& c : kEdits) {
    SCOPED_TRACE(c.what);
    OpenAllowingNotes({{"AAA", ""}, {"BBB", "b"}, {"AAA", "important note"}, {"CCC", "c"}});
    Focus(Form->RadioButton1);
    const TListSeen before = Seen();
    c.edit();
    const TListSeen after = Seen();
    ASSERT_NE(after, before) << "the edit changed the list";
    EXPECT_TRUE(Form->UndoAction->isEnabled());
    EXPECT_FALSE(Form->RedoAction->isEnabled());
    Dialogs.Events.clear();

    GoTo(3);
    Focus(Form->RadioButton1);
    PressUndo();
    EXPECT_EQ(Seen(), before);
    ExpectShown();
    EXPECT_EQ(Form->UpDown1->Position(), c.focus == -2 ? 3 : c.focus);
    EXPECT_FALSE(Form->UndoAction->isEnabled()) << "one step only";
    EXPECT_TRUE(Form->RedoAction->isEnabled());
    Key(Qt::Key_Y);
    EXPECT_EQ(Seen(), after);
    ExpectShown();
    PressUndo();
    EXPECT_EQ(Seen(), before);
    Key(Qt::Key_Z, Qt::ShiftModifier);
    EXPECT_EQ(Seen(), after);
    EXPECT_EQ(Dialogs.Events, std::vector<TDialogEvent>{}) << "undo and redo ask nothing";
  }
}

// Undo and redo name their step; a new edit after an undo drops the steps taken back; the
// window only read has none of them.
TEST_F(Undo, TheCommandsNameTheirStepAndANewEditDropsWhatWasTakenBack) {
  OpenWith({{"a", "1"}, {"b", "2"}});
  EXPECT_FALSE(Form->UndoAction->isEnabled());
  EXPECT_EQ(Form->UndoAction->text(), QStringLiteral("元に戻す"));
  GoTo(1);
  Dialogs.Answers = {true};
  Form->Button4->click();
  EXPECT_EQ(Form->UndoAction->text(), QStringLiteral("元に戻す: インデックス番号 1 の削除"));
  TypeComment(0, QStringLiteral("one"));
  EXPECT_EQ(Form->UndoAction->text(),
            QStringLiteral("元に戻す: インデックス番号 0 のコメントの変更"));
  Form->UndoAction->trigger();
  EXPECT_EQ(Form->RedoAction->text(),
            QStringLiteral("やり直し: インデックス番号 0 のコメントの変更"));
  TypeBlock(1, QStringLiteral("c"), QString());
  EXPECT_FALSE(Form->RedoAction->isEnabled()) << "the comment's step went";
  EXPECT_EQ(Entries(), (TEntries{{"a", "1"}, {"c", ""}}));
  Form->UndoAction->trigger();
  Form->UndoAction->trigger();
  EXPECT_EQ(Entries(), (TEntries{{"a", "1"}, {"b", "2"}}));
  EXPECT_FALSE(Form->UndoAction->isEnabled());

  // A second window on the file only reads it: nothing to undo there.
  TScriptedDialogs dialogs;
  TForm1 second(dialogs, DataFile());
  second.FormShow();
  ASSERT_TRUE(second.ReadOnly());
  EXPECT_FALSE(second.UndoAction->isEnabled());
  EXPECT_FALSE(second.RedoAction->isEnabled());
}

// In a text field, Ctrl+Z first takes back its typing; with none left, it takes back the
// last edit of the list.
TEST_F(Undo, InATextFieldTheKeysUndoTheTypingFirst) {
  OpenWith({{"a", "1"}});
  TypeComment(0, QStringLiteral("two"));
  Focus(Form->Edit2);
  QTest::keyClicks(Form->Edit2, QStringLiteral("xy"));
  ASSERT_EQ(Form->Edit2->text(), QStringLiteral("twoxy"));
  PressUndo();
  EXPECT_EQ(Form->Edit2->text(), QStringLiteral("two")) << "the typing went";
  EXPECT_EQ(Entries(), (TEntries{{"a", "two"}})) << "the list did not change";
  PressUndo();
  EXPECT_EQ(Entries(), (TEntries{{"a", "1"}}));
  EXPECT_EQ(Form->Edit2->text(), QStringLiteral("1"));
}

// The history outlives the window: closed and started again, or killed after an undo, the
// next window takes back and makes again the steps of the last one.
TEST_F(Undo, TheHistoryOutlivesTheWindowAndACrash) {
  OpenWith({{"base", ""}});
  TypeBlock(1, QStringLiteral("one"), QStringLiteral("1"));
  TypeBlock(2, QStringLiteral("two"), QStringLiteral("2"));
  GoTo(0);
  Dialogs.Answers = {true};
  Form->Button4->click();
  const TEntries all{{"one", "1"}, {"two", "2"}};
  ASSERT_EQ(Entries(), all);
  Close();

  Start();
  EXPECT_EQ(Dialogs.Events, std::vector<TDialogEvent>{});
  EXPECT_EQ(Entries(), all);
  Form->UndoAction->trigger();
  EXPECT_EQ(Entries(), (TEntries{{"base", ""}, {"one", "1"}, {"two", "2"}})) << "the deletion";
  EXPECT_EQ(Form->UpDown1->Position(), 0);
  Form->UndoAction->trigger();
  EXPECT_EQ(Entries(), (TEntries{{"base", ""}, {"one", "1"}}));

  // Killed now: no save, the journal and the history as they are.
  Form.reset();
  Start();
  EXPECT_EQ(Entries(), (TEntries{{"base", ""}, {"one", "1"}})) << "the undos were journalled";
  Form->RedoAction->trigger();
  Form->RedoAction->trigger();
  EXPECT_EQ(Entries(), all);
  Form->UndoAction->trigger();
  Form->UndoAction->trigger();
  Form->UndoAction->trigger();
  EXPECT_EQ(Entries(), (TEntries{{"base", ""}}));
  EXPECT_FALSE(Form->UndoAction->isEnabled());
  Close();
  TInfoList saved;
  saved.LoadFromFile(DataFile());
  EXPECT_EQ(EntriesOf(saved), (TEntries{{"base", ""}}));
}

// The history keeps the last 100 steps; past that, the oldest go, 20 at once, so that its
// file is not written anew at every step.
TEST_F(Undo, TheHistoryKeepsTheLastStepsOnly) {
  OpenWith({{"block", ""}});
  constexpr int kEdits = TUndoHistory::kMaxSteps + 5;
  for (int k = 1; k <= kEdits; ++k) TypeComment(0, QString::number(k));
  const int kept = TUndoHistory::kTrimSteps + (kEdits - TUndoHistory::kMaxSteps - 1);
  EXPECT_EQ(Form->History().Steps(), kept);
  Close();
  Start();
  EXPECT_EQ(Form->History().Steps(), kept);
  for (int k = 0; k < kept; ++k) Form->UndoAction->trigger();
  EXPECT_FALSE(Form->UndoAction->isEnabled());
  EXPECT_EQ(Entries(), (TEntries{{"block", std::to_string(kEdits - kept)}}));
}

// A history file cut short (a crash while it was written) keeps its whole steps, at every
// length, and says nothing; one damaged elsewhere is set aside whole and the user is told.
TEST_F(Undo, AHistoryCutShortKeepsItsWholeStepsAndADamagedOneIsSetAside) {
  OpenWith({{"base", ""}});
  std::vector<int64_t> ends;  // where each record ends
  TypeBlock(1, QStringLiteral("one"), QStringLiteral("1"));
  ends.push_back(static_cast<int64_t>(fs::file_size(HistoryFile())));
  TypeComment(0, QStringLiteral("first"));
  ends.push_back(static_cast<int64_t>(fs::file_size(HistoryFile())));
  GoTo(1);
  Dialogs.Answers = {true};
  Form->Button4->click();
  ends.push_back(static_cast<int64_t>(fs::file_size(HistoryFile())));
  Form->UndoAction->trigger();  // a move that keeps nothing new: the deletion's bytes are there
  ends.push_back(static_cast<int64_t>(fs::file_size(HistoryFile())));
  Form.reset();
  const std::string whole = ReadFile(HistoryFile());
  ASSERT_EQ(static_cast<int64_t>(whole.size()), ends.back());

  // Where a reader may stop: nothing, the header, the base record (the list before the
  // first step), then each step and the move.
  std::vector<int64_t> boundaries{0, 12, 12 + 9 + 16 + 4};
  boundaries.insert(boundaries.end(), ends.begin(), ends.end());
  for (int64_t length = 0; length <= ends.back(); ++length) {
    SCOPED_TRACE(length);
    WriteFile(HistoryFile(), whole.substr(0, static_cast<size_t>(length)));
    THistoryContents contents;
    fs::path aside;
    const std::unique_ptr<THistoryFile> file = THistoryFile::Open(HistoryFile(), contents, aside);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(aside, fs::path()) << "a cut is no damage";
    const auto records = std::upper_bound(ends.begin(), ends.end(), length) - ends.begin();
    EXPECT_EQ(contents.Steps.size(), static_cast<size_t>(std::min<std::ptrdiff_t>(records, 3)));
    EXPECT_EQ(contents.Position, records == 4 ? 2 : static_cast<int32_t>(contents.Steps.size()));
    const int64_t kept = *std::prev(std::upper_bound(boundaries.begin(), boundaries.end(), length));
    EXPECT_EQ(contents.TornTail, length >= 12 && kept != length);
    EXPECT_EQ(file->Size(), kept) << "the next record goes after the last whole one";
    EXPECT_EQ(static_cast<int64_t>(fs::file_size(HistoryFile())), length >= 12 ? kept : length)
        << "a torn tail is cut off";
  }

  // Cut inside the deletion's record: the window takes back the first two steps.
  WriteFile(HistoryFile(), whole.substr(0, static_cast<size_t>(ends[2] - 3)));
  Start();
  for (const TDialogEvent& event : Dialogs.Events)
    EXPECT_FALSE(event.Text.contains(QStringLiteral("履歴"))) << event.Text.toStdString();
  EXPECT_EQ(Entries(), (TEntries{{"base", "first"}, {"one", "1"}}));
  EXPECT_TRUE(Form->UndoAction->isEnabled());
  Form->UndoAction->trigger();
  Form->UndoAction->trigger();
  EXPECT_EQ(Entries(), (TEntries{{"base", ""}}));
  Form.reset();

  // A byte changed inside the first step: damage, not a cut. Kept as it is.
  std::string damaged = whole;
  damaged[static_cast<size_t>(ends[0] - 10)] ^= 0x40;
  WriteFile(HistoryFile(), damaged);
  Start();
  const fs::path aside = HistoryFile().string() + ".bak";
  EXPECT_EQ(ReadFile(aside), damaged);
  EXPECT_TRUE(std::any_of(Dialogs.Events.begin(), Dialogs.Events.end(), [&](const TDialogEvent& e) {
    return e.Text.contains(QStringLiteral("元に戻す操作の履歴")) &&
           e.Text.contains(QStringLiteral("を読み込めませんでした")) &&
           e.Text.contains(QString::fromStdString(aside.string()));
  }));
  EXPECT_FALSE(Form->UndoAction->isEnabled());
  TypeComment(0, QStringLiteral("again"));
  Form->UndoAction->trigger();
  EXPECT_EQ(Entries()[0].second, "");
}

// A data file that another program changed after the window closed no longer fits the
// history: the window says so, and there is nothing to undo.
TEST_F(Undo, AHistoryThatNoLongerFitsTheDataFileIsNotUsed) {
  OpenWith({{"a", "1"}});
  TypeComment(0, QStringLiteral("2"));
  Close();
  {
    TInfoList other;
    other.LoadFromFile(DataFile());
    other.Add("by another program", "");
    other.SaveToFile(DataFile());
  }
  Start();
  ASSERT_EQ(Dialogs.Events.size(), 1u);
  EXPECT_TRUE(Dialogs.Events[0].Text.contains(QStringLiteral("他のプログラムで変更された")))
      << Dialogs.Events[0].Text.toStdString();
  EXPECT_FALSE(Form->UndoAction->isEnabled());
}

}  // namespace
}  // namespace karometto::testing
