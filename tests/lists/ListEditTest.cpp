// What both lists do alike: creation, access, editing, duplicate control, events and the
// gate, assignment, the string and file variants and the binary queries. Each test runs
// for TDataList and for TInfoList (ListTypes.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "lists/ListTypes.h"
#include "platform/Exceptions.h"
#include "support/TempDir.h"

namespace karometto::testing {
namespace {

using namespace std::string_literals;

// Typed tests that drive the single edits, the options, the events and the queries of a list and
// check blocks, storage invariants and events after them. Many are tables of calls with the
// expected message, pair count or result, where a row runs on a new list so that no row can affect
// the next. TListType supplies the calls that differ between the two lists, such as Add, View and
// AddFile. A TEventLog records "change@n" and "changed@n", where n is the block count at that
// moment, and is attached once the list is filled. Local descendants override Delete or Exchange
// to watch or break the steps inside compound operations.
template <class L>
class ListEdit : public ::testing::Test {};
TYPED_TEST_SUITE(ListEdit, TBothLists, TListNames);

TYPED_TEST(ListEdit, ANewListIsEmptyWithItsDefaults) {
  using T = TListType<TypeParam>;
  TypeParam list;
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Size(), 0);
  // Offsets are indexed 0..Count, one more than the blocks, so offset 0 exists even without a
  // block and marks the end of the data.
  EXPECT_EQ(list.GetOffset(0), 0);
  T::ExpectInvariants(list);
  EXPECT_TRUE(list.AllowOverlapping());
  EXPECT_FALSE(list.BinaryOperation());
  EXPECT_FALSE(list.DataOption());
  EXPECT_TRUE(list.NotifyEnabled());
  EXPECT_FALSE(list.OnChange());
  EXPECT_FALSE(list.OnChanged());
}

// Every range error names the value and the bounds, and comes before any change or event.
TYPED_TEST(ListEdit, RangeErrorsComeFirstWithExactMessages) {
  using T = TListType<TypeParam>;
  TTempDir dir;
  WriteFile(dir / "file", "file bytes");
  std::string x = "x";
  // The rows run on "a", "bb", "ccc", so Count is 3 and Size is 6. An index of an existing block
  // may be 0..2, an insertion or offset index 0..3 and an offset value 0..6. Move checks its
  // target as an insertion index: Move(0, 3) goes behind block 3 and so reports 4, while Move(1,
  // -1) goes backwards and reports -1 unchanged. Exchange(0, 3) reports 4 in the same way.
  const struct {
    std::function<void(TypeParam&)> call;
    std::string message;
    const char* why;
  } kCases[] = {
      {[](TypeParam& l) { T::View(l, 5); }, "5 is not within the valid range of 0..2",
       "GetData or GetBlock"},
      {[](TypeParam& l) { T::View(l, -1); }, "-1 is not within the valid range of 0..2",
       "GetData or GetBlock below"},
      {[](TypeParam& l) { l.CopyData(3); }, "3 is not within the valid range of 0..2", "CopyData"},
      {[](TypeParam& l) { l.Delete(3); }, "3 is not within the valid range of 0..2", "Delete"},
      {[&](TypeParam& l) { l.ReplaceData(-1, T::Block(x)); },
       "-1 is not within the valid range of 0..2", "ReplaceData below"},
      {[&](TypeParam& l) { l.ReplaceData(3, T::Block(x)); },
       "3 is not within the valid range of 0..2", "ReplaceData"},
      {[&](TypeParam& l) { T::ReplaceFromFile(l, -1, dir / "file"); },
       "-1 is not within the valid range of 0..2", "ReplaceFromFile after reading the file"},
      {[&](TypeParam& l) { l.InsertData(4, T::Block(x)); },
       "4 is not within the valid range of 0..3", "InsertData past the end"},
      {[&](TypeParam& l) { l.InsertData(-1, T::Block(x)); },
       "-1 is not within the valid range of 0..3", "InsertData before the start"},
      {[](TypeParam& l) { T::Insert(l, 4, "new"); }, "4 is not within the valid range of 0..3",
       "Insert"},
      {[&](TypeParam& l) { T::InsertFile(l, 4, dir / "file"); },
       "4 is not within the valid range of 0..3", "InsertFile after reading the file"},
      {[&](TypeParam& l) { l.InsertData(0, T::Raw(x.data(), -5)); }, "Illegal data size -5",
       "negative size"},
      {[](TypeParam& l) { l.InsertData(0, T::Raw(nullptr, -1)); }, "Illegal data size -1",
       "negative size with a null pointer"},
      {[](TypeParam& l) { l.InsertData(9, T::Raw(nullptr, -1)); },
       "9 is not within the valid range of 0..3", "the index is checked before the size"},
      {[](TypeParam& l) { l.GetOffset(4); }, "4 is not within the valid range of 0..3",
       "GetOffset"},
      {[](TypeParam& l) { l.GetOffset(-1); }, "-1 is not within the valid range of 0..3",
       "GetOffset below"},
      {[](TypeParam& l) { l.SetOffset(4, 0); }, "4 is not within the valid range of 0..3",
       "SetOffset index"},
      {[](TypeParam& l) { l.SetOffset(1, 7); }, "7 is not within the valid range of 0..6",
       "SetOffset value"},
      {[](TypeParam& l) { l.SetOffset(1, -1); }, "-1 is not within the valid range of 0..6",
       "SetOffset negative value"},
      {[](TypeParam& l) { l.Move(3, 0); }, "3 is not within the valid range of 0..2",
       "Move from"},
      {[](TypeParam& l) { l.Move(0, 3); }, "4 is not within the valid range of 0..3",
       "Move to Count names the insertion index"},
      {[](TypeParam& l) { l.Move(1, -1); }, "-1 is not within the valid range of 0..3",
       "Move before the start"},
      {[](TypeParam& l) { l.Exchange(0, 3); }, "4 is not within the valid range of 0..3",
       "Exchange"},
      {[](TypeParam& l) { l.Exchange(-1, 1); }, "-1 is not within the valid range of 0..2",
       "Exchange from below"},
      {[](TypeParam& l) { l.HasBinaryData(3); }, "3 is not within the valid range of 0..2",
       "HasBinaryData"},
      {[](TypeParam& l) { l.HasBinaryData(-1); }, "-1 is not within the valid range of 0..2",
       "HasBinaryData below"},
      {[](TypeParam& l) { l.SortCompare(0, 3, true); }, "3 is not within the valid range of 0..2",
       "SortCompare"},
      {[&](TypeParam& l) { l.SaveDataToFile(3, dir / "never"); },
       "3 is not within the valid range of 0..2", "SaveDataToFile"},
  };
  for (const auto& c : kCases) {
    TypeParam list;
    Fill(list, {"a", "bb", "ccc"});
    TEventLog log;
    log.Attach(list);
    // A plain try block instead of EXPECT_THROW, since the text of the error is compared as well.
    // An error of another type isn't caught and fails the test.
    try {
      c.call(list);
      ADD_FAILURE() << c.why << ": nothing raised";
    } catch (const ERangeError& e) {
      EXPECT_EQ(e.what(), c.message) << c.why;
    }
    EXPECT_EQ(T::Blocks(list), (Strings{"a", "bb", "ccc"})) << c.why;
    T::ExpectInvariants(list);
    EXPECT_TRUE(log.Events.empty()) << c.why;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "never")) << "SaveDataToFile checks first";
}

