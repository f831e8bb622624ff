/*
 * Checks that a comment stays with its block through single edits, option changes and Assign, and
 * in which form it is kept. Lists are filled by MakeInfoList() or by direct inserts, edited, and
 * compared with literal pairs of block and comment; where events matter, a TEventLog is attached
 * after the filling, so that it records the edits alone. One test runs random edits on a list and
 * on a vector of pairs, and compares the two after each step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "datalist/Notation.h"
#include "infolist/InfoList.h"
#include "infolist/InfoListTestSupport.h"
#include "platform/Exceptions.h"

namespace karometto {
namespace {

using namespace std::string_literals;
using testing::Entries;
using testing::ExpectInfoInvariants;
using testing::MakeInfoList;
using testing::StoredComments;
using testing::TEntries;
using testing::TEventLog;
using Strings = std::vector<std::string>;

// Takes over the pointer and size that BlockOf() gives and copies no bytes, so the result holds
// only as long as those bytes do. The tests pass it straight into a call, where a temporary string
// lives until the call is over.
TInfoBlock Info(const std::string& Bytes, const std::string& Comment) {
  const TDataBlock data = BlockOf(Bytes);
  return {data.Data, data.Size, Comment};
}

// The options and the comment list of a new list; what it shares with TDataList is
// tested in tests/lists.
TEST(InfoList, ANewListHasAnEmptyCommentListAndItsOwnDefaults) {
  TInfoList list;
  EXPECT_EQ(list.Comments().Count(), 0);
  EXPECT_TRUE(list.Comments().AllowOverlapping()) << "equal comments are allowed";
  EXPECT_FALSE(list.Comments().BinaryOperation()) << "comments are never decoded";
  EXPECT_FALSE(list.Comments().DataOption());
  EXPECT_FALSE(list.BlockOption());
  EXPECT_EQ(list.TagStr(), "");
  EXPECT_EQ(list.Owner(), nullptr);
}

// SetComment's range error comes from the comment list, before anything changes.
TEST(InfoList, SetCommentRefusesABadIndexFirst) {
  const struct {
    Strings blocks;
    int32_t index;
    std::string message;
  } kCases[] = {
      {{"a", "bb", "ccc"}, 3, "3 is not within the valid range of 0..2"},
      {{"a", "bb", "ccc"}, -1, "-1 is not within the valid range of 0..2"},
      {{}, 0, "0 is not within the valid range of 0..-1"},
  };
  for (const auto& c : kCases) {
    TInfoList list;
    TEntries entries;
    for (const std::string& block : c.blocks) entries.emplace_back(block, "c" + block);
    MakeInfoList(list, entries);
    TEventLog log;
    log.Attach(list);
    try {
      list.SetComment(c.index, "new");
      ADD_FAILURE() << c.index << ": nothing raised";
    } catch (const ERangeError& e) {
      EXPECT_EQ(e.what(), c.message);
    }
    EXPECT_EQ(Entries(list), entries);
    EXPECT_TRUE(log.Events.empty());
  }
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
  // GetOffset() also takes the count as its index and gives the end of the data: the offsets here
  // are 0, 1, 2, 3, 4 and 4.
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
  // "~\0" is shown as "~~~00~": once a comment needs notation, its own ~ is doubled, and the zero
  // byte follows as "~00~".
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
  // B's stored "~\0" turns into "~~~00~" on the way; D's comment is text and stays as it is.
  list.Exchange(0, 3);  // both blocks are moved
  EXPECT_EQ(StoredComments(list), (Strings{"\x81\x40", "~01~", "plain~", "~~~00~"}));
  EXPECT_EQ(Entries(list),
            (TEntries{{"D", "\x81\x40"}, {"A", "~01~"}, {"C", "plain~"}, {"B", "~~~00~"}}))
      << "the notation shows as itself";
  list.SetComment(2, "\x02");
  EXPECT_EQ(StoredComments(list)[2], "\x02") << "SetComment stores the bytes";
}

TEST(InfoList, CopyDataHandsOutTheCommentWithTheCopy) {
  TInfoList list;
  MakeInfoList(list, {{"xy", "c"}, {"", "e"}, {"z", "\x01"}});
  const std::string expected[] = {"c", "e", "~01~"};
  for (int32_t i = 0; i < 3; ++i) {
    TInfoBlock copy = list.CopyData(i);
    EXPECT_EQ(copy.Comment, expected[i]) << "as GetBlock shows it";
    FreeData(copy);
  }
}

TEST(InfoList, CommentsTakeNoPartInComparisonsAndSearches) {
  std::string abc = "abc";
  const TDataBlock bytes = BlockOf(abc);
  EXPECT_EQ(TInfoList::CompareData({bytes.Data, bytes.Size, "one"},
                                   {bytes.Data, bytes.Size, "other"}),
            0);
  std::string copy = abc;
  EXPECT_EQ(TInfoList::CompareData({bytes.Data, bytes.Size, "z"}, Info(copy, "a")), 0)
      << "equal data at another address with other comments";
  TInfoList list;
  MakeInfoList(list, {{"~41~", "literal"}, {"A", "decoded"}});
  EXPECT_EQ(list.IndexOfData(Info("A", "other comment")), 1);
  EXPECT_EQ(list.IndexOf("decoded"), -1) << "a comment is not searched";
  TInfoList sameComments;
  MakeInfoList(sameComments, {{"A", "x"}, {"B", "x"}});
  EXPECT_FALSE(sameComments.HasDuplicates()) << "comments do not make duplicates";
}

TEST(InfoList, TheCommentIsNeverDecoded) {
  TInfoList list;
  list.SetBinaryOperation(true);
  // With BinaryOperation on, "~42~" as data is decoded to the byte 0x42, the letter B, while the
  // comment keeps its four characters.
  list.Insert(0, "~42~", "~43~");
  list.Add("t", "~41~");
  EXPECT_EQ(Entries(list), (TEntries{{"B", "~43~"}, {"t", "~41~"}}));
  EXPECT_EQ(StoredComments(list), (Strings{"~43~", "~41~"}));
}

// A refused duplicate leaves the comment that is there; ReplaceData with data equal to the
// replaced block's own changes only its comment while AllowOverlapping is off, and
// replaces the block with its new comment while it is on.
TEST(InfoList, EqualDataKeepsOrChangesOnlyTheComment) {
  TInfoList list;
  list.SetAllowOverlapping(false);
  MakeInfoList(list, {{"A", "a"}, {"", "e"}, {"B", "b"}});
  TEventLog log;
  log.Attach(list);
  // A equals block 0, yet the call returns 2, the index of the last block: the result does not
  // tell which block was equal.
  EXPECT_EQ(list.AddData(Info("A", "other")), 2);
  EXPECT_EQ(list.Add("B", "other"), 2);
  list.InsertData(0, Info("", "other"));
  list.ReplaceData(0, Info("B", "other"));  // equal to another block: nothing at all
  EXPECT_EQ(Entries(list), (TEntries{{"A", "a"}, {"", "e"}, {"B", "b"}}));
  EXPECT_EQ(StoredComments(list), (Strings{"a", "e", "b"}));

  list.ReplaceData(2, Info("B", "renamed"));  // its own data: only the comment changes
  EXPECT_EQ(Entries(list), (TEntries{{"A", "a"}, {"", "e"}, {"B", "renamed"}}));
  EXPECT_TRUE(log.Events.empty()) << "a comment change sends nothing";

  list.SetAllowOverlapping(true);
  // Both replacements go through, although A equals the replaced block in the first and block 0 in
  // the second. Each counts as an insert and a delete, so the log shows 2 * 2 = 4 pairs.
  list.ReplaceData(0, Info("A", "again"));
  list.ReplaceData(1, Info("A", "copy"));
  EXPECT_EQ(Entries(list), (TEntries{{"A", "again"}, {"A", "copy"}, {"B", "renamed"}}));
  EXPECT_EQ(log.Pairs(), 4) << "an insert and a delete each";
}

TEST(InfoList, SwitchingOverlappingOffKeepsTheFirstOfEachGroupWithItsComment) {
  TInfoList list;
  MakeInfoList(list, {{"A", "c1"}, {"B", "c2"}, {"A", "c3"}, {"A", "c4"}, {"", "e1"},
                      {"B", "c5"}, {"", "e2"}});
  // Four of the seven blocks go: c3, c4, c5 and e2 belong to later copies. The empty block is
  // compared like the others.
  list.SetAllowOverlapping(false);
  EXPECT_EQ(Entries(list), (TEntries{{"A", "c1"}, {"B", "c2"}, {"", "e1"}}));
  ExpectInfoInvariants(list);

  TInfoList same;
  MakeInfoList(same, {{"A", "x"}, {"A", "y"}, {"B", "x"}});
  EXPECT_EQ(same.RemoveDuplicates(), 1);
  EXPECT_EQ(Entries(same), (TEntries{{"A", "x"}, {"B", "x"}})) << "equal comments stay";
}

// Assign copies the comments as stored, and none of the component's own settings.
TEST(InfoList, AssignCopiesTheCommentsButNotTheComponentsSettings) {
  TInfoList source;
  MakeInfoList(source, {{"A", "a"}, {"B", "\x01"}, {"A", "a2"}});
  source.SetBlockOption(true);
  source.SetTagStr("source tag");
  source.SetName("Source");
  TInfoList target;
  target.SetName("Target");
  target.SetTagStr("target tag");
  target.Add("old", "old comment");
  target.Assign(&source);
  EXPECT_EQ(Entries(target), Entries(source));
  EXPECT_EQ(StoredComments(target), (Strings{"a", "\x01", "a2"})) << "comments copied as stored";
  EXPECT_FALSE(target.BlockOption()) << "BlockOption stays the target's own";
  EXPECT_EQ(target.TagStr(), "target tag");
  EXPECT_EQ(target.Name(), "Target");
  EXPECT_TRUE(target.Comments().AllowOverlapping());
  EXPECT_FALSE(target.Comments().BinaryOperation());
  ExpectInfoInvariants(target);

  TInfoList strict;
  strict.SetAllowOverlapping(false);
  MakeInfoList(strict, {{"X", "x"}, {"Y", "y"}});
  target.Assign(&strict);
  // The target is its own source here: a copy that cleared the target first would lose both
  // blocks.
  target.Assign(&target);
  EXPECT_EQ(Entries(target), (TEntries{{"X", "x"}, {"Y", "y"}})) << "from itself nothing changes";
}

// SetComment and the component's own options change no block: they send nothing.
TEST(InfoList, CommentsAndTheComponentsOwnOptionsSendNoEvents) {
  TInfoList list;
  MakeInfoList(list, {{"A", "a"}, {"B", "b"}});
  TEventLog log;
  log.Attach(list);
  list.SetComment(0, "new");
  list.SetBlockOption(true);
  list.SetTagStr("tag");
  EXPECT_EQ(Entries(list), (TEntries{{"A", "new"}, {"B", "b"}}));
  EXPECT_TRUE(log.Events.empty());
}

// The comment that a block carries after a step: a block that is read with GetBlock and
// inserted again stores its comment as GetBlock shows it.
std::string Shown(const std::string& Comment) { return DataToText(BlockOf(Comment), false); }

// A random sequence of edits, checked after every step against a vector of
// (bytes, stored comment) pairs.
TEST(InfoList, RandomEditsMatchAReferenceModel) {
  for (const bool allow : {true, false}) {
    std::mt19937 random(allow ? 5 : 13);
    // Gives 0 to n - 1. n must not be 0, as the remainder would be undefined; the loop keeps to
    // this by inserting whenever the model is empty.
    auto pick = [&](int n) { return static_cast<int32_t>(random() % n); };
    // Gives 0 to length - 1 bytes, so content has up to 4 and comments up to 3. n is passed
    // because the alphabet may hold a zero byte, where a C string would end.
    auto text = [&](const char* alphabet, int n, int length) {
      std::string s(pick(length), '\0');
      for (char& c : s) c = alphabet[pick(n)];
      return s;
    };
    auto content = [&] { return text("ab\0~\x81", 5, 5); };
    // The byte \1, ~ and \x81, which can start a double-byte character, bring up comments whose
    // shown form differs from the stored one.
    auto comment = [&] { return text("c\1~ \x81", 5, 4); };
    TInfoList list;
    list.SetAllowOverlapping(allow);
    TEntries model;
    auto find = [&](const std::string& s) {
      for (size_t i = 0; i < model.size(); ++i)
        if (model[i].first == s) return static_cast<int32_t>(i);
      return -1;
    };
    // The entry is taken out before it goes in again, so to is its final index, as in the list's
    // Move(). Its comment is rewritten to the shown form because the list reads the block and
    // inserts it again.
    auto move = [&](int32_t from, int32_t to) {
      auto entry = model[from];
      entry.second = Shown(entry.second);
      model.erase(model.begin() + from);
      model.insert(model.begin() + to, entry);
    };
    for (int step = 0; step < 3000; ++step) {
      const int n = static_cast<int>(model.size());
      // 0 to 3 insert, 4 and 5 delete, and 10 clears once in about twenty times, so the list can
      // grow between clears. An empty model always inserts, which lets the later branches pick an
      // index below n.
      const int op = pick(11);
      if (op <= 3 || n == 0) {
        const int32_t at = pick(n + 1);
        const std::string c = comment();
        if (n > 0 && pick(3) == 0) {  // a view of one of the list's own blocks
          const int32_t from = pick(n);
          const std::string s = model[from].first;
          if (allow) model.insert(model.begin() + at, {s, c});
          // The view points into the list's own storage, so InsertData() has to cope with a source
          // that the insert itself may move. With overlapping off it is a duplicate by nature, and
          // the model stays as it is.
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
        // A move to the same index inserts nothing again, so the stored comment must not change to
        // its shown form.
        if (from != to) move(from, to);
        list.Move(from, to);
      } else if (op == 7) {
        // The two blocks change places. The one from a is read and inserted again, so its
        // comment is stored as shown; so is the one from b, unless they were neighbours,
        // where it only shifts.
        const int32_t a = pick(n), b = pick(n);
        // After the swap model[b] holds the block that came from a. Exchange(1, 3) rewrites both
        // comments; Exchange(1, 2) only the one that came from 1.
        if (a != b) {
          std::swap(model[a], model[b]);
          model[b].second = Shown(model[b].second);
          if (a != b - 1 && a != b + 1) model[a].second = Shown(model[a].second);
        }
        list.Exchange(a, b);
      } else if (op == 8) {
        const int32_t at = pick(n);
        const std::string s = content(), c = comment();
        const int32_t found = find(s);
        // Three cases: new or allowed data replaces the pair, data equal to the block itself
        // changes its comment, and data equal to another block changes nothing, which is why there
        // is no last else.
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
        // The stored bytes are compared apart from the shown form, because GetBlock cannot tell a
        // comment rewritten too often or too seldom: "\x01" and "~01~" are both shown as "~01~".
        ASSERT_EQ(BytesOf(list.Comments().GetData(i)), model[i].second)
            << "step " << step << " op " << op << " stored comment " << i;
        ASSERT_EQ(block.Comment, Shown(model[i].second)) << "step " << step << " comment " << i;
      }
      ExpectInfoInvariants(list);
      // A fatal failure inside the helper returns from the helper alone, so the test has to ask
      // for it to stop here.
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

TEST(InfoList, ABinaryCommentDoesNotMakeABlockBinary) {
  TInfoList list;
  MakeInfoList(list, {{"text", "\x01"}});
  // The byte \x01 is in the comment and the block is plain text, so with DataOption on neither
  // question may find anything binary.
  list.SetDataOption(true);
  EXPECT_FALSE(list.IsBinary(0));
  EXPECT_FALSE(list.HasBinaryData(0));
}

}  // namespace
}  // namespace karometto
