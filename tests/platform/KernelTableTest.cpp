// The kernel table: which path each kernel takes on which processor, and the setting that
// limits it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/Crc32c.h"
#include "platform/Exceptions.h"
#include "platform/KernelTable.h"
#include "platform/Kernels.h"

namespace karometto {
namespace {

using detail::TKernelLevel;
using detail::TKernelPath;
using detail::TKernelTable;
using detail::TProcessor;
using TMake = TProcessor::TMake;

// A processor of the given make and family with every feature the kernels use; Change
// takes some away.
TProcessor Processor(TMake Make, int Family, void (*Change)(TProcessor&) = nullptr) {
  // Change runs last, after every feature is set, so what it clears stays cleared.
  TProcessor p;
  p.X86 = true;
  p.Make = Make;
  p.Family = Family;
  p.Sse2 = p.Ssse3 = p.Popcnt = p.Sse42 = p.Avx2 = p.Bmi2 = true;
  if (Change != nullptr) Change(p);
  return p;
}

// Clears SSSE3 alone: SSE4.2 stays, so the tables expected for such a processor still give crc32c
// its Sse42 path.
void NoShuffle(TProcessor& p) { p.Ssse3 = false; }
void NoBmi2(TProcessor& p) { p.Bmi2 = false; }
void NoAvx2(TProcessor& p) { p.Avx2 = false; }
void OnlySse2(TProcessor& p) { p.Ssse3 = p.Popcnt = p.Sse42 = p.Avx2 = p.Bmi2 = false; }

TEST(KernelTable, PdepAndPextAreFastOnlyOnIntelAndOnAmdFrom19h) {
  const struct {
    TProcessor processor;
    bool fast;
    const char* why;
  } kCases[] = {
      {Processor(TMake::Intel, 6), true, "Intel with BMI2"},
      {Processor(TMake::Intel, 6, NoBmi2), false, "no BMI2 at all"},
      {Processor(TMake::Amd, 0x15), false, "Excavator: microcoded"},
      {Processor(TMake::Amd, 0x16), false, "family 16h"},
      {Processor(TMake::Amd, 0x17), false, "Zen 1, Zen+, Zen 2: microcoded"},
      {Processor(TMake::Amd, 0x18), false, "family 18h"},
      {Processor(TMake::Hygon, 0x18), false, "Hygon: a Zen 1"},
      {Processor(TMake::Amd, 0x19), true, "Zen 3, Zen 4"},
      {Processor(TMake::Amd, 0x1A), true, "Zen 5"},
      {Processor(TMake::Other, 7), false, "another make: not known to be fast"},
  };
  // FastBitGathering() needs the BMI2 flag as well as the make and family: Intel without BMI2 must
  // come out false, and so must AMD 18h, the last family before the limit at 19h.
  for (const auto& c : kCases) EXPECT_EQ(detail::FastBitGathering(c.processor), c.fast) << c.why;
}

TEST(KernelTable, EachLevelTakesThePathsItAllows) {
  using P = TKernelPath;
  const struct {
    TProcessor processor;
    TKernelLevel level;
    // The eighth value is Filled. The rows with {.Filled = true} leave every path at its default,
    // which is what the portable level and a processor without x86-64 must both get.
    TKernelTable want;  // typing, masks, run form, compress, search, crc32c, dump
    const char* why;
  } kCases[] = {
      {Processor(TMake::Amd, 0x17), TKernelLevel::Best,
       {P::Avx2, P::Avx2, P::Ssse3, P::Ssse3, P::Avx2, P::Sse42, P::Ssse3, true}, "Zen 2: the shuffle, no pext"},
      {Processor(TMake::Hygon, 0x18, NoShuffle), TKernelLevel::Best,
       {P::Avx2, P::Avx2, P::Portable, P::Portable, P::Avx2, P::Sse42, P::Portable, true},
       "slow pext and no shuffle: plain packing"},
      {Processor(TMake::Amd, 0x17, NoShuffle), TKernelLevel::Best,
       {P::Avx2, P::Avx2, P::Portable, P::Portable, P::Avx2, P::Sse42, P::Portable, true},
       "likewise on Zen 2"},
      {Processor(TMake::Intel, 6), TKernelLevel::Best,
       {P::Avx2, P::Avx2, P::Ssse3, P::Ssse3, P::Avx2, P::Sse42, P::Ssse3, true},
       "the shuffle serves Intel too"},
      {Processor(TMake::Amd, 0x19, NoShuffle), TKernelLevel::Best,
       {P::Avx2, P::Avx2, P::Bmi2, P::Bmi2, P::Avx2, P::Sse42, P::Portable, true},
       "fast pext where the shuffle is missing"},
      {Processor(TMake::Amd, 0x19, NoShuffle), TKernelLevel::Avx2,
       {P::Avx2, P::Avx2, P::Portable, P::Portable, P::Avx2, P::Sse42, P::Portable, true},
       "avx2 never takes pext"},
      {Processor(TMake::Intel, 6, NoAvx2), TKernelLevel::Best,
       {P::Sse2, P::Sse2, P::Ssse3, P::Ssse3, P::Sse2, P::Sse42, P::Ssse3, true}, "without AVX2"},
      {Processor(TMake::Amd, 0xF, OnlySse2), TKernelLevel::Best,
       {P::Sse2, P::Sse2, P::Portable, P::Portable, P::Sse2, P::Portable, P::Portable, true},
       "the first x86-64"},
      {Processor(TMake::Intel, 6), TKernelLevel::Sse2,
       {P::Sse2, P::Sse2, P::Portable, P::Portable, P::Sse2, P::Portable, P::Portable, true},
       "sse2 alone"},
      {Processor(TMake::Intel, 6), TKernelLevel::Portable, {.Filled = true}, "portable"},
      {TProcessor{}, TKernelLevel::Best, {.Filled = true}, "not x86-64"},
  };
  // Family 19h without the shuffle shows how level and processor combine: Best gives run form and
  // compress the Bmi2 path, level Avx2 drops both to Portable, and typing stays Avx2 in both rows.
  // Dump has no Bmi2 row to fall back on, so it is Portable in both.
  for (const auto& c : kCases) {
    const TKernelTable got = detail::ChooseKernels(c.processor, c.level);
    EXPECT_EQ(got, c.want) << c.why << ": " << detail::DescribeKernels(got);
  }
}

TEST(KernelTable, SettingNamesALevelTheProcessorCanRun) {
  // The same value can pass on one processor and fail on the other: "avx2" is an error for old,
  // which lacks AVX2, while "best" is accepted there because it asks for no particular feature.
  const TProcessor full = Processor(TMake::Amd, 0x17), old = Processor(TMake::Intel, 6, NoAvx2);
  const struct {
    const char* value;
    // A reference, so full and old must outlive kCases. The TProcessor{} temporaries in the rows
    // live as long as the array, because brace initialization of an aggregate extends their
    // lifetime.
    const TProcessor& processor;
    TKernelLevel level;
    std::string error;
  } kCases[] = {
      {nullptr, full, TKernelLevel::Best, ""},
      {"", full, TKernelLevel::Best, ""},
      {"portable", full, TKernelLevel::Portable, ""},
      {"sse2", full, TKernelLevel::Sse2, ""},
      {"avx2", full, TKernelLevel::Avx2, ""},
      {"best", old, TKernelLevel::Best, ""},
      {"avx2", old, TKernelLevel::Avx2, "KAROMETTO_KERNELS \"avx2\": this processor has no AVX2"},
      {"sse2", TProcessor{}, TKernelLevel::Sse2, "KAROMETTO_KERNELS \"sse2\": this processor has no SSE2"},
      {"portable", TProcessor{}, TKernelLevel::Portable, ""},
      {"fast", full, TKernelLevel::Best, "KAROMETTO_KERNELS \"fast\" is not one of portable, sse2, avx2, best"},
      {"AVX2", full, TKernelLevel::Best, "KAROMETTO_KERNELS \"AVX2\" is not one of portable, sse2, avx2, best"},
      {"avx2 ", full, TKernelLevel::Best, "KAROMETTO_KERNELS \"avx2 \" is not one of portable, sse2, avx2, best"},
  };
  for (const auto& c : kCases) {
    const detail::TKernelSetting setting = detail::ParseKernelSetting(c.value, c.processor);
    // A std::string must not be built from a null pointer, so the unset case gets a label of its
    // own.
    const std::string value = c.value == nullptr ? "(unset)" : c.value;
    EXPECT_EQ(setting.Error, c.error) << value;
    // A refused value is judged by its message alone; the level given in such a row is not
    // compared.
    if (c.error.empty()) {
      EXPECT_EQ(setting.Level, c.level) << value;
    }
  }
}

TEST(KernelTable, RunnableTablesCoverEveryPathOfThisProcessor) {
  const auto tables = detail::RunnableKernelTables();
  // Fatal, because front() on an empty vector is undefined.
  ASSERT_FALSE(tables.empty());
  // rfind() with position 0 can match at the start alone, which makes this a prefix test.
  EXPECT_EQ(tables.front().Name.rfind("portable", 0), 0u);
  EXPECT_EQ(tables.front().Table, detail::ChooseKernels(detail::ThisProcessor(), TKernelLevel::Portable));
  bool best = false, bmi2 = false;
  for (size_t i = 0; i < tables.size(); ++i) {
    best |= tables[i].Table == detail::ChooseKernels(detail::ThisProcessor(), TKernelLevel::Best);
    // Both kernels must take Bmi2 in the same table; one of them in each of two tables does not
    // count.
    bmi2 |= tables[i].Table.Compress == TKernelPath::Bmi2 && tables[i].Table.RunForm == TKernelPath::Bmi2;
    // Comparing with the earlier tables covers every pair once, so no table is run twice under two
    // names.
    for (size_t j = 0; j < i; ++j) EXPECT_NE(tables[i].Table, tables[j].Table) << tables[i].Name;
  }
  EXPECT_TRUE(best);
  // The condition is whether the processor can run pext, not whether it is fast. On family 17h
  // Best avoids Bmi2, yet a table with it must still be listed, so that path is tested there too.
  EXPECT_EQ(bmi2, detail::ThisProcessor().Bmi2 && detail::ThisProcessor().Popcnt);
}

TEST(KernelTable, DescriptionNamesEveryEntry) {
  using P = TKernelPath;
  // Neighbouring entries differ, so a swap of two of them changes the text. The final true,
  // Filled, is not part of the description.
  EXPECT_EQ(detail::DescribeKernels({P::Avx2, P::Sse2, P::Ssse3, P::Bmi2, P::Portable, P::Sse42, P::Ssse3, true}),
            "typing avx2, masks sse2, run form ssse3, compress bmi2, search portable, crc32c sse4.2, "
            "dump ssse3");
  // The family is written in hexadecimal: 0x17 gives "17h", not "23h".
  EXPECT_EQ(detail::DescribeProcessor(Processor(TMake::Amd, 0x17)), "AMD family 17h");
  EXPECT_EQ(detail::DescribeProcessor(Processor(TMake::Hygon, 0x18)), "Hygon family 18h");
  EXPECT_EQ(detail::DescribeProcessor(Processor(TMake::Intel, 6)), "Intel family 6h");
  EXPECT_EQ(detail::DescribeProcessor(TProcessor{}), "a processor without x86-64 kernels");
}

// Run by ctest once per value of KAROMETTO_KERNELS, in a process of its own: the table in
// use is the level's, or, for a refused value, every use of a kernel raises the setting's
// error. KAROMETTO_EXPECTED_KERNELS names the level, or is "refused".
TEST(KernelTable, TableInUseFollowsTheEnvironment) {
  const char* expected = std::getenv("KAROMETTO_EXPECTED_KERNELS");
  const char* setting = std::getenv("KAROMETTO_KERNELS");
  // The expected level comes first, then a non-empty setting, then "best", so the test also works
  // when run by hand without the variables ctest sets.
  const std::string want = expected != nullptr                        ? expected
                           : setting != nullptr && *setting != '\0' ? setting
                                                                     : "best";
  if (want == "refused") {
    const std::string error = KernelSettingError();
    const char* value = std::getenv("KAROMETTO_KERNELS");
    // Fatal, because the next line appends value to a string, which a null pointer would break.
    ASSERT_NE(value, nullptr);
    EXPECT_NE(error.find(std::string("KAROMETTO_KERNELS \"") + value + "\""), std::string::npos) << error;
    // The second attempt shows that the error comes back on a later use, and that the first
    // failure leaves no usable table behind.
    for (int attempt = 0; attempt < 2; ++attempt) {
      try {
        Crc32c(0, "x", 1);
        ADD_FAILURE() << "the checksum ran under a refused setting";
      } catch (const Exception& e) {
        EXPECT_EQ(e.what(), error);
      }
    }
    EXPECT_THROW(KernelsInUse(), Exception);
    return;
  }
  // The index into kLevelNames is also the value of TKernelLevel. The bound is tested before the
  // name is read, so an unknown name stops at 4.
  int level = 0;
  while (level < 4 && want != detail::kLevelNames[level]) ++level;
  // Fatal, so that 4, which is no level, never reaches the cast below.
  ASSERT_LT(level, 4) << want;
  EXPECT_EQ(KernelSettingError(), "");
  EXPECT_EQ(detail::Kernels(),
            detail::ChooseKernels(detail::ThisProcessor(), static_cast<TKernelLevel>(level)));
  // Only the start is compared, for example "avx2 on AMD family 17h: typing ", since the paths
  // after it depend on the processor.
  EXPECT_EQ(KernelsInUse().rfind(want + " on " + detail::DescribeProcessor(detail::ThisProcessor()) + ": typing ", 0), 0u)
      << KernelsInUse();
  // Running a kernel shows that the chosen table works in this process, beyond being the right one
  // by comparison.
  EXPECT_EQ(Crc32c(0, "123456789", 9), 0xE3069283u);
}

}  // namespace
}  // namespace karometto