TYPED_TEST(ListEdit, AnEmptyListRefusesEveryIndexButInsertion) {
  using T = TListType<TypeParam>;
  std::string x = "x";
  // Without blocks the range of existing indexes is printed as 0..-1, which holds no value, while
  // insertion still has the one place 0.
  const struct {
    std::function<void(TypeParam&)> call;
    std::string message;
    const char* why;
  } kCases[] = {
      {[](TypeParam& l) { T::View(l, 0); }, "0 is not within the valid range of 0..-1",
       "GetData or GetBlock"},
      {[](TypeParam& l) { l.Delete(0); }, "0 is not within the valid range of 0..-1", "Delete"},
      {[](TypeParam& l) { l.ReplaceData(0, {}); }, "0 is not within the valid range of 0..-1",
       "ReplaceData"},
      {[&](TypeParam& l) { l.InsertData(-1, T::Block(x)); },
       "-1 is not within the valid range of 0..0", "InsertData at -1"},
  };
  for (const auto& c : kCases) {
    TypeParam list;
    try {
      c.call(list);
      ADD_FAILURE() << c.why << ": nothing raised";
    } catch (const ERangeError& e) {
      EXPECT_EQ(e.what(), c.message) << c.why;
    }
  }
  TypeParam list;
  // Index 0 equals Count here, so this insertion is also an append; the following Add returns 1,
  // the index of the new last block.
  list.InsertData(0, T::Block("a"));
  EXPECT_EQ(T::Add(list, "b"), 1);
  EXPECT_EQ(T::Blocks(list), (Strings{"a", "b"}));
}

TYPED_TEST(ListEdit, InsertingPlacesBlocksAndKeepsTheStorageExact) {
  using T = TListType<TypeParam>;
  // The inserts build "bb", then "a" "bb", then an empty block behind them, and last the three
  // bytes "\0c\0" in front of that empty block. The sizes 1, 2, 3 and 0 give the offsets 0, 1, 3,
  // 6, 6.
  TypeParam list;
  list.InsertData(0, T::Block("bb"));
  list.InsertData(0, T::Block("a"));       // prepend
  list.InsertData(2, T::Block(""));        // append an empty block
  list.InsertData(2, T::Block("\0c\0"s));  // zero bytes are data
  EXPECT_EQ(T::Blocks(list), (Strings{"a", "bb", "\0c\0"s, ""}));
  EXPECT_EQ(list.Size(), 6);
  EXPECT_EQ(list.GetOffset(3), 6);
  EXPECT_EQ(list.GetOffset(4), 6) << "an empty block has two equal offsets";
  T::ExpectInvariants(list);
  EXPECT_EQ(list.AddData(T::Raw(nullptr, 0)), 4) << "a null pointer with size 0 is an empty block";
}

// A block whose data pointer is null counts as empty, whatever its size says.
TYPED_TEST(ListEdit, ANullDataPointerIsAnEmptyBlock) {
  using T = TListType<TypeParam>;
  TypeParam list;
  // The pointer decides before the size is used, so the 5 neither adds to Size nor leads to a
  // read. The same holds below for the search with size 7 and for the duplicate check with size 3.
  list.InsertData(0, T::Raw(nullptr, 5));
  EXPECT_EQ(T::Blocks(list), (Strings{""}));
  EXPECT_EQ(list.Size(), 0);
  T::ExpectInvariants(list);
  EXPECT_EQ(list.IndexOfData(T::Raw(nullptr, 7)), 0);
  list.SetAllowOverlapping(false);
  list.AddData(T::Raw(nullptr, 3));
  EXPECT_EQ(list.Count(), 1) << "an empty block is already present";
}

TYPED_TEST(ListEdit, AViewOfTheListInsertsAnIntactCopy) {
  using T = TListType<TypeParam>;
  TypeParam list;
  const std::string big(5000, 'q');
  Fill(list, {"head", big, "tail"});
  // The view points into the list's own storage, and this insert lies in front of its source, so
  // the source bytes shift while they are being copied. An insert that opened the gap first and
  // then read from the old place would store wrong bytes. The next insert covers the other side:
  // block 2 is now the big one, and its copy goes behind it at the end.
  list.InsertData(0, T::View(list, 1));  // the view's bytes move during the insert
  list.InsertData(4, T::View(list, 2));
  EXPECT_EQ(T::Blocks(list), (Strings{big, "head", big, "tail", big}));
  T::ExpectInvariants(list);
}

