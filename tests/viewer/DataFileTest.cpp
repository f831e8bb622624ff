// The data file that the window loads at start and saves at close, and what happens to a
// data file that cannot be read whole: the user is told, and it is kept, never replaced
// silently.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "DataFilePlace.h"
#include "Form1.h"
#include "Form1TestMain.h"
#include "UpDown.h"
#include "infolist/DataFile.h"
#include "ScriptedDialogs.h"
#include "infolist/InfoList.h"
#include "platform/MemoryStream.h"
#include "support/TempDir.h"

namespace karometto {
namespace {

using testing::ReadFile;
using testing::TScriptedDialogs;
using testing::TTempDir;
using testing::WriteFile;
namespace fs = std::filesystem;

// A window with its own scripted boxes, over one data file.
struct TWindow {
  TScriptedDialogs Dialogs;
  TForm1 Form;

  explicit TWindow(const fs::path& File) : Form(Dialogs, File) {}

  // Type() types a block with its comment at Index and presses Enter, as a user would.
  void Type(int32_t Index, const QString& Text, const QString& Comment) {
    Form.UpDown1->SetPosition(Index);
    Form.Edit1->setText(Text);
    Form.Edit2->setText(Comment);
    QTest::keyClick(Form.Edit1, Qt::Key_Return);
  }

  // Close() asks the window to close, which saves its list, and expects it to close.
  void Close() {
    bool canClose = false;
    Form.FormCloseQuery(canClose);
    EXPECT_TRUE(canClose);
  }

  // Said() tells whether a box said Text.
  bool Said(const QString& Text) const {
    for (const auto& e : Dialogs.Events)
      if (e.Text.contains(Text)) return true;
    return false;
  }
  bool SaidDamaged() const { return Said(QStringLiteral("を読み込めませんでした")); }
};

// Each test has a folder of its own, with the data file "Ormel.dat" in it.
class WindowDataFile : public ::testing::Test {
 protected:
  TTempDir Dir;
  const fs::path File = Dir / "Ormel.dat";

  // Store() writes a data file holding Blocks (bytes and comment), as a saved window would.
  static void Store(const fs::path& To,
                    std::initializer_list<std::pair<const char*, const char*>> Blocks) {
    TInfoList list;
    for (const auto& [bytes, comment] : Blocks) list.Add(bytes, comment);
    list.SaveToFile(To);
  }

  // Open() makes a window over the data file At and runs its FormShow, which may raise.
  static std::unique_ptr<TWindow> Open(const fs::path& At) {
    auto window = std::make_unique<TWindow>(At);
    window->Form.FormShow();
    return window;
  }

