// Images cut short or with damaged fields: refused or loaded, never a crash, never a read
// past the buffer, and the stream as far on as the loader promises.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <cstring>
#include <string>
#include <vector>

#include "datalist/DataList.h"
#include "infolist/InfoList.h"
#include "infolist/InfoListImageReader.h"
#include "platform/FileStream.h"
#include "platform/MemoryStream.h"
#include "support/TempDir.h"

namespace karometto {
namespace {

std::string ImageOf(TInfoList& List) {
  TMemoryStream stream;
  List.SaveToStream(&stream);
  return std::string(reinterpret_cast<char*>(stream.Memory()), stream.Size());
}

// Writes the value low byte first, as the image stores it: 3 becomes 03 00 00 00. The cast to
// uint32_t makes the shifts work on plain bits, so -1 becomes FF FF FF FF. At + 4 must not pass
// the end of Image.
void SetInt32(std::string& Image, size_t At, int32_t Value) {
  for (int i = 0; i < 4; ++i) Image[At + i] = static_cast<char>(static_cast<uint32_t>(Value) >> (8 * i));
}

int32_t GetInt32(const std::string& Image, size_t At) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t{static_cast<unsigned char>(Image[At + i])} << (8 * i);
  return static_cast<int32_t>(v);
}

struct TLoadResult {
  std::vector<std::string> Blocks, Comments;
  int64_t Position;
};

// The list already holds one block, so a refused load shows as the lone block "before" and cannot
// be mistaken for an image that loaded as empty. The position is noted straight after the load.
TLoadResult Load(const std::string& Bytes) {
  TInfoList list;
  list.Add("before", "kept");
  TMemoryStream stream;
  stream.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  stream.SetPosition(0);
  list.LoadFromStream(&stream);
  TLoadResult result{{}, {}, stream.Position()};
  for (int32_t i = 0; i < list.Count(); ++i) {
    const TInfoBlock block = list.GetBlock(i);
    result.Blocks.emplace_back(reinterpret_cast<char*>(block.Data), block.Size);
    result.Comments.push_back(block.Comment);
  }
  // Checked for each image loaded here, refused or not: blocks and comments must stay paired even
  // when only the comments part is damaged.
  EXPECT_EQ(list.Comments().Count(), list.Count());
  return result;
}

class DamagedImage : public ::testing::Test {
 protected:
  // The blocks include an empty one, and one has an empty comment. Three blocks of 5 + 0 + 11 = 16
  // bytes put the comments part at 22 + 4 * 3 + 16 = 50. Tests derive offsets from Source, so it
  // must not change once Image is taken.
  void SetUp() override {
    Source.Add("first", "one");
    Source.Add("", "empty");
    Source.Add("third block", "");
    Image = ImageOf(Source);
  }
  TInfoList Source;
  std::string Image;
};

TEST_F(DamagedImage, EveryCutIsRefusedOrLoadsWholeBlocks) {
  const auto whole = Load(Image);
  for (size_t length = 0; length < Image.size(); ++length) {
    const TLoadResult cut = Load(Image.substr(0, length));
    const bool untouched = cut.Blocks == std::vector<std::string>{"before"};
    // Comments are not compared, because a cut that hits only their part may still leave all the
    // blocks loaded.
    EXPECT_TRUE(untouched || cut.Blocks == whole.Blocks) << "cut at " << length;
    // An image has two parts of at least 22 bytes: 10 of tag, 4 of count, 4 of size and one 4-byte
    // table entry. So 44 bytes is a list without blocks.
    if (length < 44) {
      EXPECT_EQ(cut.Position, 0) << "too short to be looked at: " << length;
    }
    EXPECT_LE(cut.Position, static_cast<int64_t>(length));
  }
}

// Every count, size and offset field set to values around its true one and to extremes.
TEST_F(DamagedImage, DamagedFieldsAreRefusedWithThePromisedPosition) {
  const int32_t count = Source.Count();
  // The list part is an 18-byte header, count + 1 table entries and the block data, and the
  // comments part repeats that layout. The fields damaged here are at 10, 14 and 18 to 30, then at
  // 60, 64 and 68 to 80.
  const size_t comments = 22 + 4 * count + Source.Size();
  std::vector<size_t> fields = {10, 14, comments + 10, comments + 14};
  for (int32_t i = 0; i <= count; ++i) {
    fields.push_back(18 + 4 * i);
    fields.push_back(comments + 18 + 4 * i);
  }
  for (const size_t at : fields) {
    const int32_t truth = GetInt32(Image, at);
    for (const int32_t value : {-1, 0, truth - 1, truth + 1, INT32_MAX, INT32_MIN}) {
      if (value == truth) continue;
      std::string damaged = Image;
      SetInt32(damaged, at, value);
      const TLoadResult result = Load(damaged);
      // Damage in the comments part, or in a list part that loads all the same, gets only the
      // bounds check below.
      const bool inListPart = at < comments;
      if (inListPart && result.Blocks == std::vector<std::string>{"before"}) {
        // Refused in the list part: 18 bytes on for a header field, past the table for a
        // table entry.
        const int64_t promised = at < 18 ? 18 : 18 + 4 * (int64_t{count} + 1);
        if (at == 10 || at == 14) {
          // A header that fits the stream is read on to the table, which then refuses it.
          const int64_t table = 18 + 4 * ((at == 10 ? int64_t{value} : count) + 1);
          // With 3 blocks, a claimed count of 2 ends the table at 18 + 4 * 3 = 30 and a count of 4
          // ends it at 38; a wrong size leaves it at 34. The sum is 64-bit because INT32_MAX + 1
          // would overflow.
          EXPECT_TRUE(result.Position == promised || result.Position == table)
              << "field " << at << " = " << value << ", position " << result.Position;
        } else {
          EXPECT_EQ(result.Position, promised) << "field " << at << " = " << value;
        }
      }
      EXPECT_LE(result.Position, static_cast<int64_t>(damaged.size()));
    }
  }
}

TEST(ForgedCount, AHugeCountInATinyFileIsRefusedBeforeReadingTheTable) {
  // The explicit length keeps the zero byte of the tag. The claimed count is 0x7FFFFFFF, so count
  // + 1 does not fit an int32_t and the table would take 8 GiB. At 48 bytes the image passes the
  // 44-byte minimum, so its header does get read.
  std::string image("TInfoList\0", 10);
  image += std::string("\xFF\xFF\xFF\x7F", 4) + std::string(4, '\0') + std::string(30, '\0');
  const TLoadResult result = Load(image);
  EXPECT_EQ(result.Blocks, std::vector<std::string>{"before"});
  EXPECT_EQ(result.Position, 18);
  TDataList list;
  TMemoryStream stream;
  std::string data("TDataList\0", 10);
  data += std::string("\xFF\xFF\xFF\x7F", 4) + std::string(16, '\0');  // a 30-byte file
  stream.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
  stream.SetPosition(0);
  list.LoadFromStream(&stream);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(stream.Position(), 18);
}

TEST_F(DamagedImage, IsWholeImageTellsDamagedFromWhole) {
  auto whole = [](const std::string& Bytes) {
    TMemoryStream stream;
    stream.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
    stream.SetPosition(0);
    const bool answer = TInfoList::IsWholeImage(&stream);
    EXPECT_EQ(stream.Position(), 0) << "the position is left where it was";
    return answer;
  };
  EXPECT_TRUE(whole(Image));
  TInfoList empty;
  EXPECT_TRUE(whole(ImageOf(empty)));
  EXPECT_FALSE(whole(Image + "x")) << "bytes behind the image";
  EXPECT_FALSE(whole(Image.substr(0, Image.size() - 1))) << "cut short";
  EXPECT_FALSE(whole("")) << "empty";
  std::string badComments = Image;
  // Offset 60 is the count of the comments part; the list part stays intact.
  SetInt32(badComments, 22 + 4 * Source.Count() + Source.Size() + 10, 2);  // 2 comments
  EXPECT_FALSE(whole(badComments)) << "comments that do not match the blocks";
  std::string badName = Image;
  badName[0] = 'X';
  EXPECT_FALSE(whole(badName));
}

// A sparse file of 2 GiB and 64 KiB whose header claims 0x1FFFFFFE blocks: every reader refuses it
// without taking memory for the table it claims (measured as the peak of a child process
// that reads it the three ways the programs do).
TEST(DamagedImageFile, AHugeCountInASparseFileIsRefusedBeforeAnythingIsAllocated) {
  testing::TTempDir dir;
  const auto file = dir / "sparse.dat";
  {
    std::string header("TInfoList\0", 10);
    // The claimed table takes 4 * 0x1FFFFFFF = 2147483644 bytes, which fits both an int32_t and
    // the file, so a check against the file size alone would let it through. Past the header the
    // file reads as zeros.
    header += std::string("\xFE\xFF\xFF\x1F", 4) + std::string("\x01\0\0\0", 4);
    testing::WriteFile(file, header);
    std::filesystem::resize_file(file, (int64_t{2} << 30) + (64 << 10));
  }
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child starts with memory inherited from the test program, so only the growth counts. The
    // figure is a peak: memory freed before the second reading still shows.
    rusage before {};
    getrusage(RUSAGE_SELF, &before);
    bool refused = true;
    {
      TFileStream stream(file, TFileMode::OpenRead);
      refused = !TInfoList::IsWholeImage(&stream);
      TInfoListImageReader reader;
      refused = refused && !reader.Read(stream);
      // The reader may have moved the stream, and the load starts from the current position.
      stream.SetPosition(0);
      TInfoList list;
      list.LoadFromStream(&stream);
      refused = refused && list.Count() == 0;
    }
    rusage after {};
    getrusage(RUSAGE_SELF, &after);
    // ru_maxrss is in KiB.
    _exit(!refused ? 1 : after.ru_maxrss - before.ru_maxrss > (256 << 10) ? 2 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: taken as an image, 2: more than 256 MiB taken";
}

}  // namespace
}  // namespace karometto
