// The data file that the window loads at start and saves at close, and what happens to a
// data file that cannot be read whole: the user is told, and it is kept, never replaced
// silently.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QCheckBox>
#include <QTest>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "DataFilePlace.h"
#include "Form1.h"
#include "Form1TestMain.h"
#include "UpDown.h"
#include "infolist/DataFile.h"
#include "ScriptedDialogs.h"
#include "infolist/InfoList.h"
#include "platform/Exceptions.h"
#include "platform/MemoryStream.h"
#include "support/TempDir.h"

namespace karometto {
namespace {

using testing::ReadFile;
using testing::TScriptedDialogs;
using testing::TTempDir;
using testing::WriteFile;
namespace fs = std::filesystem;

std::string ImageOf(TInfoList& List) {
  TMemoryStream stream;
  List.SaveToStream(&stream);
  return std::string(reinterpret_cast<char*>(stream.Memory()), stream.Size());
}

bool SaysDamaged(const TScriptedDialogs& Dialogs) {
  for (const auto& e : Dialogs.Events)
    if (e.Text.contains(QStringLiteral("を読み込めませんでした"))) return true;
  return false;
}

void Close(TForm1& Form) {
  bool canClose = false;
  Form.FormCloseQuery(canClose);
  EXPECT_TRUE(canClose);
}

TEST(WindowDataFile, AnIntactFileLoadsAndIsSavedWithoutACopy) {
  TTempDir dir;
  TInfoList stored;
  stored.Add("abc", "one");
  WriteFile(dir / "Ormel.dat", ImageOf(stored));
  TScriptedDialogs dialogs;
  TForm1 form(dialogs, dir / "Ormel.dat");
  form.FormShow();
  EXPECT_EQ(form.InfoList1->Count(), 1);
  EXPECT_FALSE(SaysDamaged(dialogs));
  form.Data().Insert(1, "def", "two");
  Close(form);
  EXPECT_EQ(dir.EntryCount(), 2u) << "the journal, no copy, no temporary file";
  TInfoList reloaded;
  reloaded.LoadFromFile(dir / "Ormel.dat");
  EXPECT_EQ(reloaded.Count(), 2);
}

TEST(WindowDataFile, AMissingFileIsReportedAndCreatedAtClose) {
  TTempDir dir;
  TScriptedDialogs dialogs;
  TForm1 form(dialogs, dir / "Ormel.dat");
  EXPECT_THROW(form.FormShow(), EFOpenError);
  form.Data().Insert(0, "new", "first block");
  Close(form);
  EXPECT_EQ(dir.EntryCount(), 2u) << "nothing to keep: no copy";
  TInfoList reloaded;
  reloaded.LoadFromFile(dir / "Ormel.dat");
  EXPECT_EQ(reloaded.Count(), 1);
}

// Garbage, an image cut short, and an image whose comments are damaged: each is kept
// under a new name before the first save, and the user is told at start.
TEST(WindowDataFile, ADamagedFileIsKeptBesideTheNewOne) {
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
    TTempDir dir;
    WriteFile(dir / "Ormel.dat", c.bytes);
    WriteFile(dir / "Ormel.dat.bak", "an older copy");
    TScriptedDialogs dialogs;
    TForm1 form(dialogs, dir / "Ormel.dat");
    form.FormShow();
    EXPECT_TRUE(SaysDamaged(dialogs)) << c.why;
    EXPECT_EQ(form.InfoList1->Count(), c.blocks) << c.why;
    Close(form);
    EXPECT_EQ(form.KeptDataFile(), dir / "Ormel.dat.1.bak") << c.why;
    EXPECT_EQ(ReadFile(dir / "Ormel.dat.1.bak"), c.bytes) << c.why;
    EXPECT_EQ(ReadFile(dir / "Ormel.dat.bak"), "an older copy") << c.why;
    TMemoryStream saved;
    saved.LoadFromFile(dir / "Ormel.dat");
    EXPECT_TRUE(TInfoList::IsWholeImage(&saved)) << c.why;
    // Saved once more: the copy is made only once.
    Close(form);
    EXPECT_EQ(dir.EntryCount(), 4u) << c.why << ": the file, two copies and the journal";
  }
}

// A second window on a file that a first one edits shows it, with the first one's
// journalled edits, for reading only: no edit, nothing saved at close.
TEST(WindowDataFile, ASecondWindowShowsTheFileForReadingOnly) {
  TTempDir dir;
  TInfoList stored;
  stored.Add("saved", "");
  WriteFile(dir / "Ormel.dat", ImageOf(stored));
  TScriptedDialogs firstDialogs;
  TForm1 first(firstDialogs, dir / "Ormel.dat");
  first.FormShow();
  first.Edit1->setText(QStringLiteral("typed in the first window"));
  first.UpDown1->SetPosition(1);
  char enter = '\r';
  first.Edit1KeyPress(enter);
  const std::string image = ReadFile(dir / "Ormel.dat");

  TScriptedDialogs dialogs;
  TForm1 second(dialogs, dir / "Ormel.dat");
  second.FormShow();
  ASSERT_EQ(dialogs.Events.size(), 1u);
  EXPECT_TRUE(dialogs.Events[0].Text.contains(
      QStringLiteral("は他のプログラム (プロセス番号 ") + QString::number(::getpid()) +
      QStringLiteral(")が編集中です。読み取り専用で開きます。")))
      << dialogs.Events[0].Text.toStdString();
  EXPECT_EQ(second.InfoList1->Count(), 2) << "the first window's typed block is shown";
  EXPECT_EQ(second.windowTitle(), QStringLiteral("[読み取り専用] カロメット"));
  EXPECT_TRUE(second.Edit1->isReadOnly());
  EXPECT_TRUE(second.Edit2->isReadOnly());
  for (QWidget* control : std::initializer_list<QWidget*>{second.Button4, second.Button8,
                                                          second.CheckBox1, second.CheckBox2})
    EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
  EXPECT_TRUE(second.Button1->isEnabled()) << "a block can still be written to a file";
  // Enter in the read-only fields says why nothing happens.
  dialogs.Events.clear();
  second.UpDown1->SetPosition(0);
  second.Edit1KeyPress(enter);
  second.Edit2KeyPress(enter);
  ASSERT_EQ(dialogs.Events.size(), 2u);
  for (const auto& e : dialogs.Events)
    EXPECT_TRUE(e.Text.contains(QStringLiteral("このウィンドウは読み取り専用です"))) << e.Text.toStdString();
  EXPECT_EQ(second.InfoList1->Count(), 2);
  Close(second);
  EXPECT_EQ(ReadFile(dir / "Ormel.dat"), image) << "nothing saved";
  EXPECT_TRUE(std::filesystem::exists(dir / "Ormel.dat.journal")) << "the first window's";
  Close(first);
  TInfoList reloaded;
  reloaded.LoadFromFile(dir / "Ormel.dat");
  EXPECT_EQ(reloaded.Count(), 2);
}


// The file that a first window will make at its close is not missing for a second one:
// it says only that the file is in use, and shows the first window's edits.
TEST(WindowDataFile, ASecondWindowOnAFileNotYetSavedSaysOnlyThatItIsInUse) {
  TTempDir dir;
  TScriptedDialogs firstDialogs;
  TForm1 first(firstDialogs, dir / "Ormel.dat");
  EXPECT_THROW(first.FormShow(), EFOpenError);
  first.Edit1->setText(QStringLiteral("typed before the first save"));
  char enter = '\r';
  first.Edit1KeyPress(enter);

  TScriptedDialogs dialogs;
  TForm1 second(dialogs, dir / "Ormel.dat");
  EXPECT_NO_THROW(second.FormShow());
  ASSERT_EQ(dialogs.Events.size(), 1u);
  EXPECT_TRUE(dialogs.Events[0].Text.contains(QStringLiteral("が編集中です。")))
      << dialogs.Events[0].Text.toStdString();
  EXPECT_EQ(second.InfoList1->Count(), 1);
  Close(second);
  EXPECT_FALSE(fs::exists(dir / "Ormel.dat")) << "the second window writes nothing";
  Close(first);
  TInfoList reloaded;
  reloaded.LoadFromFile(dir / "Ormel.dat");
  EXPECT_EQ(reloaded.Count(), 1);
}
TEST(WindowDataFile, AFileReplacedWhileTheWindowIsOpenIsKeptAtClose) {
  TTempDir dir;
  TInfoList stored;
  stored.Add("mine", "");
  WriteFile(dir / "Ormel.dat", ImageOf(stored));
  TScriptedDialogs dialogs;
  TForm1 form(dialogs, dir / "Ormel.dat");
  form.FormShow();
  TInfoList other;
  other.Add("theirs", "");
  other.Add("and more", "");
  other.SaveToFile(dir / "Ormel.dat");  // another program, while the window is open
  const std::string theirs = ReadFile(dir / "Ormel.dat");
  Close(form);
  EXPECT_EQ(form.KeptDataFile(), dir / "Ormel.dat.bak");
  EXPECT_EQ(ReadFile(dir / "Ormel.dat.bak"), theirs);
  ASSERT_EQ(dialogs.Events.size(), 1u);
  EXPECT_TRUE(dialogs.Events[0].Text.contains(QStringLiteral("他のプログラムによって置き換えられていました")))
      << dialogs.Events[0].Text.toStdString();
  EXPECT_TRUE(dialogs.Events[0].Text.contains(QString::fromStdString((dir / "Ormel.dat.bak").string())));
}

// Reading a file into a block and saving show that work goes on, with its progress.
TEST(WindowDataFile, LongWorkShowsItsProgress) {
  TTempDir dir;
  const std::string big(20 << 20, 'b');
  WriteFile(dir / "big.bin", big);
  TScriptedDialogs dialogs;
  TForm1 form(dialogs, dir / "Ormel.dat");
  EXPECT_THROW(form.FormShow(), EFOpenError);
  form.UpDown1->SetPosition(0);
  dialogs.Files = {QString::fromStdString((dir / "big.bin").string())};
  form.Button8Click();
  Close(form);
  ASSERT_EQ(dialogs.Works.size(), 3u);
  const QString kWhat[] = {QStringLiteral("データファイルを読み込んでいます..."),
                           QStringLiteral("ファイルを読み込んでいます..."),
                           QStringLiteral("データファイルを保存しています...")};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(dialogs.Works[i]->What, kWhat[i]);
    EXPECT_TRUE(dialogs.Works[i]->Ended);
  }
  for (size_t i : {1u, 2u}) {
    const auto& progress = dialogs.Works[i]->Progress;
    ASSERT_GE(progress.size(), 3u) << "in pieces: " << i;
    EXPECT_EQ(progress.back().first, progress.back().second) << "to the end: " << i;
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end())) << i;
  }
}

