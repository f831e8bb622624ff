// The data file that the window loads at start and saves at close, and what happens to a
// data file that cannot be read whole: the user is told, and it is kept, never replaced
// silently.
#include <gtest/gtest.h>

#include <string>

#include "Form1.h"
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

TEST(DataFile, AnIntactFileLoadsAndIsSavedWithoutACopy) {
  TTempDir dir;
  TInfoList stored;
  stored.Add("abc", "one");
  WriteFile(dir / "Ormel.dat", ImageOf(stored));
  TScriptedDialogs dialogs;
  TForm1 form(dialogs, dir / "Ormel.dat");
  form.FormShow();
  EXPECT_EQ(form.InfoList1->Count(), 1);
  EXPECT_FALSE(SaysDamaged(dialogs));
  form.InfoList1->Add("def", "two");
  Close(form);
  EXPECT_EQ(dir.EntryCount(), 1u) << "no copy, no temporary file";
  TInfoList reloaded;
  reloaded.LoadFromFile(dir / "Ormel.dat");
  EXPECT_EQ(reloaded.Count(), 2);
}

TEST(DataFile, AMissingFileIsReportedAndCreatedAtClose) {
  TTempDir dir;
  TScriptedDialogs dialogs;
  TForm1 form(dialogs, dir / "Ormel.dat");
  EXPECT_THROW(form.FormShow(), EFOpenError);
  form.InfoList1->Add("new", "first block");
  Close(form);
  EXPECT_EQ(dir.EntryCount(), 1u) << "nothing to keep: no copy";
  TInfoList reloaded;
  reloaded.LoadFromFile(dir / "Ormel.dat");
  EXPECT_EQ(reloaded.Count(), 1);
}

// Garbage, an image cut short, and an image whose comments are damaged: each is kept
// under a new name before the first save, and the user is told at start.
TEST(DataFile, ADamagedFileIsKeptBesideTheNewOne) {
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
    EXPECT_EQ(dir.EntryCount(), 3u) << c.why;
  }
}

}  // namespace
}  // namespace karometto
