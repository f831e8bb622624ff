#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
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

TInfoBlock Info(const std::string& Bytes, const std::string& Comment) {
  const TDataBlock data = BlockOf(Bytes);
  return {data.Data, data.Size, Comment};
}

TEST(InfoList, ANewListIsEmptyWithItsDefaults) {
  TInfoList list;
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Size(), 0);
  EXPECT_EQ(list.GetOffset(0), 0);
  ExpectInfoInvariants(list);
  EXPECT_EQ(list.Comments().Count(), 0);
  EXPECT_TRUE(list.Comments().AllowOverlapping()) << "equal comments are allowed";
  EXPECT_FALSE(list.Comments().BinaryOperation()) << "comments are never decoded";
  EXPECT_FALSE(list.Comments().DataOption());
  EXPECT_TRUE(list.AllowOverlapping());
  EXPECT_FALSE(list.BinaryOperation());
  EXPECT_FALSE(list.DataOption());
  EXPECT_FALSE(list.BlockOption());
  EXPECT_EQ(list.TagStr(), "");
  EXPECT_TRUE(list.NotifyEnabled());
  EXPECT_FALSE(list.OnChange());
  EXPECT_FALSE(list.OnChanged());
  EXPECT_EQ(list.Owner(), nullptr);
}

// Every range error names the value and the bounds, and comes before any change or event.
TEST(InfoList, RangeErrorsComeFirstWithExactMessages) {
  TTempDir dir;
  WriteFile(dir / "file", "file bytes");
  std::string x = "x";
  const struct {
    std::function<void(TInfoList&)> call;
    std::string message;
    const char* why;
  } kCases[] = {
      {[](TInfoList& l) { l.GetBlock(3); }, "3 is not within the valid range of 0..2", "GetBlock"},
      {[](TInfoList& l) { l.GetBlock(-1); }, "-1 is not within the valid range of 0..2",
       "GetBlock below"},
      {[](TInfoList& l) { l.CopyData(3); }, "3 is not within the valid range of 0..2", "CopyData"},
      {[](TInfoList& l) { l.HasBinaryData(-1); }, "-1 is not within the valid range of 0..2",
       "HasBinaryData"},
      {[](TInfoList& l) { l.Delete(3); }, "3 is not within the valid range of 0..2", "Delete"},
      {[&](TInfoList& l) { l.ReplaceData(3, Info(x, "c")); },
       "3 is not within the valid range of 0..2", "ReplaceData"},
      {[&](TInfoList& l) { l.ReplaceFromFile(-1, dir / "file", "c"); },
       "-1 is not within the valid range of 0..2", "ReplaceFromFile after reading the file"},
      {[](TInfoList& l) { l.SetComment(3, "c"); }, "3 is not within the valid range of 0..2",
       "SetComment"},
      {[&](TInfoList& l) { l.InsertData(4, Info(x, "c")); },
       "4 is not within the valid range of 0..3", "InsertData past the end"},
      {[&](TInfoList& l) { l.InsertData(-1, Info(x, "c")); },
       "-1 is not within the valid range of 0..3", "InsertData before the start"},
      {[](TInfoList& l) { l.Insert(4, "new", "c"); }, "4 is not within the valid range of 0..3",
       "Insert"},
      {[&](TInfoList& l) { l.InsertFile(4, dir / "file", "c"); },
       "4 is not within the valid range of 0..3", "InsertFile after reading the file"},
      {[&](TInfoList& l) { l.InsertData(0, {reinterpret_cast<uint8_t*>(x.data()), -5, "c"}); },
       "Illegal data size -5", "negative size"},
      {[](TInfoList& l) { l.InsertData(0, {nullptr, -1, "c"}); }, "Illegal data size -1",
       "negative size with a null pointer"},
      {[&](TInfoList& l) { l.InsertData(9, {nullptr, -1, "c"}); },
       "9 is not within the valid range of 0..3", "the index is checked before the size"},
      {[](TInfoList& l) { l.GetOffset(4); }, "4 is not within the valid range of 0..3",
       "GetOffset"},
      {[](TInfoList& l) { l.GetOffset(-1); }, "-1 is not within the valid range of 0..3",
       "GetOffset below"},
      {[](TInfoList& l) { l.SetOffset(4, 0); }, "4 is not within the valid range of 0..3",
       "SetOffset index"},
      {[](TInfoList& l) { l.SetOffset(1, 7); }, "7 is not within the valid range of 0..6",
       "SetOffset value"},
      {[](TInfoList& l) { l.SetOffset(1, -1); }, "-1 is not within the valid range of 0..6",
       "SetOffset negative value"},
      {[](TInfoList& l) { l.Move(3, 0); }, "3 is not within the valid range of 0..2",
       "Move from"},
      {[](TInfoList& l) { l.Move(0, 3); }, "4 is not within the valid range of 0..3",
       "Move to Count names the insertion index"},
      {[](TInfoList& l) { l.Move(2, -1); }, "-1 is not within the valid range of 0..3",
       "Move before the start"},
      {[](TInfoList& l) { l.Exchange(0, 3); }, "4 is not within the valid range of 0..3",
       "Exchange"},
      {[](TInfoList& l) { l.Exchange(-1, 1); }, "-1 is not within the valid range of 0..2",
       "Exchange from below"},
      {[&](TInfoList& l) { l.SaveDataToFile(3, dir / "never"); },
       "3 is not within the valid range of 0..2", "SaveDataToFile"},
  };
  for (const auto& c : kCases) {
    TInfoList list;
    MakeInfoList(list, {{"a", "c0"}, {"bb", "c1"}, {"ccc", "c2"}});
    TEventLog log;
    log.Attach(list);
    try {
      c.call(list);
      ADD_FAILURE() << c.why << ": nothing raised";
    } catch (const ERangeError& e) {
      EXPECT_EQ(e.what(), c.message) << c.why;
    }
    EXPECT_EQ(Entries(list), (TEntries{{"a", "c0"}, {"bb", "c1"}, {"ccc", "c2"}})) << c.why;
    ExpectInfoInvariants(list);
    EXPECT_TRUE(log.Events.empty()) << c.why;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "never")) << "SaveDataToFile checks first";
}

