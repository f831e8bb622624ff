/*
 * Drives the single-block edits of TDataList, its options, its events and its file and string
 * variants, and checks after them that blocks, offsets and notifications are right. A list is
 * usually filled with MakeList before a TEventLog is attached, so that the log starts empty;
 * Blocks() then gives the contents as strings and ExpectInvariants() checks the storage beneath.
 * Rules that hold for many calls are written as tables of lambdas, each run on a fresh list.
 * Random edits are compared with a plain vector of strings. Refused calls must leave both the
 * blocks and the log as they were.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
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

TEST(DataList, ANewListIsEmptyWithItsDefaults) {
  TDataList list;
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Size(), 0);
  // A list has one offset more than it has blocks, the last being the end of the data, so index 0
  // is valid even here.
  EXPECT_EQ(list.GetOffset(0), 0);
  ExpectInvariants(list.Storage());
  EXPECT_TRUE(list.AllowOverlapping());
  EXPECT_FALSE(list.BinaryOperation());
  EXPECT_FALSE(list.DataOption());
  EXPECT_TRUE(list.NotifyEnabled());
  EXPECT_FALSE(list.OnChange());
  EXPECT_FALSE(list.OnChanged());
}

// Every range error names the value and the bounds, and comes before any change or event.
TEST(DataList, RangeErrorsComeFirstWithExactMessages) {
  TTempDir dir;
  std::string x = "x";
  const struct {
    // Each call runs on the blocks "a", "bb", "ccc". Existing blocks have indexes 0..2, while
    // insert positions and offsets go to 3, one past the last block. Offset values go to 6, the
    // total of 1 + 2 + 3 bytes. GetText takes -1..3.
    std::function<void(TDataList&)> call;
    std::string message;
    const char* why;
  } kCases[] = {
      {[](TDataList& l) { l.GetData(5); }, "5 is not within the valid range of 0..2", "GetData"},
      {[](TDataList& l) { l.GetData(-1); }, "-1 is not within the valid range of 0..2", "GetData"},
      {[](TDataList& l) { l.CopyData(3); }, "3 is not within the valid range of 0..2", "CopyData"},
      {[](TDataList& l) { l.Delete(3); }, "3 is not within the valid range of 0..2", "Delete"},
      {[&](TDataList& l) { l.ReplaceData(-1, BlockOf(x)); },
       "-1 is not within the valid range of 0..2", "ReplaceData"},
      {[](TDataList& l) { l.Replace(3, "~zz"); }, "3 is not within the valid range of 0..2",
       "Replace checks before decoding"},
      {[&](TDataList& l) { l.InsertData(4, BlockOf(x)); },
       "4 is not within the valid range of 0..3", "InsertData past the end"},
      {[&](TDataList& l) { l.InsertData(-1, BlockOf(x)); },
       "-1 is not within the valid range of 0..3", "InsertData before the start"},
      {[](TDataList& l) { l.Insert(4, "new"); }, "4 is not within the valid range of 0..3",
       "Insert"},
      {[&](TDataList& l) { l.InsertData(0, {reinterpret_cast<uint8_t*>(x.data()), -5}); },
       "Illegal data size -5", "negative size"},
      {[](TDataList& l) { l.GetOffset(4); }, "4 is not within the valid range of 0..3",
       "GetOffset"},
      {[](TDataList& l) { l.SetOffset(4, 0); }, "4 is not within the valid range of 0..3",
       "SetOffset index"},
      {[](TDataList& l) { l.SetOffset(1, 7); }, "7 is not within the valid range of 0..6",
       "SetOffset value"},
      {[](TDataList& l) { l.Move(3, 0); }, "3 is not within the valid range of 0..2",
       "Move from"},
      {[](TDataList& l) { l.Move(0, 3); }, "4 is not within the valid range of 0..3",
       "Move to the end names the insertion index"},
      {[](TDataList& l) { l.Move(1, -1); }, "-1 is not within the valid range of 0..3",
       "Move before the start"},
      {[](TDataList& l) { l.Exchange(0, 3); }, "4 is not within the valid range of 0..3",
       "Exchange"},
      {[](TDataList& l) { l.HasBinaryData(3); }, "3 is not within the valid range of 0..2",
       "HasBinaryData"},
      {[](TDataList& l) { l.GetText(4); }, "4 is not within the valid range of -1..3",
       "GetText"},
      {[](TDataList& l) { l.GetText(-2); }, "-2 is not within the valid range of -1..3",
       "GetText"},
      {[&](TDataList& l) { l.SaveDataToFile(3, dir / "never"); },
       "3 is not within the valid range of 0..2", "SaveDataToFile"},
  };
  for (const auto& c : kCases) {
    // A fresh list for each case keeps a call that wrongly succeeds from spoiling the cases after
    // it.
    TDataList list;
    MakeList(list, {"a", "bb", "ccc"});
    TEventLog log;
    log.Attach(list);
    try {
      c.call(list);
      ADD_FAILURE() << c.why << ": nothing raised";
    } catch (const ERangeError& e) {
      EXPECT_EQ(e.what(), c.message) << c.why;
    }
    EXPECT_EQ(Blocks(list), (Strings{"a", "bb", "ccc"})) << c.why;
    EXPECT_TRUE(log.Events.empty()) << c.why;
  }
  // The file must not exist: a bad index has to be found before the file is created, or a failed
  // save would leave an empty file behind.
  EXPECT_FALSE(std::filesystem::exists(dir / "never")) << "SaveDataToFile checks first";
  TDataList empty;
  try {
    empty.InsertData(-1, BlockOf(x));
    ADD_FAILURE() << "inserted at -1";
  } catch (const ERangeError& e) {
    // With no blocks the only insert position is 0, so the range named is 0..0.
    EXPECT_STREQ(e.what(), "-1 is not within the valid range of 0..0");
  }
}

TEST(DataList, InsertingPlacesBlocksAndKeepsTheStorageExact) {
  TDataList list;
  list.InsertData(0, BlockOf("bb"));
  list.InsertData(0, BlockOf("a"));           // prepend
  list.InsertData(2, BlockOf(""));            // append an empty block
  list.InsertData(2, BlockOf("\0c\0"s));      // zero bytes are data
  EXPECT_EQ(Blocks(list), (Strings{"a", "bb", "\0c\0"s, ""}));
  // The sizes are 1 + 2 + 3 + 0 = 6. The empty last block starts at 6 and ends at 6, which is why
  // offsets 3 and 4 agree below.
  EXPECT_EQ(list.Size(), 6);
  EXPECT_EQ(list.GetOffset(3), 6);
  EXPECT_EQ(list.GetOffset(4), 6) << "an empty block has two equal offsets";
  ExpectInvariants(list.Storage());
  EXPECT_EQ(list.AddData({nullptr, 0}), 4) << "a null pointer with size 0 is an empty block";
}

TEST(DataList, AViewOfTheListInsertsAnIntactCopy) {
  TDataList list;
  const std::string big(5000, 'q');
  MakeList(list, {"head", big, "tail"});
  list.InsertData(0, list.GetData(1));  // the view's bytes move during the insert
  // The first insert made the list big, head, big, tail, so index 2 is again the large block, and
  // 4 is the position past the end.
  list.InsertData(4, list.GetData(2));
  EXPECT_EQ(Blocks(list), (Strings{big, "head", big, "tail", big}));
  ExpectInvariants(list.Storage());
}

TEST(DataList, DeletingTheOnlyBlockGivesANewList) {
  TDataList list;
  list.AddData(BlockOf("abc"));
  list.Delete(0);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Size(), 0);
  ExpectInvariants(list.Storage());
}

TEST(DataList, CopyDataHandsOutAZeroTerminatedCopy) {
  TDataList list;
  MakeList(list, {"xy", ""});
  TDataBlock copy = list.CopyData(0);
  // This is an ASSERT because the copy is freed below: were it the list's own memory, going on
  // would free storage that the list still uses.
  ASSERT_NE(copy.Data, list.GetData(0).Data);
  EXPECT_EQ(BytesOf(copy), "xy");
  // Two zero bytes follow the data without counting in Size, so the copy can be read as a string
  // of one-byte or of two-byte characters.
  EXPECT_EQ(copy.Data[2], 0);
  EXPECT_EQ(copy.Data[3], 0);
  FreeData(copy);
  // FreeData also clears the caller's block, so no pointer to released memory is left in it.
  EXPECT_EQ(copy.Data, nullptr);
  EXPECT_EQ(copy.Size, 0);
  TDataBlock empty = list.CopyData(1);
  EXPECT_EQ(empty.Size, 0);
  // An empty block still comes as real memory with a terminator, unlike a null block, and has to
  // be freed as well.
  EXPECT_EQ(empty.Data[0], 0);
  FreeData(empty);
}

TEST(DataList, MoveAndExchangeReorderWithoutLosingBlocks) {
  // With overlapping off, a reordering that put a second copy in before taking the first out would
  // be refused as a duplicate and could lose the block.
  for (const bool allow : {true, false}) {
    TDataList list;
    list.SetAllowOverlapping(allow);
    MakeList(list, {"A", "B", "C", "D"});
    list.Exchange(0, 3);
    EXPECT_EQ(Blocks(list), (Strings{"D", "B", "C", "A"})) << allow;
    list.Exchange(2, 1);
    EXPECT_EQ(Blocks(list), (Strings{"D", "C", "B", "A"})) << allow;
    // The target is the index the block has afterwards: D leaves index 0, the others close up, and
    // D goes in at 3, which gives C, B, A, D.
    list.Move(0, 3);
    EXPECT_EQ(Blocks(list), (Strings{"C", "B", "A", "D"})) << allow;
    list.Move(3, 1);
    EXPECT_EQ(Blocks(list), (Strings{"C", "D", "B", "A"})) << allow;
    list.Exchange(3, 0);
    EXPECT_EQ(Blocks(list), (Strings{"A", "D", "B", "C"})) << allow;
    ExpectInvariants(list.Storage());
  }
}

TEST(DataList, DuplicatesAreRefusedWhileOverlappingIsOff) {
  TDataList list;
  list.SetAllowOverlapping(false);
  MakeList(list, {"A", "", "B"});
  TEventLog log;
  log.Attach(list);
  EXPECT_EQ(list.AddData(BlockOf("A")), 2) << "the last index, not the equal block's";
  // Neither a position nor an empty content exempts a block from the duplicate check: both inserts
  // are dropped without an error or an event.
  list.InsertData(0, BlockOf(""));
  list.Insert(0, "B");
  list.ReplaceData(0, BlockOf("B")) /* equal to another block */;
  list.ReplaceData(2, BlockOf("B")) /* its own content */;
  EXPECT_EQ(Blocks(list), (Strings{"A", "", "B"}));
  EXPECT_TRUE(log.Events.empty());
  list.ReplaceData(1, BlockOf("C"));
  EXPECT_EQ(Blocks(list), (Strings{"A", "C", "B"}));
  // The one accepted replacement fires two pairs, one for taking the old block out and one for
  // putting the new one in.
  EXPECT_EQ(log.Pairs(), 2);
}

