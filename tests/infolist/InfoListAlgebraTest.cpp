/*
 * Checks what sorting, adding and removing whole lists do to the comments of the blocks. The tests
 * read comments in two ways: Entries() gives them as GetBlock shows them, StoredComments() as the
 * bytes that are kept. A comment with a binary byte tells the two apart: "\x01" is shown as
 * "~01~", and a block that is read and inserted again stores that notation. So the stored form
 * also reveals whether a block was re-inserted on the way.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "datalist/Notation.h"
#include "infolist/InfoList.h"
#include "infolist/InfoListTestSupport.h"
#include "platform/Exceptions.h"
#include "support/TempDir.h"

namespace karometto {
namespace {

using namespace std::string_literals;
using testing::Entries;
using testing::ExpectInfoInvariants;
using testing::MakeInfoList;
using testing::StoredComments;
using testing::TEntries;
using testing::TTempDir;
using Strings = std::vector<std::string>;

// What the list algebra does with comments; what it does with the blocks is tested for
// both lists in tests/lists.

TEST(InfoListAlgebra, SortingAShortListMovesNoComment) {
  for (const TEntries& entries : {TEntries{}, TEntries{{"only", "\x01"}}}) {
    TInfoList list;
    MakeInfoList(list, entries);
    list.Sort(true);
    EXPECT_EQ(StoredComments(list).size(), entries.size());
    if (!entries.empty()) {
      // A sort that read the block and inserted it again would leave "~01~" here.
      EXPECT_EQ(StoredComments(list)[0], "\x01") << "nothing was moved";
    }
  }
}

// Many equal blocks with comments of their own: every pair survives the sort, in order of
// the data.
TEST(InfoListAlgebra, SortKeepsEveryBlockWithItsOwnComment) {
  const std::vector<std::string> blocks = testing::ManyEqualBlocks(300, 3);
  TInfoList list;
  TEntries model;
  for (size_t i = 0; i < blocks.size(); ++i) {
    const std::string comment = i % 7 == 0 ? "\x01#" + std::to_string(i) : "#" + std::to_string(i);
    // The model holds the comment as shown, because Entries() reads it so; "\x01#0" becomes
    // "~01~#0". That notation shows as itself, so the expectation holds however often the sort
    // moves a block.
    model.emplace_back(blocks[i], DataToText(BlockOf(comment), false));
    MakeInfoList(list, {{blocks[i], comment}});
  }
  for (const bool ascending : {true, false}) {
    list.Sort(ascending);
    const TEntries sorted = Entries(list);
    for (size_t i = 1; i < sorted.size(); ++i) {
      const int32_t order =
          TDataList::CompareData(BlockOf(sorted[i - 1].first), BlockOf(sorted[i].first));
      ASSERT_TRUE(ascending ? order <= 0 : order >= 0) << "position " << i;
    }
    // The order among equal blocks is left open, so both sides are sorted as pairs before they are
    // compared. A comment that had gone to a block with other data would still show, since each
    // comment has its own number.
    TEntries got = sorted, want = model;
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want) << "every block keeps its comment, ascending " << ascending;
    ExpectInfoInvariants(list);
  }
}

// The added blocks carry their comments as the other list's GetBlock shows them; of
// blocks refused as duplicates the first one's comment is the one added.
TEST(InfoListAlgebra, AddListAddsTheCommentsAsShown) {
  TTempDir dir;
  TInfoList other;
  MakeInfoList(other, {{"A", "a"}, {"B", "\x01"}, {"A", "second"}});
  other.SaveToFile(dir / "other.dat");
  TInfoList list;
  MakeInfoList(list, {{"X", "x"}});
  EXPECT_EQ(list.AddList(&other), 3);
  EXPECT_EQ(StoredComments(list), (Strings{"x", "a", "~01~", "second"}));
  EXPECT_EQ(StoredComments(other), (Strings{"a", "\x01", "second"})) << "the other list stays";

  TInfoList self;
  MakeInfoList(self, {{"", "e"}, {"B", "\x02"}});
  // Adding a list to itself adds the two blocks it had at the start and then stops. The old B
  // keeps its byte "\x02"; the copy stores "~02~".
  EXPECT_EQ(self.AddList(&self), 2);
  EXPECT_EQ(Entries(self), (TEntries{{"", "e"}, {"B", "~02~"}, {"", "e"}, {"B", "~02~"}}));
  EXPECT_EQ(StoredComments(self), (Strings{"e", "\x02", "e", "~02~"}));

  TInfoList unique;
  unique.SetAllowOverlapping(false);
  MakeInfoList(unique, {{"B", "mine"}});
  // B is there already and the second A equals the first one just added, so one of three blocks
  // goes in.
  EXPECT_EQ(unique.AddList(&other), 1);
  EXPECT_EQ(Entries(unique), (TEntries{{"B", "mine"}, {"A", "a"}}));

  TInfoList fromFile;
  EXPECT_EQ(fromFile.AddListFromFile(dir / "other.dat"), 3);
  EXPECT_EQ(StoredComments(fromFile), (Strings{"a", "~01~", "second"}));
}

TEST(InfoListAlgebra, RemoveListRemovesEveryCopyWhateverTheComments) {
  TInfoList other;
  MakeInfoList(other, {{"a", "unrelated"}});
  TInfoList list;
  MakeInfoList(list, {{"a", "c1"}, {"b", "c2"}, {"a", "c3"}});
  // The result counts the blocks removed, 2, and not the one block in the other list.
  EXPECT_EQ(list.RemoveList(&other), 2);
  EXPECT_EQ(Entries(list), (TEntries{{"b", "c2"}}));
  ExpectInfoInvariants(list);
}

// While a file variant works, its temporary list is owned by this list.
TEST(InfoListAlgebra, TheTemporaryListOfAFileVariantIsOwnedWhileItExists) {
  // The file variants call the virtual AddList() and RemoveList() with the temporary list, so the
  // overrides can look at its owner while it exists.
  struct TWatchingList : TInfoList {
    std::vector<std::string> Seen;
    int32_t AddList(TInfoList* Other) override {
      Seen.push_back(std::to_string(ComponentCount()) + (Other->Owner() == this ? " owned" : ""));
      return TInfoList::AddList(Other);
    }
    int32_t RemoveList(TInfoList* Other) override {
      Seen.push_back(std::to_string(ComponentCount()) + (Other->Owner() == this ? " owned" : ""));
      return TInfoList::RemoveList(Other);
    }
  };
  TTempDir dir;
  TInfoList saved;
  MakeInfoList(saved, {{"a", "a"}});
  saved.SaveToFile(dir / "list.dat");
  TWatchingList list;
  EXPECT_EQ(list.AddListFromFile(dir / "list.dat"), 1);
  EXPECT_EQ(list.RemoveListFromFile(dir / "list.dat"), 1);
  EXPECT_EQ(list.Seen, (Strings{"1 owned", "1 owned"}));
  EXPECT_EQ(list.ComponentCount(), 0);
  EXPECT_THROW(list.AddListFromFile(dir / "missing.dat"), EFOpenError);
  EXPECT_THROW(list.RemoveListFromFile(dir / "missing.dat"), EFOpenError);
  EXPECT_EQ(list.ComponentCount(), 0) << "the temporary list is gone, also after an error";
}

}  // namespace
}  // namespace karometto