TYPED_TEST(ListEdit, DeletingTheOnlyBlockGivesANewList) {
  using T = TListType<TypeParam>;
  TypeParam list;
  list.AddData(T::Block("abc"));
  list.Delete(0);
  // The list must come back to the state of a new one, with no data or offset left over from the
  // deleted block.
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Size(), 0);
  T::ExpectInvariants(list);
}

TYPED_TEST(ListEdit, CopyDataHandsOutAZeroTerminatedCopyThatOutlivesTheBlock) {
  using T = TListType<TypeParam>;
  TypeParam list;
  Fill(list, {"xy", ""});
  // The caller owns the copy and must release it with FreeData. Size counts only the data, 2 here;
  // the two zero bytes checked at positions 2 and 3 lie behind it.
  auto copy = list.CopyData(0);
  ASSERT_NE(copy.Data, T::View(list, 0).Data);
  EXPECT_EQ(BytesOf({copy.Data, copy.Size}), "xy");
  EXPECT_EQ(copy.Data[2], 0);
  EXPECT_EQ(copy.Data[3], 0);
  list.Delete(0);
  EXPECT_EQ(BytesOf({copy.Data, copy.Size}), "xy") << "the copy outlives the block";
  FreeData(copy);
  EXPECT_EQ(copy.Data, nullptr);
  EXPECT_EQ(copy.Size, 0);
  // Block 0 is now the empty block that stood at index 1. Its copy still has a valid pointer with
  // a terminator, so a caller can read it as a string without a null check, and it needs FreeData
  // like the other.
  auto empty = list.CopyData(0);
  EXPECT_EQ(empty.Size, 0);
  ASSERT_NE(empty.Data, nullptr);
  EXPECT_EQ(empty.Data[0], 0);
  FreeData(empty);
}

TYPED_TEST(ListEdit, MoveAndExchangeReorderWithoutLosingBlocks) {
  using T = TListType<TypeParam>;
  for (const bool allow : {true, false}) {
    TypeParam list;
    // Set before the fill, whose four blocks differ. With the refusal active, a reordering step
    // must not take the block it is moving for a duplicate and lose it.
    list.SetAllowOverlapping(allow);
    Fill(list, {"A", "B", "C", "D"});
    list.Exchange(0, 3);
    EXPECT_EQ(T::Blocks(list), (Strings{"D", "B", "C", "A"})) << allow;
    list.Exchange(2, 1);
    EXPECT_EQ(T::Blocks(list), (Strings{"D", "C", "B", "A"})) << allow;
    // The second argument is the index the block has afterwards: "D" goes from 0 to 3 and the
    // others close up. In the next call it goes from 3 back to 1.
    list.Move(0, 3);
    EXPECT_EQ(T::Blocks(list), (Strings{"C", "B", "A", "D"})) << allow;
    list.Move(3, 1);
    EXPECT_EQ(T::Blocks(list), (Strings{"C", "D", "B", "A"})) << allow;
    list.Exchange(3, 0);
    EXPECT_EQ(T::Blocks(list), (Strings{"A", "D", "B", "C"})) << allow;
    T::ExpectInvariants(list);
    list.AddData(T::Block("A"));
    EXPECT_EQ(list.Count(), allow ? 5 : 4) << "the refusal still works after the moves";
  }
}

// With AllowOverlapping off no two blocks hold equal data; a refusal is silent.
TYPED_TEST(ListEdit, DuplicatesAreRefusedWhileOverlappingIsOff) {
  using T = TListType<TypeParam>;
  TypeParam list;
  list.SetAllowOverlapping(false);
  Fill(list, {"A", "", "B"});
  TEventLog log;
  log.Attach(list);
  // A refused add returns the same value as an accepted one, the last index, so the return value
  // doesn't tell whether the block was added. Only Count does.
  EXPECT_EQ(list.AddData(T::Block("A")), 2) << "the last index, not the equal block's";
  EXPECT_EQ(T::Add(list, "B"), 2);
  list.InsertData(0, T::Block(""));
  T::Insert(list, 0, "B");
  // A replacement is checked against the whole list, the block being replaced included. "B"
  // already stands at index 2, so neither this call nor the next one changes anything or sends an
  // event.
  list.ReplaceData(0, T::Block("B"));  // equal to another block: nothing at all
  list.ReplaceData(2, T::Block("B"));  // its own content
  EXPECT_EQ(T::Blocks(list), (Strings{"A", "", "B"}));
  EXPECT_TRUE(log.Events.empty());
  list.ReplaceData(1, T::Block("C"));
  EXPECT_EQ(T::Blocks(list), (Strings{"A", "C", "B"}));
  EXPECT_EQ(log.Pairs(), 2) << "insert, then delete";
}

TYPED_TEST(ListEdit, ReplacingWithTheSameDataWhileOverlappingIsOnReplacesTheBlock) {
  using T = TListType<TypeParam>;
  TypeParam list;
  Fill(list, {"A", "B"});
  TEventLog log;
  log.Attach(list);
  list.ReplaceData(0, T::Block("A"));
  list.ReplaceData(1, T::Block("A"));
  EXPECT_EQ(T::Blocks(list), (Strings{"A", "A"}));
  // A replacement is an insert followed by a delete, each with a pair of its own, even where old
  // and new data are equal. Two replacements make 4.
  EXPECT_EQ(log.Pairs(), 4);
}