TEST(DataList, SwitchingOverlappingOffRemovesLaterCopies) {
  TDataList list;
  MakeList(list, {"A", "B", "A", "C", "B"});
  TDataList same;
  MakeList(same, {"A", "B", "A", "C", "B"});
  EXPECT_TRUE(list.HasDuplicates());
  // Turning the option off cleans the list at once. The copies at indexes 2 and 4 go and the first
  // ones keep their order, just as RemoveDuplicates leaves the twin list.
  list.SetAllowOverlapping(false);
  EXPECT_EQ(Blocks(list), (Strings{"A", "B", "C"}));
  EXPECT_FALSE(list.HasDuplicates());
  EXPECT_EQ(same.RemoveDuplicates(), 2);
  EXPECT_EQ(Blocks(same), (Strings{"A", "B", "C"}));
  TDataList empties;
  MakeList(empties, {"", "x", ""});
  EXPECT_EQ(empties.RemoveDuplicates(), 1) << "two empty blocks are equal";
}

// A random sequence of edits, checked after every step against a plain vector.
TEST(DataList, RandomEditsMatchAReferenceModel) {
  for (const bool allow : {true, false}) {
    std::mt19937 random(allow ? 7 : 11);
    // The result is 0 to n - 1, and n must not be 0, since the remainder by zero is undefined.
    // This is why an empty model goes to the insert branch whatever the operation drawn.
    auto pick = [&](int n) { return static_cast<int32_t>(random() % n); };
    auto content = [&] {
      std::string s(pick(6), '\0');
      // Five possible bytes and lengths of 0 to 5 make equal blocks frequent, so the duplicate
      // rules are often put to use. The literal's third character is a zero byte.
      for (char& c : s) c = static_cast<char>("ab\0~\x81"[pick(5)]);
      return s;
    };
    TDataList list;
    list.SetAllowOverlapping(allow);
    Strings model;
    auto present = [&](const std::string& s) {
      return std::find(model.begin(), model.end(), s) != model.end();
    };
    for (int step = 0; step < 3000; ++step) {
      const int n = static_cast<int>(model.size());
      const int op = pick(10);
      // Four of ten draws insert and two delete, so the list tends to grow. Clearing needs a 9 and
      // then one chance in twenty, about one step in 200.
      if (op <= 3 || n == 0) {
        const int32_t at = pick(n + 1);
        const bool view = n > 0 && pick(3) == 0;
        // In a third of these steps the inserted block is a view of one already in the list, whose
        // bytes may move during the insert. The model uses a string copy of the same content.
        const std::string s = view ? model[pick(n)] : content();
        if (allow || !present(s)) model.insert(model.begin() + at, s);
        list.InsertData(at, view ? list.GetData(list.IndexOfData(BlockOf(s))) : BlockOf(s));
      } else if (op <= 5) {
        const int32_t at = pick(n);
        model.erase(model.begin() + at);
        list.Delete(at);
      } else if (op == 6) {
        const int32_t from = pick(n), to = pick(n);
        const std::string s = model[from];
        model.erase(model.begin() + from);
        // After the erase the vector has n - 1 elements, so the largest target, n - 1, is its end
        // and still valid.
        model.insert(model.begin() + to, s);
        list.Move(from, to);
      } else if (op == 7) {
        const int32_t a = pick(n), b = pick(n);
        std::swap(model[a], model[b]);
        list.Exchange(a, b);
      } else if (op == 8) {
        const int32_t at = pick(n);
        const std::string s = content();
        // While duplicates are refused, a content equal to the block's own also skips the
        // assignment, which changes nothing in the model.
        if (allow || !present(s)) model[at] = s;
        list.ReplaceData(at, BlockOf(s));
      } else if (pick(20) == 0) {
        model.clear();
        list.Clear();
      }
      // ASSERT ends the test at the first difference, because later steps would work on two lists
      // that have already parted.
      ASSERT_EQ(Blocks(list), model) << "step " << step << " op " << op;
      ExpectInvariants(list.Storage());
    }
  }
}

