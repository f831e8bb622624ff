// The converters that take their input in pieces against the whole-block conversions:
// fed the same bytes cut anywhere (inside a double-byte character, a dump line, a run of
// the notation), each must write exactly the whole conversion's output.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ByteTestSupport.h"
#include "datalist/ByteClasses.h"
#include "datalist/ByteTyper.h"
#include "datalist/Dump.h"
#include "datalist/DumpFormats.h"
#include "datalist/Notation.h"
#include "platform/KernelTable.h"

namespace karometto {
namespace {

using testing::Hex;

// Runs Check once under every kernel table that the processor can run, so that every
// path of the inner loops goes.
template <class F>
void ForEveryKernelPath(F Check) {
  detail::ForEachKernelTable([&](const std::string& Name) {
    SCOPED_TRACE("kernels " + Name);
    Check();
  });
}

std::string Take(TDataBlock Block) {
  std::string bytes(reinterpret_cast<const char*>(Block.Data), static_cast<size_t>(Block.Size));
  FreeData(Block);
  return bytes;
}

// Piecewise() feeds Input to Converter cut at the given positions.
std::string Piecewise(TRunConverter& Converter, const std::string& Input,
                      const std::vector<size_t>& Cuts) {
  std::string out;
  size_t from = 0;
  for (size_t cut : Cuts) {
    Converter.Write(Input.substr(from, cut - from), out);
    from = cut;
  }
  Converter.Write(Input.substr(from), out);
  Converter.Finish(out);
  return out;
}

// The ways to cut an input: at every single position, into single bytes, and at random.
std::vector<std::vector<size_t>> CutsOf(size_t Length, std::mt19937& Random) {
  std::vector<std::vector<size_t>> cuts = {{}};
  if (Length <= 48) {
    for (size_t p = 1; p < Length; ++p) cuts.push_back({p});
    std::vector<size_t> everyByte;
    for (size_t p = 1; p < Length; ++p) everyByte.push_back(p);
    cuts.push_back(everyByte);
  }
  for (int k = 0; k < 4 && Length > 1; ++k) {
    std::vector<size_t> random;
    for (size_t p = 1 + Random() % 7; p < Length; p += 1 + Random() % (k < 2 ? 5 : 300))
      random.push_back(p);
    cuts.push_back(random);
  }
  return cuts;
}

struct TConverterCase {
  const char* Name;
  // Make() gives a converter for Input, Whole() the whole conversion it must match.
  std::function<std::unique_ptr<TRunConverter>(const std::string& Input)> Make;
  std::function<std::string(const std::string& Input)> Whole;
};

const std::vector<TConverterCase>& Converters() {
  static const std::vector<TConverterCase> cases = {
      {"text",
       [](const std::string& in) {
         return std::make_unique<TTextWriter>(false, ContainsBinaryOrControl(testing::Ptr(in), testing::Len(in), false));
       },
       [](const std::string& in) { return DataToText(BlockOf(in), false); }},
      {"text with the data option",
       [](const std::string& in) {
         return std::make_unique<TTextWriter>(true, ContainsBinaryOrControl(testing::Ptr(in), testing::Len(in), true));
       },
       [](const std::string& in) { return DataToText(BlockOf(in), true); }},
      {"text in the lists' form, choosing it",
       [](const std::string&) { return std::make_unique<TBlockTextWriter>(false, TTextForm::List); },
       [](const std::string& in) { return DataToText(BlockOf(in), false); }},
      {"lossless text",
       [](const std::string&) {
         return std::make_unique<TBlockTextWriter>(false, TTextForm::Lossless);
       },
       [](const std::string& in) { return DataToLosslessText(BlockOf(in), false); }},
      {"lossless text with the data option",
       [](const std::string&) { return std::make_unique<TBlockTextWriter>(true, TTextForm::Lossless); },
       [](const std::string& in) { return DataToLosslessText(BlockOf(in), true); }},
      {"text to data", [](const std::string&) { return std::make_unique<TTextToDataReader>(); },
       [](const std::string& in) { return Take(TextToData(in, true)); }},
      {"text to data, a cut run decoded",
       [](const std::string&) { return std::make_unique<TTextToDataReader>(nullptr, true); },
       [](const std::string& in) {
         TTextReader reader;
         std::string out;
         reader.Write(in, out);
         reader.Finish(out);
         return reader.EndsInRun() ? out : Take(TextToData(in, true));
       }},
      {"plain", [](const std::string&) { return std::make_unique<TPlainTextWriter>(); },
       [](const std::string& in) { return DataToPlainText(BlockOf(in)); }},
      {"dot", [](const std::string&) { return std::make_unique<TDotTextWriter>(); },
       [](const std::string& in) { return DataToDotText(BlockOf(in)); }},
      {"dump", [](const std::string&) { return std::make_unique<TDumpWriter>(0); },
       [](const std::string& in) { return DataToDump(BlockOf(in), 0); }},
      {"dump from address 7", [](const std::string&) { return std::make_unique<TDumpWriter>(7); },
       [](const std::string& in) { return DataToDump(BlockOf(in), 7); }},
      {"dump from address -3",
       [](const std::string&) { return std::make_unique<TDumpWriter>(-3); },
       [](const std::string& in) { return DataToDump(BlockOf(in), -3); }},
      {"undump", [](const std::string&) { return std::make_unique<TDumpReader>(); },
       [](const std::string& in) { return Take(DumpToData(in)); }},
      {"undump by lines", [](const std::string&) { return std::make_unique<TDumpLineReader>(); },
       [](const std::string& in) {
         TDumpLineReader reader;
         std::string out;
         reader.Write(in, out);
         reader.Finish(out);
         return out;
       }},
      {"dump widened past 4 GiB",
       [](const std::string&) {
         return std::make_unique<TDumpWriter>(uint64_t{0xFFFFFF00}, TDumpAddresses::Widen);
       },
       [](const std::string& in) {
         TDumpWriter writer(uint64_t{0xFFFFFF00}, TDumpAddresses::Widen);
         std::string out;
         writer.Write(in, out);
         writer.Finish(out);
         return out;
       }},
  };
  return cases;
}

// Inputs where the rules have their edges: runs of lead bytes that pair up or not, "~",
// control bytes, and the texts that the readers meet: dumps and notations, whole and
// damaged.
std::vector<std::string> Inputs() {
  std::vector<std::string> inputs = {"", "a", "\x81", "~", "~~", "\x88\x9F\x88", "abc~def",
                                     std::string("\x81\x00\x41", 3), "\x81\x7E~41~",
                                     "to~do", "a~41~b", "x~4", "~~a~~", "~~a~~\x01", "a~b~~",
                                     "\x88\x9F~~41~\x88", "~41~~4G~"};
  for (const std::string& b : testing::RandomBlocks(60, 90, 5, "\x81\x88\x9F\xE0\xFC\x40\x7E\x09\x0D\x00\x41 ~-\r\n0A"))
    inputs.push_back(b);
  std::string adversarial;
  for (int i = 0; i < 700; ++i) adversarial += "\x88\x9F";
  inputs.push_back(adversarial);
  inputs.push_back("\x88" + adversarial);
  std::mt19937 random(9);
  std::string mixed(5000, '\0');
  for (char& c : mixed) c = static_cast<char>(random());
  inputs.push_back(mixed);
  // Texts for the readers, made from the bytes above.
  const size_t plain = inputs.size();
  for (size_t i = 0; i < plain; i += 3) {
    const std::string dump = DataToDump(BlockOf(inputs[i]), static_cast<int32_t>(i));
    inputs.push_back(dump);
    if (dump.size() > 100) {
      std::string damaged = dump;
      damaged[dump.size() / 2] = 'G';
      inputs.push_back(damaged);
      inputs.push_back(dump.substr(0, dump.size() - 1 - i % 40));
    }
    const std::string text = DataToText(BlockOf(inputs[i]), false);
    inputs.push_back(text);
    if (text.size() > 4) inputs.push_back(text.substr(0, text.size() - 1));
  }
  return inputs;
}

TEST(RunConverters, PiecesGiveTheWholeConversion) {
  const std::vector<std::string> inputs = Inputs();
  std::mt19937 random(17);
  // The whole conversions are worked out in plain C++, the pieces go every way.
  std::vector<std::vector<std::string>> wanted;
  {
    detail::TUsingKernels portable(detail::RunnableKernelTables().front().Table);
    for (const TConverterCase& c : Converters()) {
      wanted.emplace_back();
      for (const std::string& input : inputs) wanted.back().push_back(c.Whole(input));
    }
  }
  ForEveryKernelPath([&] {
  for (size_t k = 0; k < Converters().size(); ++k) {
    const TConverterCase& c = Converters()[k];
    int failures = 0;
    for (size_t n = 0; n < inputs.size(); ++n) {
      const std::string& input = inputs[n];
      const std::string& want = wanted[k][n];
      for (const std::vector<size_t>& cuts : CutsOf(input.size(), random)) {
        const auto converter = c.Make(input);
        const std::string got = Piecewise(*converter, input, cuts);
        if (got != want && ++failures <= 3)
          ADD_FAILURE() << c.Name << " of " << Hex(input.substr(0, 200)) << " in "
                        << cuts.size() + 1 << " pieces (first cut "
                        << (cuts.empty() ? 0 : cuts[0]) << "):\n got " << Hex(got.substr(0, 200))
                        << "\nwant " << Hex(want.substr(0, 200));
      }
    }
    EXPECT_EQ(failures, 0) << c.Name;
  }
  });
}

// The reader of the notation cannot know before the end whether the text is well-formed;
// it says so afterwards, where TextToData() falls back to the literal text.
TEST(RunConverters, TextReaderTellsWhetherTheTextWasWellFormed) {
  const std::vector<std::string> inputs = Inputs();
  std::mt19937 random(23);
  for (const std::string& input : inputs) {
    const std::string whole = Take(TextToData(input, true));
    for (const std::vector<size_t>& cuts : CutsOf(input.size(), random)) {
      TTextReader reader;
      const std::string got = Piecewise(reader, input, cuts);
      if (reader.WellFormed())
        ASSERT_EQ(got, whole) << Hex(input.substr(0, 200));
      else
        ASSERT_EQ(whole, input) << "ill-formed, so taken literally: " << Hex(input.substr(0, 200));
    }
  }
  const struct {
    std::string text;
    bool wellFormed;
    const char* why;
  } kCases[] = {
      {"a~41~b", true, "a run"},         {"~~", true, "an escaped mark"},
      {"~4~", false, "an odd digit"},    {"~41", false, "no closing mark"},
      {"~4G~", false, "no digit"},       {"\x81~~~", true, "a trail byte, then a pair of marks"},
      {"\x81~~", false, "a trail byte, then a mark without partner"},
      {"\x81~", true, "a trail byte only"},
  };
  for (const auto& c : kCases) {
    TTextReader reader;
    Piecewise(reader, c.text, {1});
    EXPECT_EQ(reader.WellFormed(), c.wellFormed) << c.why;
  }
}

// A text that was notation up to a run it ends in was cut short, be it its first run or a
// later one; one that went wrong before its end is plain text that happens to hold a "~".
TEST(RunConverters, TextReaderTellsATextThatEndsInsideARun) {
  const struct {
    std::string text;
    bool endsInRun;
    int64_t openedAt;
    std::string out;  // the bytes written
    const char* why;
  } kCases[] = {
      {"a~41~b~4243", true, 6, "aAbBC", "cut inside a run"},
      {"a~41~b~424", true, 6, "aAbB", "cut inside a pair"},
      {"~~x~", true, 3, "~x", "after an escaped mark, cut behind a mark"},
      {"~41~~", true, 4, "A", "a last mark without partner"},
      {"\x81~~41~~", true, 6, "\x81~A", "after a character whose trail byte is a mark"},
      {"a~41", true, 1, "aA", "cut inside the first run"},
      {"a~", true, 1, "a", "cut behind the first mark"},
      {"a~41~b~4G", false, 6, "aAb", "not digits after the last mark"},
      {"a~4~b~41", false, 1, "a", "wrong before the end"},
      {"a~41~b", false, 3, "aAb", "well-formed"},
  };
  for (const auto& c : kCases) {
    for (const size_t cut : {size_t{1}, c.text.size() / 2, c.text.size()}) {
      TTextReader reader;
      const std::string out = Piecewise(reader, c.text, {cut});
      EXPECT_EQ(reader.EndsInRun(), c.endsInRun) << c.why;
      if (c.endsInRun) {
        EXPECT_EQ(reader.OpenedAt(), c.openedAt) << c.why;
        EXPECT_EQ(out, c.out) << c.why;
      }
    }
  }
}

// The finder of the lossless form, fed in pieces, chooses the form that the whole-block
// DataToLosslessText() takes; before the end it decides only for the run form.
TEST(RunConverters, LosslessFormFinderChoosesTheWholeBlocksForm) {
  const std::vector<std::string> inputs = Inputs();
  std::mt19937 random(31);
  for (const bool option : {false, true})
    for (const std::string& input : inputs) {
      const std::string want = DataToLosslessText(BlockOf(input), option);
      const int32_t mark = TextCharPos('~', input, 1);
      for (const std::vector<size_t>& cuts : CutsOf(input.size(), random)) {
        TTextFormFinder finder(option, TTextForm::Lossless);
        std::string none;
        size_t from = 0;
        bool decidedEarly = false;
        for (size_t cut : cuts) {
          finder.Write(input.substr(from, cut - from), none);
          from = cut;
          if (finder.Decided()) decidedEarly = true;
          ASSERT_TRUE(!finder.Decided() || finder.RunForm()) << Hex(input.substr(0, 200));
        }
        finder.Write(input.substr(from), none);
        finder.Finish(none);
        ASSERT_TRUE(finder.Decided());
        ASSERT_TRUE(none.empty());
        TTextWriter writer(option, true);
        const std::string got = finder.RunForm() ? Piecewise(writer, input, {}) : input;
        ASSERT_EQ(Hex(got.substr(0, 200)), Hex(want.substr(0, 200))) << Hex(input.substr(0, 200));
        // Without a byte to spell out, the marks were typed to the end.
        if (!ContainsBinaryOrControl(testing::Ptr(input), testing::Len(input), option)) {
          EXPECT_FALSE(decidedEarly);
          EXPECT_EQ(finder.FirstMark(), mark - 1) << Hex(input.substr(0, 200));
        }
      }
    }
}

// A hold that counts what it keeps, in memory.
class TCountingHold : public TByteHold {
 public:
  void Append(const uint8_t* Data, size_t Length) override {
    Memory.Append(Data, Length);
    Kept += Length;
    Most = std::max(Most, Kept);
  }
  void Replay(const std::function<void(const uint8_t*, size_t)>& Each) override {
    Memory.Replay(Each);
    Kept = 0;
  }
  size_t Kept = 0;  // the bytes kept now
  size_t Most = 0;  // the most bytes kept at once

