// TInfoListImageReader against TInfoList: the same blocks, comments and views, read from
// the image without loading it, and the same images refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "infolist/InfoList.h"
#include "infolist/InfoListImageReader.h"
#include "infolist/InfoListTestSupport.h"
#include "platform/Exceptions.h"
#include "platform/MemoryStream.h"

namespace karometto {
namespace {

using namespace std::string_literals;
using testing::Fill;
using testing::ImageOf;
using testing::Le;
using testing::MakeInfoList;
using testing::TEntries;

// The reader reads in pieces of 256 KiB; the large blocks put a character, the first
// binary byte and a CR LF across those piece boundaries.
constexpr size_t kPiece = 256 << 10;

std::string LargeText(size_t Size, char Late) {
  std::string text;
  while (text.size() < Size) text += "Text \x82\xA0\x95\x5C and more.\r\n";
  text.resize(Size);
  // \x82 is the last byte of the first piece, at 262143, and \xA0 the first byte of the second, so
  // neither piece alone shows the whole character.
  text[kPiece - 1] = '\x82';  // a character across the boundary
  text[kPiece] = '\xA0';
  text[kPiece + 7000] = Late;  // the first byte that the notation spells out, or not
  return text;
}

// The lists that every test reads: a table of (why, entries).
struct TSample {
  const char* Why;
  TEntries Entries;
};

const std::vector<TSample>& Samples() {
  static const std::vector<TSample> samples = {
      {"an empty list", {}},
      {"one text block", {{"abc", "x"}}},
      {"binary bytes, empty blocks and comments",
       {{"ab", "c"}, {"x\0y"s, ""}, {"", "e"}, {"\x82\xA0~\x01", "\x01\x82"}}},
      {"large blocks across the reading pieces",
       {{LargeText(3 * kPiece + 17, '\x01'), "late binary byte"},
        {LargeText(kPiece + 5, ' '), "text only"},
        {std::string(2 * kPiece, '\0'), "zeros"}}},
  };
  return samples;
}

// Holds a list and a reader of that list's image, so that a test can ask both the same question.
// Read() takes in the headers, tables and comments and leaves the blocks in the stream, so Stream
// must live as long as Reader is used; declared before it, it is also destroyed after it.
struct TImage {
  TInfoList List;
  TMemoryStream Stream;
  TInfoListImageReader Reader;