TYPED_TEST(ListEdit, SwitchingOverlappingOffKeepsTheFirstOfEachGroup) {
  using T = TListType<TypeParam>;
  TypeParam list;
  Fill(list, {"A", "B", "A", "C", "B"});
  EXPECT_TRUE(list.HasDuplicates());
  TEventLog log;
  log.Attach(list);
  // Switching off removes the later copies at once, here those at 2 and 4, so the rule of no equal
  // blocks holds from this call on. The deletions are silent and the whole switch sends one pair.
  list.SetAllowOverlapping(false);
  EXPECT_EQ(T::Blocks(list), (Strings{"A", "B", "C"}));
  EXPECT_FALSE(list.HasDuplicates());
  EXPECT_EQ(log.Pairs(), 1);
  T::ExpectInvariants(list);

  // These lists keep overlapping on, so the fill lets the copies in and RemoveDuplicates is called
  // directly. Its result is the sum of each group's size less one: in the third row 2 for "A", 1
  // for "B" and 1 for the empty block make 4.
  const struct {
    Strings blocks;
    int32_t removed;
    Strings left;
    const char* why;
  } kCases[] = {
      {{"A", "B", "A", "C", "B"}, 2, {"A", "B", "C"}, "two later copies"},
      {{"", "x", ""}, 1, {"", "x"}, "two empty blocks are equal"},
      {{"A", "B", "A", "A", "", "B", ""}, 4, {"A", "B", ""}, "groups of three and two"},
      {{"A", "B"}, 0, {"A", "B"}, "nothing to remove"},
      {{"ab", "a", "b", "ba"}, 0, {"ab", "a", "b", "ba"}, "equal sizes, other bytes"},
  };
  for (const auto& c : kCases) {
    TypeParam same;
    Fill(same, c.blocks);
    EXPECT_EQ(same.RemoveDuplicates(), c.removed) << c.why;
    EXPECT_EQ(T::Blocks(same), c.left) << c.why;
    T::ExpectInvariants(same);
  }
}

// A list with many groups of equal blocks, some of them large, against the plain
// definition: of each group the first stays where it was, in order.
TYPED_TEST(ListEdit, RemoveDuplicatesMatchesTheFirstOfEachGroupOnALargeList) {
  using T = TListType<TypeParam>;
  // The fixed seed makes a failure repeatable.
  std::mt19937 random(17);
  Strings blocks;
  for (int i = 0; i < 3000; ++i) {
    // One block in fifty has 300 to 302 bytes, so there are large blocks of equal size with
    // different bytes; the others have 0 to 3 bytes. Four byte values allow only 1 + 4 + 16 + 64 =
    // 85 different short blocks, which together with the 60 large ones is at most 145 among 3000.
    // Zero and 0xFF are among the values, so a comparison that stops at a zero byte would show.
    const int size =
        i % 50 == 0 ? 300 + static_cast<int>(random() % 3) : static_cast<int>(random() % 4);
    std::string s(static_cast<size_t>(size), 'a');
    for (char& c : s) c = "ab\0\xFF"[random() % 4];
    blocks.push_back(s);
  }
  // A slow but obvious search: a block is kept only if no equal one has been kept before, which is
  // the definition the list is measured against.
  Strings expected;
  for (const std::string& s : blocks)
    if (std::find(expected.begin(), expected.end(), s) == expected.end()) expected.push_back(s);
  // Guards the test itself: with few duplicates the comparison below would prove little.
  ASSERT_LT(expected.size(), blocks.size() / 2) << "the list holds many duplicates";

  TypeParam list;
  Fill(list, blocks);
  TEventLog log;
  log.Attach(list);
  EXPECT_EQ(list.RemoveDuplicates(), static_cast<int32_t>(blocks.size() - expected.size()));
  EXPECT_EQ(T::Blocks(list), expected);
  EXPECT_EQ(log.Pairs(), 1);
  T::ExpectInvariants(list);
}

// A descendant sees every deletion of RemoveDuplicates through its Delete, from the last
// duplicate to the first, while the gate is closed; the result is the same.
TYPED_TEST(ListEdit, RemoveDuplicatesDeletesThroughADescendantsDelete) {
  using T = TListType<TypeParam>;
  struct TWatching : TypeParam {
    std::vector<int32_t> Deleted;
    std::vector<bool> Gate;
    // Records the index and the gate before the block goes, then forwards the call so that the
    // list really shrinks.
    void Delete(int32_t Index) override {
      Deleted.push_back(Index);
      Gate.push_back(this->NotifyEnabled());
      TypeParam::Delete(Index);
    }
  } list;
  Fill<TypeParam>(list, {"A", "B", "A", "C", "B", "A", ""});
  EXPECT_EQ(list.RemoveDuplicates(), 3);
  EXPECT_EQ(T::Blocks(list), (Strings{"A", "B", "C", ""}));
  // The later copies stand at 2, 4 and 5. Going from the back keeps the indexes still to be
  // deleted valid; from the front, deleting 2 would shift the others to 3 and 4.
  EXPECT_EQ(list.Deleted, (std::vector<int32_t>{5, 4, 2}));
  EXPECT_EQ(list.Gate, (std::vector<bool>{false, false, false}));
  EXPECT_TRUE(list.NotifyEnabled());
  T::ExpectInvariants(list);
}