TEST(DataList, EventsComeInPairsAroundEachChange) {
  TTempDir dir;
  WriteFile(dir / "file", "file bytes");
  const struct {
    std::function<void(TDataList&)> call;
    // A Move counts as a delete and an insert, so 2 pairs. Exchanging neighbours costs as much as
    // one Move and exchanging distant blocks as much as two, so 4. An operation that leaves its
    // block in place fires none, but Assign from itself still fires one.
    int pairs;
    const char* why;
  } kCases[] = {
      {[](TDataList& l) { l.InsertData(1, BlockOf("new")); }, 1, "accepted insert"},
      {[](TDataList& l) { l.Add("new"); }, 1, "Add"},
      {[&](TDataList& l) { l.AddFile(dir / "file"); }, 1, "AddFile"},
      {[](TDataList& l) { l.Delete(0); }, 1, "Delete"},
      {[](TDataList& l) { l.Clear(); }, 1, "Clear"},
      {[](TDataList& l) { l.Move(0, 2); }, 2, "Move"},
      {[](TDataList& l) { l.Move(1, 1); }, 0, "Move in place"},
      {[](TDataList& l) { l.Exchange(1, 2); }, 2, "Exchange of neighbours"},
      {[](TDataList& l) { l.Exchange(3, 0); }, 4, "Exchange"},
      {[](TDataList& l) { l.Exchange(2, 2); }, 0, "Exchange in place"},
      {[](TDataList& l) { l.ReplaceData(0, BlockOf("new")); }, 2, "ReplaceData"},
      {[](TDataList& l) { l.Replace(0, "new"); }, 2, "Replace"},
      {[](TDataList& l) { l.RemoveDuplicates(); }, 1, "RemoveDuplicates"},
      {[](TDataList& l) { l.SetAllowOverlapping(false); }, 1, "switching overlapping off"},
      {[](TDataList& l) { l.SetAllowOverlapping(true); }, 0, "switching overlapping on"},
      {[](TDataList& l) {
         TDataList other;
         l.Assign(&other);
       },
       1, "Assign"},
      {[](TDataList& l) { l.Assign(&l); }, 1, "Assign from itself"},
      {[](TDataList& l) { l.SetBinaryOperation(true); }, 0, "an option"},
  };
  for (const auto& c : kCases) {
    TDataList list;
    // The second A gives RemoveDuplicates and the switching off of overlapping something to
    // remove.
    MakeList(list, {"A", "B", "A", "C"});
    TEventLog log;
    log.Attach(list);
    c.call(list);
    EXPECT_EQ(log.Pairs(), c.pairs) << c.why;
  }
  TDataList list;
  TEventLog log;
  log.Attach(list);
  list.Clear();
  list.InsertData(0, BlockOf("x"));
  list.RemoveDuplicates();  // fewer than two blocks: nothing to examine
  // The number after @ is the block count the handler saw. The insert has 0 before and 1 after,
  // and RemoveDuplicates on a single block adds no entry.
  EXPECT_EQ(log.Events, (Strings{"change@0", "changed@0", "change@0", "changed@1"}))
      << "Clear of an empty list fires; handlers see the count before and after";
}

