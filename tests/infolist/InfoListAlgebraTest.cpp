#include <gtest/gtest.h>

#include <algorithm>
#include <random>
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
using testing::TEventLog;
using testing::TTempDir;
using testing::WriteFile;
using Strings = std::vector<std::string>;

TEST(InfoListAlgebra, RemoveEmptyTakesTheCommentsAlong) {
  TInfoList list;
  TEventLog log;
  log.Attach(list);
  EXPECT_EQ(list.RemoveEmpty(), 0);
  EXPECT_TRUE(log.Events.empty()) << "an empty list sends nothing";

  MakeInfoList(list, {{"a", "c1"}, {"", "e1"}, {"b", "c2"}, {"", "e2"}});
  log.Clear();
  EXPECT_EQ(list.RemoveEmpty(), 2);
  EXPECT_EQ(Entries(list), (TEntries{{"a", "c1"}, {"b", "c2"}}));
  EXPECT_EQ(log.Pairs(), 1);
  ExpectInfoInvariants(list);

  log.Clear();
  EXPECT_EQ(list.RemoveEmpty(), 0);
  EXPECT_EQ(log.Pairs(), 1) << "a list without empty blocks is examined all the same";
  EXPECT_TRUE(list.NotifyEnabled());
}

TEST(InfoListAlgebra, SortOrdersBothWaysWithTheComments) {
  for (const bool allow : {true, false}) {
    TInfoList list;
    MakeInfoList(list, {{"b", "c62"}, {"abc", "c616263"}, {"ab", "c6162"}, {"", "empty"}});
    list.SetAllowOverlapping(allow);
    TEventLog log;
    log.Attach(list);
    list.Sort(true);
    EXPECT_EQ(Entries(list),
              (TEntries{{"", "empty"}, {"ab", "c6162"}, {"abc", "c616263"}, {"b", "c62"}}))
        << allow;
    list.Sort(false);
    EXPECT_EQ(Entries(list),
              (TEntries{{"b", "c62"}, {"abc", "c616263"}, {"ab", "c6162"}, {"", "empty"}}))
        << allow;
    EXPECT_EQ(log.Pairs(), 2) << "one pair per sort";
    EXPECT_TRUE(list.NotifyEnabled());
    ExpectInfoInvariants(list);
  }
}

TEST(InfoListAlgebra, SortingAShortListStillSendsOnePair) {
  for (const TEntries& entries : {TEntries{}, TEntries{{"only", "\x01"}}}) {
    TInfoList list;
    MakeInfoList(list, entries);
    TEventLog log;
    log.Attach(list);
    list.Sort(true);
    EXPECT_EQ(log.Pairs(), 1) << entries.size();
    EXPECT_EQ(StoredComments(list).size(), entries.size());
    if (!entries.empty()) EXPECT_EQ(StoredComments(list)[0], "\x01") << "nothing was moved";
  }
}

// Many equal blocks with comments of their own: every pair survives the sort, in order of
// the data.
TEST(InfoListAlgebra, SortKeepsEveryBlockWithItsOwnComment) {
  std::mt19937 random(3);
  TInfoList list;
  TEntries model;
  for (int i = 0; i < 300; ++i) {
    std::string s(random() % 4, '\0');
    for (char& c : s) c = static_cast<char>(random() % 3 + 0xFE);  // few values: many equal
    const std::string comment = i % 7 == 0 ? "\x01#" + std::to_string(i) : "#" + std::to_string(i);
    model.emplace_back(s, DataToText(BlockOf(comment), false));
    MakeInfoList(list, {{s, comment}});
  }
  for (const bool ascending : {true, false}) {
    list.Sort(ascending);
    const TEntries sorted = Entries(list);
    for (size_t i = 1; i < sorted.size(); ++i) {
      const int32_t order =
          TDataList::CompareData(BlockOf(sorted[i - 1].first), BlockOf(sorted[i].first));
      ASSERT_TRUE(ascending ? order <= 0 : order >= 0) << "position " << i;
    }
    TEntries got = sorted, want = model;
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want) << "every block keeps its comment, ascending " << ascending;
    ExpectInfoInvariants(list);
  }
}

TEST(InfoListAlgebra, AddListAppendsBlocksWithTheirComments) {
  TInfoList other;
  MakeInfoList(other, {{"A", "a"}, {"B", "\x01"}});
  TInfoList list;
  MakeInfoList(list, {{"X", "x"}});
  TEventLog log;
  log.Attach(list);
  EXPECT_EQ(list.AddList(&other), 2);
  EXPECT_EQ(Entries(list), (TEntries{{"X", "x"}, {"A", "a"}, {"B", "~01~"}}));
  EXPECT_EQ(StoredComments(list), (Strings{"x", "a", "~01~"}))
      << "comments come as the other list's GetBlock shows them";
  EXPECT_EQ(log.Pairs(), 1);
  EXPECT_EQ(Entries(other), (TEntries{{"A", "a"}, {"B", "~01~"}})) << "the other list stays";

  TInfoList empty;
  log.Clear();
  EXPECT_EQ(list.AddList(&empty), 0);
  EXPECT_EQ(log.Pairs(), 1) << "adding nothing still sends one pair";
}

