// What both lists do alike with whole lists: sorting, empty-block removal, adding and
// removing another list's blocks, also from a file. Each test runs for TDataList and for
// TInfoList (ListTypes.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lists/ListTypes.h"
#include "platform/Exceptions.h"
#include "support/TempDir.h"

namespace karometto::testing {
namespace {

// Typed tests that run one whole-list operation on a freshly built list and compare the resulting
// blocks, the returned count and the number of event pairs with fixed expectations. TListType
// turns strings into the blocks of the list under test and back, so one body serves both lists. A
// TEventLog attached to the list counts the OnChange and OnChanged events; it is attached after
// the list is filled, or cleared afterwards, so that only the operation under test is counted. The
// fixture holds no state, and the tests don't depend on each other.
template <class L>
class ListAlgebra : public ::testing::Test {};
TYPED_TEST_SUITE(ListAlgebra, TBothLists, TListNames);

TYPED_TEST(ListAlgebra, SortOrdersBothWays) {
  using T = TListType<TypeParam>;
  // Both rows tell byte order from length order: "abc" sorts before "b" although it is longer, and
  // the empty block sorts before everything else.
  const struct {
    Strings blocks, ascending;
  } kCases[] = {
      {{"b", "", "ab", "a"}, {"", "a", "ab", "b"}},
      {{"b", "abc", "ab", ""}, {"", "ab", "abc", "b"}},
  };
  for (const auto& c : kCases) {
    for (const bool allow : {true, false}) {
      TypeParam list;
      Fill(list, c.blocks);
      // Switched after the fill, which is harmless here because the rows hold no equal blocks that
      // the switch would remove. The log is attached later, since switching off sends a pair of
      // its own.
      list.SetAllowOverlapping(allow);
      TEventLog log;
      log.Attach(list);
      list.Sort(true);
      EXPECT_EQ(T::Blocks(list), c.ascending) << allow;
      list.Sort(false);
      // The descending result is the exact reverse because no two blocks of a row are equal.
      EXPECT_EQ(T::Blocks(list), Strings(c.ascending.rbegin(), c.ascending.rend())) << allow;
      EXPECT_EQ(log.Pairs(), 2) << "one pair per sort";
      EXPECT_TRUE(list.NotifyEnabled());
      T::ExpectInvariants(list);
    }
  }
}

// Many equal blocks: every one survives the sort, in order of the data.
TYPED_TEST(ListAlgebra, SortKeepsEveryBlockOfALargerList) {
  using T = TListType<TypeParam>;
  Strings model = ManyEqualBlocks(300, 3);
  TypeParam list;
  Fill(list, model);
  for (const bool ascending : {true, false}) {
    list.Sort(ascending);
    // The model is ordered with the list's own CompareData, so both sides follow one definition of
    // order. The comparisons are strict because std::sort needs false for equal elements. That
    // std::sort isn't stable doesn't matter: equal blocks have the same bytes. The second round
    // starts from the ascending result of the first.
    std::sort(model.begin(), model.end(), [&](const std::string& a, const std::string& b) {
      const int32_t order = TypeParam::CompareData(T::Block(a), T::Block(b));
      return ascending ? order < 0 : order > 0;
    });
    EXPECT_EQ(T::Blocks(list), model) << "ascending " << ascending;
    T::ExpectInvariants(list);
  }
}

// A sort that has nothing to exchange still sends its pair, unlike RemoveEmpty, which stays silent
// on an empty list.
TYPED_TEST(ListAlgebra, SortOfNoneOrOneBlockStillNotifies) {
  using T = TListType<TypeParam>;
  for (const Strings& items : {Strings{}, Strings{"x"}}) {
    TypeParam list;
    Fill(list, items);
    TEventLog log;
    log.Attach(list);
    list.Sort(true);
    EXPECT_EQ(T::Blocks(list), items);
    EXPECT_EQ(log.Pairs(), 1);
  }
}

// Sorting goes through the overridable Exchange, so a descendant sees every step.
TYPED_TEST(ListAlgebra, SortExchangesThroughTheOverride) {
  using T = TListType<TypeParam>;
  struct TCounting : TypeParam {
    int Exchanges = 0;
    // Counts the call and then forwards it; without the forwarding the list would never get into
    // order.
    void Exchange(int32_t A, int32_t B) override {
      ++Exchanges;
      TypeParam::Exchange(A, B);
    }
  } list;
  Fill<TypeParam>(list, {"d", "c", "b", "a"});
  list.Sort(true);
  EXPECT_EQ(T::Blocks(list), (Strings{"a", "b", "c", "d"}));
  // Only a lower bound is checked, because the number of exchanges depends on the sorting method.
  EXPECT_GT(list.Exchanges, 0);
}

TYPED_TEST(ListAlgebra, RemoveEmpty) {
  using T = TListType<TypeParam>;
  TypeParam list;
  TEventLog log;
  log.Attach(list);
  EXPECT_EQ(list.RemoveEmpty(), 0);
  EXPECT_TRUE(log.Events.empty()) << "nothing to examine, nothing fired";

  // The log is already attached here, so the events of the fill must be cleared before RemoveEmpty
  // is counted.
  Fill(list, {"a", "", "b", ""});
  log.Clear();
  EXPECT_EQ(list.RemoveEmpty(), 2);
  EXPECT_EQ(T::Blocks(list), (Strings{"a", "b"}));
  EXPECT_EQ(log.Pairs(), 1);
  T::ExpectInvariants(list);

  log.Clear();
  EXPECT_EQ(list.RemoveEmpty(), 0);
  EXPECT_EQ(log.Pairs(), 1) << "a list without empty blocks is examined all the same";
  EXPECT_TRUE(list.NotifyEnabled());
}

TYPED_TEST(ListAlgebra, AddListAppendsTheOtherListsBlocks) {
  using T = TListType<TypeParam>;
  TypeParam other;
  Fill(other, {"A", "B"});
  TypeParam list;
  Fill(list, {"X"});
  TEventLog log;
  log.Attach(list);
  EXPECT_EQ(list.AddList(&other), 2);
  EXPECT_EQ(T::Blocks(list), (Strings{"X", "A", "B"}));
  EXPECT_EQ(log.Pairs(), 1);
  EXPECT_EQ(T::Blocks(other), (Strings{"A", "B"})) << "the other list stays";

  TypeParam empty;
  log.Clear();
  EXPECT_EQ(list.AddList(&empty), 0);
  EXPECT_EQ(log.Pairs(), 1) << "adding nothing still sends one pair";
}

TYPED_TEST(ListAlgebra, AddListRefusesDuplicatesWhileOverlappingIsOff) {
  using T = TListType<TypeParam>;
  TypeParam other;
  Fill(other, {"A", "A", "B"});
  TypeParam list;
  list.SetAllowOverlapping(false);
  Fill(list, {"B"});
  // The first "A" is accepted, the second now equals a block of the list, and "B" was there from
  // the start, so the count is 1.
  EXPECT_EQ(list.AddList(&other), 1) << "repeats within the other list are refused too";
  EXPECT_EQ(T::Blocks(list), (Strings{"B", "A"}));
}

TYPED_TEST(ListAlgebra, AddListOfItself) {
  using T = TListType<TypeParam>;
  TypeParam list;
  Fill(list, {"A", "", "B"});
  TEventLog log;
  log.Attach(list);
  // With a count read anew in each round, the loop would chase its own appends and never end.
  EXPECT_EQ(list.AddList(&list), 3) << "its count is taken once, before the first append";
  EXPECT_EQ(T::Blocks(list), (Strings{"A", "", "B", "A", "", "B"}));
  EXPECT_EQ(log.Pairs(), 1);
  T::ExpectInvariants(list);

  TypeParam unique;
  unique.SetAllowOverlapping(false);
  Fill(unique, {"A", "B"});
  log.Attach(unique);
  log.Clear();
  EXPECT_EQ(unique.AddList(&unique), 0);
  EXPECT_EQ(unique.Count(), 2);
  EXPECT_EQ(log.Pairs(), 1);
}

// The result counts removed blocks, not matching entries of the other list: a single "A" there
// takes out the blocks at 0 and 2.
TYPED_TEST(ListAlgebra, RemoveListRemovesEveryCopy) {
  using T = TListType<TypeParam>;
  TypeParam list;
  Fill(list, {"A", "B", "A", "C"});
  TypeParam other;
  Fill(other, {"A"});
  TEventLog log;
  log.Attach(list);
  EXPECT_EQ(list.RemoveList(&other), 2);
  EXPECT_EQ(T::Blocks(list), (Strings{"B", "C"}));
  EXPECT_EQ(log.Pairs(), 1);
  T::ExpectInvariants(list);

  TypeParam none;
  log.Clear();
  EXPECT_EQ(list.RemoveList(&none), 0);
  EXPECT_EQ(T::Blocks(list), (Strings{"B", "C"}));
  EXPECT_EQ(log.Pairs(), 1);

  TypeParam several;
  Fill(several, {"", "x", "", "y", "x"});
  TypeParam remove;
  Fill(remove, {"x", "", "z"});
  // Two "x" and two empty blocks go, which makes 4; "z" matches nothing and is passed over.
  EXPECT_EQ(several.RemoveList(&remove), 4);
  EXPECT_EQ(T::Blocks(several), (Strings{"y"}));
}

// The list shrinks while it also serves as the list of what to remove, and still no block may be
// skipped: two "a", one "b" and the empty block give 4.
TYPED_TEST(ListAlgebra, RemoveListOfItselfEmptiesIt) {
  using T = TListType<TypeParam>;
  TypeParam list;
  Fill(list, {"a", "b", "a", ""});
  TEventLog log;
  log.Attach(list);
  EXPECT_EQ(list.RemoveList(&list), 4);
  EXPECT_EQ(list.Count(), 0);
  T::ExpectInvariants(list);
  EXPECT_EQ(log.Pairs(), 1);
}

TYPED_TEST(ListAlgebra, ListsFromFiles) {
  using T = TListType<TypeParam>;
  TTempDir dir;
  TypeParam stored;
  Fill(stored, {"A", "B"});
  stored.SaveToFile(dir / "list.dat");
  WriteFile(dir / "junk.dat", std::string(100, 'j'));
  TypeParam list;
  Fill(list, {"B", "C"});
  TEventLog log;
  log.Attach(list);
  EXPECT_EQ(list.AddListFromFile(dir / "list.dat"), 2);
  EXPECT_EQ(T::Blocks(list), (Strings{"B", "C", "A", "B"}));
  EXPECT_EQ(log.Pairs(), 1);

  log.Clear();
  // Both copies of "B" go, the one from the fill and the one just added from the file, and "A"
  // with them: 3 blocks.
  EXPECT_EQ(list.RemoveListFromFile(dir / "list.dat"), 3);
  EXPECT_EQ(T::Blocks(list), (Strings{"C"}));
  EXPECT_EQ(log.Pairs(), 1);

  log.Clear();
  EXPECT_EQ(list.AddListFromFile(dir / "junk.dat"), 0) << "no image: an empty list is added";
  EXPECT_EQ(list.RemoveListFromFile(dir / "junk.dat"), 0);
  EXPECT_EQ(log.Pairs(), 2);

  log.Clear();
  EXPECT_THROW(list.AddListFromFile(dir / "missing.dat"), EFOpenError);
  EXPECT_THROW(list.RemoveListFromFile(dir / "missing.dat"), EFOpenError);
  EXPECT_EQ(T::Blocks(list), (Strings{"C"}));
  EXPECT_TRUE(log.Events.empty()) << "the file fails before anything is sent";
}

}  // namespace
}  // namespace karometto::testing