// A random sequence of edits, checked after every step against a plain vector. Exchange
// is checked as a swap of two blocks, whatever moves it takes.
TYPED_TEST(ListEdit, RandomEditsMatchAReferenceModel) {
  using T = TListType<TypeParam>;
  for (const bool allow : {true, false}) {
    std::mt19937 random(allow ? 7 : 11);
    // Gives 0..n-1 and must not be called with 0, which would divide by zero. The steps below
    // respect this: an empty model always leads to the insert branch, which asks for n + 1.
    auto pick = [&](int n) { return static_cast<int32_t>(random() % n); };
    // Blocks of 0 to 5 bytes out of five values, so equal blocks come up often enough to exercise
    // the refusal. Zero, "~" and a byte above 0x7F are among them.
    auto content = [&] {
      std::string s(pick(6), '\0');
      for (char& c : s) c = static_cast<char>("ab\0~\x81"[pick(5)]);
      return s;
    };
    TypeParam list;
    list.SetAllowOverlapping(allow);
    Strings model;
    auto present = [&](const std::string& s) {
      return std::find(model.begin(), model.end(), s) != model.end();
    };
    for (int step = 0; step < 3000; ++step) {
      const int n = static_cast<int>(model.size());
      const int op = pick(10);
      // Four of ten operations insert and two delete, so the list tends to grow. With no blocks
      // every operation becomes an insert, since the others need an existing index.
      if (op <= 3 || n == 0) {
        const int32_t at = pick(n + 1);
        const bool view = n > 0 && pick(3) == 0;
        // A view repeats the data of a block in the list, so while overlapping is off it is a
        // duplicate and both sides must refuse it.
        const std::string s = view ? model[pick(n)] : content();
        if (allow || !present(s)) model.insert(model.begin() + at, s);
        // IndexOfData may find another block than the one picked from the model, but its bytes are
        // equal, which is all that the insert needs.
        if (view)
          list.InsertData(at, T::View(list, list.IndexOfData(T::Block(s))));
        else
          list.InsertData(at, T::Block(s));
      } else if (op <= 5) {
        const int32_t at = pick(n);
        model.erase(model.begin() + at);
        list.Delete(at);
      } else if (op == 6) {
        const int32_t from = pick(n), to = pick(n);
        const std::string s = model[from];
        model.erase(model.begin() + from);
        // Inserting after the erase makes "to" the final index, as Move defines it. The vector is
        // one shorter by then, so n - 1 is its end and still valid.
        model.insert(model.begin() + to, s);
        list.Move(from, to);
      } else if (op == 7) {
        const int32_t a = pick(n), b = pick(n);
        std::swap(model[a], model[b]);
        list.Exchange(a, b);
      } else if (op == 8) {
        const int32_t at = pick(n);
        const std::string s = content();
        // While overlapping is off, the block's own content also counts as present. The model then
        // stays as it is, which agrees with the refusal in the list.
        if (allow || !present(s)) model[at] = s;
        list.ReplaceData(at, T::Block(s));
      } else if (pick(20) == 0) {
        model.clear();
        list.Clear();
      }
      ASSERT_EQ(T::Blocks(list), model) << "step " << step << " op " << op;
      T::ExpectInvariants(list);
      // ExpectInvariants reports a failure without ending the test, so the loop stops here itself.
      // Later steps would only repeat the first error.
      if (::testing::Test::HasFailure()) return;
    }
  }
}

TYPED_TEST(ListEdit, EventsComeInPairsAroundEachChange) {
  using T = TListType<TypeParam>;
  TTempDir dir;
  WriteFile(dir / "file", "file bytes");
  // A single insert or delete sends one pair. ReplaceData and Move are an insert and a delete,
  // hence 2. Exchange needs one move for neighbours and two for blocks further apart, hence 2 or
  // 4, and nothing for equal indexes. Compound operations close the gate around their steps and
  // send one pair for the whole.
  const struct {
    std::function<void(TypeParam&)> call;
    int pairs;
    const char* why;
  } kCases[] = {
      {[](TypeParam& l) { l.InsertData(1, T::Block("new")); }, 1, "accepted insert"},
      {[](TypeParam& l) { T::Insert(l, 1, "new"); }, 1, "Insert"},
      {[](TypeParam& l) { T::Add(l, "new"); }, 1, "Add"},
      {[](TypeParam& l) { l.AddData(T::Block("new")); }, 1, "AddData"},
      {[&](TypeParam& l) { T::AddFile(l, dir / "file"); }, 1, "AddFile"},
      {[&](TypeParam& l) { T::InsertFile(l, 0, dir / "file"); }, 1, "InsertFile"},
      {[&](TypeParam& l) { T::ReplaceFromFile(l, 0, dir / "file"); }, 2, "ReplaceFromFile"},
      {[](TypeParam& l) { l.Delete(0); }, 1, "Delete"},
      {[](TypeParam& l) { l.Clear(); }, 1, "Clear"},
      {[](TypeParam& l) { l.Move(0, 2); }, 2, "Move"},
      {[](TypeParam& l) { l.Move(5, 1); }, 2, "Move back"},
      {[](TypeParam& l) { l.Move(1, 1); }, 0, "Move in place"},
      {[](TypeParam& l) { l.Exchange(1, 2); }, 2, "Exchange of neighbours"},
      {[](TypeParam& l) { l.Exchange(3, 2); }, 2, "Exchange of neighbours, backwards"},
      {[](TypeParam& l) { l.Exchange(0, 5); }, 4, "Exchange"},
      {[](TypeParam& l) { l.Exchange(3, 0); }, 4, "Exchange backwards"},
      {[](TypeParam& l) { l.Exchange(2, 2); }, 0, "Exchange in place"},
      {[](TypeParam& l) { l.ReplaceData(0, T::Block("new")); }, 2, "ReplaceData"},
      {[](TypeParam& l) { l.RemoveDuplicates(); }, 1, "RemoveDuplicates"},
      {[](TypeParam& l) { l.SetAllowOverlapping(false); }, 1, "switching overlapping off"},
      {[](TypeParam& l) {
         l.SetAllowOverlapping(false);
         l.SetAllowOverlapping(false);
       },
       2, "switching overlapping off twice examines twice"},
      {[](TypeParam& l) { l.SetAllowOverlapping(true); }, 0, "switching overlapping on"},
      {[](TypeParam& l) {
         TypeParam other;
         l.Assign(&other);
       },
       1, "Assign"},
      {[](TypeParam& l) { l.Assign(&l); }, 1, "Assign from itself"},
      {[](TypeParam& l) {
         l.SetBinaryOperation(true);
         l.SetDataOption(true);
       },
       0, "options"},
      {[](TypeParam& l) {
         T::View(l, 0);
         auto copy = l.CopyData(1);
         FreeData(copy);
         l.IndexOf("A");
         l.HasDuplicates();
         l.IsBinary(0);
         l.HasBinaryData(0);
         l.GetOffset(1);
       },
       0, "reading"},
  };
  for (const auto& c : kCases) {
    TypeParam list;
    Fill(list, {"A", "B", "A", "C", "D", "E"});
    TEventLog log;
    log.Attach(list);
    c.call(list);
    EXPECT_EQ(log.Pairs(), c.pairs) << c.why;
    EXPECT_TRUE(list.NotifyEnabled()) << c.why;
  }
  // Follows one list from empty to empty. RemoveDuplicates and switching overlapping off are
  // silent here because there is only one block, so the six events come from Clear, the insert and
  // Delete alone.
  TypeParam list;
  TEventLog log;
  log.Attach(list);
  list.Clear();
  list.InsertData(0, T::Block("x"));
  list.RemoveDuplicates();  // fewer than two blocks: nothing to examine
  list.SetAllowOverlapping(false);
  list.Delete(0);
  EXPECT_EQ(log.Events, (Strings{"change@0", "changed@0", "change@0", "changed@1", "change@1",
                                 "changed@0"}))
      << "Clear of an empty list fires; handlers see the count before and after";
}

