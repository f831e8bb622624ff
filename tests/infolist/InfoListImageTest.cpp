#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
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
using testing::ReadFile;
using testing::StoredComments;
using testing::TEntries;
using testing::TEventLog;
using testing::TTempDir;
using testing::WriteFile;
using Strings = std::vector<std::string>;

const std::string kInfoName = "TInfoList\0"s;
const std::string kDataName = "TDataList\0"s;

TEST(InfoListImage, LayoutByteForByte) {
  TInfoList empty;
  const std::string emptyImage = ImageOf(empty);
  EXPECT_EQ(emptyImage, kInfoName + Le(0) + Le(0) + Le(0) + kDataName + Le(0) + Le(0) + Le(0));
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
  EXPECT_EQ(list.ImageSize(), static_cast<int64_t>(ImageOf(list).size()));
}

TEST(InfoListImage, SavedListsLoadBackWithEveryBlockAndComment) {
  TInfoList source;
  MakeInfoList(source, {{"", "empty block"},
                        {"text", ""},
                        {"\0\1\2\xFF"s, "\0binary comment\xFF"s},
                        {"", ""},
                        {std::string(3000, '\x81'), "\x81\x40 wide"}});
  source.SetBinaryOperation(true);
  source.SetDataOption(true);
  source.SetBlockOption(true);
  TMemoryStream stream;
  source.SaveToStream(&stream);
  source.SaveToStream(&stream);  // two images, one after the other
  stream.SetPosition(0);
  TInfoList first, second;
  MakeInfoList(first, {{"replaced", "gone"}});
  first.LoadFromStream(&stream);
  second.LoadFromStream(&stream);
  for (TInfoList* loaded : {&first, &second}) {
    EXPECT_EQ(Entries(*loaded), Entries(source));
    EXPECT_EQ(StoredComments(*loaded), StoredComments(source));
    ExpectInfoInvariants(*loaded);
  }
  EXPECT_EQ(stream.Position(), stream.Size());
  EXPECT_FALSE(first.BinaryOperation()) << "options are not part of the image";
  EXPECT_FALSE(first.DataOption());
  EXPECT_FALSE(first.BlockOption());
}

TEST(InfoListImage, FilesRoundTripAndTheImageIsOnDisk) {
  TTempDir dir;
  TInfoList source;
  MakeInfoList(source, {{"A", "first"}, {"BC", "\x02"}});
  source.SaveToFile(dir / "Ormel.dat");
  EXPECT_EQ(ReadFile(dir / "Ormel.dat"), ImageOf(source));
  source.Add("D", "later");
  source.SaveToFile(dir / "Ormel.dat");  // replaces the file
  TInfoList loaded;
  loaded.LoadFromFile(dir / "Ormel.dat");
  EXPECT_EQ(Entries(loaded), (TEntries{{"A", "first"}, {"BC", "~02~"}, {"D", "later"}}));
  EXPECT_EQ(dir.EntryCount(), 1u) << "no temporary file stays behind";
}