TEST(DataList, TheGateSilencesEventsAndCompoundOperationsReopenIt) {
  TDataList list;
  MakeList(list, {"A", "A"});
  TEventLog log;
  log.Attach(list);
  // The gate stays shut over the next two calls. RemoveDuplicates works with the gate itself, so
  // it has to put back the shut state and not simply open it.
  list.SetNotifyEnabled(false);
  list.Add("B");
  list.RemoveDuplicates();
  EXPECT_TRUE(log.Events.empty());
  EXPECT_FALSE(list.NotifyEnabled()) << "RemoveDuplicates restores the gate it found";
  TDataList other;
  list.Assign(&other);
  EXPECT_TRUE(list.NotifyEnabled()) << "Assign opens the gate whatever it was";
  // Only the closing event is logged, because Assign opens the gate between its two events. The
  // count is 0 since the source is empty.
  EXPECT_EQ(log.Events, (Strings{"changed@0"})) << "its OnChange came while the gate was shut";
}

TEST(DataList, AssignCopiesBlocksAndTwoOptions) {
  TDataList source;
  MakeList(source, {"A", "B", "A"});
  source.SetBinaryOperation(true);
  source.SetDataOption(true);
  TDataList target;
  target.Add("old");
  // Assign replaces the contents, so "old" is gone and not kept in front of the copied blocks.
  target.Assign(&source);
  EXPECT_EQ(Blocks(target), (Strings{"A", "B", "A"}));
  EXPECT_TRUE(target.BinaryOperation());
  EXPECT_FALSE(target.DataOption()) << "DataOption stays the target's own";
  ExpectInvariants(target.Storage());

  // The target takes the source's AllowOverlapping, so duplicates may come along.
  TDataList unique;
  unique.SetAllowOverlapping(false);
  // The option has to come over with the blocks: under the target's own setting the second A would
  // be refused and the copy would be incomplete.
  unique.Assign(&source);
  EXPECT_EQ(Blocks(unique), (Strings{"A", "B", "A"}));
  EXPECT_TRUE(unique.AllowOverlapping());

  // Source and target are one object here, so clearing the target before reading the source would
  // lose the blocks.
  target.Assign(&target);
  EXPECT_EQ(Blocks(target), (Strings{"A", "B", "A"})) << "from itself nothing changes";
}