TEST(InfoList, AnEmptyListRefusesEveryIndexButInsertion) {
  const struct {
    std::function<void(TInfoList&)> call;
    const char* why;
  } kCases[] = {
      {[](TInfoList& l) { l.GetBlock(0); }, "GetBlock"},
      {[](TInfoList& l) { l.Delete(0); }, "Delete"},
      {[](TInfoList& l) { l.SetComment(0, "c"); }, "SetComment"},
      {[](TInfoList& l) { l.ReplaceData(0, {}); }, "ReplaceData"},
  };
  for (const auto& c : kCases) {
    TInfoList list;
    try {
      c.call(list);
      ADD_FAILURE() << c.why << ": nothing raised";
    } catch (const ERangeError& e) {
      EXPECT_STREQ(e.what(), "0 is not within the valid range of 0..-1") << c.why;
    }
  }
  TInfoList list;
  EXPECT_TRUE(list.IsBinary(-1));
  EXPECT_FALSE(list.IsBinary(0)) << "the empty data";
  list.InsertData(0, Info("a", "first"));
  EXPECT_EQ(list.Add("b", "second"), 1);
  EXPECT_EQ(Entries(list), (TEntries{{"a", "first"}, {"b", "second"}}));
}

TEST(InfoList, CommentsTravelWithTheirBlocks) {
  TInfoList list;
  list.InsertData(0, Info("B", "b"));
  list.InsertData(0, Info("A", "a"));    // prepend
  list.InsertData(2, Info("D", "d"));    // append
  list.Insert(2, "C", "c");              // between
  list.InsertData(4, Info("", "empty"));  // an empty block has a comment as well
  EXPECT_EQ(Entries(list),
            (TEntries{{"A", "a"}, {"B", "b"}, {"C", "c"}, {"D", "d"}, {"", "empty"}}));
  EXPECT_EQ(list.GetOffset(4), list.GetOffset(5)) << "an empty block takes no bytes";
  EXPECT_EQ(list.Size(), 4);
  list.Delete(1);
  EXPECT_EQ(Entries(list), (TEntries{{"A", "a"}, {"C", "c"}, {"D", "d"}, {"", "empty"}}));
  list.Move(0, 3);
  EXPECT_EQ(Entries(list), (TEntries{{"C", "c"}, {"D", "d"}, {"", "empty"}, {"A", "a"}}));
  list.Move(3, 0);
  EXPECT_EQ(Entries(list), (TEntries{{"A", "a"}, {"C", "c"}, {"D", "d"}, {"", "empty"}}));
  list.Exchange(0, 3);
  EXPECT_EQ(Entries(list), (TEntries{{"", "empty"}, {"C", "c"}, {"D", "d"}, {"A", "a"}}));
  list.Exchange(2, 1);
  EXPECT_EQ(Entries(list), (TEntries{{"", "empty"}, {"D", "d"}, {"C", "c"}, {"A", "a"}}));
  list.ReplaceData(1, Info("E", "e"));
  EXPECT_EQ(Entries(list), (TEntries{{"", "empty"}, {"E", "e"}, {"C", "c"}, {"A", "a"}}));
  list.SetComment(2, "new");
  EXPECT_EQ(list.GetBlock(2).Comment, "new");
  ExpectInfoInvariants(list);
  list.Delete(0);
  list.Delete(0);
  list.Delete(0);
  list.Delete(0);
  EXPECT_EQ(list.Size(), 0);
  ExpectInfoInvariants(list);
}