// An image that the loader refuses leaves blocks, comments and options as they were, sends
// one pair of events and leaves the stream as far on as the loader read.
TEST(InfoListImage, RefusedImagesChangeNothing) {
  const std::string comments = ListImage(kDataName, {"c1", "c2"});
  const std::string table = Le(0) + Le(1) + Le(3);
  const struct {
    std::string bytes;
    int64_t position;
    const char* why;
  } kCases[] = {
      {ListImage(kDataName, {std::string(30, 'x')}), 10, "a TDataList image"},
      {"tinfolist\0"s + Le(0) + Le(0) + Le(0) + comments, 10, "names are exact"},
      {"TInfoList "s + Le(0) + Le(0) + Le(0) + comments, 10, "the name ends in a zero byte"},
      {kInfoName + Le(-1) + Le(0) + Le(0) + comments, 18, "negative count"},
      {kInfoName + Le(0) + Le(-1) + Le(0) + comments, 18, "negative size"},
      {kInfoName + Le(2) + Le(3) + table + "ABC" + std::string(21, '\0'), 18,
       "no room for the smallest comment image"},
      {kInfoName + Le(2) + Le(300) + table + "ABC" + comments, 18, "data shorter than the size"},
      {kInfoName + Le(INT32_MAX) + Le(0) + Le(0) + comments, 18, "a count of two billion"},
      {kInfoName + Le(0) + Le(INT32_MAX) + Le(0) + comments, 18, "a size of two billion"},
      {kInfoName + Le(2) + Le(3) + Le(1) + Le(1) + Le(3) + "ABC" + comments, 30,
       "table not from 0"},
      {kInfoName + Le(2) + Le(3) + Le(0) + Le(1) + Le(2) + "ABC" + comments, 30,
       "table not ending at the size"},
      {kInfoName + Le(2) + Le(3) + Le(0) + Le(4) + Le(3) + "ABC" + comments, 30,
       "table decreasing"},
  };
  for (const auto& c : kCases) {
    ASSERT_GE(c.bytes.size(), 44u) << c.why;
    TInfoList list;
    list.SetAllowOverlapping(false);
    list.SetBinaryOperation(true);
    MakeInfoList(list, {{"keep", "k"}, {"me", "\x01"}});
    TEventLog log;
    log.Attach(list);
    TMemoryStream stream;
    Fill(stream, c.bytes);
    list.LoadFromStream(&stream);
    EXPECT_EQ(Entries(list), (TEntries{{"keep", "k"}, {"me", "~01~"}})) << c.why;
    EXPECT_EQ(StoredComments(list), (Strings{"k", "\x01"})) << c.why;
    EXPECT_FALSE(list.AllowOverlapping()) << c.why;
    EXPECT_TRUE(list.BinaryOperation()) << c.why;
    EXPECT_EQ(stream.Position(), c.position) << c.why;
    EXPECT_EQ(log.Pairs(), 1) << c.why;
  }
}

TEST(InfoListImage, FewerThan44BytesAreNotEvenLookedAt) {
  TInfoList empty;
  const std::string image = ImageOf(empty);
  TInfoList list;
  MakeInfoList(list, {{"keep", "k"}});
  TEventLog log;
  log.Attach(list);
  TMemoryStream stream;
  Fill(stream, "xx" + image);
  stream.SetPosition(3);  // 43 bytes left
  list.LoadFromStream(&stream);
  EXPECT_EQ(stream.Position(), 3);
  EXPECT_TRUE(log.Events.empty());
  EXPECT_EQ(Entries(list), (TEntries{{"keep", "k"}}));
  stream.SetPosition(2);  // an image inside a larger stream
  list.LoadFromStream(&stream);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(stream.Position(), stream.Size());
  EXPECT_EQ(log.Pairs(), 1);
}

TEST(InfoListImage, ExtraBytesAfterTheImageStayUnread) {
  TInfoList source;
  MakeInfoList(source, {{"A", "a"}});
  TMemoryStream stream;
  Fill(stream, ImageOf(source) + "tail");
  TInfoList list;
  list.LoadFromStream(&stream);
  EXPECT_EQ(Entries(list), (TEntries{{"A", "a"}}));
  EXPECT_EQ(stream.Position(), stream.Size() - 4);
}

// Whatever the comment image holds, the list ends with one comment per block: missing ones
// are empty, surplus ones go from the end, and a bad image keeps the previous comments.
TEST(InfoListImage, CommentsAreFittedToTheBlocks) {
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

TEST(InfoListImage, LoadingDuplicatesTurnsOverlappingOn) {
  const struct {
    TEntries image;
    bool overlapping;
    const char* why;
  } kCases[] = {
      {{{"A", "c1"}, {"B", "c2"}, {"A", "c3"}}, true, "equal data"},
      {{{"", "c1"}, {"", "c2"}}, true, "two empty blocks"},
      {{{"A", "same"}, {"B", "same"}}, false, "equal comments do not count"},
  };
  for (const auto& c : kCases) {
    TInfoList source;
    MakeInfoList(source, c.image);
    TMemoryStream stream;
    source.SaveToStream(&stream);
    stream.SetPosition(0);
    TInfoList list;
    list.SetAllowOverlapping(false);
    TEventLog log;
    log.Attach(list);
    list.LoadFromStream(&stream);
    EXPECT_EQ(Entries(list), c.image) << c.why << ": nothing is removed";
    EXPECT_EQ(list.AllowOverlapping(), c.overlapping) << c.why;
    EXPECT_EQ(log.Pairs(), 1) << c.why;
  }
}

// A stream that delivers only its first Budget bytes while its size promises more: every
// exact read past them fails.
struct TStingyStream : TMemoryStream {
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

TEST(InfoListImage, RawExportsHoldTheBytesAlone) {
  TTempDir dir;
  TInfoList list;
  MakeInfoList(list, {{"ab", "not written"}, {"", "e"}, {"\0c"s, "c"}});
  list.WriteDataToFile(dir / "all");
  EXPECT_EQ(ReadFile(dir / "all"), "ab\0c"s);
  list.SaveDataToFile(2, dir / "one");
  EXPECT_EQ(ReadFile(dir / "one"), "\0c"s);
  list.SaveDataToFile(1, dir / "empty");
  EXPECT_TRUE(std::filesystem::exists(dir / "empty"));
  EXPECT_EQ(ReadFile(dir / "empty"), "");
  TMemoryStream stream;
  Fill(stream, "head");
  stream.SetPosition(4);
  list.WriteDataToStream(&stream);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(stream.Memory()), stream.Size()), "headab\0c"s);
  TInfoList none;
  none.WriteDataToFile(dir / "none");
  EXPECT_EQ(std::filesystem::file_size(dir / "none"), 0u);
  EXPECT_EQ(dir.EntryCount(), 4u);
}

