// The view writer: any cut of the bytes into pieces gives the list's view, and a text part
// whose form is not known learns it at its first "~".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "infolist/InfoList.h"
#include "infolist/InfoListTestSupport.h"
#include "infolist/TypingRestart.h"
#include "infolist/ViewWriter.h"

namespace karometto {
namespace {

using namespace std::string_literals;
using testing::MakeInfoList;

const uint8_t* Bytes(const std::string& Text) { return reinterpret_cast<const uint8_t*>(Text.data()); }

// WriteInPieces() writes the view of one part (Bytes) in pieces of Piece bytes. An
// undecided text part gets its form where it stops, as the view model decides it.
std::string WriteInPieces(TViewWriter Writer, const std::string& Part, size_t Piece,
                          TNotationForm Form) {
  std::string out;
  Writer.BeginPart(Form);
  for (size_t at = 0; at < Part.size();) {
    at += Writer.Write(Bytes(Part) + at, std::min(Piece, Part.size() - at), out);
    if (Writer.WaitsForForm())
      Writer.DecideForm(
          HoldsRunByte(Bytes(Part), Part.size(), at - Writer.Unconverted(), Writer.DataOption()),
          out);
  }
  Writer.Finish(out);
  return out;
}

TEST(ViewWriter, PiecesOfAnySizeGiveTheListsView) {
  std::string random(3000, '\0');
  uint32_t seed = 7;
  for (char& c : random) c = static_cast<char>((seed = seed * 1103515245 + 12345) >> 16);
  const std::vector<std::string> kBlocks = {
      "",
      "abc",
      "a~b~~c",                        // marks, nothing to spell out: the plain form
      "~x\x01",                        // a mark before the first binary byte
      "\x01~",                         // a binary byte before the first mark
      "\x81~\x81\x7E~",                // marks that are second bytes of characters
      "\x88\x9F\x88\x9F\x88~\x88",     // a run of pairs up to a mark
      "line\r\nnext\tx",
      std::string(33, '\x81'),
      random,
  };
  TInfoList list;
  for (const std::string& block : kBlocks) MakeInfoList(list, {{block, ""}});
  for (const bool dataOption : {false, true}) {
    for (const bool blockOption : {false, true}) {
      list.SetDataOption(dataOption);
      list.SetBlockOption(blockOption);
      for (const TViewMode mode : kViewModes) {
        for (int32_t i = 0; i <= list.Count(); ++i) {
          const std::string expected = list.GetView(mode, i);
          const TDataBlock block = i < list.Count() ? list.Storage().Block(i) : list.Storage().All();
          const std::string part = BytesOf(block);
          const int32_t start = blockOption && i < list.Count() ? list.Storage().Offset(i) : 0;
          const TViewWriter writer(mode, {dataOption, blockOption}, start);
          for (const size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{17}, size_t{64},
                                     size_t{65}, part.size() + 1}) {
            for (const TNotationForm form : {TNotationForm::Undecided, TNotationForm::Run}) {
              // A known form must be the part's own: the run form where a byte is spelled.
              if (form == TNotationForm::Run && mode == TViewMode::Text &&
                  !HoldsRunByte(Bytes(part), part.size(), 0, dataOption))
                continue;
              ASSERT_EQ(WriteInPieces(writer, part, piece, form), expected)
                  << ViewModeName(mode) << " of " << i << " in pieces of " << piece
                  << ", DataOption " << dataOption << ", BlockOption " << blockOption;
            }
          }
        }
      }
    }
  }
}

TEST(ViewWriter, AnUndecidedPartStopsAtItsFirstMark) {
  const struct {
    std::string part;
    size_t stop;         // where the first Write() stops
    bool runForm;        // what the rest of the part decides
    std::string view;
    const char* why;
  } kCases[] = {
      {"ab~cd", 2, false, "ab~cd", "no byte to spell out: the mark stays single"},
      {"ab~c\x01", 2, true, "ab~~c~01~", "a binary byte after the mark: it is doubled"},
      {"a\x01" "b~", 4, true, "a~01~b~~", "a byte spelled out before the mark decides at once"},
      {"\x01~", 1, true, "~01~~~", "the converter holds the binary byte: the form looks at it"},
      {"\x81~x", 1, false, "\x81~x", "the converter held the lead byte: it is written too"},
      {"abc", 3, false, "abc", "no mark: nothing to decide"},
  };
  for (const auto& c : kCases) {
    TViewWriter writer(TViewMode::Text, {}, 0);
    std::string out;
    writer.BeginPart();
    EXPECT_EQ(writer.Write(Bytes(c.part), c.part.size(), out), c.stop) << c.why;
    if (c.stop < c.part.size()) {
      EXPECT_TRUE(writer.WaitsForForm()) << c.why;
      const size_t from = c.stop - writer.Unconverted();
      EXPECT_EQ(HoldsRunByte(Bytes(c.part), c.part.size(), from, false), c.runForm) << c.why;
      writer.DecideForm(c.runForm, out);
      EXPECT_EQ(writer.Form(), c.runForm ? TNotationForm::Run : TNotationForm::Plain) << c.why;
      EXPECT_EQ(writer.Write(Bytes(c.part) + c.stop, c.part.size() - c.stop, out),
                c.part.size() - c.stop)
          << c.why;
    }
    writer.Finish(out);
    EXPECT_EQ(out, c.view) << c.why;
  }
}

TEST(ViewWriter, ALimitedViewDecidesTheFormFarBehindThePiecesItShows) {
  // The first mark is shown, the first binary byte lies megabytes behind it.
  std::string block = "~" + std::string(1 << 20, 'x');
  TInfoList list;
  MakeInfoList(list, {{block, ""}, {block + "\x01"s, ""}});
  EXPECT_EQ(list.GetTextView(0, 4), "~xxx");
  EXPECT_EQ(list.GetTextView(1, 4), "~~xx");
}

TEST(ViewWriter, TheDumpRunsOnAcrossParts) {
  TViewWriter writer(TViewMode::Dump, {}, 0);
  std::string out;
  for (const std::string& part : {"\x82"s, "\xA0"s + std::string(15, 'a')}) {
    writer.BeginPart();
    writer.Write(Bytes(part), part.size(), out);
    writer.EndPart(out);
  }
  writer.Finish(out);
  TInfoList list;
  MakeInfoList(list, {{"\x82\xA0" + std::string(15, 'a'), ""}});
  EXPECT_EQ(out, list.GetDumpView(0)) << "a character across two parts stays whole";
}

TEST(ViewWriter, ViewModesByName) {
  for (const TViewMode mode : kViewModes) EXPECT_EQ(ViewModeNamed(ViewModeName(mode)), mode);
  EXPECT_EQ(ViewModeNamed("dot"), TViewMode::Binary);
  EXPECT_EQ(ViewModeNamed("plain"), TViewMode::Crystal);
  EXPECT_EQ(ViewModeNamed("Text"), std::nullopt);
  EXPECT_EQ(ViewModeNamed(""), std::nullopt);
}

}  // namespace
}  // namespace karometto