// A handler sees the list before the change during OnChange and after it during OnChanged.
TYPED_TEST(ListEdit, HandlersSeeTheStateBeforeAndAfter) {
  using T = TListType<TypeParam>;
  TypeParam list;
  Fill(list, {"A"});
  Strings seen;
  // The handler reads the list from inside the event, so the list must be consistent at both
  // moments. The invariants are therefore checked here and not just after the edit.
  auto look = [&](const char* when) {
    std::string blocks;
    for (const std::string& block : T::Blocks(list)) blocks += " " + block;
    seen.push_back(when + blocks);
    T::ExpectInvariants(list);
  };
  // Set after the fill, so "A" is already there and its insertion isn't recorded.
  list.SetOnChange([&](TObject*) { look("before"); });
  list.SetOnChanged([&](TObject*) { look("after"); });
  list.InsertData(0, T::Block("B"));
  list.Delete(1);
  EXPECT_EQ(seen, (Strings{"before A", "after B A", "before B A", "after B"}));
}

TYPED_TEST(ListEdit, TheGateSilencesEventsAndCompoundOperationsReopenIt) {
  TypeParam list;
  Fill(list, {"A", "A"});
  TEventLog log;
  log.Attach(list);
  list.SetNotifyEnabled(false);
  EXPECT_FALSE(list.NotifyEnabled());
  list.AddData(TListType<TypeParam>::Block("B"));
  // Closes a gate that is already closed and afterwards puts back the closed state, so a caller
  // can wrap several such calls in one silent section.
  list.RemoveDuplicates();
  EXPECT_TRUE(log.Events.empty());
  EXPECT_FALSE(list.NotifyEnabled()) << "RemoveDuplicates restores the gate it found";
  TypeParam other;
  // Ends a silent section: OnChange is still suppressed, then the gate opens and OnChanged goes
  // out alone. A caller who needs silence after an Assign has to close the gate again, as is done
  // below.
  list.Assign(&other);
  EXPECT_TRUE(list.NotifyEnabled()) << "Assign opens the gate whatever it was";
  EXPECT_EQ(log.Events, (Strings{"changed@0"})) << "its OnChange came while the gate was shut";
  log.Clear();
  list.SetNotifyEnabled(false);
  // Clear respects the closed gate and, unlike Assign, leaves it closed.
  list.Clear();
  EXPECT_TRUE(log.Events.empty());
  list.SetNotifyEnabled(true);
  list.Clear();
  EXPECT_EQ(log.Pairs(), 1) << "open again";
}

// A descendant that records the gate as the list's own steps run inside a compound
// operation, and can make one of those steps fail.
template <class L>
struct TProbeList : L {
  std::vector<bool> GateInDelete;
  bool FailExchange = false;
  bool FailDelete = false;
  void Delete(int32_t Index) override {
    // Recorded before the possible failure, so a call that fails is seen as well.
    GateInDelete.push_back(this->NotifyEnabled());
    // Raised before the inherited Delete, so the failing step leaves the blocks untouched.
    // Exchange below does the same.
    if (FailDelete) throw ERangeError("injected");
    L::Delete(Index);
  }
  void Exchange(int32_t A, int32_t B) override {
    if (FailExchange) throw ERangeError("injected");
    L::Exchange(A, B);
  }
};

TYPED_TEST(ListEdit, CompoundOperationsCloseTheGateAndHandleErrors) {
  using T = TListType<TypeParam>;
  TProbeList<TypeParam> list;
  Fill<TypeParam>(list, {"A", "A", "", "B"});
  TEventLog log;
  log.Attach(list);
  EXPECT_EQ(list.RemoveDuplicates(), 1);
  EXPECT_EQ(list.GateInDelete, (std::vector<bool>{false})) << "the single steps are silent";
  EXPECT_TRUE(list.NotifyEnabled());
  EXPECT_EQ(log.Pairs(), 1);

  log.Clear();
  // The list is now "A", "", "B". The empty block must come before "A", so the sort can't avoid an
  // exchange and runs into the failure.
  list.FailExchange = true;
  EXPECT_THROW(list.Sort(true), ERangeError);
  EXPECT_TRUE(list.NotifyEnabled()) << "Sort opens the gate also when an error escapes";
  EXPECT_EQ(log.Events, (Strings{"change@3"})) << "and sends no OnChanged then";

  log.Clear();
  // The one empty block makes RemoveEmpty call Delete once, and that call fails. The order is
  // still that of before the sort, whose first exchange changed nothing.
  list.FailDelete = true;
  EXPECT_THROW(list.RemoveEmpty(), ERangeError);
  EXPECT_TRUE(list.NotifyEnabled()) << "RemoveEmpty restores the gate";
  EXPECT_EQ(log.Events, (Strings{"change@3"}));
  EXPECT_EQ(T::Blocks(list), (Strings{"A", "", "B"}));
}

