// The data file as programs keep it: the journal that makes every edit survive a crash,
// its replay, the lock that keeps a second editor out, and the copies kept of files that
// would otherwise be overwritten.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "infolist/DataFile.h"
#include "infolist/DataFileSession.h"
#include "infolist/EditJournal.h"
#include "infolist/EditScript.h"
#include "infolist/InfoList.h"
#include "infolist/InfoListTestSupport.h"
#include "platform/Crc32c.h"
#include "platform/Exceptions.h"
#include "support/TempDir.h"

namespace karometto {
namespace {

using testing::ApplyToModel;
using testing::ContentOf;
using testing::Entries;
using testing::ImageOf;
using testing::ReadFile;
using testing::TEdit;
using testing::MakeEditsAndCrash;
using testing::SomeEdits;
using testing::TEntries;
using testing::TSession;
using testing::TTempDir;
using testing::WriteFile;
namespace fs = std::filesystem;

// The expected list comes from applying the same edits to a plain model that never touches a file,
// so the crashed session and the replay are both checked against something that uses no journal.
TEST(DataFile, EditsSurviveACrashAndAreReplayedByTheNextOpener) {
  TTempDir dir;
  const fs::path file = dir / "Ormel.dat";
  {
    TSession first(file);
    first.Data.Open(TDataFileAccess::Edit);
    first.Data.Insert(0, "saved before", "kept");
    first.Data.Insert(1, "saved", "block");
    // Saving gives the crash a data file to build on: the replay has to start from these two
    // loaded blocks, not from an empty list.
    first.Data.Save();
  }

  // Traced over the two saved blocks: three inserts make 5, turning duplicates off removes block 2
  // and leaves 4, the delete leaves 3, and the 300000-byte insert makes 4. Comment and option
  // changes leave the count alone.
  const std::vector<TEdit> edits = SomeEdits();
  const TEntries expected = [&] {
    TInfoList model;
    model.Add("saved before", "kept");
    model.Add("saved", "block");
    for (const TEdit& edit : edits) ApplyToModel(model, edit);
    return Entries(model);
  }();
  const TEntries crashed = MakeEditsAndCrash(file, edits);
  EXPECT_EQ(crashed, expected);
  ASSERT_TRUE(fs::exists(dir / "Ormel.dat.journal"));

  // Held by pointer so that it can be closed further down, before another session opens the same
  // file for editing.
  auto next = std::make_unique<TSession>(file);
  const TOpenReport report = next->Data.Open(TDataFileAccess::Edit);
  // All 8 edits count as recovered, the comment and option changes as well as the inserts and the
  // delete.
  EXPECT_EQ(report.RecoveredEdits, static_cast<int32_t>(edits.size()));
  EXPECT_FALSE(report.TornTail);
  EXPECT_EQ(Entries(next->List), expected);
  // The replay must honour the option edits on its way, or the duplicate at block 2 would still be
  // there and every later index would be off. Their final values are then handed back in the
  // report, not left set on the list.
  EXPECT_EQ(report.BinaryOperation, std::optional<bool>(true));
  EXPECT_EQ(report.AllowOverlapping, std::optional<bool>(false));
  EXPECT_FALSE(next->List.BinaryOperation()) << "the opener keeps its own options";
  EXPECT_TRUE(next->List.AllowOverlapping());

  // Recovered edits are unsaved edits: the journal stays until a save.
  next->Data.Insert(0, "after", "");
  next->Data.Save();
  // The lock has to go first: while this session lives, the next one asking for Edit would find
  // the file in use.
  next.reset();
  TSession last(file);
  const TOpenReport clean = last.Data.Open(TDataFileAccess::Edit);
  // Nothing is left to recover, so the save has put the 4 replayed blocks and the new one into the
  // file itself. Had the journal kept its edits, they would be applied a second time here.
  EXPECT_EQ(clean.RecoveredEdits, 0);
  EXPECT_EQ(last.List.Count(), static_cast<int32_t>(expected.size()) + 1);
}

TEST(DataFile, ACleanSessionLeavesNoJournal) {
  TTempDir dir;
  const fs::path file = dir / "Ormel.dat";
  {
    TSession session(file);
    const TOpenReport report = session.Data.Open(TDataFileAccess::Edit);
    // A data file that does not exist yet is no error: the session starts with an empty list and
    // can be edited, and the save creates the file.
    EXPECT_TRUE(report.Missing);
    EXPECT_TRUE(session.Data.Journalled());
    EXPECT_TRUE(fs::exists(dir / "Ormel.dat.journal")) << "it is the lock while the file is open";
    session.Data.Insert(0, "abc", "one");
    session.Data.Save();
  }
  // The one entry is the data file. Counting entries, instead of looking for the journal by name,
  // also catches a backup or a temporary file left behind.
  EXPECT_EQ(dir.EntryCount(), 1u);
  {
    TSession session(file);  // opened and closed without an edit
    session.Data.Open(TDataFileAccess::Edit);
  }
  EXPECT_EQ(dir.EntryCount(), 1u);
  // Loaded without a TDataFile, so what is compared is the content of the file alone, with no
  // journal applied to it.
  TInfoList loaded;
  loaded.LoadFromFile(file);
  EXPECT_EQ(Entries(loaded), (TEntries{{"abc", "one"}}));
}

// A view of the list learns from EditCount() whether the list may have changed: every edit
// counts, a refused duplicate does not, a cancelled group counts once more.
TEST(DataFile, EditCountCountsTheEditsThatChangedTheList) {
  TTempDir dir;
  TSession session(dir / "Ormel.dat");
  session.Data.Open(TDataFileAccess::Edit);
  EXPECT_EQ(session.Data.EditCount(), 0);
  session.Data.Insert(0, "abc", "one");
  session.Data.SetComment(0, "uno");
  // Counts as the third edit although there is no duplicate to remove: the option itself has
  // changed.
  session.Data.SetAllowOverlapping(false);
  EXPECT_EQ(session.Data.EditCount(), 3);
  EXPECT_EQ(session.Data.Insert(1, "abc", "again"), 0) << "refused: equal to block 0";
  EXPECT_EQ(session.Data.EditCount(), 3);
  session.Data.BeginGroup();
  session.Data.Delete(0);
  session.Data.CancelGroup();
  // 3 before the group, 1 for the delete and 1 for the cancel; BeginGroup() adds nothing. The list
  // is back to what it was, but a view that refreshed after the delete has shown an empty list and
  // must learn to refresh again.
  EXPECT_EQ(session.Data.EditCount(), 5);
  EXPECT_EQ(session.List.Count(), 1);
}

// A record cut anywhere, or with a flipped byte, is left out; the edits before it stand.
TEST(DataFile, ATornLastRecordIsLeftOutAndReported) {
  TTempDir dir;
  const fs::path file = dir / "Ormel.dat";
  const fs::path journal = dir / "Ormel.dat.journal";
  std::vector<TEdit> edits = SomeEdits();
  // Ends the series at the comment change, whose record is small. The full series ends with a
  // 300000-byte block, and the loops below make one damaged journal, and two opens, for nearly
  // every byte of the last record.
  edits.resize(4);
  MakeEditsAndCrash(file, edits);
  const std::string whole = ReadFile(journal);
  TInfoList model;
  // Stops one short of the end: the model holds the three inserts but not the comment change that
  // is about to be damaged.
  for (size_t i = 0; i + 1 < edits.size(); ++i) ApplyToModel(model, edits[i]);
  const TEntries withoutLast = Entries(model);
  // The last record (a comment change) is the file's last 4 + 9 + 4 + 7 bytes.
  const size_t lastRecord = whole.size() - (9 + 4 + 7 + 4);

  std::vector<std::pair<std::string, const char*>> damaged;
  // Starts one byte into the record, because a cut exactly at its start leaves a shorter but whole
  // journal, with no torn tail to report. With 24 bytes in the record this gives 23 cuts.
  for (size_t cut = lastRecord + 1; cut < whole.size(); ++cut)
    damaged.emplace_back(whole.substr(0, cut), "cut short");
  for (size_t at = lastRecord; at < whole.size(); ++at) {
    std::string flipped = whole;
    // Flipping one bit makes the byte differ whatever its value, and the length stays the same, so
    // the damage has to be found from the content of the record.
    flipped[at] = static_cast<char>(flipped[at] ^ 0x20);
    damaged.emplace_back(flipped, "a byte changed");
  }
  for (const auto& [bytes, why] : damaged) {
    // Each round starts afresh from these bytes. The data file is never saved in this test, so the
    // whole list comes from the journal.
    WriteFile(journal, bytes);
    auto session = std::make_unique<TSession>(file);
    const TOpenReport report = session->Data.Open(TDataFileAccess::Edit);
    ASSERT_TRUE(report.TornTail) << why << " at " << bytes.size();
    EXPECT_EQ(report.RecoveredEdits, 3) << why;
    EXPECT_EQ(Entries(session->List), withoutLast) << why;
    // The damaged tail goes, so that a new edit is read back after the old ones.
    session->Data.Delete(0);
    // Closing without a save keeps the journal, with the delete now in it, for the next opener to
    // read.
    session.reset();
    TSession again(file);
    const TOpenReport second = again.Data.Open(TDataFileAccess::Read);
    EXPECT_FALSE(second.TornTail) << why;
    // The three edits that stood, plus the delete made after the damage.
    EXPECT_EQ(second.RecoveredEdits, 4) << why;
  }
}

TEST(DataFile, AJournalAlreadyInTheFileIsNotReplayedTwice) {
  TTempDir dir;
  const fs::path file = dir / "Ormel.dat";
  const fs::path journal = dir / "Ormel.dat.journal";
  TSession session(file);
  session.Data.Open(TDataFileAccess::Edit);
  session.Data.Insert(0, "one", "");
  session.Data.Insert(1, "two", "");
  // Taken before the save, because the save starts the journal afresh and these two inserts would
  // be gone from it.
  const std::string before = ReadFile(journal);
  session.Data.Save();
  // A program killed after the file was replaced, before its journal started afresh:
  // the journal still holds the edits, followed by the saved record.
  WriteFile(journal, before);
  {
    auto old = TEditJournal::Open(journal);
    // Scan() finds where the journal's records end and ContinueAt() sets the next write there, so
    // that the saved record follows the two inserts.
    old->ContinueAt(old->Scan({}).End);
    // The record carries the identity and CRC of the file now in place. The opener can tell from
    // it that the edits before it are already in that file.
    old->AppendSaved(ContentOf(file));
  }
  TSession next(file);
  const TOpenReport report = next.Data.Open(TDataFileAccess::Read);
  // Replaying them over the saved file would give four blocks instead of two.
  EXPECT_EQ(report.RecoveredEdits, 0);
  // The journal is recognised as belonging to this file, so it is not moved out of the way like
  // one left for another file.
  EXPECT_TRUE(report.SetAsideJournal.empty());
  EXPECT_EQ(Entries(next.List), (TEntries{{"one", ""}, {"two", ""}}));
}

TEST(DataFile, AJournalLeftForAnotherFileIsKeptButNotApplied) {
  TTempDir dir;
  const fs::path file = dir / "Ormel.dat";
  // The edits are made while there is no data file, so the journal belongs to an empty start and
  // not to the file written next.
  MakeEditsAndCrash(file, SomeEdits());
  const std::string journal = ReadFile(dir / "Ormel.dat.journal");
  TInfoList other;
  other.Add("restored from a backup", "");
  // Saved straight from a list, not through a TDataFile, so the journal beside it is neither
  // consulted nor changed.
  other.SaveToFile(file);

  TSession next(file);
  const TOpenReport report = next.Data.Open(TDataFileAccess::Edit);
  EXPECT_EQ(report.RecoveredEdits, 0);
  EXPECT_EQ(report.SetAsideJournal, dir / "Ormel.dat.journal.bak");
  // Set aside byte for byte, so the edits can still be got at even though they do not fit this
  // file.
  EXPECT_EQ(ReadFile(dir / "Ormel.dat.journal.bak"), journal);
  EXPECT_EQ(Entries(next.List), (TEntries{{"restored from a backup", ""}}));
}

TEST(DataFile, ASecondEditorGetsTheFileForReadingOnly) {
  TTempDir dir;
  const fs::path file = dir / "Ormel.dat";
  TSession editor(file);
  editor.Data.Open(TDataFileAccess::Edit);
  editor.Data.Insert(0, "journalled, not saved", "");
  const std::string journal = ReadFile(dir / "Ormel.dat.journal");

  // A second open file description conflicts like another process would.
  TSession second(file);
  const TOpenReport report = second.Data.Open(TDataFileAccess::Edit);
  EXPECT_TRUE(report.InUse);
  // Both sessions live in this process, so the holder reported is the process itself.
  EXPECT_EQ(report.HolderPid, ::getpid());
  EXPECT_FALSE(second.Data.Editable());
  EXPECT_EQ(report.RecoveredEdits, 0) << "the editor's edits are not recovered, only read";
  // The data file does not exist yet, so this block can only have come from the editor's journal:
  // a second opener sees unsaved edits too.
  EXPECT_EQ(Entries(second.List), (TEntries{{"journalled, not saved", ""}}));
  try {
    second.Data.Insert(0, "x", "");
    ADD_FAILURE() << "an edit went through";
  } catch (const EFCreateError& e) {
    EXPECT_NE(std::string(e.what()).find("being edited by another program (process " +
                                         std::to_string(::getpid()) + ")"),
              std::string::npos)
        << e.what();
  }
  EXPECT_THROW(second.Data.Save(), EFCreateError);
  EXPECT_EQ(second.List.Count(), 1);
  // The editor has not saved and the refused save must not create the file.
  EXPECT_FALSE(fs::exists(file));
  // The refused edit and save have left the editor's journal exactly as it was.
  EXPECT_EQ(ReadFile(dir / "Ormel.dat.journal"), journal);
}

TEST(DataFile, AFileReplacedSinceItWasLoadedIsKeptBeforeTheSave) {
  TTempDir dir;
  const fs::path file = dir / "Ormel.dat";
  TInfoList first;
  first.Add("first", "");
  first.SaveToFile(file);
  TSession session(file);
  session.Data.Open(TDataFileAccess::Edit);
  session.Data.Insert(1, "mine", "");
  // Another program writes the file meanwhile.
  TInfoList other;
  other.Add("theirs", "");
  const std::string theirs = ImageOf(other);
  // Written straight to the path, as a program that knows nothing of the journal or its lock would
  // do it.
  WriteFile(file, theirs);

  const TSaveReport report = session.Data.Save();
  EXPECT_TRUE(report.Replaced);
  EXPECT_EQ(report.KeptFile, dir / "Ormel.dat.bak");
  EXPECT_EQ(ReadFile(dir / "Ormel.dat.bak"), theirs);
  // The save does not merge: the file now holds "first" and "mine", and "theirs" lives on in the
  // copy alone.
  EXPECT_EQ(ReadFile(file), ImageOf(session.List));
  // The next save replaces only what this program wrote.
  EXPECT_FALSE(session.Data.Save().Replaced);
}

TEST(DataFile, ADamagedFileIsLoadedAsFarAsItGoesAndKeptOnce) {
  TTempDir dir;
  const fs::path file = dir / "Ormel.dat";
  TInfoList stored;
  stored.Add("abc", "one");
  const std::string image = ImageOf(stored);
  // The image is complete and four stray bytes follow it, so the one block loads and the rest is
  // reported as damage.
  WriteFile(file, image + "tail");
  // Takes the first backup name, so the copy has to go to the next free one instead of overwriting
  // an older copy.
  WriteFile(dir / "Ormel.dat.bak", "an older copy");
  TSession session(file);
  const TOpenReport report = session.Data.Open(TDataFileAccess::Edit);
  EXPECT_TRUE(report.Damaged);
  EXPECT_EQ(session.List.Count(), 1);
  // The copy is made at the save, which is what would destroy the damaged bytes; no edit is needed
  // for that.
  EXPECT_EQ(session.Data.Save().KeptFile, dir / "Ormel.dat.1.bak");
  EXPECT_EQ(ReadFile(dir / "Ormel.dat.1.bak"), image + "tail");
  // The file is now this session's own output, so a second save has nothing to keep.
  EXPECT_TRUE(session.Data.Save().KeptFile.empty());
  EXPECT_EQ(ReadFile(dir / "Ormel.dat.bak"), "an older copy");
}

// Something at the journal's name that is no journal of the user's: a link to another file
// (whose bytes an edit would otherwise overwrite), a FIFO (which would hang every opener), a
// folder, or a second name of a file. Nothing is written to it or through it; the data file
// is opened for reading only, saying why, and the tool's lock is refused.
TEST(DataFile, WhatIsNoJournalOfTheUsersAtItsNameIsNeitherWrittenNorFollowed) {
  const struct {
    const char* why;
    // Returns void because ASSERT_EQ, used in the FIFO case, leaves its function with a plain
    // return. The lambdas capture nothing, which lets them convert to this pointer.
    void (*make)(const fs::path& Journal, const fs::path& Victim);
  } kCases[] = {
      {"a link to another file", [](const fs::path& J, const fs::path& V) { fs::create_symlink(V, J); }},
      {"a link to nowhere", [](const fs::path& J, const fs::path& V) { fs::create_symlink(V.string() + ".none", J); }},
      {"a FIFO", [](const fs::path& J, const fs::path&) { ASSERT_EQ(::mkfifo(J.c_str(), 0600), 0); }},
      {"a folder", [](const fs::path& J, const fs::path&) { fs::create_directory(J); }},
      {"a second name of another file", [](const fs::path& J, const fs::path& V) { fs::create_hard_link(V, J); }},
  };
  for (const auto& c : kCases) {
    // A new folder for each case, since the journal's name must be free for the next thing put
    // there.
    TTempDir dir;
    const fs::path file = dir / "Ormel.dat";
    const fs::path journal = dir / "Ormel.dat.journal";
    const std::string victim(3893, 'v');
    WriteFile(dir / "victim.txt", victim);
    TInfoList stored;
    stored.Add("stored", "");
    stored.SaveToFile(file);
    // Made after the data file is stored, so the opener has a good file to show and only the
    // journal's name is in the way.
    c.make(journal, dir / "victim.txt");

    TSession session(file);
    const TOpenReport report = session.Data.Open(TDataFileAccess::Edit);
    EXPECT_FALSE(session.Data.Editable()) << c.why;
    EXPECT_NE(report.ReadOnlyReason.find("Ormel.dat.journal"), std::string::npos) << c.why << ": " << report.ReadOnlyReason;
    EXPECT_EQ(Entries(session.List), (TEntries{{"stored", ""}})) << c.why;
    EXPECT_THROW(session.Data.Insert(0, "x", ""), EFCreateError) << c.why;
    try {
      // The lock is given the data file's path, yet the refusal must name the journal, since that
      // is what the user has to move away.
      TDataFileLock lock(file);
      ADD_FAILURE() << c.why << ": the tool's lock was taken";
    } catch (const EFCreateError& e) {
      EXPECT_NE(std::string(e.what()).find("Ormel.dat.journal"), std::string::npos) << c.why << ": " << e.what();
    }
    TSession reader(file);
    const TOpenReport read = reader.Data.Open(TDataFileAccess::Read);
    EXPECT_EQ(reader.List.Count(), 1) << c.why;
    EXPECT_FALSE(read.JournalProblem.empty()) << c.why << ": a reader says what it left";
    // Matters most for the two links, where a write to the journal's name would land in this file.
    EXPECT_EQ(ReadFile(dir / "victim.txt"), victim) << c.why;
    EXPECT_EQ(ImageOf(stored), ReadFile(file)) << c.why;
  }
}

TEST(DataFile, ReadingAppliesALeftJournalButWritesNothing) {
  TTempDir dir;
  const fs::path file = dir / "Ormel.dat";
  TInfoList stored;
  stored.Add("stored", "");
  stored.SaveToFile(file);
  const TEntries crashed = MakeEditsAndCrash(file, SomeEdits());
  // Both images are taken after the crash and before the reader opens, so any write by the reader
  // shows up in the comparisons at the end.
  const std::string image = ReadFile(file);
  const std::string journal = ReadFile(dir / "Ormel.dat.journal");

  TSession reader(file);
  const TOpenReport report = reader.Data.Open(TDataFileAccess::Read);
  EXPECT_EQ(report.RecoveredEdits, static_cast<int32_t>(SomeEdits().size()));
  // The crashed session's lock is gone, so a journal left behind does not by itself mean that
  // someone is editing.
  EXPECT_FALSE(report.InUse);
  EXPECT_EQ(Entries(reader.List), crashed);
  EXPECT_THROW(reader.Data.Delete(0), EFCreateError);
  EXPECT_EQ(ReadFile(file), image);
  EXPECT_EQ(ReadFile(dir / "Ormel.dat.journal"), journal);
}

// An edit that the journal cannot take is undone: the list never holds what the journal
// does not.
TEST(DataFile, AnEditThatCannotBeJournalledIsUndone) {
  TTempDir dir;
  const fs::path file = dir / "Ormel.dat";
  auto session = std::make_unique<TSession>(file);
  session->Data.Open(TDataFileAccess::Edit);
  session->Data.Insert(0, "kept", "");
  // Stands in for a full disk: the progress callback throws in the middle of the insert, as a
  // failing write would.
  const TProgress fail = [](int64_t, int64_t) { throw EWriteError("disk full"); };
  const std::string big(100, 'b');
  EXPECT_THROW(session->Data.InsertData(0, BlockOf(big), "", fail), EWriteError);
  EXPECT_EQ(Entries(session->List), (TEntries{{"kept", ""}}));
  // Index 1 is valid because "kept" is the one block left. The session must still take edits after
  // a failed one.
  session->Data.Insert(1, "after", "");
  session.reset();  // the lock goes, the journal stays
  TSession next(file);
  // The two inserts that succeeded. Remains of the failed record in the journal would stand
  // between them and keep "after" from being read back.
  EXPECT_EQ(next.Data.Open(TDataFileAccess::Read).RecoveredEdits, 2);
  EXPECT_EQ(Entries(next.List), (TEntries{{"kept", ""}, {"after", ""}}));
}

TEST(DataFile, InsertFileChecksTheIndexBeforeReading) {
  TTempDir dir;
  TSession session(dir / "Ormel.dat");
  // Set on the list before the open, so it is the opener's own option and not an edit. The open
  // leaves it in place, and the duplicates further down are refused.
  session.List.SetAllowOverlapping(false);
  session.Data.Open(TDataFileAccess::Edit);
  WriteFile(dir / "input", "bytes of a file");
  // The list is empty, so 0 is the one valid index; with a valid index, the next call gets as far
  // as the missing file and fails with a different exception.
  EXPECT_THROW(session.Data.InsertFile(1, dir / "input", "c"), ERangeError);
  EXPECT_THROW(session.Data.InsertFile(0, dir / "missing", "c"), EFOpenError);
  std::vector<int64_t> progress;
  // The result is -1 when the block went in, and otherwise the index of the equal block that made
  // it refused. The progress total is 30 for a file of 15 bytes, so each byte counts twice.
  EXPECT_EQ(session.Data.InsertFile(0, dir / "input", "input",
                                    [&](int64_t Done, int64_t Total) {
                                      EXPECT_EQ(Total, 30);
                                      progress.push_back(Done);
                                    }),
            -1);
  EXPECT_EQ(progress.back(), 30);
  EXPECT_EQ(session.Data.InsertFile(1, dir / "input", "again"), 0)
      << "refused as a duplicate of block 0 while AllowOverlapping is off";
  // Typed text is compared with blocks read from files, and by its bytes alone: the different
  // comment does not make it a new block.
  EXPECT_EQ(session.Data.Insert(1, "bytes of a file", "typed"), 0);
  EXPECT_EQ(Entries(session.List), (TEntries{{"bytes of a file", "input"}}));
}

}  // namespace
}  // namespace karometto
