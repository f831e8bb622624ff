#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/Crc32c.h"

namespace karometto {
namespace {

TEST(Crc32c, KnownValuesAndPieces) {
  const struct {
    std::string bytes;
    uint32_t crc;
  } kCases[] = {
      {"", 0},
      {"123456789", 0xE3069283},
      {std::string(32, '\0'), 0x8A9136AA},
      {std::string(32, '\xFF'), 0x62A8AB43},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Crc32c(0, c.bytes.data(), c.bytes.size()), c.crc) << c.bytes.size();
    EXPECT_EQ(detail::Crc32cPortable(0, c.bytes.data(), c.bytes.size()), c.crc) << c.bytes.size();
  }
}

// Both paths, over every length around the 8-byte steps and any cut into two pieces.
TEST(Crc32c, BothPathsAgreeAtEveryLengthAndCut) {
  std::mt19937 random(5);
  std::string bytes(300, '\0');
  for (char& b : bytes) b = static_cast<char>(random());
  for (size_t length = 0; length <= bytes.size(); ++length) {
    const uint32_t whole = Crc32c(0, bytes.data(), length);
    ASSERT_EQ(detail::Crc32cPortable(0, bytes.data(), length), whole) << length;
    const size_t cut = random() % (length + 1);
    ASSERT_EQ(Crc32c(Crc32c(0, bytes.data(), cut), bytes.data() + cut, length - cut), whole)
        << length << " cut at " << cut;
  }
}

}  // namespace
}  // namespace karometto