TEST(InfoListAlgebra, AddListRefusesDuplicatesWhileOverlappingIsOff) {
  TInfoList other;
  MakeInfoList(other, {{"a", "first"}, {"a", "second"}, {"b", "b"}});
  TInfoList list;
  list.SetAllowOverlapping(false);
  MakeInfoList(list, {{"b", "mine"}});
  EXPECT_EQ(list.AddList(&other), 1) << "repeats within the other list are refused too";
  EXPECT_EQ(Entries(list), (TEntries{{"b", "mine"}, {"a", "first"}}));
}

TEST(InfoListAlgebra, AddListOfItself) {
  TInfoList list;
  MakeInfoList(list, {{"A", "a"}, {"", "e"}, {"B", "\x02"}});
  EXPECT_EQ(list.AddList(&list), 3);
  EXPECT_EQ(Entries(list), (TEntries{{"A", "a"}, {"", "e"}, {"B", "~02~"}, {"A", "a"}, {"", "e"},
                                     {"B", "~02~"}}));
  ExpectInfoInvariants(list);

  TInfoList unique;
  unique.SetAllowOverlapping(false);
  MakeInfoList(unique, {{"A", "a"}, {"B", "b"}});
  TEventLog log;
  log.Attach(unique);
  EXPECT_EQ(unique.AddList(&unique), 0);
  EXPECT_EQ(unique.Count(), 2);
  EXPECT_EQ(log.Pairs(), 1);
}

TEST(InfoListAlgebra, RemoveListRemovesEveryCopyWhateverTheComments) {
  TInfoList other;
  MakeInfoList(other, {{"a", "unrelated"}});
  TInfoList list;
  MakeInfoList(list, {{"a", "c1"}, {"b", "c2"}, {"a", "c3"}});
  TEventLog log;
  log.Attach(list);
  EXPECT_EQ(list.RemoveList(&other), 2);
  EXPECT_EQ(Entries(list), (TEntries{{"b", "c2"}}));
  EXPECT_EQ(log.Pairs(), 1);
  ExpectInfoInvariants(list);

  TInfoList empty;
  log.Clear();
  EXPECT_EQ(list.RemoveList(&empty), 0);
  EXPECT_EQ(Entries(list), (TEntries{{"b", "c2"}}));
  EXPECT_EQ(log.Pairs(), 1);

  TInfoList several;
  MakeInfoList(several, {{"", "e1"}, {"x", "x"}, {"", "e2"}, {"y", "y"}, {"x", "x2"}});
  TInfoList remove;
  MakeInfoList(remove, {{"x", ""}, {"", ""}, {"z", ""}});
  EXPECT_EQ(several.RemoveList(&remove), 4);
  EXPECT_EQ(Entries(several), (TEntries{{"y", "y"}}));
}

TEST(InfoListAlgebra, RemoveListOfItselfEmptiesIt) {
  TInfoList list;
  MakeInfoList(list, {{"a", "1"}, {"b", "2"}, {"a", "3"}, {"", "4"}});
  TEventLog log;
  log.Attach(list);
  EXPECT_EQ(list.RemoveList(&list), 4);
  EXPECT_EQ(list.Count(), 0);
  ExpectInfoInvariants(list);
  EXPECT_EQ(log.Pairs(), 1);
}

TEST(InfoListAlgebra, ListsFromFiles) {
  TTempDir dir;
  TInfoList saved;
  MakeInfoList(saved, {{"a", "from file"}, {"c", "\x03"}});
  saved.SaveToFile(dir / "other.dat");
  WriteFile(dir / "garbage.dat", std::string(100, 'g'));

  TInfoList list;
  MakeInfoList(list, {{"a", "mine"}, {"b", "b"}});
  TEventLog log;
  log.Attach(list);
  EXPECT_EQ(list.AddListFromFile(dir / "other.dat"), 2);
  EXPECT_EQ(Entries(list),
            (TEntries{{"a", "mine"}, {"b", "b"}, {"a", "from file"}, {"c", "~03~"}}));
  EXPECT_EQ(log.Pairs(), 1);

  log.Clear();
  EXPECT_EQ(list.RemoveListFromFile(dir / "other.dat"), 3);
  EXPECT_EQ(Entries(list), (TEntries{{"b", "b"}}));
  EXPECT_EQ(log.Pairs(), 1);

  log.Clear();
  EXPECT_EQ(list.AddListFromFile(dir / "garbage.dat"), 0) << "no image: an empty list is added";
  EXPECT_EQ(list.RemoveListFromFile(dir / "garbage.dat"), 0);
  EXPECT_EQ(log.Pairs(), 2);

  log.Clear();
  EXPECT_THROW(list.AddListFromFile(dir / "missing.dat"), EFOpenError);
  EXPECT_THROW(list.RemoveListFromFile(dir / "missing.dat"), EFOpenError);
  EXPECT_EQ(Entries(list), (TEntries{{"b", "b"}}));
  EXPECT_TRUE(log.Events.empty()) << "the file fails before anything is sent";
  EXPECT_EQ(list.ComponentCount(), 0) << "the temporary list is gone, also after an error";
}

// While a file variant works, its temporary list is owned by this list.
TEST(InfoListAlgebra, TheTemporaryListOfAFileVariantIsOwnedWhileItExists) {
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
}

}  // namespace
}  // namespace karometto
