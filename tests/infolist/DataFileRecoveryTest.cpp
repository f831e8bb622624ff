// The data file after things went wrong: damaged journals, a file that moved or was
// rewritten, a journal that could not be written, leftovers of a crash, a journal grown
// long, and files with more than one name.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "infolist/DataFile.h"
#include "infolist/DataFileSession.h"
#include "infolist/InfoList.h"
#include "infolist/InfoListTestSupport.h"
#include "platform/Exceptions.h"
#include "support/TempDir.h"

namespace karometto {
namespace {

using testing::Entries;
using testing::ImageOf;
using testing::MakeEditsAndCrash;
using testing::ReadFile;
using testing::TEdit;
using testing::TEntries;
using testing::TSession;
using testing::TTempDir;
using testing::WriteFile;
namespace fs = std::filesystem;

constexpr int kHeaderSize = 49;  // of a journal: magic, base identity, crc

// RecordStarts() finds where each record of a whole journal begins.
std::vector<size_t> RecordStarts(const std::string& Journal) {
  std::vector<size_t> starts;
  for (size_t at = kHeaderSize; at + 13 <= Journal.size();) {
    starts.push_back(at);
    uint64_t length = 0;
    for (int i = 7; i >= 0; --i) length = length << 8 | static_cast<uint8_t>(Journal[at + 1 + i]);
    at += 13 + length;
  }
  return starts;
}

std::vector<TEdit> FiveInserts() {
  std::vector<TEdit> edits;
  for (int i = 0; i < 5; ++i) edits.push_back({TEdit::Insert, i, "edit " + std::to_string(i), ""});
  return edits;
}

TEntries StoredAnd(int Edits) {
  TEntries entries{{"stored", ""}};
  for (int i = 0; i < Edits; ++i) entries.insert(entries.begin() + i, {"edit " + std::to_string(i), ""});
  return entries;
}

void StoreOneBlock(const fs::path& File) {
  TInfoList stored;
  stored.Add("stored", "");
  stored.SaveToFile(File);
}

// A journal that cannot be read whole is never cut: a reader applies what it can and
// leaves it; an editor does the same, keeps it whole under another name first, and holds
// the edits it applied in a new journal. Both say how many edits they applied and how many
// they could not.
TEST(DataFileRecovery, ADamagedJournalIsSetAsideNeverCut) {
  const struct {
    const char* why;
    void (*damage)(std::string& Journal);
    int32_t applied, unread;
    TSetAsideReason reason;
  } kCases[] = {
      {"a flipped byte in the header", [](std::string& J) { J[20] ^= 0x04; }, 0, -1, TSetAsideReason::Damaged},
      {"another version", [](std::string& J) { J[7] = 3; }, 0, -1, TSetAsideReason::OtherVersion},
      {"a flipped byte in record 2 of 5",
       [](std::string& J) { J[RecordStarts(J)[1] + 15] ^= 0x20; }, 1, 4, TSetAsideReason::Damaged},
      {"record 2 of 5 claims to run past the end",
       [](std::string& J) { J[RecordStarts(J)[1] + 8] = '\x7F'; }, 1, 4, TSetAsideReason::Damaged},
      {"an unknown kind of record in the middle",
       [](std::string& J) { J[RecordStarts(J)[2]] = '\x63'; }, 2, 3, TSetAsideReason::Damaged},
  };
  for (const auto& c : kCases) {
    TTempDir dir;
    const fs::path file = dir / "Ormel.dat";
    const fs::path journal = dir / "Ormel.dat.journal";
    StoreOneBlock(file);
    MakeEditsAndCrash(file, FiveInserts());
    std::string damaged = ReadFile(journal);
    ASSERT_EQ(RecordStarts(damaged).size(), 5u);
    c.damage(damaged);
    WriteFile(journal, damaged);

    TSession reader(file);
    const TOpenReport read = reader.Data.Open(TDataFileAccess::Read);
    EXPECT_EQ(read.RecoveredEdits, c.applied) << c.why;
    EXPECT_EQ(read.UnreadEdits, c.unread) << c.why;
    EXPECT_FALSE(read.JournalProblem.empty()) << c.why;
    EXPECT_TRUE(read.SetAsideJournal.empty()) << c.why;
    EXPECT_EQ(ReadFile(journal), damaged) << c.why << ": a reader changes nothing";

    {
      TSession editor(file);
      const TOpenReport edit = editor.Data.Open(TDataFileAccess::Edit);
      EXPECT_EQ(edit.RecoveredEdits, c.applied) << c.why;
      EXPECT_EQ(edit.UnreadEdits, c.unread) << c.why;
      EXPECT_EQ(edit.SetAsideReason, c.reason) << c.why;
      EXPECT_EQ(edit.SetAsideJournal, dir / "Ormel.dat.journal.bak") << c.why;
      EXPECT_EQ(ReadFile(dir / "Ormel.dat.journal.bak"), damaged) << c.why << ": kept byte for byte";
      EXPECT_EQ(Entries(editor.List), StoredAnd(c.applied)) << c.why;
      EXPECT_FALSE(edit.TornTail) << c.why;
    }  // killed before a save: the new journal holds what was applied
    TSession next(file);
    const TOpenReport again = next.Data.Open(TDataFileAccess::Read);
    EXPECT_EQ(Entries(next.List), StoredAnd(c.applied)) << c.why;
    EXPECT_EQ(again.RecoveredEdits, c.applied) << c.why;
    EXPECT_EQ(again.UnreadEdits, 0) << c.why;
    EXPECT_TRUE(again.JournalProblem.empty()) << c.why << ": " << again.JournalProblem;
  }
}

// The journal names its file by content: a copy of it elsewhere (another inode, another
// device after a remount) still takes its edits; a rewrite of the same size within one
// tick of the clock does not.
TEST(DataFileRecovery, AJournalFollowsItsFileByContent) {
  TTempDir dir;
  const fs::path file = dir / "Ormel.dat";
  StoreOneBlock(file);
  const TEntries crashed = MakeEditsAndCrash(file, FiveInserts());
  const std::string bytes = ReadFile(file);
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  WriteFile(dir / "copy", bytes);
  fs::rename(dir / "copy", file);  // a new inode, a new time
  {
    TSession moved(file);
    const TOpenReport report = moved.Data.Open(TDataFileAccess::Read);
    EXPECT_EQ(report.RecoveredEdits, 5);
    EXPECT_EQ(Entries(moved.List), crashed);
  }

  std::string rewritten = bytes;
  rewritten[rewritten.size() - 1] = 'X';  // the same size, other content
  WriteFile(file, rewritten);
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  TSession other(file);
  const TOpenReport report = other.Data.Open(TDataFileAccess::Edit);
  EXPECT_EQ(report.RecoveredEdits, 0);
  EXPECT_EQ(report.SetAsideReason, TSetAsideReason::OtherFile);
  EXPECT_EQ(report.UnreadEdits, 5);
  EXPECT_EQ(ReadFile(file), rewritten);
}

// A journal that cannot be written refuses the edit and says so; once it can be written
// again, the next edit goes through. An append that fails is cut back, so that nothing
// follows a hole. (A file size limit makes the writes fail.)
TEST(DataFileRecovery, AJournalThatCannotBeWrittenRefusesTheEditUntilItCan) {
  TTempDir dir;
  const fs::path file = dir / "Ormel.dat";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const auto limit = [](rlim_t Bytes) {
      const rlimit value{Bytes, RLIM_INFINITY};
      setrlimit(RLIMIT_FSIZE, &value);
    };
    int step = 1;
    const auto check = [&](bool Condition) {
      if (!Condition) _exit(step);
      ++step;
    };
    TInfoList list;
    TDataFile data(list, file);
    data.Open(TDataFileAccess::Edit);
    limit(20);  // not even the header
    try {
      data.Insert(0, "refused", "");
      check(false);
    } catch (const EWriteError& e) {
      check(std::string(e.what()).find("its journal cannot be written") != std::string::npos);
    }
    check(list.Count() == 0 && !data.JournalProblem().empty());
    limit(RLIM_INFINITY);
    data.Insert(0, "first", "");
    check(data.JournalProblem().empty());
    limit(static_cast<rlim_t>(fs::file_size(dir / "Ormel.dat.journal") + 20));
    try {
      data.Insert(1, std::string(1000, 'r'), "");
      check(false);
    } catch (const EWriteError&) {
      check(list.Count() == 1);
    }
    limit(RLIM_INFINITY);
    data.Insert(1, "second", "");
    _exit(0);  // killed, unsaved
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "the check that failed, counted from 1";
  TSession next(file);
  const TOpenReport report = next.Data.Open(TDataFileAccess::Edit);
  EXPECT_EQ(Entries(next.List), (TEntries{{"first", ""}, {"second", ""}}));
  EXPECT_EQ(report.RecoveredEdits, 2);
  EXPECT_FALSE(report.TornTail);
}

// Temporary files of saves and journals that a crash left are removed when the file is
// next opened for editing; files that are not such leftovers, or that a program holds
// while it writes them, are left alone.
TEST(DataFileRecovery, LeftoversOfACrashAreRemovedUnderTheLock) {
  for (const bool byTheTool : {false, true}) {
    TTempDir dir;
    const fs::path file = dir / "Ormel.dat";
    StoreOneBlock(file);
    WriteFile(dir / "victim", "victim");
    for (const char* stale : {".Ormel.dat.ab12CD", ".Ormel.dat.journal.Xy34zz"})
      WriteFile(dir / stale, std::string(1000, 's'));
    const std::vector<std::string> kept = {".Ormel.dat.being1", ".Ormel.dat.other", ".Ormel.dat.ln1234",
                                           ".Ormel.dat.dir123", ".Other.dat.ab12CD"};
    WriteFile(dir / kept[0], "being written");
    const int held = ::open((dir / kept[0]).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    WriteFile(dir / kept[1], "not a temporary name");
    fs::create_symlink(dir / "victim", dir / kept[2]);
    fs::create_directory(dir / kept[3]);
    WriteFile(dir / kept[4], "another file's");
    if (byTheTool) {
      TDataFileLock lock(file);
    } else {
      TSession session(file);
      session.Data.Open(TDataFileAccess::Edit);
    }
    ::close(held);
    EXPECT_FALSE(fs::exists(dir / ".Ormel.dat.ab12CD")) << byTheTool;
    EXPECT_FALSE(fs::exists(dir / ".Ormel.dat.journal.Xy34zz")) << byTheTool;
    for (const std::string& name : kept) EXPECT_TRUE(fs::exists(fs::symlink_status(dir / name))) << name;
    EXPECT_EQ(ReadFile(dir / "victim"), "victim");
  }
}

// A journal grown past its bound is folded into the file by a save as the edit ends.
TEST(DataFileRecovery, ALongJournalIsFoldedIntoTheFile) {
  TTempDir dir;
  const fs::path file = dir / "Ormel.dat";
  TSession session(file);
  session.Data.Open(TDataFileAccess::Edit);
  session.Data.Insert(0, "small", "");
  EXPECT_FALSE(session.Data.TakeFoldReport());
  const std::string big(TDataFile::kFoldBytes, 'b');
  session.Data.InsertData(1, {reinterpret_cast<uint8_t*>(const_cast<char*>(big.data())),
                              static_cast<int32_t>(big.size())},
                          "big");
  const std::optional<TFoldReport> fold = session.Data.TakeFoldReport();
  ASSERT_TRUE(fold);
  EXPECT_EQ(fold->Error, "");
  EXPECT_FALSE(session.Data.Unsaved());
  EXPECT_LT(fs::file_size(dir / "Ormel.dat.journal"), 100u) << "the journal starts afresh";
  TInfoList saved;
  saved.LoadFromFile(file);
  EXPECT_EQ(saved.Count(), 2);
  EXPECT_EQ(saved.GetBlock(1).Size, static_cast<int32_t>(big.size()));
}

// A link to the file and the file are one file: one journal and one lock, named after the
// file; a save through the link replaces the file, and what it keeps is a file.
TEST(DataFileRecovery, ALinkAndItsFileShareTheJournalAndTheLock) {
  TTempDir dir;
  const fs::path file = dir / "Ormel.dat";
  TInfoList stored;
  stored.Add("stored", "");
  WriteFile(file, ImageOf(stored) + "damage");
  fs::create_symlink("Ormel.dat", dir / "link.dat");
  TSession first(dir / "link.dat");
  const TOpenReport report = first.Data.Open(TDataFileAccess::Edit);
  EXPECT_TRUE(report.Damaged);
  EXPECT_EQ(first.Data.RealName(), fs::canonical(file));
  EXPECT_TRUE(fs::exists(dir / "Ormel.dat.journal"));
  EXPECT_FALSE(fs::exists(dir / "link.dat.journal"));
  TSession second(file);
  EXPECT_TRUE(second.Data.Open(TDataFileAccess::Edit).InUse);
  EXPECT_FALSE(second.Data.Editable());

  first.Data.Insert(1, "through the link", "");
  const TSaveReport saved = first.Data.Save();
  EXPECT_EQ(saved.KeptFile, fs::canonical(dir.Path()) / "Ormel.dat.bak");
  EXPECT_TRUE(fs::is_symlink(dir / "link.dat"));
  EXPECT_FALSE(fs::is_symlink(dir / "Ormel.dat.bak")) << "the kept file is the damaged file itself";
  EXPECT_EQ(ReadFile(dir / "Ormel.dat.bak"), ImageOf(stored) + "damage");
  TInfoList loaded;
  loaded.LoadFromFile(file);
  EXPECT_EQ(Entries(loaded), (TEntries{{"stored", ""}, {"through the link", ""}}));
}

// A file with a second name (a hard link) is only read: a save would make the names two
// files. A copy that a cut save kept under a backup name does not count.
TEST(DataFileRecovery, AFileWithASecondNameIsOnlyRead) {
  TTempDir dir;
  const fs::path file = dir / "Ormel.dat";
  StoreOneBlock(file);
  fs::create_hard_link(file, dir / "other.dat");
  {
    TSession session(file);
    const TOpenReport report = session.Data.Open(TDataFileAccess::Edit);
    EXPECT_EQ(report.OtherNames, 1);
    EXPECT_FALSE(session.Data.Editable());
    EXPECT_NE(report.ReadOnlyReason.find("it has 1 other name (hard links)"), std::string::npos)
        << report.ReadOnlyReason;
    EXPECT_EQ(session.List.Count(), 1);
    EXPECT_THROW(session.Data.Delete(0), EFCreateError);
  }
  EXPECT_THROW(TDataFileLock lock(file), EFCreateError);
  fs::remove(dir / "other.dat");
  fs::create_hard_link(file, dir / "Ormel.dat.bak");
  TSession session(file);
  EXPECT_EQ(session.Data.Open(TDataFileAccess::Edit).OtherNames, 0);
  EXPECT_TRUE(session.Data.Editable());
}

// Opened and closed without an edit, the file is not written at all.
TEST(DataFileRecovery, NoEditNoWrite) {
  TTempDir dir;
  const fs::path file = dir / "Ormel.dat";
  StoreOneBlock(file);
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  {
    TSession session(file);
    session.Data.Open(TDataFileAccess::Edit);
    EXPECT_FALSE(session.Data.NeedsSave());
  }
  struct stat after {};
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(dir.EntryCount(), 1u) << "no journal left";
  TSession missing(dir / "missing.dat");
  missing.Data.Open(TDataFileAccess::Edit);
  EXPECT_TRUE(missing.Data.NeedsSave()) << "a file to create";
}

}  // namespace
}  // namespace karometto
