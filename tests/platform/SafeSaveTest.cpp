/*
 * Saves through SaveFileSafely into a fresh folder for each test and then looks at the disk:
 * content, mode, owner, link count and the number of entries left. The caller's lambda writes the
 * new content to a stream; an ordinary file then takes over the target's name by a rename, so a
 * throw from the lambda or from BeforeReplace leaves the old content in place. FIFOs and devices
 * are written in place instead. TSaveOptions adds conditions and waits to this path, and
 * TSaveResult tells how the save went. The last test covers loading and saving a whole file with
 * TMemoryStream.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "platform/Crc32c.h"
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
  // The umask can only be read by setting it, so it is set to 0 and put back at once. With a mask
  // of 022 the expected mode is 0666 & ~022 = 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask) << "a new file gets the usual permissions";
}

TEST(SafeSave, AFailedWriteKeepsThePreviousFileAndRemovesTheTemporaryOne) {
  TTempDir dir;
  WriteFile(dir / "out", "previous content");
  EXPECT_THROW(SaveFileSafely(dir / "out",
                              [](TStream& f) {
                                // Some bytes go out before the throw, so there is partial content
                                // to discard, and the exception must still reach the caller with
                                // its own type.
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
  // Under a common umask of 022 a newly created file would get 0644, so finding 0640 afterwards
  // shows that the mode was carried over from the old file.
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
  // This stream stays open to the end of the test. A rename by itself would succeed while others
  // read the file, so the refusal has to come from the lock that the open reader holds.
  TFileStream reader(dir / "out", TFileMode::OpenRead);
  EXPECT_THROW(SaveFileSafely(dir / "out", [](TStream& f) { f.WriteBuffer("new", 3); }),
               EFCreateError);
  // ReadFile goes through std::ifstream, which takes no lock, so the content can be checked while
  // the reader is still open.
  EXPECT_EQ(ReadFile(dir / "out"), "old");
  EXPECT_EQ(dir.EntryCount(), 1u);
}

TEST(SafeSave, SavingThroughALinkReplacesTheLinkedFile) {
  TTempDir dir;
  WriteFile(dir / "real", "old");
  std::filesystem::create_symlink(dir / "real", dir / "link");
  SaveFileSafely(dir / "link", [](TStream& f) { f.WriteBuffer("new", 3); });
  // A rename onto the link's own name would turn it into a regular file and leave "real" with the
  // old content; both this check and the next would then fail.
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link"));
  EXPECT_EQ(ReadFile(dir / "real"), "new");
}

// The last word before the rename names the file that the name will then lead to, with
// its content's CRC; a refusal there leaves the old file.
TEST(SafeSave, BeforeReplaceSeesTheNewFileAndCanCancel) {
  TTempDir dir;
  WriteFile(dir / "out", "old");
  TFileIdentity told;
  TSaveOptions options;
  options.BeforeReplace = [&](const TFileIdentity& NewFile) {
    told = NewFile;
    EXPECT_EQ(ReadFile(dir / "out"), "old") << "not yet replaced";
  };
  const TSaveResult result = SaveFileSafely(dir / "out", [](TStream& f) { f.WriteBuffer("new!", 4); }, options);
  // A rename changes the name but not the inode, so the identity given to the callback before the
  // replacement still matches what is found under the final name.
  EXPECT_TRUE(SameFile(told, IdentityOf(dir / "out")));
  EXPECT_TRUE(SameFile(result.NewFile, told));
  EXPECT_EQ(told.Size, 4);
  EXPECT_TRUE(told.CrcKnown);
  EXPECT_EQ(told.Crc, Crc32c(0, "new!", 4));
  // The second save reuses the options with a callback that throws. Its exception comes out of
  // SaveFileSafely unchanged, "new!" stays, and the finished temporary file is removed.
  options.BeforeReplace = [](const TFileIdentity&) { throw EWriteError("journal full"); };
  EXPECT_THROW(SaveFileSafely(dir / "out", [](TStream& f) { f.WriteBuffer("newer", 5); }, options),
               EWriteError);
  EXPECT_EQ(ReadFile(dir / "out"), "new!");
  EXPECT_EQ(dir.EntryCount(), 1u);
}

TEST(SafeSave, AReaderIsWaitedForAsLongAsAsked) {
  TTempDir dir;
  WriteFile(dir / "out", "old");
  // Held by pointer so that the thread below can end the reading at a chosen moment: reset()
  // destroys the stream and with it the lock.
  auto reader = std::make_unique<TFileStream>(dir / "out", TFileMode::OpenRead);
  try {
    // The default options do not wait, so this save fails at once with EWOULDBLOCK while the
    // reader is open.
    SaveFileSafely(dir / "out", [](TStream& f) { f.WriteBuffer("new", 3); });
    ADD_FAILURE() << "replaced a file being read";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot replace file \"" + (dir / "out").string() + "\": it is in use by a reader");
    EXPECT_EQ(e.ErrorCode(), EWOULDBLOCK);
  }
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    reader.reset();
  });
  TSaveOptions options;
  // The 20 seconds are an upper bound, not a delay: the reader goes after about 100 ms and the
  // save can then proceed.
  options.WaitSeconds = 20;
  SaveFileSafely(dir / "out", [](TStream& f) { f.WriteBuffer("new", 3); }, options);
  release.join();
  EXPECT_EQ(ReadFile(dir / "out"), "new");
}

// A file changed by another program since it was read is not replaced by a save that
// rests on what was read.
TEST(SafeSave, ReplacesOnlyTheFileThatWasRead) {
  TTempDir dir;
  WriteFile(dir / "out", "read");
  TSaveOptions options;
  options.Replaces = IdentityOf(dir / "out");
  // Moving the file away rather than deleting it keeps its inode in use, so the new "out" cannot
  // be given the same inode number and pass for the file that was read.
  std::filesystem::rename(dir / "out", dir / "moved");
  WriteFile(dir / "out", "theirs");
  EXPECT_THROW(SaveFileSafely(dir / "out", [](TStream& f) { f.WriteBuffer("mine", 4); }, options),
               EFCreateError);
  EXPECT_EQ(ReadFile(dir / "out"), "theirs");
  // With the identity of the file now in place, the same save goes through, which shows that only
  // the stale identity stood in its way.
  options.Replaces = IdentityOf(dir / "out");
  SaveFileSafely(dir / "out", [](TStream& f) { f.WriteBuffer("mine", 4); }, options);
  EXPECT_EQ(ReadFile(dir / "out"), "mine");
  options.Replaces = TFileIdentity();  // "not there"
  EXPECT_THROW(SaveFileSafely(dir / "out", [](TStream& f) { f.WriteBuffer("x", 1); }, options),
               EFCreateError);
}

TEST(SafeSave, KeepsTheReplacedFileUnderTheFirstFreeBackupName) {
  TTempDir dir;
  WriteFile(dir / "out", "first");
  // "out.bak" is taken beforehand, so the first save has to go on to "out.1.bak" and the second,
  // finding both in use, to "out.2.bak". No earlier backup is overwritten.
  WriteFile(dir / "out.bak", "an older copy");
  TSaveOptions options;
  options.KeepReplaced = true;
  EXPECT_EQ(SaveFileSafely(dir / "out", [](TStream& f) { f.WriteBuffer("second", 6); }, options).KeptFile,
            dir / "out.1.bak");
  EXPECT_EQ(SaveFileSafely(dir / "out", [](TStream& f) { f.WriteBuffer("third", 5); }, options).KeptFile,
            dir / "out.2.bak");
  EXPECT_EQ(ReadFile(dir / "out.bak"), "an older copy");
  EXPECT_EQ(ReadFile(dir / "out.1.bak"), "first");
  EXPECT_EQ(ReadFile(dir / "out.2.bak"), "second");
  EXPECT_EQ(ReadFile(dir / "out"), "third");
  struct stat info {};
  ASSERT_EQ(::stat((dir / "out").c_str(), &info), 0);
  // A count of 2 would mean that a second name, such as a backup, still leads to the same inode as
  // "out", and that a change to one would show in the other.
  EXPECT_EQ(info.st_nlink, 1u) << "the new file has its one name";
}

// A FIFO, a device, and either through a link, are written in place: a rename would put a
// regular file in their place.
TEST(SafeSave, SpecialFilesAreWrittenInPlace) {
  TTempDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink(dir / "fifo", dir / "to-fifo");
  std::filesystem::create_symlink("/dev/null", dir / "to-null");
  for (const char* name : {"fifo", "to-fifo"}) {
    std::string got;
    // Opening a FIFO normally blocks until the other end is opened too, so the reader needs its
    // own thread. ReadFile returns once the writer has closed its end.
    std::thread reader([&] { got = ReadFile(dir / "fifo"); });
    const TSaveResult result = SaveFileSafely(dir / name, [](TStream& f) { f.WriteBuffer("through", 7); });
    // Joining first makes it certain that the thread has finished with got before it is compared.
    reader.join();
    EXPECT_TRUE(result.InPlace) << name;
    EXPECT_EQ(got, "through") << name;
  }
  EXPECT_TRUE(SaveFileSafely(dir / "to-null", [](TStream& f) { f.WriteBuffer("gone", 4); }).InPlace);
  EXPECT_TRUE(std::filesystem::is_fifo(dir / "fifo"));
  EXPECT_EQ(std::filesystem::read_symlink(dir / "to-null"), "/dev/null");
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
  // The three entries are the FIFO and the two links.
  EXPECT_EQ(dir.EntryCount(), 3u) << "no temporary file";
}

// Without waiting for a reader, a FIFO that nobody reads is refused at once and left a
// FIFO; one with a reader is written as usual.
TEST(SafeSave, AFifoWithoutAReaderIsRefusedWhenWaitingIsOff) {
  TTempDir dir;
  const std::filesystem::path fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  TSaveOptions options;
  options.WaitForReader = false;
  try {
    SaveFileSafely(fifo, [](TStream& f) { f.WriteBuffer("lost", 4); }, options);
    ADD_FAILURE() << "a FIFO without a reader was written";
  } catch (const EFCreateError& Error) {
    // ENXIO is what the system gives when a FIFO is opened for writing without blocking and nobody
    // has it open for reading.
    EXPECT_EQ(Error.ErrorCode(), ENXIO);
    EXPECT_EQ(Error.Path(), fifo);
  }
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));

  // With O_NONBLOCK a read-only open returns at once even without a writer, so one thread can hold
  // both ends. The four bytes fit in the pipe's buffer, so the save finishes before anything is
  // read.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_TRUE(SaveFileSafely(fifo, [](TStream& f) { f.WriteBuffer("read", 4); }, options).InPlace);
  char got[8] = {};
  EXPECT_EQ(::read(reader, got, sizeof got), 4);
  EXPECT_EQ(std::string(got, 4), "read");
  ::close(reader);
  EXPECT_EQ(dir.EntryCount(), 1u) << "no temporary file";
}

// Root saving another user's file leaves it that user's, with its group and mode.
TEST(SafeSave, TheNewFileTakesTheOwnerGroupAndModeOfTheOld) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  TTempDir dir;
  WriteFile(dir / "out", "theirs");
  ASSERT_EQ(::chown((dir / "out").c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod((dir / "out").c_str(), 0640), 0);
  SaveFileSafely(dir / "out", [](TStream& f) { f.WriteBuffer("edited by root", 14); });
  struct stat info {};
  ASSERT_EQ(::stat((dir / "out").c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 65534u);
  EXPECT_EQ(info.st_gid, 65534u);
  // The mask 07777 takes in the set-user-ID, set-group-ID and sticky bits as well, so this also
  // checks that none of them is set on the new file.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// A write that fails names the file being saved, never its temporary name.
TEST(SafeSave, AFullDiskNamesTheFileNotItsTemporaryName) {
  TTempDir dir;
  // The size limit applies to the whole process and an unprivileged process cannot raise its hard
  // limit again, so it is set in a child and the outcome comes back as the exit status.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default SIGXFSZ kills the process. With the signal ignored, the write beyond 4096 bytes
    // fails with an error instead, and the 100000 bytes are sure to reach that point.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    const std::string big(100000, 'b');
    try {
      SaveFileSafely(dir / "S.dat", [&](TStream& f) { f.WriteBuffer(big.data(), 100000); });
    } catch (const EWriteError& e) {
      const std::string text = e.what();
      // _exit runs no destructors, so the child's copy of dir does not remove the folder that the
      // parent still has to look at, and the child does not go on to run other tests.
      _exit(text.find("\"" + (dir / "S.dat").string() + "\"") != std::string::npos &&
                    text.find(".S.dat.") == std::string::npos
                ? 0
                : 1);
    } catch (...) {
      _exit(2);
    }
    _exit(3);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the message names another file, 2: another error, 3: no error";
  EXPECT_EQ(dir.EntryCount(), 0u);
}

TEST(MemoryStream, SavesAndLoadsAFile) {
  TTempDir dir;
  TMemoryStream out;
  // The explicit length keeps the zero byte in the middle; built from the bare literal, the string
  // would end after "a".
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
