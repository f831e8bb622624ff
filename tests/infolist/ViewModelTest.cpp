// The view model against the list's whole views: its lines joined are GetView(), from
// whichever checkpoint or place far ahead they were made, with characters, runs of the
// notation and line breaks across every cell and checkpoint boundary.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "infolist/InfoList.h"
#include "infolist/InfoListImageReader.h"
#include "infolist/InfoListTestSupport.h"
#include "infolist/ViewModel.h"
#include "infolist/ViewWriter.h"
#include "platform/Exceptions.h"
#include "platform/MemoryStream.h"

namespace karometto {
namespace {

using namespace std::string_literals;
using testing::MakeInfoList;
using testing::TEntries;

constexpr size_t kCell = 1024;             // the model's cells
constexpr size_t kCheckpoint = 64 * kCell;  // and checkpoints

std::string Join(const std::vector<std::string>& Lines) {
  std::string all;
  for (const std::string& line : Lines) all += line;
  return all;
}

// The size of View with every line break as CR LF: a lone CR or LF counts two bytes.
int64_t CrLfSize(const std::string& View) {
  auto size = static_cast<int64_t>(View.size());
  for (size_t i = 0; i < View.size(); ++i) {
    const bool loneCR = View[i] == '\r' && (i + 1 == View.size() || View[i + 1] != '\n');
    const bool loneLF = View[i] == '\n' && (i == 0 || View[i - 1] != '\r');
    if (loneCR || loneLF) ++size;
  }
  return size;
}

// A block with something across every cell boundary: a character, a run of binary bytes
// (and one that opens right at the boundary), a CR LF, a "~", a lone CR; Shift-JIS text
// between them, a run of pairs (88 9F) longer than a cell, and no line break for a while
// in places.
std::string Crossing(size_t Size, unsigned Seed) {
  std::mt19937 random(Seed);
  std::string bytes;
  const std::string text = "abc \x82\xA0\x82\xA2 def\r\n\x8C\xBE\x8C\xEA~x\t";
  while (bytes.size() < Size) bytes += text[random() % text.size()];
  bytes.resize(Size);
  for (size_t at = kCell; at + 4 < Size; at += kCell) {
    switch ((at / kCell) % 6) {
      case 0: bytes.replace(at - 1, 2, "\x82\xA0"); break;           // a character across
      case 1: bytes.replace(at - 2, 4, "\x01\x02\xFF\x00"); break;   // binary bytes across
      case 2: bytes.replace(at - 1, 2, "\r\n"); break;               // CR LF across
      case 3: bytes.replace(at - 1, 3, "~\x81~"); break;             // marks, a lone lead
      case 4: bytes.replace(at - 1, 2, "\r\x82"); break;             // a lone CR
      default: bytes.replace(at, 1, "\x03"); break;                  // a run opening there
    }
  }
  // A run of pairs over two cells, and a stretch without line breaks over three.
  for (size_t i = 5 * kCell - 700; i < 7 * kCell + 300 && i + 1 < Size; i += 2) bytes.replace(i, 2, "\x88\x9F");
  for (size_t i = 11 * kCell + 5; i < 14 * kCell && i < Size; ++i)
    if (bytes[i] == '\r' || bytes[i] == '\n') bytes[i] = 'z';
  return bytes;
}

struct TModelCase {
  TEntries Entries;
  const char* Why;
};

std::vector<TModelCase> Cases() {
  std::mt19937 random(3);
  std::string randomBytes(200000, '\0');
  for (char& c : randomBytes) c = static_cast<char>(random());
  std::string plainMarks;  // no binary byte, so the text view leaves its "~" single
  while (plainMarks.size() < 3 * kCheckpoint) plainMarks += "to~do \x82\xA0\r\n";
  return {
      {{{Crossing(3 * kCheckpoint + 777, 1), "a"}, {"", ""}, {Crossing(5000, 2), "c"}},
       "characters, runs and line breaks across every boundary"},
      {{{randomBytes, "random"}}, "random bytes"},
      {{{plainMarks, "marks"}}, "marks in a block without binary bytes"},
      {{{std::string(70000, '\0'), "zeros"}, {"x", "\x82\xA0"}}, "one binary run, no line break"},
  };
}

using TViewed = testing::TListAndImage;

TEST(ViewModel, ItsLinesJoinedAreTheWholeView) {
  for (const TModelCase& c : Cases()) {
    TViewed viewed(c.Entries);
    for (const bool dataOption : {false, true}) {
      viewed.List.SetDataOption(dataOption);
      viewed.List.SetBlockOption(!dataOption);
      for (const TViewMode mode : kViewModes) {
        for (int32_t index = -1; index <= viewed.List.Count(); ++index) {
          const std::string whole = viewed.List.GetView(mode, index);
          for (const bool image : {false, true}) {
            TViewModel model = image ? TViewModel(viewed.Reader, mode, index, {dataOption, !dataOption})
                                     : TViewModel(viewed.List, mode, index);
            const std::string why = std::string(c.Why) + ", " + std::string(ViewModeName(mode)) +
                                    " of " + std::to_string(index) + (image ? " (image)" : "") +
                                    ", DataOption " + std::to_string(dataOption);
            // Read in screens of 37 lines, as a widget does from the top.
            std::vector<std::string> lines;
            for (int64_t first = 0;; first += 37) {
              const std::vector<std::string> screen = model.Lines(first, first + 37);
              lines.insert(lines.end(), screen.begin(), screen.end());
              if (screen.size() < 37) break;
            }
            ASSERT_TRUE(Join(lines) == whole) << why << ": " << Join(lines).size() << " bytes of " << whole.size();
            EXPECT_TRUE(model.LineCountExact()) << why;
            EXPECT_EQ(model.ViewSize(), static_cast<int64_t>(whole.size())) << why;
            EXPECT_EQ(model.DisplaySize(), CrLfSize(whole)) << why;
            EXPECT_EQ(model.LineCount(), static_cast<int64_t>(lines.size())) << why;
            for (const std::string& line : lines) {
              ASSERT_LE(line.size(), 7 * kCell) << why;
              if (mode == TViewMode::Dump) {
                ASSERT_LE(line.size(), 78u) << why;
              }
            }
          }
        }
      }
    }
  }
}

// The lines of a model read from the top in screens, as a widget does.
std::vector<std::string> ReadFromTop(TViewModel& Model) {
  std::vector<std::string> lines;
  for (int64_t first = 0;; first += 37) {
    const std::vector<std::string> screen = Model.Lines(first, first + 37);
    lines.insert(lines.end(), screen.begin(), screen.end());
    if (screen.size() < 37) return lines;
  }
}

// Where Got stands in Lines as a run of whole lines, or -1.
int64_t FindRun(const std::vector<std::string>& Lines, const std::vector<std::string>& Got) {
  if (Got.empty()) return -1;
  for (size_t i = 0; i + Got.size() <= Lines.size(); ++i)
    if (std::equal(Got.begin(), Got.end(), Lines.begin() + static_cast<ptrdiff_t>(i))) return static_cast<int64_t>(i);
  return -1;
}

// A view long enough for jumps: several checkpoints of each case's kind of text.
TEntries LongEntries(int Kind) {
  std::mt19937 random(7);
  std::string bytes;
  switch (Kind) {
    case 0: bytes = Crossing(9 * kCheckpoint + 333, 4); break;
    case 1:
      bytes.resize(6 * kCheckpoint + 5);
      for (char& c : bytes) c = static_cast<char>(random());
      break;
    default:
      // No binary byte, and every line another, so that a line tells where it stands.
      for (int line = 0; bytes.size() < 8 * kCheckpoint; ++line)
        bytes += "to~do " + std::to_string(line) + " \x82\xA0 \x8C\xBE\x8C\xEA\r\n";
  }
  return {{"head", "h"}, {bytes, "long"}, {"tail\r\n", "t"}};
}

// A jump far ahead finds whole lines of the view, from the bytes around the place alone;
// the screen at the end, asked for again with the count that firmed up, ends the view;
// and once the view is read from the top, the numbers handed out map to the exact ones.
TEST(ViewModel, AJumpFindsTheViewsOwnLinesAndTheirNumbersFirmUp) {
  for (int kind = 0; kind < 3; ++kind) {
    TViewed viewed(LongEntries(kind));
    for (const TViewMode mode : kViewModes) {
      for (const int32_t index : {1, 3}) {
        for (const bool image : {false, true}) {
          const std::string why = "kind " + std::to_string(kind) + ", " + std::string(ViewModeName(mode)) +
                                  " of " + std::to_string(index) + (image ? " (image)" : "");
          const TViewOptions options{viewed.List.DataOption(), viewed.List.BlockOption()};
          auto make = [&] {
            return image ? std::make_unique<TViewModel>(viewed.Reader, mode, index, options)
                         : std::make_unique<TViewModel>(viewed.List, mode, index);
          };
          const std::unique_ptr<TViewModel> top = make();
          const std::vector<std::string> lines = ReadFromTop(*top);
          const auto count = static_cast<int64_t>(lines.size());

          // The end, as Ctrl+End asks for it: the last screen by the count known now,
          // then again by the count that the first ask firmed up.
          const std::unique_ptr<TViewModel> model = make();
          if (mode != TViewMode::Dump) {
            EXPECT_EQ(model->ViewSize(), -1) << why << ": not known before the view was read";
          }
          std::vector<std::string> end;
          for (int ask = 0; ask < 3; ++ask) {
            const int64_t known = model->LineCount();
            end = model->Lines(known - 30, known);
            if (model->LineCount() == known) break;
          }
          ASSERT_FALSE(end.empty()) << why;
          EXPECT_EQ(FindRun(lines, end), count - static_cast<int64_t>(end.size())) << why;
          EXPECT_LT(model->IndexedBytes(), model->DataSize() / 2) << why << ": the jump read the view";

          // The middle, then the numbers made exact.
          const int64_t middle = model->LineCount() / 2;
          const uint64_t was = model->Numbering();
          const std::vector<std::string> screen = model->Lines(middle, middle + 25);
          const int64_t at = FindRun(lines, screen);
          ASSERT_GE(at, 0) << why << ": the lines around the middle are not the view's";
          while (!model->IndexSome(256 << 10)) {
          }
          EXPECT_EQ(model->LineCount(), count) << why;
          EXPECT_EQ(model->DisplaySize(), CrLfSize(Join(lines))) << why << ": counted across islands";
          EXPECT_EQ(model->Renumber(middle, was), at) << why;
          EXPECT_EQ(model->Lines(at, at + 25), screen) << why;
          // From every checkpoint on, as exact lines.
          for (int64_t line = 0; line < count; line += std::max<int64_t>(1, count / 40))
            ASSERT_EQ(model->Text(line, line + 3), lines[line] + (line + 1 < count ? lines[line + 1] : "") +
                                                        (line + 2 < count ? lines[line + 2] : ""))
                << why << ", line " << line;
        }
      }
    }
  }
}

// Locate() and OffsetAt() agree with each other, and with the lines, wherever they are
// asked first: a fresh model that must jump, or one that read everything.
TEST(ViewModel, PlacesAndDataOffsetsMapBothWays) {
  for (int kind = 0; kind < 3; ++kind) {
    TViewed viewed(LongEntries(kind));
    for (const TViewMode mode : kViewModes) {
      const std::string why = "kind " + std::to_string(kind) + ", " + std::string(ViewModeName(mode));
      TViewModel indexed(viewed.List, mode, 1);
      const std::vector<std::string> lines = ReadFromTop(indexed);
      const int64_t size = indexed.DataSize();
      std::vector<int64_t> offsets{0, 1, 2, size - 1, size};
      for (int64_t at = static_cast<int64_t>(kCheckpoint); at < size; at += static_cast<int64_t>(kCheckpoint))
        for (const int64_t near : {at - 2, at - 1, at, at + 1}) offsets.push_back(near);
      TViewModel fresh(viewed.List, mode, 1);
      const uint64_t was = fresh.Numbering();
      TViewPlace before{-1, 0};
      std::sort(offsets.begin(), offsets.end());
      for (const int64_t offset : offsets) {
        const TViewPlace place = indexed.Locate(offset);
        ASSERT_TRUE(place.Line > before.Line || (place.Line == before.Line && place.Column >= before.Column))
            << why << ", offset " << offset << ": places go back";
        before = place;
        ASSERT_LT(place.Line, static_cast<int64_t>(lines.size())) << why;
        ASSERT_LE(place.Column, static_cast<int64_t>(lines[place.Line].size())) << why;
        // The byte whose text begins there, unless that is the second byte of a character.
        // The byte whose text begins there: this one, the first byte of its character,
        // or a later one whose text begins at the same place (what the clean text leaves out).
        const int64_t back = indexed.OffsetAt(place);
        EXPECT_GE(back, offset - 1) << why << ", offset " << offset;
        if (back != offset - 1) {
          EXPECT_EQ(indexed.Locate(back), place) << why << ", offset " << offset << " came back as " << back;
        }
        // Asked first of a fresh model, the same place by the exact numbers.
        TViewPlace far = fresh.Locate(offset);
        far.Line = fresh.Renumber(far.Line, was);
        if (fresh.LineCountExact() || mode == TViewMode::Dump) {
          EXPECT_EQ(far, place) << why << ", offset " << offset;
        } else {
          EXPECT_EQ(far.Column, place.Column) << why << ", offset " << offset;
        }
      }
    }
  }
}

// The places of a short text view, where the marks of the notation stand.
TEST(ViewModel, TheTextOfAByteBeginsAtItsRunsMark) {
  TInfoList list;
  MakeInfoList(list, {{"ab\x01\x02" "c\r\nd\x82\xA0" "e", ""}});
  TViewModel model(list, TViewMode::Text, 0);
  ASSERT_EQ(model.Text(0, 10), list.GetView(TViewMode::Text, 0));
  struct {
    int64_t Offset;
    TViewPlace Place;
  } const cases[] = {
      {0, {0, 0}}, {2, {0, 2}},   // "ab~0102~c": the run's "~" holds the byte's text
      {3, {0, 5}}, {4, {0, 7}},   // the next byte of the run; the byte after, with the "~"
      {5, {0, 9}}, {7, {1, 0}},   // the CR; the line after the LF
      {8, {1, 1}}, {10, {1, 3}},  // a character of two bytes; the byte after it
      {11, {1, 4}},               // the end
  };
  for (const auto& c : cases) {
    EXPECT_EQ(model.Locate(c.Offset), c.Place) << c.Offset;
    if (c.Offset < 11) {
      EXPECT_EQ(model.OffsetAt(c.Place), c.Offset) << c.Offset;
    }
  }
  EXPECT_EQ(model.OffsetAt({1, 2}), 8);  // the second byte of the character: its first
}

// Cancel() stops the call that reads, which raises EAbort; the model then goes on.
TEST(ViewModel, CancelStopsTheReadingAndTheModelGoesOn) {
  TInfoList list;
  MakeInfoList(list, {{Crossing(4 * kCheckpoint, 9), ""}});
  TViewModel model(list, TViewMode::Binary, 0);
  model.Cancel();
  EXPECT_THROW(model.Lines(0, 10), EAbort);
  EXPECT_EQ(model.Text(0, 1000000), list.GetView(TViewMode::Binary, 0));

  // A long look for the form of a text without binary bytes asks the progress.
  TInfoList plain;
  MakeInfoList(plain, {{"a~" + std::string(9 << 20, 'a'), ""}});
  TViewModel text(plain, TViewMode::Text, 0);
  int asked = 0;
  text.SetProgress([&](int64_t Done, int64_t Total) {
    EXPECT_LT(Done, Total);
    return ++asked < 2;
  });
  EXPECT_THROW(text.Lines(0, 1), EAbort);
  EXPECT_EQ(asked, 2);
  text.SetProgress({});
  EXPECT_EQ(text.Text(0, 1000000), plain.GetView(TViewMode::Text, 0));
}

// The form of a block's text view (whether the notation spells a byte out) is found once
// and kept while the block stays as it is: the next view of it does not read it again, nor
// one with the other DataOption, nor one after an edit of another block; a block put in
// its place is read anew. That of all data is kept until the list next changes.
TEST(ViewModel, TheFormOfABlockIsFoundOnceUntilTheListChanges) {
  TInfoList list;
  const std::string late = "b~" + std::string(9 << 20, 'b') + "\x02";  // its one binary byte at the end
  MakeInfoList(list, {{"a~" + std::string(9 << 20, 'a'), ""}, {"x", ""}});
  // Whether a view of Index looked for the form; its first line must be the view's.
  auto looks = [&](int32_t Index, const char* Why) {
    TViewModel model(list, TViewMode::Text, Index);
    bool asked = false;
    model.SetProgress([&](int64_t, int64_t) {
      asked = true;
      return true;
    });
    const std::string line = model.Lines(0, 1).at(0);
    EXPECT_EQ(line, list.GetView(TViewMode::Text, Index).substr(0, line.size())) << Why;
    return asked;
  };
  EXPECT_TRUE(looks(0, "first view of block 0"));
  EXPECT_FALSE(looks(0, "block 0 again"));
  EXPECT_TRUE(looks(2, "first view of all data"));
  EXPECT_FALSE(looks(2, "all data again"));
  list.SetDataOption(!list.DataOption());
  EXPECT_FALSE(looks(0, "with the other DataOption")) << "one reading tells both";
  list.SetDataOption(!list.DataOption());

  list.Delete(1);
  list.Add("y", "");
  EXPECT_FALSE(looks(0, "block 0 after an edit of another"));
  EXPECT_TRUE(looks(2, "all data after the edit"));

  const TDataBlock other = BlockOf(late);
  list.Delete(0);
  list.InsertData(0, {other.Data, other.Size, ""});
  EXPECT_TRUE(looks(0, "block 0 changed"));
  EXPECT_FALSE(looks(0, "the new block 0 again"));
}

}  // namespace
}  // namespace karometto