 private:
  TMemoryHold Memory;
};

// The streaming text forms write what they can at once: the bytes before the first "~",
// and everything once a byte to spell out or a fault of the notation decides the form. Only
// what hangs on the end of the run is held.
TEST(RunConverters, TextFormsHoldOnlyWhatHangsOnTheEnd) {
  const std::string text(100000, 'a');
  const struct {
    std::string input;
    size_t writtenBeforeEnd;  // at least, before Finish()
    size_t mostHeld;          // at most
    const char* why;
  } kWriterCases[] = {
      {text, text.size() - 1, 0, "no mark: streamed, nothing held"},
      {text + "~" + text, text.size(), text.size() + 1, "after a mark: held to the end"},
      {"~" + text + "\x01" + text, 2 * text.size(), text.size() + 4096,
       "a byte to spell decides: released with the piece that brought it"},
      {"\x01~" + text, text.size(), 0, "spelled first: streamed in the run form"},
  };
  for (const auto& c : kWriterCases) {
    TCountingHold hold;
    TBlockTextWriter writer(false, TTextForm::Lossless, &hold);
    std::string out;
    for (size_t at = 0; at < c.input.size(); at += 4096) writer.Write(c.input.substr(at, 4096), out);
    EXPECT_GE(out.size(), c.writtenBeforeEnd) << c.why;
    writer.Finish(out);
    EXPECT_LE(hold.Most, c.mostHeld) << c.why;
    EXPECT_EQ(hold.Kept, 0u) << c.why;
    EXPECT_EQ(out, DataToLosslessText(BlockOf(c.input), false)) << c.why;
  }
  const struct {
    std::string input;
    size_t writtenBeforeEnd;
    size_t mostHeld;
    const char* why;
  } kReaderCases[] = {
      {text, text.size() - 1, 0, "no mark: streamed"},
      {text + "~~" + text, text.size(), text.size() + 2, "well-formed so far: held"},
      {"~4G~" + text, text.size(), 4100, "wrong at once: streamed literally"},
  };
  for (const auto& c : kReaderCases) {
    TCountingHold hold;
    TTextToDataReader reader(&hold);
    std::string out;
    for (size_t at = 0; at < c.input.size(); at += 4096) reader.Write(c.input.substr(at, 4096), out);
    EXPECT_GE(out.size(), c.writtenBeforeEnd) << c.why;
    reader.Finish(out);
    EXPECT_LE(hold.Most, c.mostHeld) << c.why;
    EXPECT_EQ(out, Take(TextToData(c.input, true))) << c.why;
  }
}

// Limited conversions stop early: a view of a huge block costs what its beginning costs.
TEST(RunConverters, ConvertBlocksWithALimitGivesThePrefix) {
  const std::vector<std::string> inputs = Inputs();
  for (const std::string& input : inputs) {
    const std::vector<TDataBlock> blocks = {BlockOf(input), BlockOf(input)};
    TDumpWriter whole(3);
    std::string all;
    ConvertBlocks(whole, blocks, kNoLimit, all);
    for (size_t limit : {size_t{0}, size_t{1}, size_t{77}, size_t{78}, size_t{200}, all.size()}) {
      TDumpWriter writer(3);
      std::string out = "x";
      ConvertBlocks(writer, blocks, limit, out);
      std::string expected = "x";
      expected += all.substr(0, limit);
      ASSERT_EQ(out, expected) << "limit " << limit << " of " << Hex(input.substr(0, 100));
    }
  }
}

}  // namespace
}  // namespace karometto