TEST(InfoListImage, FileErrorsNameThePathAndChangeNothing) {
  TTempDir dir;
  TInfoList list;
  MakeInfoList(list, {{"keep", "k"}});
  TEventLog log;
  log.Attach(list);
  const auto missing = dir / "missing";
  try {
    list.LoadFromFile(missing);
    FAIL() << "loaded a missing file";
  } catch (const EFOpenError& e) {
    EXPECT_NE(std::string(e.what()).find(missing.string()), std::string::npos) << e.what();
  }
  EXPECT_THROW(list.ImportFromFile(missing, 5000, 7), EFOpenError) << "even with bad parameters";
  try {
    list.SaveToFile(dir / "no-folder" / "list.dat");
    FAIL() << "saved into a missing folder";
  } catch (const EFCreateError& e) {
    EXPECT_NE(std::string(e.what()).find("no-folder"), std::string::npos) << e.what();
  }
  EXPECT_THROW(list.WriteDataToFile(dir / "no-folder" / "data"), EFCreateError);
  EXPECT_THROW(list.SaveDataToFile(0, dir / "no-folder" / "block"), EFCreateError);
  EXPECT_EQ(Entries(list), (TEntries{{"keep", "k"}}));
  EXPECT_TRUE(log.Events.empty());
  EXPECT_EQ(dir.EntryCount(), 0u);
}

// A list whose writing fails half-way, as on a full disk.
struct TFailingList : TInfoList {
  void SaveToStream(TStream* Stream) override {
    Stream->WriteBuffer("half", 4);
    throw EWriteError("No space left on device");
  }
  void WriteDataToStream(TStream* Stream) override { SaveToStream(Stream); }
};

TEST(InfoListImage, AFailedSaveKeepsThePreviousFile) {
  TTempDir dir;
  WriteFile(dir / "Ormel.dat", "previous");
  TFailingList list;
  EXPECT_THROW(list.SaveToFile(dir / "Ormel.dat"), EWriteError);
  EXPECT_EQ(ReadFile(dir / "Ormel.dat"), "previous");
  EXPECT_EQ(dir.EntryCount(), 1u) << "no temporary file stays behind";
  EXPECT_THROW(list.WriteDataToFile(dir / "Ormel.dat"), EWriteError);
  EXPECT_EQ(ReadFile(dir / "Ormel.dat"), "previous");
  EXPECT_THROW(list.SaveToFile(dir / "new.dat"), EWriteError);
  EXPECT_FALSE(std::filesystem::exists(dir / "new.dat")) << "a failed save creates nothing";
  EXPECT_EQ(dir.EntryCount(), 1u);
}

std::vector<int32_t> Sizes(const TInfoList& List) {
  std::vector<int32_t> sizes;
  for (int32_t i = 0; i < List.Count(); ++i) sizes.push_back(List.GetBlock(i).Size);
  return sizes;
}