  explicit TImage(const TEntries& Entries) {
    MakeInfoList(List, Entries);
    Fill(Stream, ImageOf(List));
    EXPECT_TRUE(Reader.Read(Stream));
  }
};

// Collects a range through the callback of ReadRange(), which hands over at most 1000 bytes at a
// time. The callback returns true each time so that the reading goes on to the end. The range is
// taken by value, so the caller's stays as it was.
std::string BytesIn(TInfoListImageReader& Reader, TImageRange Range) {
  std::string out;
  Reader.ReadRange(Range, 1000, [&](const uint8_t* Data, size_t Size) {
    EXPECT_LE(Size, 1000u);
    out.append(reinterpret_cast<const char*>(Data), Size);
    return true;
  });
  return out;
}

TEST(InfoListImageReader, ReadsBlocksAndCommentsAsTheListHasThem) {
  for (const TSample& sample : Samples()) {
    TImage image(sample.Entries);
    TInfoList& list = image.List;
    TInfoListImageReader& reader = image.Reader;
    ASSERT_EQ(reader.Count(), list.Count()) << sample.Why;
    EXPECT_EQ(reader.Size(), list.Size()) << sample.Why;
    EXPECT_EQ(reader.ImageSize(), list.ImageSize()) << sample.Why;
    EXPECT_EQ(reader.CommentSize(), list.Comments().Size()) << sample.Why;
    for (int32_t i = 0; i < list.Count(); ++i) {
      EXPECT_EQ(reader.Offset(i), list.GetOffset(i)) << sample.Why;
      EXPECT_EQ(reader.BlockSize(i), list.GetBlock(i).Size) << sample.Why;
      // Compared with the stored bytes: the reader gives a comment as it is in the image, not in
      // the notation that GetBlock shows.
      EXPECT_EQ(reader.Comment(i), BytesOf(list.Comments().GetData(i))) << sample.Why;
      const TInfoBlock block = list.GetBlock(i);
      EXPECT_EQ(BytesIn(reader, reader.BlockRange(i)), BytesOf(TDataBlock{block.Data, block.Size}))
          << sample.Why << ", block " << i;
    }
    EXPECT_EQ(BytesIn(reader, reader.BlockRange(list.Count())),
              BytesOf(list.Storage().All()))
        << sample.Why << ": index Count is all data";
    std::string pieces;
    for (const TImageRange& piece : reader.ImagePieces()) pieces += BytesIn(reader, piece);
    EXPECT_EQ(pieces, ImageOf(list)) << sample.Why << ": the six pieces make the image";
    // The count itself is a valid index, so the first one refused above is the count plus one.
    EXPECT_THROW(reader.BlockRange(list.Count() + 1), ERangeError) << sample.Why;
    EXPECT_THROW(reader.BlockRange(-1), ERangeError) << sample.Why;
  }
}

TEST(InfoListImageReader, ReadsTheFrontOfARange) {
  TImage image({{"abcdefg", "x"}, {"hij", "y"}});
  TImageRange range = image.Reader.BlockRange(0);
  uint8_t buffer[4];
  std::string read;
  // ReadFront() takes the bytes it returns off the front of range, so the same call goes on where
  // the last one ended. Seven bytes need at least two calls with a buffer of four, and an empty
  // range gives 0 and ends the loop.
  while (const size_t got = image.Reader.ReadFront(range, buffer, sizeof buffer))
    read.append(reinterpret_cast<const char*>(buffer), got);
  EXPECT_EQ(read, "abcdefg");
  EXPECT_EQ(range.Length, 0);
}

TEST(InfoListImageReader, ReadsAnImageFromTheStreamPosition) {
  TInfoList list;
  MakeInfoList(list, {{"abc", "x"}, {"de", "y"}});
  TMemoryStream stream;
  Fill(stream, "some bytes before" + ImageOf(list));
  // The 17 bytes of the text in front are passed over. The ranges have to count from here, or
  // block 1 would come from the wrong place in the stream.
  stream.SetPosition(17);
  TInfoListImageReader reader;
  ASSERT_TRUE(reader.Read(stream));
  EXPECT_EQ(BytesIn(reader, reader.BlockRange(1)), "de");
  std::string pieces;
  for (const TImageRange& piece : reader.ImagePieces()) pieces += BytesIn(reader, piece);
  EXPECT_EQ(pieces, ImageOf(list));
}

// The reader refuses every image that is cut short, has bytes behind it, or is damaged,
// as IsWholeImage() does, and then holds an empty list.
TEST(InfoListImageReader, RefusesWhatIsWholeImageRefuses) {
  TInfoList list;
  MakeInfoList(list, {{"abc", "one"}, {"", "two"}, {"\x82", ""}});
  const std::string whole = ImageOf(list);
  std::vector<std::pair<std::string, std::string>> images;  // (why, bytes)
  // The last length is that of the whole image, so the table also holds one that has to be
  // accepted.
  for (size_t length = 0; length <= whole.size(); ++length)
    images.emplace_back("cut at " + std::to_string(length), whole.substr(0, length));
  images.emplace_back("a byte behind", whole + "x");
  // Overwrites bytes in a copy and keeps the length, so that the length cannot be the reason for
  // the refusal.
  auto patched = [&](size_t At, const std::string& With) {
    std::string bytes = whole;
    return bytes.replace(At, With.size(), With);
  };
  const size_t comments = 22 + 4 * 4 + 4;  // behind the blocks' header, table and data
  images.emplace_back("a negative count", patched(10, Le(-1)));
  images.emplace_back("a size past the data", patched(14, Le(5)));
  images.emplace_back("a table that does not start at 0", patched(18, Le(1)));
  // The block offsets are 0, 3, 3 and 4, four bytes each from byte 18 on. With 4 in the second
  // place the third goes back from 4 to 3.
  images.emplace_back("a table that goes back", patched(22, Le(4)));
  images.emplace_back("another name", patched(0, "TDataList"));
  images.emplace_back("comments of another name", patched(comments, "TInfoList"));
  images.emplace_back("fewer comments than blocks",
                      whole.substr(0, comments) + testing::ListImage("TDataList\0"s, {"a", "b"}));
  images.emplace_back("more comments than blocks",
                      whole.substr(0, comments) +
                          testing::ListImage("TDataList\0"s, {"a", "b", "c", "d"}));
  for (const auto& [why, bytes] : images) {
    TMemoryStream stream;
    Fill(stream, bytes);
    const bool intact = bytes == whole;
    EXPECT_EQ(TInfoList::IsWholeImage(&stream), intact) << why;
    TInfoListImageReader reader;
    EXPECT_EQ(reader.Read(stream), intact) << why;
    if (!intact) {
      EXPECT_EQ(reader.Count(), 0) << why;
      // The image of an empty list: a header of 18 bytes and one table entry of 4, once for the
      // blocks and once for the comments, 2 * 22 = 44.
      EXPECT_EQ(reader.ImageSize(), 44) << why;
    }
  }
}

// WriteView() hands each piece on through Written(): here every call takes the text out of
// Out, as a program that writes it to its output does.
struct TViewRun {
  std::string Text;
  int Pieces = 0;
  size_t FirstPiece = 0;  // how much had come out at the first call
};

TViewRun RunView(TInfoListImageReader& Reader, TViewMode Mode, int32_t Index,
                 const TViewOptions& Options) {
  TViewRun run;
  std::string out;
  Reader.WriteView(Mode, Index, Options, out, [&] {
    if (run.Pieces++ == 0) run.FirstPiece = out.size();
    run.Text += out;
    out.clear();
  });
  // What WriteView() leaves in out after its last call of Written() belongs to the text as well.
  run.Text += out;
  return run;
}

TEST(InfoListImageReader, ViewsAreTheListViewsOfEveryIndex) {
  using TView = std::string (TInfoList::*)(int32_t, size_t);
  const struct {
    TViewMode mode;
    TView view;
    const char* name;
  } kModes[] = {
      {TViewMode::Text, &TInfoList::GetTextView, "text"},
      {TViewMode::Dump, &TInfoList::GetDumpView, "dump"},
      {TViewMode::Binary, &TInfoList::GetBinaryView, "binary"},
      {TViewMode::Crystal, &TInfoList::GetCrystalView, "crystal"},
  };
  const TViewOptions kOptions[] = {{false, false}, {true, false}, {false, true}};
  for (const TSample& sample : Samples()) {
    TImage image(sample.Entries);
    for (const TViewOptions& options : kOptions) {
      // The list keeps these options as settings and the reader gets them as an argument, so the
      // list is set to the same values before the two are compared.
      image.List.SetDataOption(options.DataOption);
      image.List.SetBlockOption(options.BlockOption);
      for (const auto& mode : kModes) {
        // -1 and the count are valid for a view as well, besides the block indexes.
        for (int32_t index = -1; index <= image.List.Count(); ++index) {
          const std::string expected = (image.List.*mode.view)(index, kNoLimit);
          const TViewRun run = RunView(image.Reader, mode.mode, index, options);
          EXPECT_TRUE(run.Text == expected)
              << sample.Why << ", " << mode.name << " of " << index << " (DataOption "
              << options.DataOption << ", BlockOption " << options.BlockOption << "): "
              << run.Text.size() << " bytes instead of " << expected.size();
        }
      }
    }
  }
}

TEST(InfoListImageReader, ViewsStartBeforeTheBlockIsRead) {
  // The block is 1 MiB of a byte that the notation spells out, four reading pieces, so at least
  // four calls of Written() are expected.
  TImage image({{std::string(4 * kPiece, '\x01'), "big"}});
  for (const TViewMode mode : {TViewMode::Text, TViewMode::Dump, TViewMode::Binary}) {
    const TViewRun run = RunView(image.Reader, mode, 0, {});
    EXPECT_GE(run.Pieces, 4);
    EXPECT_GT(run.FirstPiece, 0u);
    EXPECT_LT(run.FirstPiece, run.Text.size() / 2);
  }
  // With one block the valid indexes are -1, 0 and 1; 2 and -2 are the first ones outside on
  // either side.
  EXPECT_THROW(RunView(image.Reader, TViewMode::Dump, 2, {}), ERangeError);
  EXPECT_THROW(RunView(image.Reader, TViewMode::Text, -2, {}), ERangeError);
}

// A stream that counts the bytes read from it.
class TCountingStream : public TMemoryStream {
 public:
  int64_t Read(void* Buffer, int64_t Count) override {
    const int64_t got = TMemoryStream::Read(Buffer, Count);
    BytesRead += got;
    return got;
  }
  int64_t BytesRead = 0;
};

TEST(InfoListImageReader, ReadsOnlyWhatItShows) {
  TInfoList list;
  const std::string big(3 << 20, 'x');
  MakeInfoList(list, {{big, "first"}, {"small", "second"}, {big, "third"}});
  TCountingStream stream;
  Fill(stream, ImageOf(list));
  TInfoListImageReader reader;
  ASSERT_TRUE(reader.Read(stream));
  // Three blocks have four table entries: 2 * (18 + 16) = 68, and the comments "first", "second"
  // and "third" add 16, so 84 bytes in all.
  const int64_t frame = 2 * (18 + 4 * 4) + 5 + 6 + 5;  // two headers and tables, comments
  EXPECT_EQ(stream.BytesRead, frame) << "the headers, tables and comments alone";
  // Set back so that the next count is that of the view alone; neither 3 MiB neighbour may be read
  // for it.
  stream.BytesRead = 0;
  EXPECT_EQ(RunView(reader, TViewMode::Binary, 1, {}).Text, "small");
  EXPECT_EQ(stream.BytesRead, 5) << "the block alone";
}

}  // namespace
}  // namespace karometto
