/*
 * Pins down the binary image of a TDataList, the raw file exports, the cutting of a stream into
 * blocks and the text form of a list. Image tests build their bytes by hand from kName and Le or
 * take them from a real save, load them through a TMemoryStream, then compare the blocks, the
 * stream position and the events that TEventLog counted. The position matters as much as the
 * blocks, because an image can sit inside a larger stream and the next reader goes on from there.
 * File tests work in a temporary folder and also check what is left in it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "datalist/DataList.h"
#include "datalist/ListTestSupport.h"
#include "platform/Exceptions.h"
#include "platform/MemoryStream.h"
#include "support/TempDir.h"

namespace karometto {
namespace {

using namespace std::string_literals;
using testing::Blocks;
using testing::ExpectInvariants;
using testing::MakeList;
using testing::ReadFile;
using testing::TEventLog;
using testing::TTempDir;
using testing::WriteFile;
using Strings = std::vector<std::string>;

// Gives the four bytes lowest first, the order in which the image stores its integers. The cast to
// unsigned makes the shift drop whole bytes for negative values too, so Le(-2) is FE FF FF FF.
std::string Le(int32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
  return s;
}

// The s suffix keeps the written NUL as part of the name, which makes it 10 bytes long; converted
// from a plain literal, the string would end after 9.
const std::string kName = "TDataList\0"s;

// Built from pointer and length, so that NUL bytes inside the image do not cut it short.
std::string ImageOf(TDataList& List) {
  TMemoryStream stream;
  List.SaveToStream(&stream);
  return std::string(reinterpret_cast<char*>(stream.Memory()), stream.Size());
}

// Writing leaves the position at the end, and LoadFromStream reads from the current position, so
// without the rewind it would find no bytes left.
void Fill(TMemoryStream& Stream, const std::string& Bytes) {
  Stream.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  Stream.SetPosition(0);
}

TEST(DataListImage, LayoutByteForByte) {
  TDataList empty;
  EXPECT_EQ(ImageOf(empty), kName + Le(0) + Le(0) + Le(0));
  EXPECT_EQ(ImageOf(empty).size(), 22u);
  TDataList two;
  MakeList(two, {"A", "BC"});
  const std::string image = ImageOf(two);
  // Count 2, data size 3, then count + 1 offsets: block i runs from offset i to offset i + 1, here
  // 0..1 and 1..3. The sum is 10 + 4 + 4 + 12 + 3 = 33 bytes; an empty list still has its one
  // offset, hence 22.
  EXPECT_EQ(image, kName + Le(2) + Le(3) + Le(0) + Le(1) + Le(3) + "ABC");
  EXPECT_EQ(image.size(), 33u);
}

TEST(DataListImage, SavedListsLoadBackWithEveryBlock) {
  TDataList source;
  // Empty blocks repeat an offset in the table, and the NUL and high bytes would be lost by code
  // that treats data as C strings.
  MakeList(source, {"", "text", "\0\1\2\xFF"s, "", std::string(3000, '\x81')});
  source.SetBinaryOperation(true);
  TMemoryStream stream;
  source.SaveToStream(&stream);
  source.SaveToStream(&stream);  // two images, one after the other
  stream.SetPosition(0);
  TDataList first, second;
  // Loading replaces what the list held, so this block must be gone when the blocks are compared.
  first.Add("replaced");
  first.LoadFromStream(&stream);
  second.LoadFromStream(&stream);
  EXPECT_EQ(Blocks(first), Blocks(source));
  EXPECT_EQ(Blocks(second), Blocks(source));
  EXPECT_EQ(stream.Position(), stream.Size());
  EXPECT_FALSE(first.BinaryOperation()) << "options are not part of the image";
  ExpectInvariants(first.Storage());
}

TEST(DataListImage, FilesRoundTripAndTheFormatIsOnDisk) {
  TTempDir dir;
  TDataList source;
  MakeList(source, {"A", "BC"});
  source.SaveToFile(dir / "list.dat");
  EXPECT_EQ(ReadFile(dir / "list.dat"), ImageOf(source));
  TDataList loaded;
  loaded.LoadFromFile(dir / "list.dat");
  EXPECT_EQ(Blocks(loaded), (Strings{"A", "BC"}));
  EXPECT_EQ(dir.EntryCount(), 1u);
}

// A stream that the loader refuses leaves the list as it was, fires the pair of events and
// leaves the stream as far on as the loader read.
TEST(DataListImage, RefusedImagesChangeNothing) {
  const std::string table2 = Le(0) + Le(1) + Le(3);
  const struct {
    std::string bytes;
    // Where the reading must have ended: 10 is after the name, 18 after count and size, 30 after a
    // table of three offsets (18 + 3 * 4).
    int64_t position;
    const char* why;
  } kCases[] = {
      {"TInfoList\0"s + Le(0) + Le(0) + Le(0), 10, "wrong name"},
      {"tdatalist\0"s + Le(0) + Le(0) + Le(0), 10, "names are exact"},
      {kName + Le(-1) + Le(0) + Le(0), 18, "negative count"},
      {kName + Le(0) + Le(-1) + Le(0), 18, "negative size"},
      {kName + Le(2) + Le(3) + table2 + "AB", 18, "data shorter than the size"},
      {kName + Le(2) + Le(3) + Le(0) + Le(1), 18, "table shorter than the count"},
      {kName + Le(INT32_MAX) + Le(0) + Le(0) + "12345678", 18, "a count of two billion"},
      {kName + Le(0) + Le(INT32_MAX) + Le(0), 18, "a size of two billion"},
      {kName + Le(2) + Le(3) + Le(1) + Le(1) + Le(3) + "ABC", 30, "table not from 0"},
      {kName + Le(2) + Le(3) + Le(0) + Le(1) + Le(2) + "ABC", 30, "table not ending at size"},
      {kName + Le(2) + Le(3) + Le(0) + Le(4) + Le(3) + "ABC", 30, "table decreasing"},
      {kName + Le(1) + Le(-2) + Le(0) + Le(-2) + "ABC", 18, "negative size in the table"},
  };
  // A refusal at 18 comes before the table is read. For the count INT32_MAX this matters: count +
  // 1 no longer fits an int32_t, and the table alone would take 8 GiB.
  for (const auto& c : kCases) {
    TDataList list;
    MakeList(list, {"keep", "me"});
    TEventLog log;
    log.Attach(list);
    TMemoryStream stream;
    Fill(stream, c.bytes);
    list.LoadFromStream(&stream);
    EXPECT_EQ(Blocks(list), (Strings{"keep", "me"})) << c.why;
    EXPECT_EQ(stream.Position(), c.position) << c.why;
    EXPECT_EQ(log.Pairs(), 1) << c.why;
  }
}

TEST(DataListImage, FewerThan22BytesAreNotEvenLookedAt) {
  TDataList list;
  list.Add("keep");
  TEventLog log;
  log.Attach(list);
  TMemoryStream stream;
  Fill(stream, "xx" + kName + Le(0) + Le(0) + Le(0));
  // The text is 2 + 22 = 24 bytes long. With fewer bytes left than the smallest image has, the
  // load returns without events and without moving the stream, unlike a refused image, which fires
  // a pair.
  stream.SetPosition(3);  // 21 bytes left
  list.LoadFromStream(&stream);
  EXPECT_EQ(stream.Position(), 3);
  EXPECT_TRUE(log.Events.empty());
  // Now exactly 22 bytes are left, the image of an empty list, so the load succeeds and removes
  // "keep".
  stream.SetPosition(2);
  list.LoadFromStream(&stream);
  EXPECT_EQ(list.Count(), 0) << "an image inside a larger stream";
}

TEST(DataListImage, ExtraBytesAfterTheImageStayUnread) {
  TDataList source;
  MakeList(source, {"A"});
  TMemoryStream stream;
  Fill(stream, ImageOf(source) + "tail");
  TDataList list;
  list.LoadFromStream(&stream);
  EXPECT_EQ(Blocks(list), (Strings{"A"}));
  EXPECT_EQ(stream.Position(), stream.Size() - 4);
}

TEST(DataListImage, LoadingDuplicatesTurnsOverlappingOn) {
  TDataList source;
  MakeList(source, {"A", "A"});
  TMemoryStream stream;
  source.SaveToStream(&stream);
  stream.SetPosition(0);
  TDataList list;
  // Equal blocks in the image win over the option: the load keeps both and switches the option on,
  // rather than dropping one.
  list.SetAllowOverlapping(false);
  list.LoadFromStream(&stream);
  EXPECT_EQ(Blocks(list), (Strings{"A", "A"}));
  EXPECT_TRUE(list.AllowOverlapping());
}

TEST(DataListImage, RawExportsHoldTheBytesAlone) {
  TTempDir dir;
  TDataList list;
  MakeList(list, {"ab", "", "\0c"s});
  list.WriteDataToFile(dir / "all");
  // Blocks are joined without separators, so the empty one leaves no trace and the boundaries
  // cannot be recovered from the file.
  EXPECT_EQ(ReadFile(dir / "all"), "ab\0c"s);
  list.SaveDataToFile(2, dir / "one");
  EXPECT_EQ(ReadFile(dir / "one"), "\0c"s);
  list.SaveDataToFile(1, dir / "empty");
  // Saving an empty block must still create the file, so existence is checked apart from the
  // contents.
  EXPECT_TRUE(std::filesystem::exists(dir / "empty"));
  EXPECT_EQ(ReadFile(dir / "empty"), "");
  TDataList none;
  none.WriteDataToFile(dir / "none");
  EXPECT_EQ(std::filesystem::file_size(dir / "none"), 0u);
}

TEST(DataListImage, FileErrorsNameThePathAndChangeNothing) {
  TTempDir dir;
  TDataList list;
  list.Add("keep");
  TEventLog log;
  log.Attach(list);
  const auto missing = dir / "missing";
  EXPECT_THROW(list.LoadFromFile(missing), EFOpenError);
  // A count of 5000 and a length of 7 would make an import from a stream do nothing. Here the file
  // is opened first, so the error about the file comes out instead.
  EXPECT_THROW(list.ImportFromFile(missing, 5000, 7), EFOpenError) << "even with bad parameters";
  EXPECT_THROW(list.AddListFromFile(missing), EFOpenError);
  EXPECT_THROW(list.RemoveListFromFile(missing), EFOpenError);
  try {
    list.SaveToFile(dir / "no-folder" / "list.dat");
    FAIL() << "saved into a missing folder";
  } catch (const EFCreateError& e) {
    EXPECT_NE(std::string(e.what()).find("no-folder"), std::string::npos) << e.what();
  }
  EXPECT_EQ(Blocks(list), (Strings{"keep"}));
  EXPECT_TRUE(log.Events.empty());
}

TEST(DataListImage, AFailedSaveKeepsThePreviousFile) {
  TTempDir dir;
  WriteFile(dir / "list.dat", "previous");
  // SaveToFile writes through the virtual SaveToStream, so this override fails it halfway, after 4
  // bytes. The old file must survive, which rules out writing straight into it.
  struct TFailingList : TDataList {
    void SaveToStream(TStream* Stream) override {
      Stream->WriteBuffer("half", 4);
      throw EWriteError("No space left on device");
    }
  } list;
  EXPECT_THROW(list.SaveToFile(dir / "list.dat"), EWriteError);
  EXPECT_EQ(ReadFile(dir / "list.dat"), "previous");
  EXPECT_EQ(dir.EntryCount(), 1u) << "no temporary file stays behind";
}

std::vector<int32_t> Sizes(const TDataList& List) {
  std::vector<int32_t> sizes;
  for (int32_t i = 0; i < List.Count(); ++i) sizes.push_back(List.GetData(i).Size);
  return sizes;
}

TEST(DataListImport, CutsTheStreamIntoBlocks) {
  const std::string plain(2500, 'x');
  std::string cr = plain;
  // Index 1023 is the last byte of the first 1024-byte chunk, the place where a cut could split a
  // pair.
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
    const char* why;
  } kCases[] = {
      {plain, -1, 1024, {1024, 1024, 452}, "as many blocks as needed"},
      {plain, 2, 1024, {1024, 1024}, "at most two"},
      {plain, 5, 1024, {1024, 1024, 452}, "fewer than asked"},
      {plain, 0, 1024, {2500}, "one block of everything"},
      {plain, -1, 2048, {2048, 452}, "longer chunks"},
      {cr, -1, 1024, {1025, 1024, 451}, "CR keeps its LF"},
      {lead, -1, 1024, {1025, 1024, 451}, "a lead byte keeps its trail"},
      {leadPair, -1, 1024, {1024, 1024, 452}, "a lead byte run of even length ends in a trail"},
      {cr, 1, 1024, {1024}, "the last block takes no extra byte"},
      {std::string(2048, '\r'), -1, 1024, {1025, 1023}, "later blocks may come out shorter"},
  };
  for (const auto& c : kCases) {
    TDataList list;
    TMemoryStream stream;
    // The position stays at the end on purpose: the import must start from the beginning of the
    // stream by itself.
    stream.WriteBuffer(c.bytes.data(), static_cast<int64_t>(c.bytes.size()));  // at the end
    list.ImportFromStream(&stream, c.count, c.length);
    EXPECT_EQ(Sizes(list), c.sizes) << c.why;
    std::string joined;
    for (const std::string& b : Blocks(list)) joined += b;
    // Compared with a prefix, since a limited count leaves the rest of the stream out.
    EXPECT_EQ(joined, c.bytes.substr(0, joined.size())) << c.why;
  }
}

TEST(DataListImport, ParametersOutOfRangeDoNothing) {
  const struct {
    // Lengths of 1024 and 2048 work elsewhere, while 1000 and 1023 fall short. The pair {0, 0}
    // shows that the length is checked even when count 0 would not use it.
    int32_t count, length;
  } kCases[] = {{1025, 1024}, {-2, 1024}, {1, 1000}, {1, 1023}, {1, 263168}, {0, 0}, {1, 0}};
  for (const auto& c : kCases) {
    TDataList list;
    list.Add("keep");
    TEventLog log;
    log.Attach(list);
    TMemoryStream stream;
    Fill(stream, std::string(3000, 'x'));
    list.ImportFromStream(&stream, c.count, c.length);
    // The old block still being there shows that the check comes before the list is cleared.
    EXPECT_EQ(Blocks(list), (Strings{"keep"})) << c.count << " " << c.length;
    EXPECT_TRUE(log.Events.empty()) << c.count << " " << c.length;
  }
}

TEST(DataListImport, EventsAndDuplicates) {
  TDataList list;
  list.Add("old");
  list.SetAllowOverlapping(false);
  TEventLog log;
  log.Attach(list);
  TMemoryStream stream;
  Fill(stream, std::string(3072, 'x'));
  list.ImportFromStream(&stream, -1, 1024);
  EXPECT_EQ(list.Count(), 1) << "equal chunks are refused as duplicates";
  EXPECT_EQ(log.Pairs(), 2) << "one pair for Clear, one per block added";
  TMemoryStream empty;
  log.Clear();
  // An empty stream is valid input: the list is still cleared, which accounts for the single pair
  // of events.
  list.ImportFromStream(&empty, -1, 1024);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(log.Pairs(), 1);
}

TEST(DataListText, GetTextOfEveryIndexClass) {
  TDataList list;
  EXPECT_EQ(list.GetText(0), "") << "all data of an empty list";
  EXPECT_EQ(list.GetText(-1), "TDataList~00~~00000000~~00000000~~00000000~")
      << "the image, field by field";
  MakeList(list, {"ab", "~\x01"});
  EXPECT_EQ(list.GetText(0), "ab");
  // A tilde is doubled and an unprintable byte becomes its hex digits between tildes, so "~" gives
  // "~~" and 01 gives "~01~".
  EXPECT_EQ(list.GetText(1), "~~~01~");
  EXPECT_EQ(list.GetText(2), "ab~~~01~");
  // Index -1 gives the image as text: the NUL of the name, count 2, size 4, then the offsets 0, 2,
  // 4 together in one pair of tildes. The digits follow the stored byte order, so 2 reads
  // 02000000.
  EXPECT_EQ(list.GetText(-1),
            "TDataList~00~~02000000~~04000000~~000000000200000004000000~ab~~~01~");
}

}  // namespace
}  // namespace karometto