// Block k of an import is commented with its number; the cut never separates CR from
// what follows it, nor a lead byte from its second byte.
TEST(InfoListImport, CutsTheStreamIntoNumberedBlocks) {
  const std::string plain(3000, 'x');
  std::string cr = plain;
  cr[1023] = '\r';
  std::string lead = plain;
  lead[1023] = '\x81';
  const struct {
    std::string bytes;
    int32_t count;
    int32_t length;
    std::vector<int32_t> sizes;
    int64_t position;
    const char* why;
  } kCases[] = {
      {plain, -1, 1024, {1024, 1024, 952}, 3000, "as many blocks as needed"},
      {plain, 2, 1024, {1024, 1024}, 2048, "at most two: the rest stays unread"},
      {plain, 1024, 1024, {1024, 1024, 952}, 3000, "fewer than asked"},
      {plain, 0, 1024, {3000}, 3000, "one block of everything"},
      {plain, -1, 262144, {3000}, 3000, "the longest chunk"},
      {cr, -1, 1024, {1025, 1024, 951}, 3000, "CR keeps what follows it"},
      {lead, -1, 1024, {1025, 1024, 951}, 3000, "a lead byte keeps its second byte"},
      {cr, 1, 1024, {1024}, 1024, "the last block takes no extra byte"},
      {std::string(2048, '\r'), -1, 1024, {1025, 1023}, 2048, "later blocks come out shorter"},
  };
  for (const auto& c : kCases) {
    TInfoList list;
    MakeInfoList(list, {{"old", "old"}});
    TMemoryStream stream;
    stream.WriteBuffer(c.bytes.data(), static_cast<int64_t>(c.bytes.size()));  // at the end
    list.ImportFromStream(&stream, c.count, c.length);
    EXPECT_EQ(Sizes(list), c.sizes) << c.why;
    std::string joined;
    for (int32_t k = 0; k < list.Count(); ++k) {
      const TInfoBlock block = list.GetBlock(k);
      joined += BytesOf({block.Data, block.Size});
      EXPECT_EQ(block.Comment, std::to_string(k)) << c.why;
    }
    EXPECT_EQ(joined, c.bytes.substr(0, joined.size())) << c.why;
    EXPECT_EQ(stream.Position(), c.position) << c.why;
    ExpectInfoInvariants(list);
  }
}

TEST(InfoListImport, ParametersOutOfRangeDoNothingAtAll) {
  const struct {
    int32_t count, length;
  } kCases[] = {{1025, 1024}, {-2, 1024}, {1, 1000}, {1, 1023}, {1, 0},
                {1, 263168}, {0, 0},     {0, 1000}, {-1, -1024}};
  for (const auto& c : kCases) {
    TInfoList list;
    MakeInfoList(list, {{"keep", "k"}});
    TEventLog log;
    log.Attach(list);
    TMemoryStream stream;
    Fill(stream, std::string(3000, 'x'));
    list.ImportFromStream(&stream, c.count, c.length);
    EXPECT_EQ(Entries(list), (TEntries{{"keep", "k"}})) << c.count << " " << c.length;
    EXPECT_TRUE(log.Events.empty()) << c.count << " " << c.length;
  }
}

TEST(InfoListImport, EventsAndRefusedDuplicates) {
  TInfoList list;
  list.SetAllowOverlapping(false);
  MakeInfoList(list, {{"old", "o"}});
  TEventLog log;
  log.Attach(list);
  TMemoryStream stream;
  Fill(stream, std::string(1024, 'A') + std::string(1024, 'A') + std::string(1024, 'B'));
  list.ImportFromStream(&stream, -1, 1024);
  EXPECT_EQ(Entries(list), (TEntries{{std::string(1024, 'A'), "0"}, {std::string(1024, 'B'), "2"}}))
      << "a refused block leaves its number out";
  EXPECT_EQ(log.Pairs(), 3) << "one pair for Clear, one per block added";

  TMemoryStream empty;
  log.Clear();
  list.ImportFromStream(&empty, -1, 1024);
  EXPECT_EQ(list.Count(), 0);
  ExpectInfoInvariants(list);
  EXPECT_EQ(log.Pairs(), 1) << "an empty stream still clears the list";
}

TEST(InfoListImport, FromAFile) {
  TTempDir dir;
  WriteFile(dir / "plain.txt", std::string(1500, 'y') + "\r\n");
  TInfoList list;
  list.ImportFromFile(dir / "plain.txt", -1, 1024);
  EXPECT_EQ(Sizes(list), (std::vector<int32_t>{1024, 478}));
  EXPECT_EQ(list.GetBlock(1).Comment, "1");
}

}  // namespace
}  // namespace karometto
