/*
 * Follows a TTemporaryFile from creation to destruction: the file appears under a unique name with
 * an open descriptor, and the destructor removes it unless Keep was called. Close, Unlink and
 * TakeDescriptor each give up one part, the descriptor or the name, ahead of that. The remaining
 * tests cover a folder that does not exist and how TemporaryFolder follows TMPDIR.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "platform/Exceptions.h"
#include "platform/TemporaryFile.h"
#include "support/TempDir.h"

namespace karometto {
namespace {

using testing::ReadFile;
using testing::TTempDir;

TEST(TemporaryFile, IsNewUniqueOwnerOnlyAndGoesWithTheObject) {
  TTempDir dir;
  std::set<std::filesystem::path> names;
  {
    TTemporaryFile first(dir.Path(), "pre-", ".bmp");
    TTemporaryFile second(dir.Path(), "pre-", ".bmp");
    for (const TTemporaryFile* file : {&first, &second}) {
      const std::string name = file->Path().filename().string();
      EXPECT_EQ(file->Path().parent_path(), dir.Path());
      // Four for "pre-", six for the unique part and four for ".bmp", 14 in all.
      EXPECT_EQ(name.size(), 4u + 6u + 4u) << name;
      EXPECT_EQ(name.rfind("pre-", 0), 0u) << name;
      EXPECT_EQ(name.substr(name.size() - 4), ".bmp") << "the suffix stays last: " << name;
      struct stat info {};
      ASSERT_EQ(::stat(file->Path().c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 0777, 0600u) << "owner-only";
      EXPECT_EQ(info.st_size, 0);
      EXPECT_GE(file->Descriptor(), 0);
      names.insert(file->Path());
    }
    EXPECT_EQ(::write(first.Descriptor(), "abc", 3), 3);
    EXPECT_EQ(ReadFile(first.Path()), "abc") << "the descriptor writes the named file";
  }
  // The set merges equal paths, so two entries prove that the names differ.
  EXPECT_EQ(names.size(), 2u) << "two files, two names";
  EXPECT_EQ(dir.EntryCount(), 0u) << "both removed";
}

TEST(TemporaryFile, KeepCloseTakeAndUnlink) {
  TTempDir dir;
  std::filesystem::path kept;
  {
    TTemporaryFile file(dir.Path(), "kept-");
    file.Close();
    EXPECT_EQ(file.Descriptor(), -1);
    EXPECT_TRUE(std::filesystem::exists(file.Path())) << "a closed file stays, to be opened";
    file.Keep();
    kept = file.Path();
  }
  EXPECT_TRUE(std::filesystem::exists(kept)) << "kept when the object goes";
  std::filesystem::remove(kept);

  int descriptor = -1;
  {
    TTemporaryFile spool(dir.Path(), "spool-");
    spool.Unlink();
    EXPECT_TRUE(spool.Path().empty());
    EXPECT_EQ(dir.EntryCount(), 0u) << "no name left";
    // Taking the descriptor passes ownership to the caller: the object reports -1 from here on and
    // its destructor leaves the descriptor open, so the test has to close it.
    descriptor = spool.TakeDescriptor();
    EXPECT_EQ(spool.Descriptor(), -1);
  }
  ASSERT_GE(descriptor, 0);
  EXPECT_EQ(::write(descriptor, "x", 1), 1) << "the taken descriptor stays open";
  ::close(descriptor);
}

TEST(TemporaryFile, AFolderThatCannotTakeItIsACreateErrorNamingThePath) {
  TTempDir dir;
  const auto missing = dir / "missing";
  try {
    TTemporaryFile file(missing, "x-", ".jpg");
    FAIL() << "created a file in a missing folder";
  } catch (const EFCreateError& e) {
    // No file was made, so the path in the error still has the six X's of the pattern in place of
    // a unique part.
    EXPECT_EQ(e.Path(), missing / "x-XXXXXX.jpg");
    EXPECT_EQ(e.ErrorCode(), ENOENT);
  }
}

TEST(TemporaryFile, TheFolderComesFromTmpdir) {
  const char* saved = std::getenv("TMPDIR");
  // Copied because the pointer from getenv may no longer be valid once setenv changes the
  // variable.
  const std::string before = saved != nullptr ? saved : "";
  ::setenv("TMPDIR", "/some/where", 1);
  EXPECT_EQ(TemporaryFolder(), "/some/where");
  ::setenv("TMPDIR", "", 1);
  EXPECT_EQ(TemporaryFolder(), "/tmp") << "an empty TMPDIR counts as none";
  ::unsetenv("TMPDIR");
  EXPECT_EQ(TemporaryFolder(), "/tmp");
  // If TMPDIR was not set at the start, the unsetenv above has already restored that state.
  if (saved != nullptr) ::setenv("TMPDIR", before.c_str(), 1);
}

}  // namespace
}  // namespace karometto