TEST(WindowDataFile, TheDataFileLivesInTheUserFolderWhenTheProgramFolderIsReadOnly) {
  // In a folder that another user may pass through, as a home folder would be.
  std::string pattern = "/tmp/karometto-place-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  fs::permissions(dir, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  const fs::path program = dir / "bin";
  const fs::path user = dir / "home" / ".local" / "share" / "karometto";
  fs::create_directories(program);
  fs::create_directories(dir / "home");
  EXPECT_EQ(DataFilePlace(program, user), program / "Ormel.dat");
  EXPECT_FALSE(fs::exists(user));

  // The program's folder unwritable, as an installed program's is for an ordinary user.
  fs::permissions(dir / "home", fs::perms::all);
  fs::permissions(program, fs::perms::owner_read | fs::perms::owner_exec |
                               fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Nothing may escape here: the child of a test program must end, not run more tests.
    try {
      if (::getuid() == 0 && ::setuid(65534) != 0) _exit(3);
      const fs::path place = DataFilePlace(program, user);
      std::error_code error;
      _exit(place == user / "Ormel.dat" && fs::is_directory(user, error) ? 0 : 1);
    } catch (...) {
      _exit(4);
    }
  }
  int status = 0;
  waitpid(child, &status, 0);
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the wrong place, 3: could not become another user";
}

// The window killed after three blocks were typed: none of them is lost.
TEST(WindowDataFile, AKilledWindowLosesNoTypedBlock) {
  TTempDir dir;
  const fs::path file = dir / "Ormel.dat";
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
  TScriptedDialogs dialogs;
  TForm1 next(dialogs, file);
  next.FormShow();
  EXPECT_EQ(next.InfoList1->Count(), 3);
  ASSERT_EQ(dialogs.Events.size(), 1u);
  EXPECT_EQ(dialogs.Events[0].Kind, testing::TDialogEvent::Message);
  EXPECT_TRUE(dialogs.Events[0].Text.contains(QStringLiteral("保存されなかった編集 3 件")))
      << dialogs.Events[0].Text.toStdString();
}

}  // namespace

// The other side of AKilledWindowLosesNoTypedBlock: a window on File, three blocks typed
// into it, then "typed" on standard output, then nothing until the process is killed.
int TypeBlocksAndWait(const char* File) {
  TScriptedDialogs dialogs;
  TForm1 form(dialogs, File);
  form.show();
  if (!QTest::qWaitFor([&] { return !dialogs.Events.empty(); }, 5000)) return 2;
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
