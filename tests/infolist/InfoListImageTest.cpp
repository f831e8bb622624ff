/*
 * Checks the byte image that a TInfoList saves and the state a list is left in after loading
 * images that are whole, damaged or cut short. An image is two list images in a row, the blocks
 * and then their comments, so damage in the second half can cost the new comments while the new
 * blocks are taken. Damaged images are put together by hand from Le() and ListImage(). Event logs
 * are attached once the list is filled, so they hold only what the load raises. The last test
 * turns to import and the numbers it writes as comments.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "infolist/InfoList.h"
#include "infolist/InfoListTestSupport.h"
#include "platform/Exceptions.h"
#include "platform/MemoryStream.h"
#include "support/TempDir.h"

namespace karometto {
namespace {

using namespace std::string_literals;
using testing::Entries;
using testing::ExpectInfoInvariants;
using testing::Fill;
using testing::ImageOf;
using testing::Le;
using testing::ListImage;
using testing::MakeInfoList;
using testing::StoredComments;
using testing::TEntries;
using testing::TEventLog;
using testing::TTempDir;
using testing::WriteFile;
using Strings = std::vector<std::string>;

// The s suffix keeps the closing zero byte, which belongs to the image: each name takes 10 bytes.
const std::string kInfoName = "TInfoList\0"s;
const std::string kDataName = "TDataList\0"s;

TEST(InfoListImage, LayoutByteForByte) {
  TInfoList empty;
  const std::string emptyImage = ImageOf(empty);
  EXPECT_EQ(emptyImage, kInfoName + Le(0) + Le(0) + Le(0) + kDataName + Le(0) + Le(0) + Le(0));
  // Each half has 10 bytes of name, 4 of count, 4 of size and one 4-byte offset, as the table has
  // one entry more than there are items: 2 * 22 = 44.
  EXPECT_EQ(emptyImage.size(), 44u);
  EXPECT_EQ(empty.ImageSize(), 44);

  TInfoList one;
  MakeInfoList(one, {{"abc", "x"}});
  const std::string image = ImageOf(one);
  EXPECT_EQ(image, "\x54\x49\x6E\x66\x6F\x4C\x69\x73\x74\x00"
                   "\x01\x00\x00\x00" "\x03\x00\x00\x00" "\x00\x00\x00\x00\x03\x00\x00\x00"
                   "\x61\x62\x63"
                   "\x54\x44\x61\x74\x61\x4C\x69\x73\x74\x00"
                   "\x01\x00\x00\x00" "\x01\x00\x00\x00" "\x00\x00\x00\x00\x01\x00\x00\x00"
                   "\x78"s);
  // The block's half takes 10 + 4 + 4 + 8 + 3 = 29 bytes, the comment's half 10 + 4 + 4 + 8 + 1 =
  // 27.
  EXPECT_EQ(image.size(), 56u);
  EXPECT_EQ(one.ImageSize(), 56);
}

TEST(InfoListImage, CommentsAreStoredAsTheirBytes) {
  TInfoList list;
  MakeInfoList(list, {{"A", "\x01"}, {"B", ""}, {"", "c"}});
  EXPECT_EQ(ImageOf(list), ListImage(kInfoName, {"A", "B", ""}) +
                               ListImage(kDataName, {"\x01", "", "c"}));
  list.Move(0, 2);  // the moved block's comment is stored in notation from now on
  EXPECT_EQ(ImageOf(list), ListImage(kInfoName, {"B", "", "A"}) +
                               ListImage(kDataName, {"", "c", "~01~"}));
  // ImageSize has to count the moved comment as it is now stored, four bytes instead of one: 36 +
  // 39 = 75.
  EXPECT_EQ(list.ImageSize(), static_cast<int64_t>(ImageOf(list).size()));
}

// The comments come back byte for byte, and BlockOption is not part of the image either.
TEST(InfoListImage, SavedListsLoadBackWithEveryComment) {
  TInfoList source;
  MakeInfoList(source, {{"", "empty block"},
                        {"text", ""},
                        {"\0\1\2\xFF"s, "\0binary comment\xFF"s},
                        {std::string(3000, '\x81'), "\x81\x40 wide"}});
  source.SetBlockOption(true);
  TMemoryStream stream;
  source.SaveToStream(&stream);
  // Saving leaves the position behind the image, so the load needs this rewind.
  stream.SetPosition(0);
  TInfoList loaded;
  MakeInfoList(loaded, {{"replaced", "gone"}});
  loaded.LoadFromStream(&stream);
  EXPECT_EQ(Entries(loaded), Entries(source));
  // Entries() shows comments converted, 0x01 as ~01~ for example, so the raw bytes need a
  // comparison of their own.
  EXPECT_EQ(StoredComments(loaded), StoredComments(source));
  ExpectInfoInvariants(loaded);
  EXPECT_FALSE(loaded.BlockOption()) << "options are not part of the image";
}

// The blocks' image is refused when the rest of the stream cannot hold the smallest
// comment image behind their data; the comments stay byte for byte.
TEST(InfoListImage, AnImageWithoutRoomForItsCommentsIsRefused) {
  // Offsets 0, 1, 3 describe blocks of one and two bytes. The 21 bytes put behind their data are
  // one short of the smallest comment image, 10 + 4 + 4 + 4 = 22.
  const std::string table = Le(0) + Le(1) + Le(3);
  TInfoList list;
  MakeInfoList(list, {{"keep", "k"}, {"me", "\x01"}});
  TEventLog log;
  log.Attach(list);
  TMemoryStream stream;
  Fill(stream, kInfoName + Le(2) + Le(3) + table + "ABC" + std::string(21, '\0'));
  list.LoadFromStream(&stream);
  EXPECT_EQ(StoredComments(list), (Strings{"k", "\x01"}));
  EXPECT_EQ(Entries(list), (TEntries{{"keep", "k"}, {"me", "~01~"}}));
  // 18 is the end of name, count and size: the load gives up before the offset table, without an
  // exception.
  EXPECT_EQ(stream.Position(), 18);
  EXPECT_EQ(log.Pairs(), 1);
}

// Whatever the comment image holds, the list ends with one comment per block: missing ones
// are empty, surplus ones go from the end, and a bad image keeps the previous comments.
TEST(InfoListImage, CommentsAreFittedToTheBlocks) {
  // Previous comments are fitted from the end: two blocks keep p0 and p1, four get an empty one
  // behind p2. The damaged table has offsets 0, 2, 1, which fall; the image that is cut short
  // promises 50 bytes and holds 5.
  const struct {
    Strings blocks;
    std::string comments;
    Strings expected;
    const char* why;
  } kCases[] = {
      {{"A", "B", "C"}, ListImage(kDataName, {"a"}), {"a", "", ""}, "fewer comments"},
      {{"A"}, ListImage(kDataName, {"a", "b", "c"}), {"a"}, "more comments"},
      {{"A", "B"}, ListImage(kDataName, {}), {"", ""}, "no comments"},
      {{}, ListImage(kDataName, {"a"}), {}, "a comment without block"},
      {{"A", "B"}, ListImage("TDataLisX\0"s, {"a", "b"}), {"p0", "p1"},
       "a damaged name keeps the previous comments"},
      {{"A", "B", "C", "D"}, ListImage("TDataLisX\0"s, {"a"}), {"p0", "p1", "p2", ""},
       "previous comments fitted to more blocks"},
      {{"A", "B"}, kDataName + Le(2) + Le(2) + Le(0) + Le(2) + Le(1) + "ab", {"p0", "p1"},
       "a damaged comment table"},
      {{"A"}, kDataName + Le(1) + Le(50) + Le(0) + Le(50) + "short", {"p0"},
       "a comment image that is cut short"},
      {{"A"}, kInfoName + Le(0) + Le(0) + Le(0), {"p0"}, "a TInfoList image as comments"},
  };
  for (const auto& c : kCases) {
    TInfoList list;
    MakeInfoList(list, {{"x", "p0"}, {"y", "p1"}, {"z", "p2"}});
    TEventLog log;
    log.Attach(list);
    TMemoryStream stream;
    Fill(stream, ListImage(kInfoName, c.blocks) + c.comments);
    list.LoadFromStream(&stream);
    EXPECT_EQ(testing::Blocks(list.Comments()), c.expected) << c.why;
    std::vector<std::string> blocks;
    for (const auto& entry : Entries(list)) blocks.push_back(entry.first);
    EXPECT_EQ(blocks, c.blocks) << c.why;
    ExpectInfoInvariants(list);
    EXPECT_EQ(log.Pairs(), 1) << c.why;
  }
}

TEST(InfoListImage, EqualCommentsDoNotTurnOverlappingOn) {
  TInfoList source;
  MakeInfoList(source, {{"A", "same"}, {"B", "same"}});
  TMemoryStream stream;
  source.SaveToStream(&stream);
  stream.SetPosition(0);
  TInfoList list;
  list.SetAllowOverlapping(false);
  list.LoadFromStream(&stream);
  // Duplicates are refused for blocks here, yet both equal comments have to survive, or a block
  // would lose its own.
  EXPECT_EQ(Entries(list), (TEntries{{"A", "same"}, {"B", "same"}}));
  EXPECT_FALSE(list.AllowOverlapping());
}

// A stream that delivers only its first Budget bytes while its size promises more: every
// exact read past them fails.
struct TStingyStream : TMemoryStream {
  // Bytes still to be delivered; at 0 each read comes back empty.
  int64_t Budget = 0;
  int64_t Read(void* Buffer, int64_t Count) override {
    const int64_t got = TMemoryStream::Read(Buffer, std::min(Count, Budget));
    Budget -= got;
    return got;
  }
};

// A read error passes on without OnChanged and leaves the list consistent: as it was, or
// empty.
TEST(InfoListImage, AReadErrorLeavesTheListAsItWasOrEmpty) {
  TInfoList source;
  MakeInfoList(source, {{"A", "a"}, {"BC", "b"}});
  const std::string image = ImageOf(source);
  // 10 + 8 + 12 + 3 bytes for the blocks, 10 + 8 + 12 + 2 for the comments. The parts end at 10,
  // 18, 30, 33, 43, 51, 63 and 65, and one budget below falls inside each.
  ASSERT_EQ(image.size(), 33u + 32u);
  const struct {
    int64_t budget;
    const char* why;
  } kCases[] = {
      {5, "inside the name"},          {15, "inside count and size"},
      {25, "inside the offset table"}, {31, "inside the data"},
      {38, "inside the comment name"}, {48, "inside the comment count"},
      {56, "inside the comment table"}, {64, "inside the comment bytes"},
  };
  for (const auto& c : kCases) {
    TInfoList list;
    MakeInfoList(list, {{"old", "o"}});
    TEventLog log;
    log.Attach(list);
    TStingyStream stream;
    Fill(stream, image);
    stream.Budget = c.budget;
    EXPECT_THROW(list.LoadFromStream(&stream), EReadError) << c.why;
    const TEntries after = Entries(list);
    EXPECT_TRUE(after == (TEntries{{"old", "o"}}) || after.empty())
        << c.why << ": " << ::testing::PrintToString(after);
    ExpectInfoInvariants(list);
    EXPECT_EQ(log.Events, (Strings{"change@1"})) << c.why;
  }
}

// Block k of an import is commented with its number, also when the blocks before it were
// refused as duplicates.
TEST(InfoListImport, BlocksAreCommentedWithTheirNumbers) {
  TTempDir dir;
  WriteFile(dir / "plain.txt", std::string(3000, 'x'));
  TInfoList list;
  MakeInfoList(list, {{"old", "old"}});
  // The 3000 bytes give blocks of 1024, 1024 and 952. The first two are equal and both stay, as
  // duplicates are still allowed here.
  list.ImportFromFile(dir / "plain.txt", -1, 1024);
  EXPECT_EQ(StoredComments(list), (Strings{"0", "1", "2"}));

  list.SetAllowOverlapping(false);
  TMemoryStream stream;
  Fill(stream, std::string(1024, 'A') + std::string(1024, 'A') + std::string(1024, 'B'));
  list.ImportFromStream(&stream, -1, 1024);
  // The second block repeats the first and is refused, but the numbering goes on, so the B block
  // is 2 and not 1.
  EXPECT_EQ(Entries(list), (TEntries{{std::string(1024, 'A'), "0"}, {std::string(1024, 'B'), "2"}}))
      << "a refused block leaves its number out";
  ExpectInfoInvariants(list);
}

}  // namespace
}  // namespace karometto
