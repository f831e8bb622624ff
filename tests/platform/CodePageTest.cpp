#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/ByteSet.h"
#include "platform/CodePage.h"

namespace karometto {
namespace {

TEST(CodePage, LeadBytesOfEachCodePage) {
  const struct {
    int codePage;
    TByteSet lead;
    const char* why;
  } kCases[] = {
      {932, TByteSet{{0x81, 0x9F}, {0xE0, 0xFC}}, "Shift-JIS"},
      {936, TByteSet{{0x81, 0xFE}}, "simplified Chinese"},
      {949, TByteSet{{0x81, 0xFE}}, "Korean"},
      {950, TByteSet{{0x81, 0xFE}}, "traditional Chinese"},
      {1252, TByteSet{}, "Western European: single-byte"},
      {65001, TByteSet{}, "UTF-8 has no lead-byte ranges"},
  };
  for (const auto& c : kCases) EXPECT_EQ(LeadBytesOfCodePage(c.codePage), c.lead) << c.why;
  EXPECT_EQ(LeadBytesOfCodePage(932).Cardinality(), 31 + 29);
}

// The code page is read from the environment once; ctest runs this suite a second time
// with KAROMETTO_CODEPAGE set (see CMakeLists.txt) and tells it what to expect.
TEST(CodePage, SystemCodePageFollowsTheEnvironment) {
  const char* expected = std::getenv("KAROMETTO_EXPECTED_CODEPAGE");
  const int codePage = expected ? std::atoi(expected) : 932;
  EXPECT_EQ(SystemCodePage(), codePage);
  EXPECT_EQ(SystemLeadBytes(), LeadBytesOfCodePage(codePage));
  // Changing the variable afterwards changes nothing: it was read once.
  ::setenv("KAROMETTO_CODEPAGE", "949", 1);
  EXPECT_EQ(SystemCodePage(), codePage);
}

TEST(ByteSet, MembersAndRanges) {
  constexpr TByteSet set{{0x00, 0x02}, {0xFF, 0xFF}};
  EXPECT_TRUE(set.Contains(0x00));
  EXPECT_TRUE(set.Contains(0x02));
  EXPECT_FALSE(set.Contains(0x03));
  EXPECT_TRUE(set.Contains(0xFF));
  EXPECT_EQ(set.Cardinality(), 4);
  EXPECT_TRUE(TByteSet{}.Empty());
  EXPECT_FALSE(set.Empty());
}

}  // namespace
}  // namespace karometto
