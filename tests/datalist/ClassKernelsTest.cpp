// The typing kernels against a table lookup per byte, for the class tables of the code
// pages and for ones too scattered for the vector paths.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "datalist/ByteTyper.h"
#include "datalist/ClassKernels.h"

namespace karometto {
namespace {

using detail::TKernelPath;

TEST(ClassKernels, EveryPathGivesTheTableLookupsMasks) {
  TByteSet everyThird;  // 43 intervals, but three rectangles
  for (int v = 0x81; v < 0x100; v += 3) everyThird.Add(static_cast<uint8_t>(v));
  // Nine rectangles, too many for one lookup pair, in five intervals.
  const TByteSet staggered{{0x71, 0x72}, {0x81, 0x92}, {0xA3, 0xB4}, {0xC5, 0xD6}, {0xE7, 0xF8}};
  // Nine rectangles in nine intervals: too many of both.
  const TByteSet scattered{{0x71, 0x71}, {0x82, 0x82}, {0x93, 0x93}, {0xA4, 0xA4}, {0xB5, 0xB5},
                           {0xC6, 0xC6}, {0xD7, 0xD7}, {0xE8, 0xE8}, {0xF9, 0xF9}};
  const struct {
    TByteSet lead;
    bool intervalsFit, nibblesFit;
    const char* why;
  } kCases[] = {
      {LeadBytesOfCodePage(932), true, true, "Shift-JIS"},
      {LeadBytesOfCodePage(936), true, true, "the lead bytes of 936, 949 and 950"},
      {LeadBytesOfCodePage(1252), true, true, "no lead bytes"},
      {TByteSet{{0x81, 0x81}, {0xFC, 0xFC}}, true, true, "two single lead bytes"},
      {everyThird, false, true, "SSE2 falls back to lookups"},
      {staggered, true, false, "AVX2 falls back to intervals"},
      {scattered, false, false, "every path falls back to lookups"},
  };
  std::mt19937 random(7);
  std::vector<uint8_t> bytes(256 + 64 * 64);
  for (int v = 0; v < 256; ++v) bytes[v] = static_cast<uint8_t>(v);
  for (size_t i = 256; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(random());
  const detail::TProcessor& processor = detail::ThisProcessor();
  for (const auto& c : kCases) {
    const std::array<uint8_t, 256> classes = detail::ByteClassTableFor(c.lead);
    const detail::TClassTables tables(classes);
    EXPECT_EQ(tables.IntervalsFit, c.intervalsFit) << c.why;
    EXPECT_EQ(tables.NibblesFit, c.nibblesFit) << c.why;
    std::vector<TKernelPath> paths = {TKernelPath::Portable};
    if (processor.Sse2) paths.push_back(TKernelPath::Sse2);
    if (processor.Avx2) paths.push_back(TKernelPath::Avx2);
    for (const TKernelPath path : paths) {
      const detail::TClassifier classifier = detail::ClassifierFor(path, tables);
      // Batches of one group and of several.
      for (size_t at = 0, groups = 1; at + 64 * groups <= bytes.size(); at += 64 * groups, groups = groups % 5 + 1) {
        uint64_t masks[5][5];
        classifier.Run(*classifier.Tables, bytes.data() + at, static_cast<int>(groups), masks);
        for (size_t g = 0; g < groups; ++g)
          for (int k : {0, 1, 2, 4}) {
            uint64_t want = 0;
            for (int i = 0; i < 64; ++i) want |= uint64_t{(classes[bytes[at + 64 * g + i]] >> k) & 1u} << i;
            ASSERT_EQ(masks[g][k], want) << c.why << ", path " << detail::KernelPathName(path)
                                         << ", class bit " << k << ", bytes from " << at + 64 * g;
          }
      }
    }
  }
}

}  // namespace
}  // namespace karometto
