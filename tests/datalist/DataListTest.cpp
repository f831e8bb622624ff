// What TDataList has of its own: its image's layout, GetText and Replace. What it shares
// with TInfoList is tested for both in tests/lists.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "datalist/DataList.h"
#include "datalist/ListTestSupport.h"
#include "platform/Exceptions.h"
#include "platform/MemoryStream.h"

namespace karometto {
namespace {

using namespace std::string_literals;
using testing::Blocks;
using testing::MakeList;
using testing::TEventLog;
using Strings = std::vector<std::string>;

// Shifting an unsigned copy takes the bytes out lowest first, so Le(3) is 03 00 00 00.
std::string Le(int32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
  return s;
}

// Ten bytes, as the s suffix counts the NUL written at the end.
const std::string kName = "TDataList\0"s;

// The explicit length matters: the image has a NUL right after its name.
std::string ImageOf(TDataList& List) {
  TMemoryStream stream;
  List.SaveToStream(&stream);
  return std::string(reinterpret_cast<char*>(stream.Memory()), stream.Size());
}

TEST(DataListImage, LayoutByteForByte) {
  TDataList empty;
  EXPECT_EQ(ImageOf(empty), kName + Le(0) + Le(0) + Le(0));
  EXPECT_EQ(ImageOf(empty).size(), 22u);
  TDataList two;
  MakeList(two, {"A", "BC"});
  const std::string image = ImageOf(two);
  // The three offsets 0, 1, 3 bound the two blocks; the last one equals the size field, 3.
  EXPECT_EQ(image, kName + Le(2) + Le(3) + Le(0) + Le(1) + Le(3) + "ABC");
  EXPECT_EQ(image.size(), 33u);
}

TEST(DataListText, GetTextOfEveryIndexClass) {
  TDataList list;
  EXPECT_EQ(list.GetText(0), "") << "all data of an empty list";
  EXPECT_EQ(list.GetText(-1), "TDataList~00~~00000000~~00000000~~00000000~")
      << "the image, field by field";
  MakeList(list, {"ab", "~\x01"});
  EXPECT_EQ(list.GetText(0), "ab");
  EXPECT_EQ(list.GetText(1), "~~~01~");
  // An index equal to the count stands for all data joined, which is why an empty list accepts
  // index 0.
  EXPECT_EQ(list.GetText(2), "ab~~~01~");
  EXPECT_EQ(list.GetText(-1),
            "TDataList~00~~02000000~~04000000~~000000000200000004000000~ab~~~01~");
  // With two blocks the valid indexes are 0 and 1 for a block, 2 for all data and -1 for the
  // image, so 3 and -2 are the nearest ones outside.
  for (const int32_t index : {3, -2}) {
    try {
      list.GetText(index);
      ADD_FAILURE() << index << ": nothing raised";
    } catch (const ERangeError& e) {
      EXPECT_EQ(e.what(), std::to_string(index) + " is not within the valid range of -1..2");
    }
  }
}

// Replace checks the index before it decodes the string, then replaces as ReplaceData.
TEST(DataList, ReplaceDecodesAStringAfterCheckingTheIndex) {
  TDataList list;
  MakeList(list, {"a", "bb", "ccc"});
  TEventLog log;
  log.Attach(list);
  try {
    // Unlike GetText, Replace has no special indexes, so an index equal to the count, 3, is
    // already out of range.
    list.Replace(3, "~zz");
    ADD_FAILURE() << "replaced block 3";
  } catch (const ERangeError& e) {
    EXPECT_STREQ(e.what(), "3 is not within the valid range of 0..2");
  }
  EXPECT_EQ(Blocks(list), (Strings{"a", "bb", "ccc"}));
  EXPECT_TRUE(log.Events.empty());

  list.Replace(0, "~61~");
  EXPECT_EQ(Blocks(list), (Strings{"~61~", "bb", "ccc"})) << "literal without BinaryOperation";
  list.SetBinaryOperation(true);
  // With BinaryOperation on, each pair of hex digits between tildes becomes one byte: 61 and 62
  // give "ab".
  list.Replace(1, "~61~~62~");
  EXPECT_EQ(Blocks(list), (Strings{"~61~", "ab", "ccc"}));
  // Two replacements with two pairs each make 4, so the refused call at index 3 added none.
  EXPECT_EQ(log.Pairs(), 4) << "an insert and a delete each";
  list.SetAllowOverlapping(false);
  log.Clear();
  // Block 1 already holds "ab" and overlapping is off, so block 2 must keep "ccc". No events may
  // fire either, which means the duplicate is found before anything is deleted.
  list.Replace(2, "ab");
  EXPECT_EQ(Blocks(list), (Strings{"~61~", "ab", "ccc"})) << "data already present: nothing";
  EXPECT_TRUE(log.Events.empty());
}

}  // namespace
}  // namespace karometto
