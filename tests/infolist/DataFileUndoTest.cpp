// What undo needs of the data file: every edit hands back what taking it back needs, and
// several edits go into the journal as one step that a replay applies wholly or not at all.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "infolist/DataFile.h"
#include "infolist/EditScript.h"
#include "infolist/InfoList.h"
#include "infolist/InfoListTestSupport.h"
#include "support/TempDir.h"

namespace karometto {
namespace {

using testing::Entries;
using testing::TEdit;
using testing::TEditScript;
using testing::TEntries;
using testing::TTempDir;
namespace fs = std::filesystem;

TDataBlock BlockOfString(const std::string& Bytes) {
  return {reinterpret_cast<uint8_t*>(const_cast<char*>(Bytes.data())), static_cast<int32_t>(Bytes.size())};
}

// The list as a user sees it: blocks, comments and the two options the window shows.
struct TState {
  TEntries Blocks;
  bool AllowOverlapping;
  bool BinaryOperation;
  friend bool operator==(const TState&, const TState&) = default;
};

TState StateOf(const TInfoList& List) {
  return {Entries(List), List.AllowOverlapping(), List.BinaryOperation()};
}

// TDone is what an edit handed back.
struct TDone {
  int32_t Equal = -1;
  TRemovedBlock Removed;
  std::string OldComment;
  std::vector<TRemovedBlock> RemovedDuplicates;
  bool OldValue = false;
};

TDone Make(TDataFile& File, TInfoList& List, const TEdit& Edit) {
  TDone done;
  switch (Edit.Kind) {
    case TEdit::Insert:
      done.Equal = File.InsertData(Edit.Index, BlockOfString(Edit.Bytes), Edit.Comment);
      break;
    case TEdit::InsertText:
      done.Equal = File.Insert(Edit.Index, Edit.Bytes, Edit.Comment);
      break;
    case TEdit::Delete:
      done.Removed = File.Delete(Edit.Index);
      break;
    case TEdit::SetComment:
      done.OldComment = File.SetComment(Edit.Index, Edit.Comment);
      break;
    case TEdit::AllowOverlapping:
      done.OldValue = List.AllowOverlapping();
      done.RemovedDuplicates = File.SetAllowOverlapping(Edit.Value);
      break;
    case TEdit::BinaryOperation:
      done.OldValue = File.SetBinaryOperation(Edit.Value);
      break;
    case TEdit::Save:
      break;
  }
  return done;
}

// Undo() takes an edit back with what it handed back, as one step.
void Undo(TDataFile& File, const TEdit& Edit, const TDone& Done) {
  File.BeginGroup();
  switch (Edit.Kind) {
    case TEdit::Insert:
    case TEdit::InsertText:
      if (Done.Equal < 0) File.Delete(Edit.Index);
      break;
    case TEdit::Delete:
      File.InsertData(Done.Removed.Index, BlockOfString(Done.Removed.Data), Done.Removed.Comment);
      break;
    case TEdit::SetComment:
      File.SetComment(Edit.Index, Done.OldComment);
      break;
    case TEdit::AllowOverlapping:
      File.SetAllowOverlapping(true);
      for (const TRemovedBlock& block : Done.RemovedDuplicates)
        File.InsertData(block.Index, BlockOfString(block.Data), block.Comment);
      File.SetAllowOverlapping(Done.OldValue);
      break;
    case TEdit::BinaryOperation:
      File.SetBinaryOperation(Done.OldValue);
      break;
    case TEdit::Save:
      break;
  }
  File.EndGroup();
}

// Each edit of a random series is made, taken back with what it handed back, and made
// again; the list after the undo is the list before the edit. The journal holds it all:
// a crash loses none of it.
TEST(DataFileUndo, EveryEditHandsBackWhatTakesItBack) {
  TTempDir dir;
  const fs::path file = dir / "Ormel.dat";
  TState last;
  {
    TInfoList list;
    auto data = std::make_unique<TDataFile>(list, file);
    data->Open(TDataFileAccess::Edit);
    TEditScript script(5);
    int undone = 0;
    for (int i = 0; i < 150; ++i) {
      const TEdit edit = script.Next(list.Count(), false);
      const TState before = StateOf(list);
      const TDone done = Make(*data, list, edit);
      Undo(*data, edit, done);
      ASSERT_EQ(StateOf(list), before) << "edit " << i << " of kind " << edit.Kind;
      Make(*data, list, edit);
      undone += edit.Kind == TEdit::Delete || !done.RemovedDuplicates.empty() ? 1 : 0;
    }
    EXPECT_GT(undone, 20) << "deletions and removed duplicates were taken back";
    last = StateOf(list);
    data.reset();  // unsaved: the journal stays
  }
  TInfoList reopened;
  reopened.SetAllowOverlapping(false);
  TDataFile data(reopened, file);
  const TOpenReport report = data.Open(TDataFileAccess::Edit);
  EXPECT_EQ(Entries(reopened), last.Blocks);
  EXPECT_EQ(report.AllowOverlapping.value_or(false), last.AllowOverlapping);
}

// Removing duplicates hands back each block removed, at its index before the removal, with
// its comment.
TEST(DataFileUndo, DuplicatesRemovedComeBackWithTheirPlacesAndComments) {
  TTempDir dir;
  TInfoList list;
  TDataFile data(list, dir / "Ormel.dat");
  data.Open(TDataFileAccess::Edit);
  for (const auto& [bytes, comment] : TEntries{{"a", "1"}, {"b", "2"}, {"a", "3"}, {"c", "4"}, {"b", "5"}, {"a", "6"}})
    data.InsertData(list.Count(), BlockOfString(bytes), comment);
  const std::vector<TRemovedBlock> removed = data.SetAllowOverlapping(false);
  ASSERT_EQ(removed.size(), 3u);
  const struct {
    int32_t Index;
    const char* Data;
    const char* Comment;
  } kExpected[] = {{2, "a", "3"}, {4, "b", "5"}, {5, "a", "6"}};
  for (size_t i = 0; i < removed.size(); ++i) {
    EXPECT_EQ(removed[i].Index, kExpected[i].Index) << i;
    EXPECT_EQ(removed[i].Data, kExpected[i].Data) << i;
    EXPECT_EQ(removed[i].Comment, kExpected[i].Comment) << i;
  }
  EXPECT_EQ(Entries(list), (TEntries{{"a", "1"}, {"b", "2"}, {"c", "4"}}));
  EXPECT_TRUE(data.SetAllowOverlapping(false).empty()) << "nothing left to remove";
}

// A program killed inside a group: the next opener applies the groups that ended and none
// of the one that did not, and says that it was cut short.
TEST(DataFileUndo, AGroupIsReplayedWhollyOrNotAtAll) {
  TTempDir dir;
  const fs::path file = dir / "Ormel.dat";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    TInfoList list;
    TDataFile data(list, file);
    data.Open(TDataFileAccess::Edit);
    data.Insert(0, "before", "");
    data.BeginGroup();
    data.Insert(1, "one", "");
    data.Insert(2, "two", "");
    data.EndGroup();
    data.BeginGroup();
    data.Insert(3, "three", "");
    data.Delete(0);
    _exit(0);  // as a kill would: no destructor ends the group
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  TInfoList list;
  TDataFile data(list, file);
  const TOpenReport report = data.Open(TDataFileAccess::Edit);
  EXPECT_EQ(Entries(list), (TEntries{{"before", ""}, {"one", ""}, {"two", ""}}));
  EXPECT_EQ(report.RecoveredEdits, 3);
  EXPECT_TRUE(report.TornTail);
  EXPECT_EQ(report.TornReason, "a group of edits was cut short");
  // The group cut short is gone from the journal: what follows is read back after the rest.
  data.Insert(3, "after", "");
  data.Save();
  TInfoList saved;
  saved.LoadFromFile(file);
  EXPECT_EQ(Entries(saved), (TEntries{{"before", ""}, {"one", ""}, {"two", ""}, {"after", ""}}));
}

// A group given up takes its edits back from the list and the journal.
TEST(DataFileUndo, ACancelledGroupLeavesNoTrace) {
  TTempDir dir;
  const fs::path file = dir / "Ormel.dat";
  TState before;
  {
    TInfoList list;
    auto data = std::make_unique<TDataFile>(list, file);
    data->Open(TDataFileAccess::Edit);
    data->Insert(0, "a", "x");
    data->Insert(1, "b", "y");
    data->Insert(2, "a", "z");
    before = StateOf(list);
    data->BeginGroup();
    data->SetComment(0, "changed");
    data->SetAllowOverlapping(false);
    data->Delete(0);
    data->SetBinaryOperation(true);
    EXPECT_THROW(data->BeginGroup(), Exception) << "groups do not nest";
    EXPECT_THROW(data->Save(), EFCreateError) << "not inside a group";
    data->CancelGroup();
    EXPECT_EQ(StateOf(list), before);
    data.reset();
  }
  TInfoList list;
  TDataFile data(list, file);
  const TOpenReport report = data.Open(TDataFileAccess::Read);
  EXPECT_EQ(report.RecoveredEdits, 3);
  EXPECT_FALSE(report.TornTail);
  EXPECT_EQ(Entries(list), before.Blocks);
}

}  // namespace
}  // namespace karometto