TYPED_TEST(ListEdit, AssignCopiesBlocksAndTwoOptions) {
  using T = TListType<TypeParam>;
  TypeParam source;
  Fill(source, {"A", "B", "A"});
  source.SetBinaryOperation(true);
  source.SetDataOption(true);
  TypeParam target;
  target.AddData(T::Block("old"));
  int calls = 0;
  // Counts only OnChanged. Assign must neither replace this handler with the source's, which has
  // none, nor call it for every copied block.
  target.SetOnChanged([&](TObject*) { ++calls; });
  target.Assign(&source);
  EXPECT_EQ(T::Blocks(target), (Strings{"A", "B", "A"}));
  EXPECT_TRUE(target.BinaryOperation());
  EXPECT_TRUE(target.AllowOverlapping());
  EXPECT_FALSE(target.DataOption()) << "DataOption stays the target's own";
  EXPECT_EQ(calls, 1) << "the handler stays";
  T::ExpectInvariants(target);

  // The target takes the source's AllowOverlapping, so duplicates may come along.
  TypeParam unique;
  unique.SetAllowOverlapping(false);
  // The source's option has to apply to the copied blocks: under the target's old setting the
  // second "A" would be refused and the copy would be incomplete.
  unique.Assign(&source);
  EXPECT_EQ(T::Blocks(unique), (Strings{"A", "B", "A"}));
  EXPECT_TRUE(unique.AllowOverlapping());

  TypeParam strict;
  strict.SetAllowOverlapping(false);
  Fill(strict, {"X", "Y"});
  target.Assign(&strict);
  EXPECT_EQ(T::Blocks(target), (Strings{"X", "Y"}));
  EXPECT_FALSE(target.AllowOverlapping());
  target.AddData(T::Block("X"));
  EXPECT_EQ(target.Count(), 2) << "the copied option is in force";

  TEventLog log;
  log.Attach(target);
  // Source and target are the same object, so an Assign that cleared its target before reading the
  // source would lose both blocks. The pair of events is sent all the same.
  target.Assign(&target);
  EXPECT_EQ(T::Blocks(target), (Strings{"X", "Y"})) << "from itself nothing changes";
  EXPECT_EQ(log.Pairs(), 1);
}

