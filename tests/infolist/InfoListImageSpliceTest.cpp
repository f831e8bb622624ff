// WriteSplicedImage() against the same edits made on a loaded TInfoList: byte for byte the
// image that SaveToStream writes afterwards.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "infolist/InfoList.h"
#include "infolist/InfoListImageReader.h"
#include "infolist/InfoListImageSplice.h"
#include "infolist/InfoListTestSupport.h"
#include "platform/Exceptions.h"
#include "platform/MemoryStream.h"

namespace karometto {
namespace {

using namespace std::string_literals;
using testing::Fill;
using testing::ImageOf;
using testing::MakeInfoList;
using testing::TEntries;

// The string is built from pointer and length, so zero bytes survive and the stream's position
// does not matter.
std::string Contents(TMemoryStream& Stream) {
  return {reinterpret_cast<const char*>(Stream.Memory()), static_cast<size_t>(Stream.Size())};
}

// Spliced() applies the splice that Make gives (over a stream that holds NewBytes) to the
// image of Entries.
std::string Spliced(const TEntries& Entries, const std::string& NewBytes,
                    const std::function<TImageSplice(TStream&)>& Make) {
  TInfoList list;
  MakeInfoList(list, Entries);
  TMemoryStream old, data, out;
  Fill(old, ImageOf(list));
  Fill(data, NewBytes);
  TInfoListImageReader reader;
  // EXPECT_TRUE, because the ASSERT form returns without a value and does not compile in a
  // function that returns a string.
  EXPECT_TRUE(reader.Read(old));
  // The stream that Make was given outlives the splice made from it, so new bytes can still be
  // read during the write.
  WriteSplicedImage(reader, Make(data), out);
  return Contents(out);
}

// Edited() gives the reference: the same entries changed through the list's own methods, then
// saved.
std::string Edited(const TEntries& Entries, const std::function<void(TInfoList&)>& Edit) {
  TInfoList list;
  MakeInfoList(list, Entries);
  Edit(list);
  return ImageOf(list);
}

// Blocks of 3, 0, 3 and 4 bytes, so insert positions run from 0 to 4. Block 1 has no data and
// block 2 no comment, which puts equal neighbouring offsets into both tables.
const TEntries kBase = {{"abc", "one"}, {"", "two"}, {"\x82\xA0\x01", ""}, {"last", "4"}};

TEST(InfoListImageSplice, InsertAndRemoveAsTheListDoes) {
  // With remove set, only the index is used. An insert at Count, 4 for kBase, appends.
  const struct {
    TEntries entries;
    int32_t at;
    bool remove;
    std::string bytes;
    std::string comment;
    const char* why;
  } kCases[] = {
      {kBase, 0, false, "new", "c", "before the first block"},
      {kBase, 2, false, "new\0"s, "", "in the middle, no comment"},
      {kBase, 4, false, std::string(3 << 20, 'z'), "big", "at the end, larger than a piece"},
      {kBase, 1, false, "", "", "an empty block"},
      {{}, 0, false, "first", "into an empty list", "into an empty list"},
      {kBase, 0, true, "", "", "the first block left out"},
      {kBase, 1, true, "", "", "an empty block left out"},
      {kBase, 3, true, "", "", "the last block left out"},
      {{{"only", "one"}}, 0, true, "", "", "the only block left out"},
  };
  for (const auto& c : kCases) {
    const std::string expected = Edited(c.entries, [&](TInfoList& List) {
      if (c.remove)
        List.Delete(c.at);
      else
        List.InsertData(c.at, {reinterpret_cast<uint8_t*>(const_cast<char*>(c.bytes.data())),
                               static_cast<int32_t>(c.bytes.size()), c.comment});
    });
    const std::string spliced = Spliced(c.entries, c.bytes, [&](TStream& Data) {
      return c.remove ? RemoveSplice(c.at)
                      : InsertSplice(c.at, static_cast<int64_t>(c.bytes.size()), c.comment, Data);
    });
    // Compared through EXPECT_TRUE, so a mismatch prints why and not two images of over 3 MB.
    EXPECT_TRUE(spliced == expected) << c.why;
  }
}

TEST(InfoListImageSplice, ImportCutsAsTheListImports) {
  // Index 1023 is the last byte of a first block of 1024, so a plain cut would fall right behind
  // the CR. Index 2047 below does the same for a length of 2048.
  std::string crAtCut(3000, 'x');
  crAtCut[1023] = '\r';
  std::string leadAtCut(5000, 'y');
  leadAtCut[2047] = '\x82';
  const struct {
    std::string input;
    int32_t length;
    const char* why;
  } kCases[] = {
      {std::string(2500, 'a'), 1024, "the last block shorter"},
      {crAtCut, 1024, "a CR at a cut stays with what follows"},
      {leadAtCut, 2048, "a lead byte at a cut stays with its second byte"},
      {"", 1024, "an empty input adds nothing"},
      {std::string(10, 'b'), 1000, "a length the import refuses adds nothing"},
  };
  for (const auto& c : kCases) {
    // Importing replaces what a list holds, so it goes into a list of its own that AddList then
    // appends. The splice gets kBase.size() as its position for the same effect.
    const std::string expected = Edited(kBase, [&](TInfoList& List) {
      TInfoList imported;
      TMemoryStream input;
      Fill(input, c.input);
      imported.ImportFromStream(&input, -1, c.length);
      List.AddList(&imported);
    });
    const std::string spliced = Spliced(kBase, c.input, [&](TStream& Data) {
      return ImportSplice(static_cast<int32_t>(kBase.size()), Data, c.length);
    });
    EXPECT_TRUE(spliced == expected) << c.why;
  }
}

TEST(InfoListImageSplice, BadSplicesWriteNothing) {
  TInfoList list;
  MakeInfoList(list, kBase);
  TMemoryStream old;
  Fill(old, ImageOf(list));
  TInfoListImageReader reader;
  ASSERT_TRUE(reader.Read(old));
  TMemoryStream data;
  Fill(data, "abc");
  // Building these splices raises nothing; WriteSplicedImage checks them against the reader's four
  // blocks. Removing at 4 finds 0 blocks left where 1 is needed, hence the range 0..0. INT32_MAX
  // new bytes on top of the 10 present pass the 32-bit limit.
  const struct {
    TImageSplice splice;
    const char* message;
    const char* why;
  } kCases[] = {
      {InsertSplice(5, 3, "", data), "5 is not within the valid range of 0..4", "past Count"},
      {InsertSplice(-1, 3, "", data), "-1 is not within the valid range of 0..4", "before 0"},
      {RemoveSplice(4), "1 is not within the valid range of 0..0", "no block to leave out"},
      {InsertSplice(0, INT32_MAX, "", data), "The list cannot take 2147483647 more bytes",
       "past the 32-bit size"},
      {InsertSplice(0, -1, "", data), "Illegal data size -1", "a negative size"},
  };
  for (const auto& c : kCases) {
    TMemoryStream out;
    try {
      WriteSplicedImage(reader, c.splice, out);
      ADD_FAILURE() << c.why << ": no error";
    } catch (const ERangeError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.why << ": " << e.what();
    }
    // The checks have to come before the first write, or a refused splice would leave part of an
    // image behind.
    EXPECT_EQ(out.Size(), 0) << c.why;
  }
  TMemoryStream out;
  // The splice promises 4 bytes and the stream holds 3, which is a read error and not a range
  // error.
  EXPECT_THROW(WriteSplicedImage(reader, InsertSplice(0, 4, "", data), out), EReadError)
      << "new bytes that fall short";
}

}  // namespace
}  // namespace karometto
