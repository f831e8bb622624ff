/*
 * Checks the four ways a TInfoList shows its content as a string: text, dump, dotted binary and
 * crystal. The views share one index rule: 0 to Count - 1 is a block, Count is the data of all
 * blocks as one run, and -1 is the image that SaveToStream would write. They also share a limit,
 * which must give the beginning of the unlimited result. Small lists are compared with strings
 * written out by hand, while a descendant with fixed results shows which conversion a view calls
 * and what it passes. Wider tests loop over a table of the views and compare them with each
 * other's limited, reloaded or unchanged state.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "datalist/Dump.h"
#include "infolist/InfoList.h"
#include "infolist/InfoListTestSupport.h"
#include "platform/Exceptions.h"
#include "platform/MemoryStream.h"

namespace karometto {
namespace {

using namespace std::string_literals;
using testing::ImageOf;
using testing::MakeInfoList;
using testing::TEntries;
using testing::TEventLog;

using TView = std::string (TInfoList::*)(int32_t, size_t);

// Pointers to members let a test run the same checks over the four views; the name goes into the
// failure message.
const struct {
  TView view;
  const char* name;
} kViews[] = {
    {&TInfoList::GetTextView, "text"},
    {&TInfoList::GetDumpView, "dump"},
    {&TInfoList::GetBinaryView, "binary"},
    {&TInfoList::GetCrystalView, "crystal"},
};

// Default arguments are not part of a member pointer's type, so a call through View must always
// pass a limit. This function supplies kNoLimit where a test gives none.
std::string Call(TInfoList& List, TView View, int32_t Index, size_t Limit = kNoLimit) {
  return (List.*View)(Index, Limit);
}

std::string Blanks(size_t N) { return std::string(N, ' '); }

// The list that most tests look at: a block, a block with a zero byte, an empty block.
void MakeSample(TInfoList& List) {
  // Block sizes 2, 3 and 0 give the offsets 0, 2, 5, 5; comment sizes 1, 0 and 1 give 0, 1, 1, 2.
  // Both tables appear in the expected views of index -1.
  MakeInfoList(List, {{"ab", "c"}, {"x\0y"s, ""}, {"", "e"}});
}

TEST(InfoListViews, EveryIndexClassOfEveryView) {
  TInfoList list;
  MakeSample(list);
  // The comment list's image is converted as one piece, so the zero byte of its name, count 3,
  // size 2 and the four offsets form a single run between one pair of marks.
  const std::string commentRun = "~00"s + "03000000" + "02000000" + "00000000" + "01000000" +
                                 "01000000" + "02000000~";
  // In the text view of -1, the name's zero byte, count, size and offsets each have marks of their
  // own, as a run does not cross from one piece into the next. The 24 dots stand for 4 + 4 + 16
  // bytes. The crystal view drops a piece without text, but in the comment image the 25 binary
  // bytes between TDataList and ce become one blank. A dump line puts its characters at column 59
  // and is 76 long: 15 + 44 + 2 + 15 for the first block.
  const struct {
    TView view;
    int32_t index;
    std::string expected;
    const char* why;
  } kCases[] = {
      {&TInfoList::GetTextView, 0, "ab", "a text block"},
      {&TInfoList::GetTextView, 1, "x~00~y", "a binary byte in notation"},
      {&TInfoList::GetTextView, 2, "", "an empty block"},
      {&TInfoList::GetTextView, 3, "abx~00~y", "all data in one run"},
      {&TInfoList::GetTextView, -1,
       "TInfoList~00~"s + "~03000000~" + "~05000000~" + "~00000000020000000500000005000000~" +
           "abx~00~y" + "TDataList" + commentRun + "ce",
       "the six pieces, each converted by itself"},
      {&TInfoList::GetBinaryView, 1, "x.y", "dotted"},
      {&TInfoList::GetBinaryView, 2, "", "an empty block"},
      {&TInfoList::GetBinaryView, 3, "abx.y", "all data"},
      {&TInfoList::GetBinaryView, -1,
       "TInfoList." + std::string(24, '.') + "abx.y" + "TDataList." + std::string(24, '.') + "ce",
       "the image dotted"},
      {&TInfoList::GetCrystalView, 1, "x y", "a binary run between text is a blank"},
      {&TInfoList::GetCrystalView, 2, "", "an empty block"},
      {&TInfoList::GetCrystalView, 3, "abx y", "all data"},
      {&TInfoList::GetCrystalView, -1, "TInfoList" "abx y" "TDataList ce",
       "pieces of binary bytes alone vanish"},
      {&TInfoList::GetDumpView, 0, "00000000  61 62" + Blanks(44) + "ab" + Blanks(15),
       "one line without its line break"},
      {&TInfoList::GetDumpView, 1, "00000000  78 00 79" + Blanks(41) + "x.y" + Blanks(14),
       "a zero byte shows as a dot"},
      {&TInfoList::GetDumpView, 2, "00000000       ", "an empty block: the start address"},
      {&TInfoList::GetDumpView, 3, "00000000  61 62 78 00 79" + Blanks(35) + "abx.y" + Blanks(12),
       "all data"},
  };
  for (const auto& c : kCases) EXPECT_EQ(Call(list, c.view, c.index), c.expected) << c.why;

  // The dump of -1 is that of the file image's bytes as they are stored.
  const std::string image = ImageOf(list);
  // The image has 39 + 36 = 75 bytes, so five lines of 16 or fewer, each 76 characters and a line
  // break. The view leaves out the last break, hence the cut of two before comparing.
  std::string dump = DataToDump(BlockOf(image), 0);
  ASSERT_EQ(dump.size(), 5u * 78);
  dump.resize(dump.size() - 2);
  EXPECT_EQ(list.GetDumpView(-1), dump);
}

TEST(InfoListViews, IndexesOutsideTheRangeAreRefused) {
  TInfoList list;
  MakeSample(list);
  TEventLog log;
  log.Attach(list);
  for (const auto& v : kViews) {
    // Count is 3, so 3 is still valid and 4 is the first index refused. The limit must not change
    // the check or its message.
    for (const auto& [index, message] :
         {std::pair{-2, "-2 is not within the valid range of -1..3"},
          std::pair{4, "4 is not within the valid range of -1..3"},
          std::pair{INT32_MIN, "-2147483648 is not within the valid range of -1..3"}}) {
      for (const size_t limit : {kNoLimit, size_t{10}}) {
        try {
          Call(list, v.view, index, limit);
          ADD_FAILURE() << v.name << " " << index << ": nothing raised";
        } catch (const ERangeError& e) {
          EXPECT_STREQ(e.what(), message) << v.name << " " << limit;
        }
      }
    }
  }
  // The log was attached after the list was filled, so a refused index has to raise no event at
  // all.
  EXPECT_TRUE(log.Events.empty());
}

TEST(InfoListViews, AnEmptyList) {
  TInfoList list;
  // The zero byte of the second name and three 4-byte zeros make 13 bytes, or 26 hex digits, in
  // one run. The first name's zero stands alone because it ends a piece.
  EXPECT_EQ(list.GetTextView(-1),
            "TInfoList~00~~00000000~~00000000~~00000000~TDataList~" + std::string(26, '0') + "~");
  EXPECT_EQ(list.GetBinaryView(-1), "TInfoList." + std::string(12, '.') + "TDataList." +
                                        std::string(12, '.'));
  EXPECT_EQ(list.GetCrystalView(-1), "TInfoListTDataList");
  // 44 bytes: two lines of 16, one of 12, the last without its line break.
  EXPECT_EQ(list.GetDumpView(-1),
            "00000000  54 49 6E 66 6F 4C 69 73-74 00 00 00 00 00 00 00  TInfoList....... \r\n"
            "00000010  00 00 00 00 00 00 54 44-61 74 61 4C 69 73 74 00  ......TDataList. \r\n"
            "00000020  00 00 00 00 00 00 00 00-00 00 00 00" +
                Blanks(14) + std::string(12, '.') + Blanks(5));
  EXPECT_EQ(list.GetTextView(0), "") << "index 0 is Count: the empty run";
  EXPECT_EQ(list.GetBinaryView(0), "");
  EXPECT_EQ(list.GetCrystalView(0), "");
  EXPECT_EQ(list.GetDumpView(0), "00000000       ");
  // With no data the start is 0 with or without BlockOption.
  list.SetBlockOption(true);
  EXPECT_EQ(list.GetDumpView(0), "00000000       ");
}

TEST(InfoListViews, DumpLinesAndTheirLastLineBreak) {
  TInfoList list;
  // Sizes 10, 16, 17, 0 and 6 put the blocks at 0, 10, 26, 43 and 43. Without BlockOption each
  // dump starts at 0 all the same.
  MakeInfoList(list, {{"0123456789", ""}, {std::string(16, 'a'), ""}, {std::string(17, 'b'), ""},
                      {"", ""}, {std::string(6, 'c'), ""}});
  const std::string sixteen = list.GetDumpView(1);
  EXPECT_EQ(sixteen.size(), 76u) << "one line, no line break";
  EXPECT_EQ(sixteen.substr(0, 10), "00000000  ");
  // An address with its blanks takes 10 columns; the characters start at 59, and one blank behind
  // the sixteenth makes 76.
  EXPECT_EQ(sixteen.substr(59, 16), std::string(16, 'a'));
  const std::string seventeen = list.GetDumpView(2);
  ASSERT_EQ(seventeen.size(), 78u + 76u);
  EXPECT_EQ(seventeen.substr(76, 2), "\r\n") << "the first line keeps its line break";
  EXPECT_EQ(seventeen.substr(78, 14), "00000010  62  ");
  EXPECT_EQ(seventeen.find('\r', 78), std::string::npos) << "the last line loses it";
  EXPECT_EQ(list.GetDumpView(3), "00000000       ");

  // With BlockOption, a block's addresses count from its place in the whole data.
  list.SetBlockOption(true);
  const std::string moved = list.GetDumpView(1);  // 16 bytes from address 10: two lines
  ASSERT_EQ(moved.size(), 78u + 76u);
  // Ten bytes of three columns each are skipped. Six of the 16 bytes fit on this line, and the
  // other ten go to the line at 10 hex.
  EXPECT_EQ(moved.substr(0, 40), "00000000  " + Blanks(30)) << "columns 1 to 10 stay blank";
  EXPECT_EQ(moved.substr(40, 18), "61 61 61 61 61 61 ");
  EXPECT_EQ(moved.substr(78, 10), "00000010  ");
  // 26 is 1A hex, and a line's address is rounded down to a multiple of 16, so 10 is shown. An
  // empty block has no line to round and shows its exact start.
  EXPECT_EQ(list.GetDumpView(2).substr(0, 8), "00000010") << "block 2 starts at 26";
  EXPECT_EQ(list.GetDumpView(3), "0000002B       ") << "an empty block shows its start, 43";
  EXPECT_EQ(list.GetDumpView(4).substr(0, 8), "00000020");
  // 43 is 2B hex, so 11 places of three columns stay blank on the line at 20.
  EXPECT_EQ(list.GetDumpView(4).substr(10, 33), Blanks(33)) << "block 4 starts at column 12";
  EXPECT_EQ(list.GetDumpView(0).substr(0, 15), "00000000  30 31");
  EXPECT_EQ(list.GetDumpView(5).substr(0, 15), "00000000  30 31") << "all data starts at 0";
  EXPECT_EQ(list.GetDumpView(-1).substr(0, 15), "00000000  54 49") << "the image starts at 0";
}

TEST(InfoListViews, TheTextViewFollowsDataOptionButNotBinaryOperation) {
  TInfoList list;
  MakeInfoList(list, {{"A\tB\r\n", "c"}});
  // This option must leave the tab and the line break as they are; only DataOption below turns
  // them into notation.
  list.SetBinaryOperation(true);
  EXPECT_EQ(list.GetTextView(0), "A\tB\r\n");
  EXPECT_EQ(list.GetBinaryView(0), "A\tB\r\n");
  list.SetDataOption(true);
  EXPECT_EQ(list.GetTextView(0), "A~09~B~0D0A~");
  EXPECT_EQ(list.GetTextView(1), "A~09~B~0D0A~");
  // The limit counts characters of the result, not bytes of data, so it may cut through a
  // notation.
  EXPECT_EQ(list.GetTextView(0, 3), "A~0");
  EXPECT_EQ(list.GetBinaryView(0), "A\tB\r\n") << "only the text view reads the option";
  EXPECT_EQ(list.GetCrystalView(0), "A\tB\r\n");
}

// A descendant's conversions are the ones the views call.
struct TOverridingList : TInfoList {
  // What both dump conversions return, so a test can hand the view a dump of its choice.
  std::string DumpResult;
  // The start address of each dump conversion, in the order of the calls.
  std::vector<int32_t> Starts;
  std::vector<std::string> Pieces;
  std::string DataToText(const TInfoBlock&) override { return "[text]"; }
  std::string DataArrayToText(std::span<const TInfoBlock> Blocks) override {
    // Only the blocks of the latest call are kept.
    Pieces.clear();
    for (const TInfoBlock& block : Blocks) {
      // The pieces of an image are bare data and carry no comment.
      EXPECT_EQ(block.Comment, "");
      Pieces.push_back(BytesOf({block.Data, block.Size}));
    }
    return "[array text]";
  }
  std::string DataToDotText(const TInfoBlock&) override { return "[dots]"; }
  std::string DataArrayToDotText(std::span<const TInfoBlock>) override { return "[array dots]"; }
  std::string DataToPlainText(const TInfoBlock&) override { return "[plain]"; }
  std::string DataArrayToPlainText(std::span<const TInfoBlock>) override {
    return "[array plain]";
  }
  std::string DataToDump(const TInfoBlock&, int32_t Start) override {
    Starts.push_back(Start);
    return DumpResult;
  }
  std::string DataArrayToDump(std::span<const TInfoBlock>, int32_t Start) override {
    Starts.push_back(Start);
    return DumpResult;
  }
};

TEST(InfoListViews, TheViewsCallTheListsOwnConversions) {
  TOverridingList list;
  MakeInfoList(list, {{"abc", "a"}, {"de", "\x01"}});
  EXPECT_EQ(list.GetTextView(0), "[text]");
  // Index 2 is Count: the whole data goes through the conversion for one block. Only -1 uses the
  // array form.
  EXPECT_EQ(list.GetTextView(2), "[text]");
  EXPECT_EQ(list.GetTextView(-1), "[array text]");
  const std::string image = ImageOf(list);
  // The blocks' half ends at 10 + 4 + 4 + 12 + 5 = 35, and the comment half behind it is handed
  // over undivided.
  EXPECT_EQ(list.Pieces, (std::vector<std::string>{
                             image.substr(0, 10), image.substr(10, 4), image.substr(14, 4),
                             image.substr(18, 12), image.substr(30, 5), image.substr(35)}))
      << "name, count, size, offsets, data and the comment list's image";
  EXPECT_EQ(list.GetBinaryView(1), "[dots]");
  EXPECT_EQ(list.GetBinaryView(-1), "[array dots]");
  EXPECT_EQ(list.GetCrystalView(1), "[plain]");
  EXPECT_EQ(list.GetCrystalView(-1), "[array plain]");

  // What the dump view does with the dump it is given.
  const struct {
    std::string dump;
    std::string expected;
    const char* why;
  } kCases[] = {
      {"", "00000003       ", "empty: the start address"},
      {"abc", "abc", "not a multiple of 78: unchanged"},
      {std::string(77, 'x'), std::string(77, 'x'), "shorter than a line"},
      {std::string(78, 'x'), std::string(76, 'x'), "one line: its last two characters go"},
      {std::string(79, 'x'), std::string(79, 'x'), "not a multiple of 78"},
      {std::string(156, 'x'), std::string(154, 'x'), "two lines"},
  };
  // Needed for the first case: block 1 starts behind the 3 bytes of abc, so its address is 3.
  // Without the option it would be 0.
  list.SetBlockOption(true);
  for (const auto& c : kCases) {
    list.DumpResult = c.dump;
    EXPECT_EQ(list.GetDumpView(1), c.expected) << c.why;
  }
  list.Starts.clear();
  list.DumpResult = "";
  EXPECT_EQ(list.GetDumpView(0), "00000000       ");
  EXPECT_EQ(list.GetDumpView(2), "00000000       ");
  EXPECT_EQ(list.GetDumpView(-1), "00000000       ");
  list.SetBlockOption(false);
  EXPECT_EQ(list.GetDumpView(1), "00000000       ");
  // Block 0, the whole data and the image start at 0 even with BlockOption, and block 1 does so
  // without it. Four entries also mean one conversion per view.
  EXPECT_EQ(list.Starts, (std::vector<int32_t>{0, 0, 0, 0}));
}

// A list with every kind of content the conversions treat specially.
void MakeVaried(TInfoList& List) {
  // Sizes 0, 16 and 17 lie around the end of a dump line. The literal with 0x01 is split because a
  // b right behind it would be read as another hex digit. The block that ends in 0x81 has a lead
  // byte with nothing to follow.
  MakeInfoList(List, {{"", "empty"},
                      {std::string(16, 'a'), "\x01"},
                      {std::string(17, 'b'), ""},
                      {"a\0\0\x01" "b~c"s, "~"},
                      {"\x81\x40\x82\xA0x\x81", "\x81\x40"},
                      {"line\r\nnext\ttab", "c"},
                      {std::string(40, '\xFF'), "d"},
                      {"~~~", "e"},
                      {"a~b\x01", "a mark before the first binary byte"},
                      {"\x81~x", "a character whose second byte is the mark"}});
}

// A limited view is the beginning of the unlimited one, for every view, index and limit.
TEST(InfoListViews, ALimitGivesTheBeginningOfTheView) {
  for (const bool blockOption : {false, true}) {
    for (const bool dataOption : {false, true}) {
      TInfoList list;
      MakeVaried(list);
      list.SetBlockOption(blockOption);
      list.SetDataOption(dataOption);
      for (const auto& v : kViews) {
        // From -1 to Count inclusive, so the image and the whole data are limited as well as the
        // single blocks.
        for (int32_t index = -1; index <= list.Count(); ++index) {
          const std::string full = Call(list, v.view, index);
          // Runs one past the length, so a limit of 0, each cut inside a notation or dump line,
          // the exact length and a limit too large are covered.
          for (size_t limit = 0; limit <= full.size() + 1; ++limit) {
            ASSERT_EQ(Call(list, v.view, index, limit), full.substr(0, limit))
                << v.name << " view of " << index << ", limit " << limit
                << ", BlockOption " << blockOption << ", DataOption " << dataOption;
          }
          // A huge limit that is not kNoLimit itself must still give the whole view.
          EXPECT_EQ(Call(list, v.view, index, kNoLimit - 1), full) << v.name << " " << index;
        }
      }
    }
  }
}

TEST(InfoListViews, ALimitOnAnEmptyList) {
  TInfoList list;
  // Index 0 is Count here. An empty dump is a start address of 15 characters, so the limits cut
  // inside it, behind its 8 digits, at its end and beyond.
  for (const auto& v : kViews)
    for (const int32_t index : {-1, 0})
      for (const size_t limit : {size_t{0}, size_t{1}, size_t{8}, size_t{15}, size_t{16}})
        EXPECT_EQ(Call(list, v.view, index, limit), Call(list, v.view, index).substr(0, limit))
            << v.name << " " << index << " " << limit;
}

TEST(InfoListViews, AListAndItsSavedAndLoadedCopyLookTheSame) {
  TInfoList source;
  MakeVaried(source);
  // Moving block 1 turns its stored comment 0x01 into ~01~, while others keep raw bytes. The views
  // of -1 show the comments, so both forms have to survive the round trip.
  source.Move(1, 5);  // a comment in notation as well as raw ones
  TMemoryStream stream;
  source.SaveToStream(&stream);
  stream.SetPosition(0);
  TInfoList loaded;
  loaded.LoadFromStream(&stream);
  for (const bool blockOption : {false, true}) {
    for (const bool dataOption : {false, true}) {
      // Options are not part of the image, so they are set on both lists before comparing.
      for (TInfoList* list : {&source, &loaded}) {
        list->SetBlockOption(blockOption);
        list->SetDataOption(dataOption);
      }
      for (const auto& v : kViews)
        for (int32_t index = -1; index <= source.Count(); ++index)
          EXPECT_EQ(Call(loaded, v.view, index), Call(source, v.view, index))
              << v.name << " " << index << " " << blockOption << dataOption;
    }
  }
}

TEST(InfoListViews, ViewsChangeNothing) {
  TInfoList list;
  MakeVaried(list);
  // The image includes the comments as stored, so a view that rewrote a raw comment into notation,
  // as Move does, would show up here.
  const std::string before = ImageOf(list);
  TEventLog log;
  log.Attach(list);
  for (const auto& v : kViews)
    for (int32_t index = -1; index <= list.Count(); ++index) {
      Call(list, v.view, index);
      // The limited call is made too, so that a shorter conversion is held to the same rule.
      Call(list, v.view, index, 5);
    }
  EXPECT_EQ(ImageOf(list), before);
  EXPECT_TRUE(log.Events.empty());
}

}  // namespace
}  // namespace karometto