  // CountIn() reads the data file At as another program would and counts its blocks.
  static int32_t CountIn(const fs::path& At) {
    TInfoList reloaded;
    reloaded.LoadFromFile(At);
    return reloaded.Count();
  }
};

std::string ImageOf(TInfoList& List) {
  TMemoryStream stream;
  List.SaveToStream(&stream);
  return std::string(reinterpret_cast<char*>(stream.Memory()), stream.Size());
}

TEST_F(WindowDataFile, AnIntactFileLoadsAndIsSavedWithoutACopy) {
  Store(File, {{"abc", "one"}});
  const auto w = Open(File);
  EXPECT_EQ(w->Form.InfoList1->Count(), 1);
  EXPECT_FALSE(w->SaidDamaged());
  w->Form.Data().Insert(1, "def", "two");
  w->Close();
  EXPECT_EQ(Dir.EntryCount(), 2u) << "the journal, no copy, no temporary file";
  EXPECT_EQ(CountIn(File), 2);
}

// The first start finds no file: no error, and the first close makes it.
TEST_F(WindowDataFile, AMissingFileIsCreatedAtClose) {
  const auto w = Open(File);
  EXPECT_EQ(w->Dialogs.Events, std::vector<testing::TDialogEvent>{});
  w->Form.Data().Insert(0, "new", "first block");
  w->Close();
  EXPECT_EQ(Dir.EntryCount(), 2u) << "nothing to keep: no copy";
  EXPECT_EQ(CountIn(File), 1);
}

// Garbage, an image cut short, and an image whose comments are damaged: the user is told at
// start; a close without an edit leaves it as it is, and an edit's save keeps it under a
// new name first.
TEST_F(WindowDataFile, ADamagedFileIsKeptBesideTheNewOne) {
  TInfoList stored;
  stored.Add("abc", "one");
  stored.Add("def", "two");
  const std::string image = ImageOf(stored);
  std::string badComments = image;
  badComments[22 + 4 * 2 + 6 + 10] = 5;  // the comment list claims five comments
  const struct {
    std::string bytes;
    int blocks;
    const char* why;
  } kCases[] = {
      {"not a data file at all, just some text", 0, "garbage"},
      {image.substr(0, image.size() - 3), 2, "cut in the comments: the blocks load"},
      {image.substr(0, 50), 0, "too short for the blocks and a comment list"},
      {badComments, 2, "damaged comments: the blocks load, the comments do not"},
      {image + "tail", 2, "bytes behind the image"},
      {"", 0, "an empty file"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    const fs::path folder = Dir / std::to_string(&c - kCases);
    fs::create_directory(folder);
    const fs::path file = folder / "Ormel.dat";
    WriteFile(file, c.bytes);
    WriteFile(folder / "Ormel.dat.bak", "an older copy");
    {
      // Looked at and closed without an edit: left as it is, no copy made.
      const auto w = Open(file);
      EXPECT_TRUE(w->SaidDamaged());
      EXPECT_EQ(w->Form.InfoList1->Count(), c.blocks);
      w->Close();
    }
    EXPECT_EQ(ReadFile(file), c.bytes);
    EXPECT_FALSE(fs::exists(folder / "Ormel.dat.1.bak"));
    const auto w = Open(file);
    EXPECT_TRUE(w->SaidDamaged());
    w->Type(c.blocks, QStringLiteral("typed"), QString());
    w->Close();
    EXPECT_EQ(w->Form.KeptDataFile(), folder / "Ormel.dat.1.bak");
    EXPECT_EQ(ReadFile(folder / "Ormel.dat.1.bak"), c.bytes);
    EXPECT_EQ(ReadFile(folder / "Ormel.dat.bak"), "an older copy");
    TMemoryStream saved;
    saved.LoadFromFile(file);
    EXPECT_TRUE(TInfoList::IsWholeImage(&saved));
    // Saved once more: the copy is made only once.
    w->Close();
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"Ormel.dat", "Ormel.dat.bak", "Ormel.dat.1.bak",
                                            "Ormel.dat.journal", "Ormel.dat.history"}))
        << "the file, two copies, the journal and the undo history";
  }
}

// A second window on a file that a first one edits shows it, with the first one's
// journalled edits, for reading only: no edit, nothing saved at close.
TEST_F(WindowDataFile, ASecondWindowShowsTheFileForReadingOnly) {
  Store(File, {{"saved", ""}});
  const auto first = Open(File);
  first->Type(1, QStringLiteral("typed in the first window"), QString());
  const std::string image = ReadFile(File);

  const auto second = Open(File);
  ASSERT_EQ(second->Dialogs.Events.size(), 1u);
  EXPECT_TRUE(second->Said(QStringLiteral("は他のプログラム (プロセス番号 ") +
                           QString::number(::getpid()) +
                           QStringLiteral(")が編集中です。読み取り専用で開きます。")))
      << second->Dialogs.Events[0].Text.toStdString();
  TForm1& form = second->Form;
  EXPECT_EQ(form.InfoList1->Count(), 2) << "the first window's typed block is shown";
  EXPECT_TRUE(form.ReadOnly());
  EXPECT_EQ(form.windowTitle(), QStringLiteral("[読み取り専用] カロメット"));
  EXPECT_TRUE(form.Edit1->isReadOnly());
  EXPECT_TRUE(form.Edit2->isReadOnly());
  for (QWidget* control :
       std::initializer_list<QWidget*>{form.Button4, form.Button8, form.CheckBox1, form.CheckBox2})
    EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
  for (QAction* command : {form.DeleteAction, form.InsertFileAction})
    EXPECT_FALSE(command->isEnabled()) << command->objectName().toStdString();
  EXPECT_TRUE(form.Button1->isEnabled()) << "a block can still be written to a file";
  EXPECT_TRUE(form.SaveBlockAction->isEnabled());
  // Enter in the read-only fields, and the handlers called all the same, say why nothing
  // happens.
  second->Dialogs.Events.clear();
  form.UpDown1->SetPosition(0);
  char enter = '\r';
  form.Edit1KeyPress(enter);
  form.Edit2KeyPress(enter);
  form.Button4Click();
  form.Button8Click();
  ASSERT_EQ(second->Dialogs.Events.size(), 4u);
  for (const auto& e : second->Dialogs.Events)
    EXPECT_TRUE(e.Text.contains(QStringLiteral("このウィンドウは読み取り専用です"))) << e.Text.toStdString();
  EXPECT_EQ(form.InfoList1->Count(), 2);
  second->Close();
  EXPECT_EQ(ReadFile(File), image) << "nothing saved";
  EXPECT_TRUE(fs::exists(Dir / "Ormel.dat.journal")) << "the first window's";
  first->Close();
  EXPECT_EQ(CountIn(File), 2);
}

