/*
 * Runs the whole-list operations of TDataList (comparing, sorting, removing empty blocks, adding
 * and removing other lists) and checks the blocks left, the returned counts and the events. A test
 * typically fills a list with MakeList, attaches a TEventLog, calls the operation and compares
 * Blocks() with the expected strings. The log is attached after the filling, so that it holds the
 * events of the tested calls alone. Within a test the steps build on the list the earlier ones
 * left, so their order matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "datalist/DataList.h"
#include "datalist/ListTestSupport.h"
#include "platform/Exceptions.h"
#include "support/TempDir.h"

namespace karometto {
namespace {

using namespace std::string_literals;
using testing::Blocks;
using testing::ExpectInvariants;
using testing::MakeList;
using testing::TEventLog;
using testing::TTempDir;
using testing::WriteFile;
using Strings = std::vector<std::string>;

TEST(DataListAlgebra, CompareDataOrdersBytesUnsigned) {
  // The table keeps pointers into these strings, so they are named variables that outlive it and
  // not temporaries.
  std::string ab = "ab", abc = "abc", b = "b", ff = "\xFF", one = "\x01", empty;
  const struct {
    TDataBlock a, b;
    // The exact value is checked, not just its sign. It is the difference of the first unequal
    // bytes, 0xFF - 0x01 = 254, or else of the lengths, 2 - 3 = -1 for "ab" against "abc". A null
    // block of stated size 5 counts as length 0, so against "ab" it gives 0 - 2 = -2.
    int32_t order;
    const char* why;
  } kCases[] = {
      {BlockOf(ab), BlockOf(abc), -1, "a beginning sorts first"},
      {BlockOf(b), BlockOf(abc), 1, "first difference decides"},
      {BlockOf(ff), BlockOf(one), 254, "bytes are unsigned"},
      {BlockOf(empty), BlockOf(empty), 0, "two empty blocks"},
      {{nullptr, 0}, BlockOf(empty), 0, "a null pointer is empty"},
      {{nullptr, 5}, BlockOf(ab), -2, "a null pointer counts as empty whatever its size"},
      {{reinterpret_cast<uint8_t*>(ab.data()), -3}, BlockOf(empty), 0, "negative size"},
      {BlockOf(abc), BlockOf(abc), 0, "the same block"},
      {{reinterpret_cast<uint8_t*>(abc.data()), 3}, {reinterpret_cast<uint8_t*>(abc.data()), 2},
       1, "same address: the lengths decide"},
  };
  for (const auto& c : kCases) EXPECT_EQ(TDataList::CompareData(c.a, c.b), c.order) << c.why;
  std::string x(10000, 'x'), y = x;
  y[9999] = 'y';
  EXPECT_EQ(TDataList::CompareData(BlockOf(x), BlockOf(y)), 'x' - 'y') << "a late difference";
}

TEST(DataListAlgebra, SortOrdersBothWays) {
  // With overlapping off the list refuses duplicates, and the sort must still lose no block while
  // it swaps them.
  for (const bool allow : {true, false}) {
    TDataList list;
    MakeList(list, {"b", "", "ab", "a"});
    list.SetAllowOverlapping(allow);
    TEventLog log;
    log.Attach(list);
    list.Sort(true);
    EXPECT_EQ(Blocks(list), (Strings{"", "a", "ab", "b"}));
    list.Sort(false);
    EXPECT_EQ(Blocks(list), (Strings{"b", "ab", "a", ""}));
    EXPECT_EQ(log.Pairs(), 2) << "one pair per sort";
    EXPECT_TRUE(list.NotifyEnabled());
  }
}

TEST(DataListAlgebra, SortKeepsEveryBlockOfALargerList) {
  std::mt19937 random(3);
  TDataList list;
  Strings model;
  for (int i = 0; i < 300; ++i) {
    std::string s(random() % 4, '\0');
    // The sum is 0xFE, 0xFF or 0x100, and the cast turns the last into 0. With lengths 0 to 3
    // there are 1 + 3 + 9 + 27 = 40 different strings, so 300 blocks must repeat some.
    for (char& c : s) c = static_cast<char>(random() % 3 + 0xFE);  // few values: many equal
    model.push_back(s);
    list.AddData(BlockOf(s));
  }
  list.Sort(true);
  // The model is ordered by CompareData too, so this tests the sorting and not the comparison.
  // Equal strings are interchangeable, so an unstable sort does no harm.
  std::sort(model.begin(), model.end(), [](const std::string& a, const std::string& b) {
    return TDataList::CompareData(BlockOf(a), BlockOf(b)) < 0;
  });
  EXPECT_EQ(Blocks(list), model);
  ExpectInvariants(list.Storage());
}

TEST(DataListAlgebra, SortOfNoneOrOneBlockStillNotifies) {
  for (const Strings& items : {Strings{}, Strings{"x"}}) {
    TDataList list;
    MakeList(list, items);
    TEventLog log;
    log.Attach(list);
    list.Sort(true);
    EXPECT_EQ(Blocks(list), items);
    EXPECT_EQ(log.Pairs(), 1);
  }
}

// Sorting goes through the overridable Exchange, so a descendant sees every step.
TEST(DataListAlgebra, SortExchangesThroughTheOverride) {
  struct TCounting : TDataList {
    int Exchanges = 0;
    void Exchange(int32_t A, int32_t B) override {
      ++Exchanges;
      TDataList::Exchange(A, B);
    }
  } list;
  MakeList(list, {"d", "c", "b", "a"});
  list.Sort(true);
  EXPECT_EQ(Blocks(list), (Strings{"a", "b", "c", "d"}));
  // Only the use of the override is required; the number of exchanges is left open, so the
  // algorithm may change.
  EXPECT_GT(list.Exchanges, 0);
}

TEST(DataListAlgebra, RemoveEmpty) {
  TDataList empty;
  TEventLog log;
  log.Attach(empty);
  EXPECT_EQ(empty.RemoveEmpty(), 0);
  EXPECT_TRUE(log.Events.empty()) << "nothing to examine, nothing fired";
  TDataList list;
  MakeList(list, {"a", "", "b", ""});
  log.Attach(list);
  EXPECT_EQ(list.RemoveEmpty(), 2);
  EXPECT_EQ(Blocks(list), (Strings{"a", "b"}));
  EXPECT_EQ(list.RemoveEmpty(), 0);
  // The second call removed nothing and still fired its pair: what counts is that there were
  // blocks to examine.
  EXPECT_EQ(log.Pairs(), 2);
}

TEST(DataListAlgebra, AddList) {
  TDataList source;
  MakeList(source, {"A", "A", "B"});
  TDataList unique;
  unique.SetAllowOverlapping(false);
  unique.Add("B");
  // The first A is added; the second A and the B then equal blocks already present and are
  // refused, so the count is 1.
  EXPECT_EQ(unique.AddList(&source), 1);
  EXPECT_EQ(Blocks(unique), (Strings{"B", "A"}));

  TDataList self;
  MakeList(self, {"x", "y"});
  TEventLog log;
  log.Attach(self);
  // The source grows while it is read, so only the two blocks present at the start may be copied.
  EXPECT_EQ(self.AddList(&self), 2);
  EXPECT_EQ(Blocks(self), (Strings{"x", "y", "x", "y"}));
  EXPECT_EQ(log.Pairs(), 1);
  self.SetAllowOverlapping(false);
  EXPECT_EQ(self.AddList(&self), 0);
}

TEST(DataListAlgebra, RemoveList) {
  TDataList list;
  MakeList(list, {"A", "B", "A", "C"});
  TDataList other;
  other.Add("A");
  EXPECT_EQ(list.RemoveList(&other), 2);
  EXPECT_EQ(Blocks(list), (Strings{"B", "C"}));

  TEventLog log;
  log.Attach(list);
  TDataList none;
  EXPECT_EQ(list.RemoveList(&none), 0);
  EXPECT_EQ(log.Pairs(), 1);
  // Here the operand shrinks along with the target, and both blocks must go all the same.
  EXPECT_EQ(list.RemoveList(&list), 2);
  EXPECT_EQ(list.Count(), 0);
}

TEST(DataListAlgebra, ListsFromFiles) {
  TTempDir dir;
  TDataList stored;
  MakeList(stored, {"A", "B"});
  stored.SaveToFile(dir / "list.dat");
  WriteFile(dir / "junk.dat", std::string(40, 'j'));
  TDataList list;
  MakeList(list, {"B", "C"});
  EXPECT_EQ(list.AddListFromFile(dir / "list.dat"), 2);
  EXPECT_EQ(Blocks(list), (Strings{"B", "C", "A", "B"}));
  // The file holds A and B, and each removes all its copies: from B, C, A, B go two B and one A,
  // three blocks.
  EXPECT_EQ(list.RemoveListFromFile(dir / "list.dat"), 3);
  EXPECT_EQ(Blocks(list), (Strings{"C"}));
  TEventLog log;
  log.Attach(list);
  EXPECT_EQ(list.AddListFromFile(dir / "junk.dat"), 0) << "no image: nothing to add";
  EXPECT_EQ(log.Pairs(), 1);
}

}  // namespace
}  // namespace karometto
