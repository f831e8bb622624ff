// TPatternSearch against a plain search over the types that the byte typer gives: the
// same matches, wherever the pieces of the block end and whichever instructions run.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ByteTestSupport.h"
#include "datalist/ByteSearch.h"
#include "datalist/ByteTyper.h"
#include "platform/KernelTable.h"

namespace karometto {
namespace {

using namespace std::string_literals;
using testing::Hex;

// Trails() gives, for every position of Block, whether it is the second byte of a
// character, by the byte typer over the whole block.
std::vector<bool> Trails(const std::string& Block) {
  // The typer reports positions in groups, and the callback spreads each group's mask over this
  // vector, one flag per byte of the block.
  std::vector<bool> trails(Block.size());
  detail::TByteTyper typer;
  const auto* data = reinterpret_cast<const uint8_t*>(Block.data());
  detail::TypeRun(typer, data, Block.size(), -1,
                  [&](const detail::TTypeMasks& Masks, size_t Offset, int Count) {
                    // Bit i of the mask belongs to position Offset + i. Only Count bits are read,
                    // so a short last group does not write past the end of the vector.
                    for (int i = 0; i < Count; ++i) trails[Offset + i] = (Masks.Trail >> i) & 1;
                    return true;
                  });
  return trails;
}

// Reference() looks at every position in turn.
std::vector<int64_t> Reference(const std::string& Block, const std::string& Pattern) {
  const std::vector<bool> trails = Trails(Block);
  std::vector<int64_t> found;
  // An empty pattern must be kept out: it would match everywhere and advance by 0, so the loop
  // would never end. The size is added to i, not subtracted from the block's size, because that
  // unsigned difference would wrap for a pattern longer than the block.
  for (size_t i = 0; !Pattern.empty() && i + Pattern.size() <= Block.size();) {
    // Only the start of a match must not be a second byte. Its end may cut a character in half, as
    // with the pattern "ab\x82", which ends on a lead byte.
    if (!trails[i] && Block.compare(i, Pattern.size(), Pattern) == 0) {
      found.push_back(static_cast<int64_t>(i));
      i += Pattern.size();
    } else {
      ++i;
    }
  }
  return found;
}

// Searched() hands Block over in reads of at most Step bytes.
std::vector<int64_t> Searched(const std::string& Block, const std::string& Pattern, size_t Step) {
  TPatternSearch search(Pattern);
  std::vector<int64_t> found;
  size_t at = 0;
  const int64_t count = search.Search(
      [&](uint8_t* Into, size_t Size) {
        // The smallest of the room offered, the step and the bytes left is copied. Once the block
        // is used up this is 0, which tells the search that the data has ended.
        const size_t n = std::min({Size, Step, Block.size() - at});
        Block.copy(reinterpret_cast<char*>(Into), n, at);
        at += n;
        return n;
      },
      [&](int64_t Offset) {
        found.push_back(Offset);
        return true;
      });
  // The returned count must equal the number of offsets reported through the callback.
  EXPECT_EQ(count, static_cast<int64_t>(found.size()));
  return found;
}

TEST(PatternSearch, NeverStartsOnTheSecondByteOfACharacter) {
  const struct {
    std::string block, pattern;
    std::vector<int64_t> found;
    const char* why;
  } kCases[] = {
      {"\x83\x41" "A", "A", {2}, "the A of 83 41 is half a character"},
      {"\x88\x9F\x88\x9F", "\x9F\x88", {}, "every 9F 88 straddles two characters"},
      {"\x9F\x88\x9F\x88\x9F", "\x9F\x88", {0, 2}, "the same bytes shifted pair up the other way"},
      {"\x82\xA0\x82\xA0", "\x82\xA0", {0, 2}, "whole characters"},
      {"aaaa", "aa", {0, 2}, "matches do not overlap"},
      {"abcabc", "", {}, "an empty pattern finds nothing"},
      {"ab", "abc", {}, "a pattern longer than the block"},
      {"\x81\x00" "A"s, "\x00" "A"s, {1}, "a zero byte is never a second byte"},
  };
  for (const auto& c : kCases) {
    // The step is larger than these blocks, so each can arrive in one read. The reference is held
    // to the same written offsets, which checks it before the next test relies on it.
    EXPECT_EQ(Searched(c.block, c.pattern, 1 << 20), c.found) << c.why;
    EXPECT_EQ(Reference(c.block, c.pattern), c.found) << c.why;
  }
}

TEST(PatternSearch, FindsWhatThePlainSearchFindsAcrossPieces) {
  std::mt19937 random(21);
  // Large blocks put matches and runs of lead bytes across the 1 MiB pieces.
  auto block = [&](size_t Size, const std::string& Alphabet) {
    std::string out(Size, '\0');
    for (char& c : out) c = Alphabet[random() % Alphabet.size()];
    return out;
  };
  std::string pairs;
  // 5 << 17 is 655,360 pairs, or 1,310,720 bytes, so the run crosses a piece boundary. Both bytes
  // can lead or trail, so the pairing depends on where the run starts: with one 9F put in front,
  // each 88 becomes a second byte and "\x88\x9F" is no longer found.
  for (int i = 0; i < (5 << 17); ++i) pairs += "\x88\x9F";
  const std::vector<std::string> blocks = {
      block(3000, "\x83\x41" "A~\x88\x9F"),
      block((1 << 20) + 5077, "\x83\x41" "A\x88\x9F"),
      block((1 << 20) + 4003, "ab\x82\xA0\x81"),
      pairs,
      "\x9F" + pairs + "A",
  };
  const std::vector<std::string> patterns = {"A", "\x41\x88", "\x88\x9F", "\x9F\x88",
                                             "\x9F\x88\x9F", "ab\x82", "\x82\xA0\x82\xA0" "a",
                                             "~A", "\x9F" "A"};
  for (const std::string& b : blocks)
    for (const std::string& p : patterns) {
      // The expected offsets are computed once for each block and pattern, outside the kernel
      // loop, so that all kernels and read sizes are compared with the same list.
      const std::vector<int64_t> want = Reference(b, p);
      detail::ForEachKernelTable([&](const std::string& Kernels) {
        // 4093 is odd, so reads end at odd as well as even offsets, which splits characters
        // between two reads.
        for (const size_t step : {size_t{1} << 20, size_t{4093}})
          EXPECT_TRUE(Searched(b, p, step) == want)
              << Hex(p) << " in " << b.size() << " bytes starting " << Hex(b.substr(0, 16))
              << ", reads of " << step << ", kernels " << Kernels << ": " << want.size()
              << " matches expected";
      });
    }
}

TEST(PatternSearch, StopsWhenAsked) {
  TPatternSearch search("x");
  std::vector<int64_t> found;
  // The callback returns false at its second call, when two offsets are stored. That match still
  // counts, so the result is 2, and the x at offset 5 is not reported.
  EXPECT_EQ(search.Search("axbxcx", [&](int64_t Offset) {
    found.push_back(Offset);
    return found.size() < 2;
  }), 2);
  EXPECT_EQ(found, (std::vector<int64_t>{1, 3}));
}

}  // namespace
}  // namespace karometto
