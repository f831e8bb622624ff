// What both lists do alike with their images, raw exports and the chunked import. Each
// test runs for TDataList and for TInfoList (ListTypes.h); the layout of each image, and
// what TInfoList does with the comments in it, are tested with each list.
#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <filesystem>
#include <string>
#include <type_traits>
#include <vector>

#include "lists/ListTypes.h"
#include "platform/Exceptions.h"
#include "platform/MemoryStream.h"
#include "support/TempDir.h"

namespace karometto::testing {
namespace {

using namespace std::string_literals;

template <class L>
class ListImage : public ::testing::Test {};
TYPED_TEST_SUITE(ListImage, TBothLists, TListNames);

template <class L>
class ListImport : public ::testing::Test {};
TYPED_TEST_SUITE(ListImport, TBothLists, TListNames);

// The name field of a list's image, and what follows its blocks: TInfoList's comment list.
template <class L>
std::string NameOf() {
  return TListType<L>::kName + "\0"s;
}
template <class L>
std::string TailOf(const Strings& Blocks) {
  if constexpr (std::is_same_v<L, TInfoList>) {
    Strings comments;
    for (const std::string& block : Blocks) comments.push_back(CommentOf(block));
    return karometto::testing::ListImage("TDataList\0"s, comments);
  } else {
    return "";
  }
}

TYPED_TEST(ListImage, SavedListsLoadBackWithEveryBlock) {
  using T = TListType<TypeParam>;
  TypeParam source;
  Fill(source, {"", "text", "\0\1\2\xFF"s, "", std::string(3000, '\x81')});
  source.SetBinaryOperation(true);
  source.SetDataOption(true);
  TMemoryStream stream;
  source.SaveToStream(&stream);
  source.SaveToStream(&stream);  // two images, one after the other
  stream.SetPosition(0);
  TypeParam first, second;
  Fill(first, {"replaced"});
  first.LoadFromStream(&stream);
  second.LoadFromStream(&stream);
  for (TypeParam* loaded : {&first, &second}) {
    EXPECT_EQ(T::Blocks(*loaded), T::Blocks(source));
    T::ExpectInvariants(*loaded);
  }
  EXPECT_EQ(stream.Position(), stream.Size());
  EXPECT_FALSE(first.BinaryOperation()) << "options are not part of the image";
  EXPECT_FALSE(first.DataOption());
}

TYPED_TEST(ListImage, FilesRoundTripAndTheImageIsOnDisk) {
  using T = TListType<TypeParam>;
  TTempDir dir;
  TypeParam source;
  Fill(source, {"A", "BC"});
  source.SaveToFile(dir / "list.dat");
  EXPECT_EQ(ReadFile(dir / "list.dat"), ImageOf(source));
  source.AddData(T::Block("D"));
  source.SaveToFile(dir / "list.dat");  // replaces the file
  TypeParam loaded;
  loaded.LoadFromFile(dir / "list.dat");
  EXPECT_EQ(T::Blocks(loaded), (Strings{"A", "BC", "D"}));
  EXPECT_EQ(dir.EntryCount(), 1u) << "no temporary file stays behind";
}

// An image that the loader refuses leaves the blocks and the options as they were, sends
// one pair of events and leaves the stream as far on as the loader read.
TYPED_TEST(ListImage, RefusedImagesChangeNothing) {
  using T = TListType<TypeParam>;
  using TOther = std::conditional_t<std::is_same_v<TypeParam, TDataList>, TInfoList, TDataList>;
  const std::string name = NameOf<TypeParam>();
  const std::string tail = TailOf<TypeParam>({"A", "BC"});
  const std::string table = Le(0) + Le(1) + Le(3);
  std::string lower = name;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string blank = name;
  blank[9] = ' ';
  TOther other;
  Fill(other, {std::string(30, 'x'), "y"});
  const struct {
    std::string bytes;
    int64_t position;
    const char* why;
  } kCases[] = {
      {ImageOf(other), 10, "the other list's image"},
      {lower + Le(0) + Le(0) + Le(0) + tail, 10, "names are exact"},
      {blank + Le(0) + Le(0) + Le(0) + tail, 10, "the name ends in a zero byte"},
      {name + Le(-1) + Le(0) + Le(0) + tail, 18, "negative count"},
      {name + Le(0) + Le(-1) + Le(0) + tail, 18, "negative size"},
      {name + Le(1) + Le(-2) + Le(0) + Le(-2) + "ABC" + tail, 18, "negative size in the table"},
      {name + Le(2) + Le(300) + table + "ABC" + tail, 18, "data shorter than the size"},
      {name + Le(100) + Le(3) + table + "ABC" + tail, 18, "a table shorter than the count"},
      {name + Le(INT32_MAX) + Le(0) + Le(0) + "12345678" + tail, 18, "a count of two billion"},
      {name + Le(0) + Le(INT32_MAX) + Le(0) + tail, 18, "a size of two billion"},
      {name + Le(2) + Le(3) + Le(1) + Le(1) + Le(3) + "ABC" + tail, 30, "a table not from 0"},
      {name + Le(2) + Le(3) + Le(0) + Le(1) + Le(2) + "ABC" + tail, 30,
       "a table not ending at the size"},
      {name + Le(2) + Le(3) + Le(0) + Le(4) + Le(3) + "ABC" + tail, 30, "a decreasing table"},
  };
  for (const auto& c : kCases) {
    ASSERT_GE(static_cast<int64_t>(c.bytes.size()), T::kSmallestImage) << c.why;
    TypeParam list;
    list.SetAllowOverlapping(false);
    list.SetBinaryOperation(true);
    Fill(list, {"keep", "me"});
    TEventLog log;
    log.Attach(list);
    TMemoryStream stream;
    Fill(stream, c.bytes);
    list.LoadFromStream(&stream);
    EXPECT_EQ(T::Blocks(list), (Strings{"keep", "me"})) << c.why;
    T::ExpectInvariants(list);
    EXPECT_FALSE(list.AllowOverlapping()) << c.why;
    EXPECT_TRUE(list.BinaryOperation()) << c.why;
    EXPECT_EQ(stream.Position(), c.position) << c.why;
    EXPECT_EQ(log.Pairs(), 1) << c.why;
  }
}

TYPED_TEST(ListImage, FewerBytesThanTheSmallestImageAreNotEvenLookedAt) {
  using T = TListType<TypeParam>;
  TypeParam empty;
  const std::string image = ImageOf(empty);
  ASSERT_EQ(static_cast<int64_t>(image.size()), T::kSmallestImage);
  TypeParam list;
  Fill(list, {"keep"});
  TEventLog log;
  log.Attach(list);
  TMemoryStream stream;
  Fill(stream, "xx" + image);
  stream.SetPosition(3);  // one byte too few left
  list.LoadFromStream(&stream);
  EXPECT_EQ(stream.Position(), 3);
  EXPECT_TRUE(log.Events.empty());
  EXPECT_EQ(T::Blocks(list), (Strings{"keep"}));
  stream.SetPosition(2);  // an image inside a larger stream
  list.LoadFromStream(&stream);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(stream.Position(), stream.Size());
  EXPECT_EQ(log.Pairs(), 1);
}

TYPED_TEST(ListImage, ExtraBytesAfterTheImageStayUnread) {
  using T = TListType<TypeParam>;
  TypeParam source;
  Fill(source, {"A"});
  TMemoryStream stream;
  Fill(stream, ImageOf(source) + "tail");
  TypeParam list;
  list.LoadFromStream(&stream);
  EXPECT_EQ(T::Blocks(list), (Strings{"A"}));
  EXPECT_EQ(stream.Position(), stream.Size() - 4);
}

TYPED_TEST(ListImage, LoadingDuplicatesTurnsOverlappingOn) {
  using T = TListType<TypeParam>;
  const struct {
    Strings image;
    bool overlapping;
    const char* why;
  } kCases[] = {
      {{"A", "B", "A"}, true, "equal data"},
      {{"", ""}, true, "two empty blocks"},
      {{"A", "B"}, false, "no duplicates: the option stays off"},
  };
  for (const auto& c : kCases) {
    TypeParam source;
    Fill(source, c.image);
    TMemoryStream stream;
    source.SaveToStream(&stream);
    stream.SetPosition(0);
    TypeParam list;
    list.SetAllowOverlapping(false);
    TEventLog log;
    log.Attach(list);
    list.LoadFromStream(&stream);
    EXPECT_EQ(T::Blocks(list), c.image) << c.why << ": nothing is removed";
    EXPECT_EQ(list.AllowOverlapping(), c.overlapping) << c.why;
    EXPECT_EQ(log.Pairs(), 1) << c.why;
  }
}

TYPED_TEST(ListImage, RawExportsHoldTheBytesAlone) {
  TTempDir dir;
  TypeParam list;
  Fill(list, {"ab", "", "\0c"s});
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
  TypeParam none;
  none.WriteDataToFile(dir / "none");
  EXPECT_EQ(std::filesystem::file_size(dir / "none"), 0u);
  EXPECT_EQ(dir.EntryCount(), 4u);
}

TYPED_TEST(ListImage, FileErrorsNameThePathAndChangeNothing) {
  using T = TListType<TypeParam>;
  TTempDir dir;
  TypeParam list;
  Fill(list, {"keep"});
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
  EXPECT_EQ(T::Blocks(list), (Strings{"keep"}));
  EXPECT_TRUE(log.Events.empty());
  EXPECT_EQ(dir.EntryCount(), 0u);
}

// A list whose writing fails half-way, as on a full disk.
template <class L>
struct TFailingList : L {
  void SaveToStream(TStream* Stream) override {
    Stream->WriteBuffer("half", 4);
    throw EWriteError("No space left on device");
  }
  void WriteDataToStream(TStream* Stream) override { SaveToStream(Stream); }
};

TYPED_TEST(ListImage, AFailedSaveKeepsThePreviousFile) {
  TTempDir dir;
  WriteFile(dir / "list.dat", "previous");
  TFailingList<TypeParam> list;
  EXPECT_THROW(list.SaveToFile(dir / "list.dat"), EWriteError);
  EXPECT_EQ(ReadFile(dir / "list.dat"), "previous");
  EXPECT_EQ(dir.EntryCount(), 1u) << "no temporary file stays behind";
  EXPECT_THROW(list.WriteDataToFile(dir / "list.dat"), EWriteError);
  EXPECT_EQ(ReadFile(dir / "list.dat"), "previous");
  EXPECT_THROW(list.SaveToFile(dir / "new.dat"), EWriteError);
  EXPECT_FALSE(std::filesystem::exists(dir / "new.dat")) << "a failed save creates nothing";
  EXPECT_EQ(dir.EntryCount(), 1u);
}

// The cut never separates CR from what follows it, nor a lead byte from its second byte.
TYPED_TEST(ListImport, CutsTheStreamIntoBlocks) {
  using T = TListType<TypeParam>;
  const std::string plain(2500, 'x');
  const std::string longer(3000, 'x');
  std::string cr = plain;
  cr[1023] = '\r';
  std::string lead = plain;
  lead[1023] = '\x81';
  std::string leadPair = plain;  // 81 81: the second is the trail of the first, no extra byte
  leadPair[1022] = leadPair[1023] = '\x81';
  const struct {
    std::string bytes;
    int32_t count;
    int32_t length;
    std::vector<int32_t> sizes;
    int64_t position;
    const char* why;
  } kCases[] = {
      {plain, -1, 1024, {1024, 1024, 452}, 2500, "as many blocks as needed"},
      {longer, -1, 1024, {1024, 1024, 952}, 3000, "as many blocks as needed, again"},
      {plain, 2, 1024, {1024, 1024}, 2048, "at most two: the rest stays unread"},
      {plain, 5, 1024, {1024, 1024, 452}, 2500, "fewer than asked"},
      {longer, 1024, 1024, {1024, 1024, 952}, 3000, "far fewer than asked"},
      {plain, 0, 1024, {2500}, 2500, "one block of everything"},
      {plain, -1, 2048, {2048, 452}, 2500, "longer chunks"},
      {longer, -1, 262144, {3000}, 3000, "the longest chunk"},
      {cr, -1, 1024, {1025, 1024, 451}, 2500, "CR keeps what follows it"},
      {lead, -1, 1024, {1025, 1024, 451}, 2500, "a lead byte keeps its second byte"},
      {leadPair, -1, 1024, {1024, 1024, 452}, 2500,
       "a lead byte run of even length ends in a trail byte"},
      {cr, 1, 1024, {1024}, 1024, "the last block takes no extra byte"},
      {std::string(2048, '\r'), -1, 1024, {1025, 1023}, 2048, "later blocks come out shorter"},
  };
  for (const auto& c : kCases) {
    TypeParam list;
    Fill(list, {"old"});
    TMemoryStream stream;
    stream.WriteBuffer(c.bytes.data(), static_cast<int64_t>(c.bytes.size()));  // at the end
    list.ImportFromStream(&stream, c.count, c.length);
    EXPECT_EQ(Sizes(list), c.sizes) << c.why;
    std::string joined;
    for (int32_t k = 0; k < list.Count(); ++k) {
      const auto block = T::View(list, k);
      joined += BytesOf({block.Data, block.Size});
    }
    EXPECT_EQ(joined, c.bytes.substr(0, joined.size())) << c.why;
    EXPECT_EQ(stream.Position(), c.position) << c.why;
    T::ExpectInvariants(list);
  }
}

TYPED_TEST(ListImport, ParametersOutOfRangeDoNothingAtAll) {
  using T = TListType<TypeParam>;
  const struct {
    int32_t count, length;
  } kCases[] = {{1025, 1024}, {-2, 1024}, {1, 1000}, {1, 1023}, {1, 0},
                {1, 263168},  {0, 0},     {0, 1000}, {-1, -1024}};
  for (const auto& c : kCases) {
    TypeParam list;
    Fill(list, {"keep"});
    TEventLog log;
    log.Attach(list);
    TMemoryStream stream;
    Fill(stream, std::string(3000, 'x'));
    list.ImportFromStream(&stream, c.count, c.length);
    EXPECT_EQ(T::Blocks(list), (Strings{"keep"})) << c.count << " " << c.length;
    EXPECT_TRUE(log.Events.empty()) << c.count << " " << c.length;
  }
}

TYPED_TEST(ListImport, EventsAndRefusedDuplicates) {
  using T = TListType<TypeParam>;
  TypeParam list;
  list.SetAllowOverlapping(false);
  Fill(list, {"old"});
  TEventLog log;
  log.Attach(list);
  TMemoryStream stream;
  Fill(stream, std::string(1024, 'A') + std::string(1024, 'A') + std::string(1024, 'B'));
  list.ImportFromStream(&stream, -1, 1024);
  EXPECT_EQ(Sizes(list), (std::vector<int32_t>{1024, 1024}));
  EXPECT_EQ(list.IndexOfData(T::Block(std::string(1024, 'B'))), 1)
      << "the repeated chunk is refused";
  EXPECT_EQ(log.Pairs(), 3) << "one pair for Clear, one per block added";

  TMemoryStream empty;
  log.Clear();
  list.ImportFromStream(&empty, -1, 1024);
  EXPECT_EQ(list.Count(), 0);
  T::ExpectInvariants(list);
  EXPECT_EQ(log.Pairs(), 1) << "an empty stream still clears the list";
}

TYPED_TEST(ListImport, FromAFile) {
  TTempDir dir;
  WriteFile(dir / "plain.txt", std::string(1500, 'y') + "\r\n");
  TypeParam list;
  list.ImportFromFile(dir / "plain.txt", -1, 1024);
  EXPECT_EQ(Sizes(list), (std::vector<int32_t>{1024, 478}));
}

}  // namespace
}  // namespace karometto::testing