// The file that a first window will make at its close is not missing for a second one:
// it says only that the file is in use, and shows the first window's edits.
TEST_F(WindowDataFile, ASecondWindowOnAFileNotYetSavedSaysOnlyThatItIsInUse) {
  const auto first = Open(File);
  first->Type(0, QStringLiteral("typed before the first save"), QString());

  std::unique_ptr<TWindow> second;
  EXPECT_NO_THROW(second = Open(File));
  ASSERT_EQ(second->Dialogs.Events.size(), 1u);
  EXPECT_TRUE(second->Said(QStringLiteral("が編集中です。")))
      << second->Dialogs.Events[0].Text.toStdString();
  EXPECT_EQ(second->Form.InfoList1->Count(), 1);
  second->Close();
  EXPECT_FALSE(fs::exists(File)) << "the second window writes nothing";
  first->Close();
  EXPECT_EQ(CountIn(File), 1);
}

TEST_F(WindowDataFile, AFileReplacedWhileTheWindowIsOpenIsKeptAtClose) {
  Store(File, {{"mine", ""}});
  {
    // Without an edit the window has nothing to save: the other program's file stays.
    const auto w = Open(File);
    Store(File, {{"theirs", ""}});
    w->Close();
    EXPECT_EQ(w->Dialogs.Events, std::vector<testing::TDialogEvent>{});
    EXPECT_EQ(CountIn(File), 1);
    EXPECT_FALSE(fs::exists(Dir / "Ormel.dat.bak"));
  }
  const auto w = Open(File);
  w->Type(1, QStringLiteral("typed"), QString());
  Store(File, {{"theirs", ""}, {"and more", ""}});  // another program, while the window is open
  const std::string theirs = ReadFile(File);
  w->Close();
  EXPECT_EQ(w->Form.KeptDataFile(), Dir / "Ormel.dat.bak");
  EXPECT_EQ(ReadFile(Dir / "Ormel.dat.bak"), theirs);
  ASSERT_FALSE(w->Dialogs.Events.empty());
  EXPECT_TRUE(w->Said(QStringLiteral("他のプログラムによって置き換えられていました")))
      << w->Dialogs.Events.back().Text.toStdString();
  EXPECT_TRUE(w->Said(QString::fromStdString((Dir / "Ormel.dat.bak").string())));
}

