/*
 * Checks how TMemoryStream and TFileStream move their position, what they do at the end of the
 * data, and which exception each kind of failure raises. The file tests also cover sharing:
 * several readers may have a file open together, while a reader keeps out a writer and an
 * exclusive lock keeps out a reader. Content is prepared and verified with WriteFile and ReadFile,
 * which bypass these streams and their locks.
 */
#include <gtest/gtest.h>

#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "platform/Exceptions.h"
#include "platform/FileStream.h"
#include "platform/MemoryStream.h"
#include "support/TempDir.h"

namespace karometto {
namespace {

using testing::ReadFile;
using testing::TTempDir;
using testing::WriteFile;

TEST(MemoryStream, ReadsWritesAndSeeks) {
  TMemoryStream stream;
  stream.WriteBuffer("abcdef", 6);
  EXPECT_EQ(stream.Size(), 6);
  EXPECT_EQ(stream.Position(), 6);
  stream.SetPosition(2);
  char buffer[8] = {};
  EXPECT_EQ(stream.Read(buffer, 8), 4) << "a read stops at the end";
  EXPECT_EQ(std::string(buffer, 4), "cdef");
  // Three back from the size of 6 gives position 3. The four bytes then overwrite "def" and add
  // one more, so the size becomes 7.
  EXPECT_EQ(stream.Seek(-3, TSeekOrigin::End), 3);
  stream.WriteBuffer("XYZW", 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(stream.Memory()), 7), "abcXYZW");
  stream.SetPosition(10);  // a write past the end fills the gap with zeros
  stream.WriteBuffer("!", 1);
  // The size was 7 and the write of one byte began at 10, so bytes 7 to 9 are the gap and the size
  // is 11.
  EXPECT_EQ(stream.Size(), 11);
  EXPECT_EQ(stream.Memory()[8], 0);
  EXPECT_THROW(stream.Seek(-1, TSeekOrigin::Beginning), EStreamError);
}

TEST(MemoryStream, ExactReadRaisesWhenShortAndStopsAtTheEnd) {
  TMemoryStream stream;
  stream.WriteBuffer("abc", 3);
  stream.SetPosition(1);
  char buffer[4];
  EXPECT_THROW(stream.ReadBuffer(buffer, 4), EReadError);
  // The two bytes that were there have been consumed although the call raised, so the position is
  // at the end and not back at 1.
  EXPECT_EQ(stream.Position(), 3);
}

TEST(FileStream, ReadsAFileAndReportsItsSize) {
  TTempDir dir;
  WriteFile(dir / "f", std::string("hello\0world", 11));
  TFileStream file(dir / "f", TFileMode::OpenRead);
  EXPECT_EQ(file.Size(), 11);
  std::string bytes(11, '?');
  file.ReadBuffer(bytes.data(), 11);
  EXPECT_EQ(bytes, std::string("hello\0world", 11));
  EXPECT_THROW(file.ReadBuffer(bytes.data(), 1), EReadError);
}

TEST(FileStream, OpenErrorsNameThePathAndTheReason) {
  TTempDir dir;
  const auto missing = dir / "missing.dat";
  try {
    TFileStream file(missing, TFileMode::OpenRead);
    FAIL() << "a missing file opened";
  } catch (const EFOpenError& e) {
    EXPECT_NE(std::string(e.what()).find(missing.string()), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos)
        << e.what();
  }
  EXPECT_THROW(TFileStream(dir.Path(), TFileMode::OpenRead), EFOpenError) << "a folder";
  try {
    TFileStream file(dir / "no-folder" / "x", TFileMode::Create);
    FAIL() << "created a file in a missing folder";
  } catch (const EFCreateError& e) {
    EXPECT_NE(std::string(e.what()).find("no-folder"), std::string::npos) << e.what();
  }
}

TEST(FileStream, CreateReplacesTheContent) {
  TTempDir dir;
  WriteFile(dir / "f", "old content");
  {
    TFileStream file(dir / "f", TFileMode::Create);
    file.WriteBuffer("new", 3);
  }
  EXPECT_EQ(ReadFile(dir / "f"), "new");
}

TEST(FileStream, ReadersShareAndWritersAreDenied) {
  TTempDir dir;
  WriteFile(dir / "f", "data");
  TFileStream reader(dir / "f", TFileMode::OpenRead);
  EXPECT_NO_THROW(TFileStream(dir / "f", TFileMode::OpenRead)) << "a second reader";
  EXPECT_THROW(TFileStream(dir / "f", TFileMode::Create), EFCreateError);
  // Create empties a file, so the denial must come before the truncation, or the reader would lose
  // its data.
  EXPECT_EQ(ReadFile(dir / "f"), "data");
}

TEST(FileStream, AFileLockedForWritingCannotBeOpened) {
  TTempDir dir;
  WriteFile(dir / "f", "data");
  const int fd = ::open((dir / "f").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // An flock belongs to the open file description, so it conflicts with the stream's own open even
  // within one process.
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  EXPECT_THROW(TFileStream(dir / "f", TFileMode::OpenRead), EFOpenError);
  ::close(fd);
}

}  // namespace
}  // namespace karometto