TYPED_TEST(ListEdit, AssignFromAnotherKindRaisesAfterOnChangeOnly) {
  using T = TListType<TypeParam>;
  using TOther = std::conditional_t<std::is_same_v<TypeParam, TDataList>, TInfoList, TDataList>;
  TypeParam list;
  Fill(list, {"keep"});
  TEventLog log;
  log.Attach(list);
  TPersistent stranger;
  TOther other;
  // The message names the dynamic class of the source and the class of the target. The rows cover
  // the common base class, the other list and a null pointer, which is reported as nil.
  const struct {
    TPersistent* source;
    std::string message;
  } kCases[] = {
      {&stranger, "Cannot assign a TPersistent to a "s + T::kName},
      {&other, "Cannot assign a "s + TListType<TOther>::kName + " to a " + T::kName},
      {nullptr, "Cannot assign nil to a "s + T::kName},
  };
  for (const auto& c : kCases) {
    try {
      list.Assign(c.source);
      ADD_FAILURE() << "assigned " << c.message;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
  EXPECT_EQ(T::Blocks(list), (Strings{"keep"}));
  EXPECT_TRUE(list.NotifyEnabled());
  // OnChange goes out before the source is examined, so a failed Assign leaves it without an
  // OnChanged. Handlers that match the two events must be ready for that.
  EXPECT_EQ(log.Events, (Strings{"change@1", "change@1", "change@1"}));
}

TYPED_TEST(ListEdit, AnInsertThatWouldPassTheSizeLimitIsRefused) {
  using T = TListType<TypeParam>;
  TypeParam list;
  Fill(list, {"x"});
  TEventLog log;
  log.Attach(list);
  std::string few = "abc";  // never read: the size is checked first
  // Value initialization clears the members that aren't set below. The pointer must not be null,
  // or the block would count as empty and pass whatever its size.
  typename T::TBlock huge{};
  huge.Data = reinterpret_cast<uint8_t*>(few.data());
  // The largest int32_t value. Together with the byte already stored the total is 2147483648,
  // which doesn't fit into an int32_t, so the check must find the excess without forming that sum
  // in 32 bits.
  huge.Size = INT32_MAX;
  try {
    list.InsertData(0, huge);
    FAIL() << "inserted 2^31-1 bytes into a list of one byte";
  } catch (const ERangeError& e) {
    EXPECT_STREQ(e.what(),
                 "The list cannot take 2147483647 more bytes: 1 + 2147483647 exceeds 2147483647");
  }
  EXPECT_EQ(T::Blocks(list), (Strings{"x"}));
  T::ExpectInvariants(list);
  EXPECT_TRUE(log.Events.empty());
}

TYPED_TEST(ListEdit, FileVariantsUseTheBytesAsTheyAre) {
  using T = TListType<TypeParam>;
  TTempDir dir;
  WriteFile(dir / "notation", "~41~\0"s);
  WriteFile(dir / "empty", "");
  TypeParam list;
  // With BinaryOperation on, Add decodes "~42~" into the single byte "B", while the file's "~41~"
  // and its zero byte go in undecoded. This separates the string variants from the file variants.
  list.SetBinaryOperation(true);
  T::Add(list, "~42~");
  EXPECT_EQ(T::AddFile(list, dir / "notation"), 1);
  T::InsertFile(list, 0, dir / "notation");
  T::ReplaceFromFile(list, 2, dir / "notation");
  EXPECT_EQ(T::Blocks(list), (Strings{"~41~\0"s, "B", "~41~\0"s}));
  T::ReplaceFromFile(list, 1, dir / "empty");
  EXPECT_EQ(T::Blocks(list), (Strings{"~41~\0"s, "", "~41~\0"s}));
  EXPECT_EQ(T::AddFile(list, dir / "empty"), 3);
  // Removes the later copies at 2 and 3, so the last index is 1. The next AddFile returns that
  // index although it adds nothing.
  list.SetAllowOverlapping(false);
  EXPECT_EQ(T::Blocks(list), (Strings{"~41~\0"s, ""}));
  EXPECT_EQ(T::AddFile(list, dir / "empty"), 1) << "an empty block exists already";
  EXPECT_EQ(list.Count(), 2);
}

TYPED_TEST(ListEdit, AFileThatCannotBeReadChangesNothing) {
  using T = TListType<TypeParam>;
  TTempDir dir;
  TypeParam list;
  Fill(list, {"keep"});
  TEventLog log;
  log.Attach(list);
  const auto missing = dir / "missing.bin";
  // Index 99 would be out of range in a list of one block. That EFOpenError comes instead of
  // ERangeError shows which check runs first.
  const std::function<void()> kCalls[] = {
      [&] { T::AddFile(list, missing); },
      [&] { T::InsertFile(list, 99, missing); },  // the file is read before the index is checked
      [&] { T::ReplaceFromFile(list, 99, missing); },
  };
  for (const auto& call : kCalls) {
    try {
      call();
      ADD_FAILURE() << "read a missing file";
    } catch (const EFOpenError& e) {
      // The message must name the file, so a user can tell which one failed. Only the path is
      // looked for, as the rest of the text isn't fixed here.
      EXPECT_NE(std::string(e.what()).find(missing.string()), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(T::Blocks(list), (Strings{"keep"}));
  EXPECT_TRUE(log.Events.empty());
}

TYPED_TEST(ListEdit, StringVariantsDecodeOnlyWithBinaryOperation) {
  using T = TListType<TypeParam>;
  TypeParam list;
  // Inserted while BinaryOperation is off, so the four characters are stored as they stand. The
  // later searches depend on this block lying in front of "A".
  T::Insert(list, 0, "~41~");
  Fill(list, {"A", "a\0b"s});
  EXPECT_EQ(list.IndexOf("~41~"), 0) << "taken literally";
  EXPECT_EQ(list.IndexOf("a"), -1);
  EXPECT_EQ(list.IndexOfData(T::Block("A")), 1);
  EXPECT_EQ(list.IndexOfData(T::Block("AB")), -1);
  // From here on "~41~" stands for the byte 0x41, which is "A" at index 1, and no longer for the
  // literal block at index 0. The option affects how strings are read, not the blocks already
  // stored.
  list.SetBinaryOperation(true);
  EXPECT_EQ(list.IndexOf("~41~"), 1) << "decoded before the search";
  EXPECT_EQ(list.IndexOf("a~00~b"), 2);
  EXPECT_EQ(list.IndexOf("~4"), -1) << "not well-formed: taken literally";
  EXPECT_EQ(list.IndexOf("~7E~34~31~7E~"), -1) << "a ~ byte, not the notation ~41~";
  T::Insert(list, 0, "~42~");
  // The insert before it made four blocks, so the new index is 4. "~7E~" is how a "~" byte itself
  // is written, which gives the block "x~".
  EXPECT_EQ(T::Add(list, "x~7E~"), 4);
  EXPECT_EQ(T::Blocks(list), (Strings{"B", "~41~", "A", "a\0b"s, "x~"}));
  list.SetBinaryOperation(false);
  EXPECT_EQ(list.IndexOf("~41~"), 1);
}

TYPED_TEST(ListEdit, BinaryQueries) {
  TypeParam list;
  // IsBinary raises no range error: a negative index gives true, and an index of Count or more
  // asks about the data of all blocks together. That is why 99 gives the same answer as 3 below.
  // HasBinaryData does check its index.
  EXPECT_TRUE(list.IsBinary(-1)) << "index -1 is always binary";
  EXPECT_TRUE(list.IsBinary(-5));
  EXPECT_FALSE(list.IsBinary(0)) << "all data of an empty list";
  Fill(list, {"text", "a\tb", "bin\x01"});
  EXPECT_FALSE(list.IsBinary(0));
  EXPECT_TRUE(list.IsBinary(2));
  EXPECT_TRUE(list.IsBinary(3)) << "all data";
  EXPECT_TRUE(list.IsBinary(99));
  EXPECT_FALSE(list.HasBinaryData(1));
  list.SetDataOption(true);
  EXPECT_TRUE(list.HasBinaryData(1)) << "TAB counts with the control option";
  EXPECT_FALSE(list.IsBinary(1)) << "IsBinary ignores the option";
}

TYPED_TEST(ListEdit, CompareDataOrdersTheDataBytesUnsigned) {
  using T = TListType<TypeParam>;
  // Named strings, because rows built from data() point into them and they must live as long as
  // the table.
  std::string ab = "ab", abc = "abc", b = "b", ff = "\xFF", one = "\x01", empty;
  // The exact result is checked, not only its sign: the difference of the first two bytes that
  // differ, or else the difference of the lengths. 0xFF against 0x01 gives 255 - 1 = 254, and an
  // empty block against "ab" gives 0 - 2 = -2. A negative size is taken as 0 here, whereas
  // InsertData raises an error for it.
  const struct {
    typename T::TBlock a, b;
    int32_t order;
    const char* why;
  } kCases[] = {
      {T::Block(ab), T::Block(abc), -1, "a beginning sorts first"},
      {T::Block(b), T::Block(abc), 1, "the first difference decides"},
      {T::Block(abc), T::Block(b), -1, "the first difference decides, the other way"},
      {T::Block(ff), T::Block(one), 254, "bytes are unsigned"},
      {T::Block(empty), T::Block(empty), 0, "two empty blocks"},
      {T::Raw(nullptr, 0), T::Block(empty), 0, "a null pointer is empty"},
      {T::Raw(nullptr, 5), T::Block(empty), 0, "a null pointer is empty whatever its size"},
      {T::Raw(nullptr, 5), T::Block(ab), -2, "a null pointer sorts before data"},
      {T::Raw(ab.data(), -3), T::Block(empty), 0, "a negative size counts as empty"},
      {T::Block(abc), T::Block(abc), 0, "the same block"},
      {T::Raw(abc.data(), 3), T::Raw(abc.data(), 2), 1, "same address: the lengths decide"},
  };
  for (const auto& c : kCases) EXPECT_EQ(TypeParam::CompareData(c.a, c.b), c.order) << c.why;
  std::string x(10000, 'x'), y = x;
  // Only the last of 10000 bytes differs. A comparison that stopped early would fall back on the
  // equal lengths and return 0.
  y[9999] = 'y';
  EXPECT_EQ(TypeParam::CompareData(T::Block(x), T::Block(y)), 'x' - 'y') << "a late difference";
}

}  // namespace
}  // namespace karometto::testing