// Comments are stored as their bytes; GetBlock shows one that holds a binary byte in
// binary notation, and whatever re-inserts a block read by GetBlock stores that notation.
TEST(InfoList, BinaryCommentsComeBackInNotationAndAreStoredSoAfterAMove) {
  TInfoList list;
  MakeInfoList(list, {{"A", "\x01"}, {"B", "~\0"s}, {"C", "plain~"}, {"D", "\x81\x40"}});
  EXPECT_EQ(StoredComments(list), (Strings{"\x01", "~\0"s, "plain~", "\x81\x40"}));
  EXPECT_EQ(Entries(list),
            (TEntries{{"A", "~01~"}, {"B", "~~~00~"}, {"C", "plain~"}, {"D", "\x81\x40"}}))
      << "a double-byte character is text, a lone ~ is not doubled";
  TInfoBlock copy = list.CopyData(0);
  EXPECT_EQ(copy.Comment, "~01~");
  FreeData(copy);

  list.Move(0, 1);  // A is read and inserted again; B only shifts
  EXPECT_EQ(StoredComments(list), (Strings{"~\0"s, "~01~", "plain~", "\x81\x40"}));
  list.Exchange(0, 3);  // both blocks are moved
  EXPECT_EQ(StoredComments(list), (Strings{"\x81\x40", "~01~", "plain~", "~~~00~"}));
  EXPECT_EQ(Entries(list),
            (TEntries{{"D", "\x81\x40"}, {"A", "~01~"}, {"C", "plain~"}, {"B", "~~~00~"}}))
      << "the notation shows as itself";
  list.SetComment(2, "\x02");
  EXPECT_EQ(StoredComments(list)[2], "\x02") << "SetComment stores the bytes";
}

TEST(InfoList, CopyDataHandsOutAZeroTerminatedCopyWithItsComment) {
  TInfoList list;
  MakeInfoList(list, {{"xy", "c"}, {"", "e"}});
  TInfoBlock copy = list.CopyData(0);
  ASSERT_NE(copy.Data, list.GetBlock(0).Data);
  EXPECT_EQ(BytesOf({copy.Data, copy.Size}), "xy");
  EXPECT_EQ(copy.Data[2], 0);
  EXPECT_EQ(copy.Data[3], 0);
  EXPECT_EQ(copy.Comment, "c");
  list.Delete(0);
  EXPECT_EQ(BytesOf({copy.Data, copy.Size}), "xy") << "the copy outlives the block";
  FreeData(copy);
  EXPECT_EQ(copy.Data, nullptr);
  TInfoBlock empty = list.CopyData(0);
  EXPECT_EQ(empty.Size, 0);
  ASSERT_NE(empty.Data, nullptr);
  EXPECT_EQ(empty.Data[0], 0);
  EXPECT_EQ(empty.Comment, "e");
  FreeData(empty);
}

TEST(InfoList, AViewOfTheListInsertsAnIntactCopy) {
  TInfoList list;
  const std::string big(5000, 'q');
  MakeInfoList(list, {{"head", "h"}, {big, "big"}, {"tail", "t"}});
  list.InsertData(0, list.GetBlock(1));  // the view's bytes move during the insert
  list.InsertData(4, list.GetBlock(2));
  EXPECT_EQ(Entries(list), (TEntries{{big, "big"}, {"head", "h"}, {big, "big"}, {"tail", "t"},
                                     {big, "big"}}));
  ExpectInfoInvariants(list);
}

// A block whose data pointer is null counts as empty, whatever its size says.
TEST(InfoList, ANullDataPointerIsAnEmptyBlock) {
  TInfoList list;
  list.InsertData(0, {nullptr, 5, "null"});
  EXPECT_EQ(Entries(list), (TEntries{{"", "null"}}));
  EXPECT_EQ(list.Size(), 0);
  ExpectInfoInvariants(list);
  EXPECT_EQ(list.IndexOfData({nullptr, 7, {}}), 0);
  list.SetAllowOverlapping(false);
  list.AddData({nullptr, 3, "again"});
  EXPECT_EQ(list.Count(), 1) << "an empty block is already present";
}

TEST(InfoList, AnInsertThatWouldPassTheSizeLimitIsRefused) {
  TInfoList list;
  list.Add("x", "c");
  TEventLog log;
  log.Attach(list);
  std::string few = "abc";  // never read: the size is checked first
  try {
    list.InsertData(0, {reinterpret_cast<uint8_t*>(few.data()), INT32_MAX, "huge"});
    FAIL() << "inserted 2^31-1 bytes into a list of one byte";
  } catch (const ERangeError& e) {
    EXPECT_STREQ(e.what(),
                 "The list cannot take 2147483647 more bytes: 1 + 2147483647 exceeds 2147483647");
  }
  EXPECT_EQ(Entries(list), (TEntries{{"x", "c"}}));
  ExpectInfoInvariants(list);
  EXPECT_TRUE(log.Events.empty());
}

