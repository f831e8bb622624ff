// ExportList(): the rows written exactly for small lists, blocks longer than a piece
// against the whole-block forms, the list in memory and its image alike, and a stop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datalist/ByteForms.h"
#include "datalist/Notation.h"
#include "infolist/InfoList.h"
#include "infolist/InfoListImageReader.h"
#include "infolist/InfoListTestSupport.h"
#include "infolist/ListExport.h"
#include "platform/CodePageText.h"
#include "platform/MemoryStream.h"

namespace karometto {
namespace {

using namespace std::string_literals;
using testing::MakeInfoList;
using testing::TEntries;

// Exported() exports Entries from a list in memory and from its image, expects both to be
// the same and gives it.
std::string Exported(const TEntries& Entries, const TExportOptions& Options) {
  TInfoList list;
  MakeInfoList(list, Entries);
  // fromList grows over the whole export because its callback does nothing, while fromImage is put
  // together from the pieces that the second callback takes away.
  std::string fromList, fromImage;
  EXPECT_TRUE(ExportList(list, Options, fromList, [] {}));
  TMemoryStream stream;
  list.SaveToStream(&stream);
  stream.SetPosition(0);
  TInfoListImageReader reader;
  EXPECT_TRUE(reader.Read(stream));
  // The image's rows go out as they are written, as a program writing a file takes them.
  std::string piece;
  // Clearing piece after each handover keeps rows from being added twice. It also makes the final
  // handover count: rows still in piece when ExportList() returns would be absent from fromImage,
  // and the comparison with fromList would fail.
  EXPECT_TRUE(ExportList(reader, Options, piece, [&] {
    fromImage += piece;
    piece.clear();
  }));
  EXPECT_EQ(fromImage, fromList);
  return fromList;
}

TEST(ListExport, WritesTheRowsOfEachFormat) {
  // The awkward cases: quotation marks and a comma, an empty block, 82 A0 as one character beside
  // control bytes, and FF, which becomes U+F00FF, that is F0000 plus the byte. In Base64 the data
  // 61 62 01 gives "YWIB", and the single 7E gives "fg==" with two padding signs.
  const TEntries kList = {{"ab\x01", "a \"b\", c"}, {"", "\x82\xA0\\\n\t\x01"}, {"~", "\xFF"}};
  const struct {
    // Members left out of an initializer keep their defaults: a case that names the format alone
    // expects no data column and UTF-8 text.
    TExportOptions options;
    std::string expected;
    const char* why;
  } kCases[] = {
      {{TExportFormat::Csv},
       "index,size,comment\r\n0,3,\"a \"\"b\"\", c\"\r\n1,0,\"あ\\\n\t\x01\"\r\n"
       "2,1,\"\U000F00FF\"\r\n",
       "quotes doubled, line breaks kept inside the quotes, an undecodable byte as a private character"},
      {{TExportFormat::Csv, TExportData::None, true},
       "index,size,comment\r\n0,3,\"a \"\"b\"\", c\"\r\n1,0,\"\x82\xA0\\\n\t\x01\"\r\n2,1,\"\xFF\"\r\n",
       "the code page's bytes unchanged"},
      {{TExportFormat::Csv, TExportData::Hex},
       "index,size,comment,hex\r\n0,3,\"a \"\"b\"\", c\",\"61 62 01\"\r\n1,0,\"あ\\\n\t\x01\",\"\"\r\n"
       "2,1,\"\U000F00FF\",\"7E\"\r\n",
       "hexadecimal pairs"},
      {{TExportFormat::Json},
       "[\n{\"index\":0,\"size\":3,\"comment\":\"a \\\"b\\\", c\"},\n"
       "{\"index\":1,\"size\":0,\"comment\":\"あ\\\\\\n\\t\\u0001\"},\n"
       "{\"index\":2,\"size\":1,\"comment\":\"\U000F00FF\"}\n]\n",
       "quote, backslash and control characters escaped"},
      {{TExportFormat::Json, TExportData::Notation},
       "[\n{\"index\":0,\"size\":3,\"comment\":\"a \\\"b\\\", c\",\"notation\":\"ab~01~\"},\n"
       "{\"index\":1,\"size\":0,\"comment\":\"あ\\\\\\n\\t\\u0001\",\"notation\":\"\"},\n"
       "{\"index\":2,\"size\":1,\"comment\":\"\U000F00FF\",\"notation\":\"~~\"}\n]\n",
       "the notation that reads back: a lone \"~\" doubled"},
      {{TExportFormat::Json, TExportData::Base64, true},
       "[\n{\"index\":0,\"size\":3,\"comment\":\"a \\\"b\\\", c\",\"base64\":\"YWIB\"},\n"
       "{\"index\":1,\"size\":0,\"comment\":\"あ\\\\\\n\\t\\u0001\",\"base64\":\"\"},\n"
       "{\"index\":2,\"size\":1,\"comment\":\"\U000F00FF\",\"base64\":\"fg==\"}\n]\n",
       "JSON stays UTF-8 when asked for the code page"},
  };
  for (const auto& c : kCases) EXPECT_EQ(Exported(kList, c.options), c.expected) << c.why;
}

TEST(ListExport, AnEmptyListHasTheFrameAlone) {
  EXPECT_EQ(Exported({}, {TExportFormat::Csv, TExportData::Hex}), "index,size,comment,hex\r\n");
  EXPECT_EQ(Exported({}, {TExportFormat::Json, TExportData::Hex}), "[\n]\n");
}

// A block of several pieces: the pieces join into the whole block's form, also where a
// piece ends inside a character or a run of binary bytes, or between the bytes of Base64.
TEST(ListExport, PiecesOfABlockJoinIntoTheWholeForm) {
  // The leading x shifts the six-byte pattern so that its two-byte characters begin at 1, 7, 13
  // and so on; an even cut such as 2 or 8 then falls inside one. The loop ends at 2359297 bytes,
  // one over 3 * 786432, so Base64 needs padding at the end.
  std::string block = "x";
  while (block.size() < 3 * (3 << 18)) block += "\x82\xA0\x01\x02~a";
  TDataBlock data = BlockOf(block);
  // The lossless text is in the code page, but the export writes UTF-8 here, so it is converted
  // before the comparison.
  const std::string notation = CodePageToUtf8(DataToLosslessText(data, false));
  const struct {
    TExportData form;
    std::string value;
  } kForms[] = {{TExportData::Notation, notation},
                {TExportData::Hex, DataToHexPairs(data)},
                {TExportData::Base64, DataToBase64(data)}};
  for (const auto& f : kForms) {
    EXPECT_EQ(Exported({{block, "c"}}, {TExportFormat::Csv, f.form}),
              "index,size,comment,"s + ExportDataName(f.form) + "\r\n0," + std::to_string(block.size()) +
                  ",\"c\",\"" + f.value + "\"\r\n")
        << ExportDataName(f.form);
  }
}

TEST(ListExport, ProgressSaysHowFarAndStops) {
  TInfoList list;
  const std::string big(3 << 20, 'a');
  MakeInfoList(list, {{big, "one"}, {big + "b", "two"}});
  std::vector<std::pair<int64_t, int64_t>> heard;
  std::string out;
  EXPECT_TRUE(ExportList(list, {TExportFormat::Json, TExportData::Hex}, out, [] {},
                         [&](int64_t Done, int64_t Total) {
                           heard.emplace_back(Done, Total);
                           return true;
                         }));
  ASSERT_FALSE(heard.empty());
  // Progress counts the bytes of blocks and comments, not the longer hexadecimal output: 2 *
  // 3145728 for the two runs, 1 for the added b and 6 for "one" and "two", 6291463 together.
  const int64_t total = 2 * int64_t{3 << 20} + 1 + 6;
  for (size_t i = 0; i < heard.size(); ++i) {
    EXPECT_EQ(heard[i].second, total);
    EXPECT_LE(heard[i].first, total);
    if (i > 0) {
      // Strictly greater: a report that repeats the last figure fails too.
      EXPECT_GT(heard[i].first, heard[i - 1].first);
    }
  }

  std::string stopped;
  int calls = 0;
  // The callback answers true once and false at its second call. ExportList() must then return
  // false without asking again, and what it has written so far must be the beginning of the full
  // export.
  EXPECT_FALSE(ExportList(list, {TExportFormat::Json, TExportData::Hex}, stopped, [] {},
                          [&](int64_t, int64_t) { return ++calls < 2; }));
  EXPECT_EQ(calls, 2);
  EXPECT_LT(stopped.size(), out.size());
  EXPECT_EQ(out.compare(0, stopped.size(), stopped), 0) << "a stop ends the export where it was";
}

TEST(ListExport, NamesReadBack) {
  for (const TExportData data : {TExportData::Notation, TExportData::Hex, TExportData::Base64})
    EXPECT_EQ(ExportDataNamed(ExportDataName(data)), data);
  EXPECT_EQ(ExportDataNamed("none"), TExportData::None);
  EXPECT_EQ(ExportDataNamed("text"), TExportData::Notation);
  // Names are matched with their case, and an unknown one gives nullopt rather than a default.
  EXPECT_EQ(ExportDataNamed("Hex"), std::nullopt);
  EXPECT_EQ(ExportFormatNamed("json"), TExportFormat::Json);
  EXPECT_EQ(ExportFormatNamed("xml"), std::nullopt);
}

}  // namespace
}  // namespace karometto
