#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/Crc32c.h"
#include "platform/KernelTable.h"

namespace karometto {
namespace {

// Every kernel table runs the table-driven form or the crc32 instruction.
TEST(Crc32c, KnownValuesOnEveryPath) {
  const struct {
    std::string bytes;
    uint32_t crc;
  } kCases[] = {
      {"", 0},
      {"123456789", 0xE3069283},
      {std::string(32, '\0'), 0x8A9136AA},
      {std::string(32, '\xFF'), 0x62A8AB43},
  };
  detail::ForEachKernelTable([&](const std::string& Kernels) {
    for (const auto& c : kCases)
      EXPECT_EQ(Crc32c(0, c.bytes.data(), c.bytes.size()), c.crc) << c.bytes.size() << ", " << Kernels;
  });
}

// The paths agree over every length around the 8-byte steps, and any cut into two pieces
// gives the whole's checksum.
TEST(Crc32c, PathsAgreeAtEveryLengthAndCut) {
  std::mt19937 random(5);
  std::string bytes(300, '\0');
  for (char& b : bytes) b = static_cast<char>(random());
  std::vector<uint32_t> portable;
  detail::ForEachKernelTable([&](const std::string& Kernels) {
    for (size_t length = 0; length <= bytes.size(); ++length) {
      const uint32_t whole = Crc32c(0, bytes.data(), length);
      if (portable.size() <= length) portable.push_back(whole);
      ASSERT_EQ(whole, portable[length]) << length << ", " << Kernels;
      const size_t cut = random() % (length + 1);
      ASSERT_EQ(Crc32c(Crc32c(0, bytes.data(), cut), bytes.data() + cut, length - cut), whole)
          << length << " cut at " << cut << ", " << Kernels;
    }
  });
}

}  // namespace
}  // namespace karometto