TEST(InfoList, CompareDataLooksAtDataOnly) {
  std::string ab = "ab", abc = "abc", b = "b", ff = "\xFF", one = "\x01", empty;
  auto info = [](std::string& s, const char* comment) {
    return TInfoBlock{reinterpret_cast<uint8_t*>(s.data()), static_cast<int32_t>(s.size()),
                      comment};
  };
  const struct {
    TInfoBlock a, b;
    int sign;
    const char* why;
  } kCases[] = {
      {info(ab, "z"), info(abc, "a"), -1, "a beginning comes first"},
      {info(abc, ""), info(b, ""), -1, "the first difference decides"},
      {info(ff, ""), info(one, ""), 1, "bytes are unsigned"},
      {info(abc, "one"), info(abc, "other"), 0, "equal data with different comments"},
      {{nullptr, 5, "x"}, info(empty, "y"), 0, "a null pointer is empty whatever its size"},
      {{nullptr, 5, ""}, info(ab, ""), -1, "a null pointer sorts before data"},
      {{reinterpret_cast<uint8_t*>(ab.data()), -3, ""}, info(empty, ""), 0, "negative size"},
      {{reinterpret_cast<uint8_t*>(abc.data()), 3, ""},
       {reinterpret_cast<uint8_t*>(abc.data()), 2, ""}, 1, "same address: the sizes decide"},
  };
  for (const auto& c : kCases) {
    const int32_t order = TInfoList::CompareData(c.a, c.b);
    EXPECT_EQ((order > 0) - (order < 0), c.sign) << c.why;
  }
  EXPECT_EQ(TInfoList::CompareData(info(ff, ""), info(one, "")), 0xFF - 0x01);
}

TEST(InfoList, SearchesDecodeTextOnlyWithBinaryOperation) {
  TInfoList list;
  MakeInfoList(list, {{"~41~", "literal"}, {"A", "decoded"}, {"a\0b"s, "zero"}});
  EXPECT_EQ(list.IndexOf("~41~"), 0);
  EXPECT_EQ(list.IndexOf("a"), -1);
  EXPECT_EQ(list.IndexOfData(Info("A", "other comment")), 1) << "comments do not count";
  EXPECT_EQ(list.IndexOfData(Info("AB", "")), -1);
  list.SetBinaryOperation(true);
  EXPECT_EQ(list.IndexOf("~41~"), 1);
  EXPECT_EQ(list.IndexOf("a~00~b"), 2);
  EXPECT_EQ(list.IndexOf("~4"), -1) << "not well-formed: taken literally";
  list.Insert(0, "~42~", "c");
  list.Add("x~7E~", "d");
  EXPECT_EQ(Entries(list)[0], (testing::TEntry{"B", "c"}));
  EXPECT_EQ(Entries(list).back(), (testing::TEntry{"x~", "d"}));
  EXPECT_EQ(list.GetBlock(0).Comment, "c") << "the comment is never decoded";
  list.Add("t", "~41~");
  EXPECT_EQ(StoredComments(list).back(), "~41~");
}

TEST(InfoList, FilesAreInsertedAsTheyAreWithTheirComment) {
  TTempDir dir;
  WriteFile(dir / "notation", "~41~\0"s);
  WriteFile(dir / "empty", "");
  TInfoList list;
  list.SetBinaryOperation(true);
  list.Add("~42~", "typed");
  EXPECT_EQ(list.AddFile(dir / "notation", "added"), 1);
  list.InsertFile(0, dir / "notation", "inserted");
  list.ReplaceFromFile(1, dir / "empty", "replaced");
  EXPECT_EQ(Entries(list),
            (TEntries{{"~41~\0"s, "inserted"}, {"", "replaced"}, {"~41~\0"s, "added"}}));
  EXPECT_EQ(list.AddFile(dir / "empty", "second empty"), 3);
  list.SetAllowOverlapping(false);
  EXPECT_EQ(Entries(list),
            (TEntries{{"~41~\0"s, "inserted"}, {"", "replaced"}}));
  EXPECT_EQ(list.AddFile(dir / "empty", "refused"), 1) << "an empty block exists already";
  EXPECT_EQ(list.Count(), 2);
}