// A close after no edit writes nothing: the file keeps its inode, bytes and time (a save
// would have made a new file, taken time for a large list, and could fail on a full disk).
TEST_F(WindowDataFile, ACloseWithoutAnEditWritesNothing) {
  Store(File, {{"abc", "one"}, {"def", "two"}});
  const std::string image = ReadFile(File);
  fs::last_write_time(File, fs::last_write_time(File) - std::chrono::hours(1));
  struct stat before {};
  ASSERT_EQ(::stat(File.c_str(), &before), 0);

  auto w = Open(File);
  w->Form.UpDown1->SetPosition(1);  // looking around is no edit
  w->Close();
  EXPECT_EQ(w->Dialogs.Events, std::vector<testing::TDialogEvent>{});
  w.reset();

  struct stat after {};
  ASSERT_EQ(::stat(File.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "not replaced";
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec) << "not written";
  EXPECT_EQ(ReadFile(File), image);
  EXPECT_EQ(Dir.EntryCount(), 1u) << "no journal, copy or temporary file is left";
}

// Reading a large file into a block, cancelled while it is read or while it is journalled:
// the list is as it was, and the journal holds nothing that a later start would apply.
TEST_F(WindowDataFile, AnInsertOfAFileCancelledLeavesTheListAsItWas) {
  // Progress comes per 8 MiB piece: three while reading 17 MiB, three while journalling.
  WriteFile(Dir / "big.bin", std::string(17 << 20, 'b'));
  const struct {
    int cancelAfter;
    const char* when;
  } kCases[] = {{1, "while reading"}, {4, "while journalling"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.when);
    Store(File, {{"abc", "one"}});
    {
      const auto w = Open(File);
      w->Form.UpDown1->SetPosition(1);
      w->Dialogs.Files = {QString::fromStdString((Dir / "big.bin").string())};
      w->Dialogs.CancelWorks = {c.cancelAfter};
      w->Form.Button8Click();
      ASSERT_EQ(w->Dialogs.Works.size(), 2u);
      EXPECT_TRUE(w->Dialogs.Works[1]->Cancellable);
      EXPECT_EQ(w->Dialogs.Works[1]->Progress.size(), static_cast<size_t>(c.cancelAfter));
      EXPECT_TRUE(w->Said(QStringLiteral("インデックス番号 1 の位置へのファイルの読み込みを取り消しました。")));
      EXPECT_EQ(w->Form.InfoList1->Count(), 1);
      EXPECT_EQ(w->Form.Label6->text(), QStringLiteral("of  1"));
      // The window killed now: what would the next start find?
      TInfoList next;
      TDataFile data(next, File);
      const TOpenReport report = data.Open(TDataFileAccess::Read);
      EXPECT_EQ(report.RecoveredEdits, 0);
      EXPECT_FALSE(report.TornTail);
      EXPECT_EQ(next.Count(), 1);
      w->Close();
    }
    EXPECT_EQ(CountIn(File), 1);
  }
}

// Reading a file into a block and saving show that work goes on, with its progress.
TEST_F(WindowDataFile, LongWorkShowsItsProgress) {
  WriteFile(Dir / "big.bin", std::string(20 << 20, 'b'));
  const auto w = Open(File);
  w->Form.UpDown1->SetPosition(0);
  w->Dialogs.Files = {QString::fromStdString((Dir / "big.bin").string())};
  w->Form.Button8Click();
  w->Close();
  const auto& works = w->Dialogs.Works;
  ASSERT_EQ(works.size(), 3u);
  const QString kWhat[] = {QStringLiteral("データファイルを読み込んでいます..."),
                           QStringLiteral("ファイルを読み込んでいます..."),
                           QStringLiteral("データファイルを保存しています...")};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(works[i]->What, kWhat[i]);
    EXPECT_TRUE(works[i]->Ended);
  }
  for (size_t i : {1u, 2u}) {
    const auto& progress = works[i]->Progress;
    ASSERT_GE(progress.size(), 3u) << "in pieces: " << i;
    EXPECT_EQ(progress.back().first, progress.back().second) << "to the end: " << i;
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end())) << i;
  }
}

// The list stays beside the program only where it travels with it; an installed program,
// also one in a folder the user may write such as ~/.local/bin, keeps it in the user's
// data folder, so that reinstalling or moving the program does not lose it.
TEST_F(WindowDataFile, TheDataFileLivesBesideABuildOrPortableProgramElseInTheUserFolder) {
  const struct {
    const char* name;
    const char* cacheIn;     // where CMakeCache.txt lies, relative to the case's folder
    bool dataFileThere;      // an Ormel.dat already beside the program
    bool besideProgram;      // where the list is expected
  } kCases[] = {
      {"installed, writable folder", nullptr, false, false},
      {"build folder, program in bin/", "build", false, true},
      {"build folder, program at its top", "build/bin", false, true},
      {"portable copy with its list", nullptr, true, true},
  };
  for (const auto& c : kCases) {
    const fs::path root = Dir / c.name;
    const fs::path program = root / "build" / "bin";
    const fs::path user = root / "home" / ".local" / "share" / "karometto";
    fs::create_directories(program);
    if (c.cacheIn != nullptr) WriteFile(root / c.cacheIn / "CMakeCache.txt", "");
    if (c.dataFileThere) Store(program / "Ormel.dat", {{"kept", "with the program"}});
    const fs::path place = DataFilePlace(program, user);
    EXPECT_EQ(place, (c.besideProgram ? program : user) / "Ormel.dat") << c.name;
    EXPECT_EQ(fs::is_directory(user), !c.besideProgram) << c.name << ": the user folder is made when used";
  }
}