TEST(DataList, AssignFromAnotherKindRaisesAfterOnChangeOnly) {
  TDataList list;
  list.Add("keep");
  TEventLog log;
  log.Attach(list);
  list.SetNotifyEnabled(true);
  TPersistent stranger;
  try {
    list.Assign(&stranger);
    FAIL() << "assigned a TPersistent";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Cannot assign a TPersistent to a TDataList");
  }
  // A null source raises the same kind of error as an object of a foreign class.
  EXPECT_THROW(list.Assign(nullptr), EConvertError);
  EXPECT_EQ(Blocks(list), (Strings{"keep"}));
  EXPECT_TRUE(list.NotifyEnabled());
  // Each failed Assign has announced a change that never came, so the log holds two openings
  // without a close. A handler must not count on an OnChanged after each OnChange.
  EXPECT_EQ(log.Events, (Strings{"change@1", "change@1"}));
}

TEST(DataList, AnInsertThatWouldPassTheSizeLimitIsRefused) {
  TDataList list;
  list.Add("x");
  TEventLog log;
  log.Attach(list);
  std::string few = "abc";  // never read: the size is checked first
  // With the one byte of "x" the total would be 2,147,483,648, one more than an int32_t can hold.
  // The stated size is far beyond the three bytes that exist, so reading the block would run out
  // of bounds.
  const TDataBlock huge{reinterpret_cast<uint8_t*>(few.data()), INT32_MAX};
  EXPECT_THROW(list.InsertData(0, huge), ERangeError);
  EXPECT_EQ(Blocks(list), (Strings{"x"}));
  EXPECT_TRUE(log.Events.empty());
}