TEST(InfoList, AFileThatCannotBeReadChangesNothing) {
  TTempDir dir;
  TInfoList list;
  list.Add("keep", "c");
  TEventLog log;
  log.Attach(list);
  const auto missing = dir / "missing.bin";
  const std::function<void()> kCalls[] = {
      [&] { list.AddFile(missing, "c"); },
      [&] { list.InsertFile(99, missing, "c"); },  // the file comes before the index
      [&] { list.ReplaceFromFile(99, missing, "c"); },
  };
  for (const auto& call : kCalls) {
    try {
      call();
      ADD_FAILURE() << "read a missing file";
    } catch (const EFOpenError& e) {
      EXPECT_NE(std::string(e.what()).find(missing.string()), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(Entries(list), (TEntries{{"keep", "c"}}));
  EXPECT_TRUE(log.Events.empty());
}

// With AllowOverlapping off no two blocks hold equal data; comments never count.
TEST(InfoList, DuplicatesAreRefusedWithTheirComments) {
  TInfoList list;
  list.SetAllowOverlapping(false);
  MakeInfoList(list, {{"A", "a"}, {"", "e"}, {"B", "b"}});
  TEventLog log;
  log.Attach(list);
  EXPECT_EQ(list.AddData(Info("A", "other")), 2) << "the last index, not the equal block's";
  EXPECT_EQ(list.Add("B", "other"), 2);
  list.InsertData(0, Info("", "other"));
  list.ReplaceData(0, Info("B", "other"));  // equal to another block: nothing at all
  EXPECT_EQ(Entries(list), (TEntries{{"A", "a"}, {"", "e"}, {"B", "b"}}));
  EXPECT_TRUE(log.Events.empty());

  list.ReplaceData(2, Info("B", "renamed"));  // its own data: only the comment changes
  EXPECT_EQ(Entries(list), (TEntries{{"A", "a"}, {"", "e"}, {"B", "renamed"}}));
  EXPECT_TRUE(log.Events.empty()) << "a comment change sends nothing";

  list.ReplaceData(1, Info("C", "c"));
  EXPECT_EQ(Entries(list), (TEntries{{"A", "a"}, {"C", "c"}, {"B", "renamed"}}));
  EXPECT_EQ(log.Pairs(), 2) << "insert, then delete";
}

TEST(InfoList, ReplacingWithTheSameDataWhileOverlappingIsOnReplacesTheBlock) {
  TInfoList list;
  MakeInfoList(list, {{"A", "a"}, {"B", "b"}});
  TEventLog log;
  log.Attach(list);
  list.ReplaceData(0, Info("A", "again"));
  list.ReplaceData(1, Info("A", "copy"));
  EXPECT_EQ(Entries(list), (TEntries{{"A", "again"}, {"A", "copy"}}));
  EXPECT_EQ(log.Pairs(), 4);
}

TEST(InfoList, SwitchingOverlappingOffKeepsTheFirstOfEachGroupWithItsComment) {
  TInfoList list;
  MakeInfoList(list, {{"A", "c1"}, {"B", "c2"}, {"A", "c3"}, {"A", "c4"}, {"", "e1"},
                      {"B", "c5"}, {"", "e2"}});
  EXPECT_TRUE(list.HasDuplicates());
  TEventLog log;
  log.Attach(list);
  list.SetAllowOverlapping(false);
  EXPECT_EQ(Entries(list), (TEntries{{"A", "c1"}, {"B", "c2"}, {"", "e1"}}));
  EXPECT_FALSE(list.HasDuplicates());
  EXPECT_EQ(log.Pairs(), 1);
  ExpectInfoInvariants(list);

  TInfoList same;
  MakeInfoList(same, {{"A", "x"}, {"A", "y"}, {"B", "x"}});
  EXPECT_EQ(same.RemoveDuplicates(), 1);
  EXPECT_EQ(Entries(same), (TEntries{{"A", "x"}, {"B", "x"}})) << "equal comments stay";
  TInfoList sameComments;
  MakeInfoList(sameComments, {{"A", "x"}, {"B", "x"}});
  EXPECT_FALSE(sameComments.HasDuplicates()) << "comments do not make duplicates";
}

TEST(InfoList, MoveAndExchangeLoseNoBlockWhileOverlappingIsOff) {
  TInfoList list;
  list.SetAllowOverlapping(false);
  MakeInfoList(list, {{"A", "a"}, {"B", "b"}, {"C", "c"}, {"D", "d"}});
  list.Move(0, 3);
  EXPECT_EQ(Entries(list), (TEntries{{"B", "b"}, {"C", "c"}, {"D", "d"}, {"A", "a"}}));
  list.Exchange(3, 0);
  EXPECT_EQ(Entries(list), (TEntries{{"A", "a"}, {"C", "c"}, {"D", "d"}, {"B", "b"}}));
  list.Exchange(1, 2);
  EXPECT_EQ(Entries(list), (TEntries{{"A", "a"}, {"D", "d"}, {"C", "c"}, {"B", "b"}}));
  list.AddData(Info("A", "refused after the moves"));
  EXPECT_EQ(list.Count(), 4) << "the refusal still works after a move";
}

TEST(InfoList, EventsComeInPairsAroundEachChange) {
  TTempDir dir;
  WriteFile(dir / "file", "file bytes");
  const struct {
    std::function<void(TInfoList&)> call;
    int pairs;
    const char* why;
  } kCases[] = {
      {[](TInfoList& l) { l.InsertData(1, Info("new", "c")); }, 1, "accepted insert"},
      {[](TInfoList& l) { l.Insert(1, "new", "c"); }, 1, "Insert"},
      {[](TInfoList& l) { l.Add("new", "c"); }, 1, "Add"},
      {[](TInfoList& l) { l.AddData(Info("new", "c")); }, 1, "AddData"},
      {[&](TInfoList& l) { l.AddFile(dir / "file", "c"); }, 1, "AddFile"},
      {[&](TInfoList& l) { l.InsertFile(0, dir / "file", "c"); }, 1, "InsertFile"},
      {[&](TInfoList& l) { l.ReplaceFromFile(0, dir / "file", "c"); }, 2, "ReplaceFromFile"},
      {[](TInfoList& l) { l.Delete(0); }, 1, "Delete"},
      {[](TInfoList& l) { l.Clear(); }, 1, "Clear"},
      {[](TInfoList& l) { l.Move(0, 2); }, 2, "Move"},
      {[](TInfoList& l) { l.Move(5, 1); }, 2, "Move back"},
      {[](TInfoList& l) { l.Move(1, 1); }, 0, "Move in place"},
      {[](TInfoList& l) { l.Exchange(1, 2); }, 2, "Exchange of neighbours"},
      {[](TInfoList& l) { l.Exchange(3, 2); }, 2, "Exchange of neighbours, backwards"},
      {[](TInfoList& l) { l.Exchange(0, 5); }, 4, "Exchange"},
      {[](TInfoList& l) { l.Exchange(2, 2); }, 0, "Exchange in place"},
      {[](TInfoList& l) { l.ReplaceData(0, Info("new", "c")); }, 2, "ReplaceData"},
      {[](TInfoList& l) { l.SetComment(0, "c"); }, 0, "SetComment"},
      {[](TInfoList& l) { l.RemoveDuplicates(); }, 1, "RemoveDuplicates"},
      {[](TInfoList& l) { l.SetAllowOverlapping(false); }, 1, "switching overlapping off"},
      {[](TInfoList& l) {
         l.SetAllowOverlapping(false);
         l.SetAllowOverlapping(false);
       },
       2, "switching overlapping off twice examines twice"},
      {[](TInfoList& l) { l.SetAllowOverlapping(true); }, 0, "switching overlapping on"},
      {[](TInfoList& l) {
         TInfoList other;
         l.Assign(&other);
       },
       1, "Assign"},
      {[](TInfoList& l) { l.Assign(&l); }, 1, "Assign from itself"},
      {[](TInfoList& l) {
         l.SetBinaryOperation(true);
         l.SetDataOption(true);
         l.SetBlockOption(true);
         l.SetTagStr("tag");
       },
       0, "options"},
      {[](TInfoList& l) {
         l.GetBlock(0);
         l.IndexOf("A");
         l.HasDuplicates();
         l.GetTextView(-1);
         l.GetDumpView(2);
       },
       0, "reading"},
  };
  for (const auto& c : kCases) {
    TInfoList list;
    MakeInfoList(list, {{"A", "a"}, {"B", "b"}, {"A", "a2"}, {"C", "c"}, {"D", "d"}, {"E", "e"}});
    TEventLog log;
    log.Attach(list);
    c.call(list);
    EXPECT_EQ(log.Pairs(), c.pairs) << c.why;
    EXPECT_TRUE(list.NotifyEnabled()) << c.why;
  }
  TInfoList list;
  TEventLog log;
  log.Attach(list);
  list.Clear();
  list.InsertData(0, Info("x", "c"));
  list.RemoveDuplicates();  // fewer than two blocks: nothing to examine
  list.SetAllowOverlapping(false);
  list.Delete(0);
  EXPECT_EQ(log.Events, (Strings{"change@0", "changed@0", "change@0", "changed@1", "change@1",
                                 "changed@0"}))
      << "Clear of an empty list fires; handlers see the count before and after";
}

// A handler sees the list before the change during OnChange and after it during OnChanged,
// comments included.
TEST(InfoList, HandlersSeeTheStateBeforeAndAfter) {
  TInfoList list;
  MakeInfoList(list, {{"A", "a"}});
  Strings seen;
  list.SetOnChange([&](TObject*) {
    seen.push_back("before " + std::to_string(list.Count()) + " " +
                   std::to_string(list.Comments().Count()));
  });
  list.SetOnChanged([&](TObject*) {
    seen.push_back("after " + std::to_string(list.Count()) + " " + list.GetBlock(0).Comment);
  });
  list.InsertData(0, Info("B", "b"));
  list.Delete(1);
  EXPECT_EQ(seen, (Strings{"before 1 1", "after 2 b", "before 2 2", "after 1 b"}));
}

// A descendant that records the gate as the list's own steps run inside a compound
// operation, and can make one of those steps fail.
struct TProbeList : TInfoList {
  std::vector<bool> GateInDelete;
  bool FailExchange = false;
  bool FailDelete = false;
  void Delete(int32_t Index) override {
    GateInDelete.push_back(NotifyEnabled());
    if (FailDelete) throw ERangeError("injected");
    TInfoList::Delete(Index);
  }
  void Exchange(int32_t A, int32_t B) override {
    if (FailExchange) throw ERangeError("injected");
    TInfoList::Exchange(A, B);
  }
};

TEST(InfoList, CompoundOperationsCloseTheGateAndHandleErrors) {
  TProbeList list;
  MakeInfoList(list, {{"A", "a"}, {"A", "b"}, {"", "e"}, {"B", "c"}});
  TEventLog log;
  log.Attach(list);
  EXPECT_EQ(list.RemoveDuplicates(), 1);
  EXPECT_EQ(list.GateInDelete, (std::vector<bool>{false})) << "the single steps are silent";
  EXPECT_TRUE(list.NotifyEnabled());
  EXPECT_EQ(log.Pairs(), 1);

  log.Clear();
  list.FailExchange = true;
  EXPECT_THROW(list.Sort(true), ERangeError);
  EXPECT_TRUE(list.NotifyEnabled()) << "Sort opens the gate also when an error escapes";
  EXPECT_EQ(log.Events, (Strings{"change@3"})) << "and sends no OnChanged then";

  log.Clear();
  list.FailDelete = true;
  EXPECT_THROW(list.RemoveEmpty(), ERangeError);
  EXPECT_TRUE(list.NotifyEnabled()) << "RemoveEmpty restores the gate";
  EXPECT_EQ(log.Events, (Strings{"change@3"}));
  EXPECT_EQ(Entries(list), (TEntries{{"A", "a"}, {"", "e"}, {"B", "c"}}));
}

TEST(InfoList, AssignCopiesBlocksCommentsAndTwoOptions) {
  TInfoList source;
  MakeInfoList(source, {{"A", "a"}, {"B", "\x01"}, {"A", "a2"}});
  source.SetBinaryOperation(true);
  source.SetDataOption(true);
  source.SetBlockOption(true);
  source.SetTagStr("source tag");
  source.SetName("Source");
  TInfoList target;
  target.SetName("Target");
  target.SetTagStr("target tag");
  target.Add("old", "old comment");
  int calls = 0;
  target.SetOnChanged([&](TObject*) { ++calls; });
  target.Assign(&source);
  EXPECT_EQ(Entries(target), Entries(source));
  EXPECT_EQ(StoredComments(target), (Strings{"a", "\x01", "a2"})) << "comments copied as stored";
  EXPECT_TRUE(target.BinaryOperation());
  EXPECT_TRUE(target.AllowOverlapping());
  EXPECT_FALSE(target.DataOption()) << "DataOption stays the target's own";
  EXPECT_FALSE(target.BlockOption()) << "BlockOption stays the target's own";
  EXPECT_EQ(target.TagStr(), "target tag");
  EXPECT_EQ(target.Name(), "Target");
  EXPECT_EQ(calls, 1) << "the handler stays";
  EXPECT_TRUE(target.Comments().AllowOverlapping());
  EXPECT_FALSE(target.Comments().BinaryOperation());
  ExpectInfoInvariants(target);

  // The target takes the source's AllowOverlapping, so duplicates may come along.
  TInfoList unique;
  unique.SetAllowOverlapping(false);
  unique.Assign(&source);
  EXPECT_EQ(unique.Count(), 3);
  EXPECT_TRUE(unique.AllowOverlapping());

  TInfoList strict;
  strict.SetAllowOverlapping(false);
  MakeInfoList(strict, {{"X", "x"}, {"Y", "y"}});
  target.Assign(&strict);
  EXPECT_EQ(Entries(target), (TEntries{{"X", "x"}, {"Y", "y"}}));
  EXPECT_FALSE(target.AllowOverlapping());
  target.AddData(Info("X", "refused"));
  EXPECT_EQ(target.Count(), 2) << "the copied option is in force";

  TEventLog log;
  log.Attach(target);
  target.Assign(&target);
  EXPECT_EQ(Entries(target), (TEntries{{"X", "x"}, {"Y", "y"}})) << "from itself nothing changes";
  EXPECT_EQ(log.Pairs(), 1);
}

TEST(InfoList, AssignFromAnotherKindRaisesAfterOnChangeOnly) {
  TInfoList list;
  list.Add("keep", "c");
  TEventLog log;
  log.Attach(list);
  TDataList plain;
  plain.Add("other");
  try {
    list.Assign(&plain);
    FAIL() << "assigned a TDataList";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Cannot assign a TDataList to a TInfoList");
  }
  EXPECT_THROW(list.Assign(nullptr), EConvertError);
  EXPECT_EQ(Entries(list), (TEntries{{"keep", "c"}}));
  EXPECT_TRUE(list.NotifyEnabled());
  EXPECT_EQ(log.Events, (Strings{"change@1", "change@1"}));
}

// The comment that a block carries after a step: a block that is read with GetBlock and
// inserted again stores its comment as GetBlock shows it.
std::string Shown(const std::string& Comment) { return DataToText(BlockOf(Comment), false); }

// A random sequence of edits, checked after every step against a vector of
// (bytes, stored comment) pairs.
TEST(InfoList, RandomEditsMatchAReferenceModel) {
  for (const bool allow : {true, false}) {
    std::mt19937 random(allow ? 5 : 13);
    auto pick = [&](int n) { return static_cast<int32_t>(random() % n); };
    auto text = [&](const char* alphabet, int n, int length) {
      std::string s(pick(length), '\0');
      for (char& c : s) c = alphabet[pick(n)];
      return s;
    };
    auto content = [&] { return text("ab\0~\x81", 5, 5); };
    auto comment = [&] { return text("c\1~ \x81", 5, 4); };
    TInfoList list;
    list.SetAllowOverlapping(allow);
    TEntries model;
    auto find = [&](const std::string& s) {
      for (size_t i = 0; i < model.size(); ++i)
        if (model[i].first == s) return static_cast<int32_t>(i);
      return -1;
    };
    auto move = [&](int32_t from, int32_t to) {
      auto entry = model[from];
      entry.second = Shown(entry.second);
      model.erase(model.begin() + from);
      model.insert(model.begin() + to, entry);
    };
    for (int step = 0; step < 3000; ++step) {
      const int n = static_cast<int>(model.size());
      const int op = pick(11);
      if (op <= 3 || n == 0) {
        const int32_t at = pick(n + 1);
        const std::string c = comment();
        if (n > 0 && pick(3) == 0) {  // a view of one of the list's own blocks
          const int32_t from = pick(n);
          const std::string s = model[from].first;
          if (allow) model.insert(model.begin() + at, {s, c});
          TInfoBlock view = list.GetBlock(from);
          view.Comment = c;
          list.InsertData(at, view);
        } else {
          const std::string s = content();
          if (allow || find(s) == -1) model.insert(model.begin() + at, {s, c});
          list.InsertData(at, Info(s, c));
        }
      } else if (op <= 5) {
        const int32_t at = pick(n);
        model.erase(model.begin() + at);
        list.Delete(at);
      } else if (op == 6) {
        const int32_t from = pick(n), to = pick(n);
        if (from != to) move(from, to);
        list.Move(from, to);
      } else if (op == 7) {
        const int32_t a = pick(n), b = pick(n);
        if (a != b) {
          move(a, b);
          if (a < b - 1) move(b - 1, a);
          if (a > b + 1) move(b + 1, a);
        }
        list.Exchange(a, b);
      } else if (op == 8) {
        const int32_t at = pick(n);
        const std::string s = content(), c = comment();
        const int32_t found = find(s);
        if (allow || found == -1)
          model[at] = {s, c};
        else if (found == at)
          model[at].second = c;
        list.ReplaceData(at, Info(s, c));
      } else if (op == 9) {
        const int32_t at = pick(n);
        model[at].second = comment();
        list.SetComment(at, model[at].second);
      } else if (pick(20) == 0) {
        model.clear();
        list.Clear();
      }
      ASSERT_EQ(list.Count(), static_cast<int32_t>(model.size())) << "step " << step;
      for (int32_t i = 0; i < list.Count(); ++i) {
        const TInfoBlock block = list.GetBlock(i);
        ASSERT_EQ(BytesOf({block.Data, block.Size}), model[i].first)
            << "step " << step << " op " << op << " block " << i;
        ASSERT_EQ(BytesOf(list.Comments().GetData(i)), model[i].second)
            << "step " << step << " op " << op << " stored comment " << i;
        ASSERT_EQ(block.Comment, Shown(model[i].second)) << "step " << step << " comment " << i;
      }
      ExpectInfoInvariants(list);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

TEST(InfoList, BinaryQueriesUseTheListsOwnOption) {
  TInfoList list;
  MakeInfoList(list, {{"text", "\x01"}, {"a\tb", ""}, {"bin\x01", ""}});
  EXPECT_FALSE(list.IsBinary(0)) << "a binary comment does not count";
  EXPECT_TRUE(list.IsBinary(2));
  EXPECT_TRUE(list.IsBinary(3)) << "all data";
  EXPECT_TRUE(list.IsBinary(99));
  EXPECT_TRUE(list.IsBinary(-5));
  EXPECT_FALSE(list.HasBinaryData(1));
  list.SetDataOption(true);
  EXPECT_TRUE(list.HasBinaryData(1)) << "TAB counts with the control option";
  EXPECT_FALSE(list.IsBinary(1)) << "IsBinary ignores the option";
}

}  // namespace
}  // namespace karometto