// The window killed after three blocks were typed: none of them is lost.
TEST_F(WindowDataFile, AKilledWindowLosesNoTypedBlock) {
  const fs::path& file = File;
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(out[1], STDOUT_FILENO);
    execl("/proc/self/exe", "Form1Test", kTypeBlocksAndWait, file.c_str(), nullptr);
    _exit(127);
  }
  close(out[1]);
  std::string said;
  char buffer[64];
  for (ssize_t got; said.find("typed\n") == std::string::npos &&
                    (got = read(out[0], buffer, sizeof buffer)) > 0;)
    said.append(buffer, static_cast<size_t>(got));
  close(out[0]);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_EQ(said, "typed\n");
  ASSERT_TRUE(WIFSIGNALED(status));

#ifdef KAROMETTO_CLI_PATH
  // What a user runs next: the tool lists the three blocks from the file and its journal.
  const std::string command = std::string(KAROMETTO_CLI_PATH) + " ls --raw '" + file.string() + "'";
  FILE* ls = ::popen(command.c_str(), "r");
  ASSERT_NE(ls, nullptr);
  std::string listed;
  for (int c; (c = std::fgetc(ls)) != EOF;) listed += static_cast<char>(c);
  EXPECT_EQ(::pclose(ls), 0);
  EXPECT_EQ(listed, "0\t8\tcomment 0\n1\t8\tcomment 1\n2\t8\tcomment 2\n");
#endif
  TInfoList recovered;
  TDataFile data(recovered, file);
  EXPECT_EQ(data.Open(TDataFileAccess::Read).RecoveredEdits, 3);
  EXPECT_EQ(recovered.Count(), 3);
  for (int32_t i = 0; i < 3; ++i) {
    const TInfoBlock block = recovered.GetBlock(i);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block.Data), block.Size),
              "block " + std::to_string(i) + std::string(1, '\0'));
    EXPECT_EQ(block.Comment, "comment " + std::to_string(i));
  }

  // The next window brings them back, and, though there is still no data file, says so
  // instead of "cannot open".
  const auto next = Open(file);
  EXPECT_EQ(next->Form.InfoList1->Count(), 3);
  ASSERT_EQ(next->Dialogs.Events.size(), 1u);
  EXPECT_EQ(next->Dialogs.Events[0].Kind, testing::TDialogEvent::Message);
  EXPECT_TRUE(next->Said(QStringLiteral("保存されなかった編集 3 件")))
      << next->Dialogs.Events[0].Text.toStdString();
}

}  // namespace

// The other side of AKilledWindowLosesNoTypedBlock: a window on File, three blocks typed
// into it, then "typed" on standard output, then nothing until the process is killed.
int TypeBlocksAndWait(const char* File) {
  TScriptedDialogs dialogs;
  TForm1 form(dialogs, File);
  form.show();
  if (!QTest::qWaitFor([&] { return form.Label3->text() != QStringLiteral("データ"); }, 5000))
    return 2;
  for (int i = 0; i < 3; ++i) {
    form.UpDown1->SetPosition(i);
    form.Edit1->setText(QStringLiteral("block %1~00~").arg(i));
    form.Edit2->setText(QStringLiteral("comment %1").arg(i));
    QTest::keyClick(form.Edit1, Qt::Key_Return);
  }
  if (form.InfoList1->Count() != 3) return 3;
  std::fputs("typed\n", stdout);
  std::fflush(stdout);
  for (;;) ::pause();
}

}  // namespace karometto