TEST(DataList, FileVariantsUseTheBytesAsTheyAre) {
  TTempDir dir;
  WriteFile(dir / "notation", "~41~\0"s);
  TDataList list;
  list.SetBinaryOperation(true);
  // Add decodes this to the single byte B, while the three file calls keep the five bytes of the
  // same notation, tildes and zero included. The option therefore concerns strings only.
  list.Add("~42~");
  EXPECT_EQ(list.AddFile(dir / "notation"), 1);
  list.InsertFile(0, dir / "notation");
  list.ReplaceFromFile(2, dir / "notation");
  EXPECT_EQ(Blocks(list), (Strings{"~41~\0"s, "B", "~41~\0"s}));
  WriteFile(dir / "empty", "");
  // An empty file is not an error: it becomes an empty block, here at the position past the last
  // one.
  list.InsertFile(3, dir / "empty");
  EXPECT_EQ(list.GetData(3).Size, 0);
}

TEST(DataList, AFileThatCannotBeReadChangesNothing) {
  TTempDir dir;
  TDataList list;
  list.Add("keep");
  TEventLog log;
  log.Attach(list);
  const auto missing = dir / "missing.bin";
  const std::function<void()> kCalls[] = {
      [&] { list.AddFile(missing); },
      [&] { list.InsertFile(99, missing); },  // the file is read before the index is checked
      [&] { list.ReplaceFromFile(99, missing); },
  };
  for (const auto& call : kCalls) {
    try {
      call();
      ADD_FAILURE() << "read a missing file";
    } catch (const EFOpenError& e) {
      EXPECT_NE(std::string(e.what()).find(missing.string()), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(Blocks(list), (Strings{"keep"}));
  EXPECT_TRUE(log.Events.empty());
}

TEST(DataList, StringVariantsDecodeOnlyWithBinaryOperation) {
  TDataList list;
  // The option is still off, so the four characters are stored as they stand. The same text
  // inserted after the switch becomes the single byte 0x41.
  list.Insert(0, "~41~");
  list.SetBinaryOperation(true);
  list.Insert(1, "~41~");
  list.Add("a~00~b");
  EXPECT_EQ(Blocks(list), (Strings{"~41~", "A", "a\0b"s}));
  EXPECT_EQ(list.IndexOf("~41~"), 1) << "decoded before the search";
  EXPECT_EQ(list.IndexOf("~7E~34~31~7E~"), -1) << "a~ ~ pair is a ~ byte: '~41~' is not A";
  list.Replace(1, "~61~~62~");
  EXPECT_EQ(BytesOf(list.GetData(1)), "ab");
  list.SetBinaryOperation(false);
  // The option affects how strings are read and not the blocks already stored. The search now
  // compares the literal text and finds the first block, where before it looked for A.
  EXPECT_EQ(list.IndexOf("~41~"), 0);
}

TEST(DataList, BinaryQueries) {
  TDataList list;
  EXPECT_TRUE(list.IsBinary(-1)) << "index -1 is always binary";
  EXPECT_FALSE(list.IsBinary(0)) << "all data of an empty list";
  MakeList(list, {"text", "a\tb", "bin\x01"});
  EXPECT_FALSE(list.IsBinary(0));
  EXPECT_TRUE(list.IsBinary(2));
  // An index equal to the count asks about all the data, and the 0x01 in the last block makes the
  // whole binary. On the empty list above, 0 was that index and there was nothing binary to find.
  EXPECT_TRUE(list.IsBinary(3)) << "all data";
  // Unlike HasBinaryData, which raises for an index outside the list, IsBinary answers true for
  // one past the count.
  EXPECT_TRUE(list.IsBinary(99));
  EXPECT_FALSE(list.HasBinaryData(1));
  list.SetDataOption(true);
  EXPECT_TRUE(list.HasBinaryData(1)) << "TAB counts with the control option";
  EXPECT_FALSE(list.IsBinary(1)) << "IsBinary ignores the option";
}

}  // namespace
}  // namespace karometto
