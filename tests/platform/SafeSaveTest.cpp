#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "platform/Exceptions.h"
#include "platform/FileStream.h"
#include "platform/MemoryStream.h"
#include "platform/SafeSave.h"
#include "support/TempDir.h"

namespace karometto {
namespace {

using testing::ReadFile;
using testing::TTempDir;
using testing::WriteFile;

TEST(SafeSave, WritesANewFileAndLeavesNothingElse) {
  TTempDir dir;
  SaveFileSafely(dir / "out", [](TStream& f) { f.WriteBuffer("abc", 3); });
  EXPECT_EQ(ReadFile(dir / "out"), "abc");
  EXPECT_EQ(dir.EntryCount(), 1u);
  struct stat info {};
  ASSERT_EQ(::stat((dir / "out").c_str(), &info), 0);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask) << "a new file gets the usual permissions";
}

TEST(SafeSave, AFailedWriteKeepsThePreviousFileAndRemovesTheTemporaryOne) {
  TTempDir dir;
  WriteFile(dir / "out", "previous content");
  EXPECT_THROW(SaveFileSafely(dir / "out",
                              [](TStream& f) {
                                f.WriteBuffer("partial", 7);
                                throw EWriteError("disk full");
                              }),
               EWriteError);
  EXPECT_EQ(ReadFile(dir / "out"), "previous content");
  EXPECT_EQ(dir.EntryCount(), 1u) << "no temporary file is left behind";
}

TEST(SafeSave, KeepsThePermissionsOfTheReplacedFile) {
  TTempDir dir;
  WriteFile(dir / "out", "x");
  ::chmod((dir / "out").c_str(), 0640);
  SaveFileSafely(dir / "out", [](TStream& f) { f.WriteBuffer("y", 1); });
  struct stat info {};
  ASSERT_EQ(::stat((dir / "out").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST(SafeSave, AMissingFolderIsACreateErrorNamingThePath) {
  TTempDir dir;
  const auto target = dir / "missing" / "out";
  try {
    SaveFileSafely(target, [](TStream& f) { f.WriteBuffer("y", 1); });
    FAIL() << "saved into a missing folder";
  } catch (const EFCreateError& e) {
    EXPECT_NE(std::string(e.what()).find(target.string()), std::string::npos) << e.what();
  }
}

TEST(SafeSave, AFileBeingReadIsNotReplaced) {
  TTempDir dir;
  WriteFile(dir / "out", "old");
  TFileStream reader(dir / "out", TFileMode::OpenRead);
  EXPECT_THROW(SaveFileSafely(dir / "out", [](TStream& f) { f.WriteBuffer("new", 3); }),
               EFCreateError);
  EXPECT_EQ(ReadFile(dir / "out"), "old");
  EXPECT_EQ(dir.EntryCount(), 1u);
}

TEST(SafeSave, SavingThroughALinkReplacesTheLinkedFile) {
  TTempDir dir;
  WriteFile(dir / "real", "old");
  std::filesystem::create_symlink(dir / "real", dir / "link");
  SaveFileSafely(dir / "link", [](TStream& f) { f.WriteBuffer("new", 3); });
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link"));
  EXPECT_EQ(ReadFile(dir / "real"), "new");
}

// The last word before the rename names the file that the name will then lead to; a
// refusal there leaves the old file.
TEST(SafeSave, BeforeReplaceSeesTheNewFileAndCanCancel) {
  TTempDir dir;
  WriteFile(dir / "out", "old");
  TFileIdentity told;
  SaveFileSafely(dir / "out", [](TStream& f) { f.WriteBuffer("new!", 4); },
                 [&](const TFileIdentity& NewFile) {
                   told = NewFile;
                   EXPECT_EQ(ReadFile(dir / "out"), "old") << "not yet replaced";
                 });
  EXPECT_EQ(told, IdentityOf(dir / "out"));
  EXPECT_EQ(told.Size, 4);
  EXPECT_THROW(SaveFileSafely(dir / "out", [](TStream& f) { f.WriteBuffer("newer", 5); },
                              [](const TFileIdentity&) { throw EWriteError("journal full"); }),
               EWriteError);
  EXPECT_EQ(ReadFile(dir / "out"), "new!");
  EXPECT_EQ(dir.EntryCount(), 1u);
}

TEST(MemoryStream, SavesAndLoadsAFile) {
  TTempDir dir;
  TMemoryStream out;
  out.WriteBuffer(std::string("a\0b", 3).data(), 3);
  out.SaveToFile(dir / "m");
  TMemoryStream in;
  in.LoadFromFile(dir / "m");
  EXPECT_EQ(in.Size(), 3);
  EXPECT_EQ(in.Position(), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(in.Memory()), 3), std::string("a\0b", 3));
  EXPECT_THROW(in.LoadFromFile(dir / "missing"), EFOpenError);
  EXPECT_EQ(in.Size(), 3) << "a failed load leaves the stream as it was";
}

}  // namespace
}  // namespace karometto
