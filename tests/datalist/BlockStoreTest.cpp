#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datalist/BlockStore.h"
#include "datalist/ListTestSupport.h"

namespace karometto {
namespace {

using Strings = std::vector<std::string>;
using Indexes = std::vector<int32_t>;

void Put(TBlockStore& Store, const Strings& Blocks) {
  for (const std::string& block : Blocks)
    Store.Insert(Store.Count(), reinterpret_cast<const uint8_t*>(block.data()),
                 static_cast<int32_t>(block.size()));
}

Strings Blocks(const TBlockStore& Store) {
  Strings out;
  for (int32_t i = 0; i < Store.Count(); ++i) out.push_back(BytesOf(Store.Block(i)));
  return out;
}

TEST(BlockStore, RemoveTakesOutTheGivenBlocksInOnePass) {
  const Strings blocks = {"a", "bb", "", "ccc", "d", "", "ee"};
  const struct {
    Indexes remove;
    Strings left;
    const char* why;
  } kCases[] = {
      {{}, blocks, "nothing"},
      {{0}, {"bb", "", "ccc", "d", "", "ee"}, "the first"},
      {{6}, {"a", "bb", "", "ccc", "d", ""}, "the last"},
      {{1, 2, 3}, {"a", "d", "", "ee"}, "a run"},
      {{0, 2, 4, 6}, {"bb", "ccc", ""}, "every other one"},
      {{2, 5}, {"a", "bb", "ccc", "d", "ee"}, "empty blocks"},
      {{0, 1, 2, 3, 4, 5, 6}, {}, "all"},
  };
  for (const auto& c : kCases) {
    TBlockStore store;
    Put(store, blocks);
    store.Remove(c.remove);
    EXPECT_EQ(Blocks(store), c.left) << c.why;
    testing::ExpectInvariants(store);
  }
}

TEST(BlockStore, DuplicatesAreTheLaterCopiesInOrder) {
  const struct {
    Strings blocks;
    Indexes duplicates;
    const char* why;
  } kCases[] = {
      {{}, {}, "no blocks"},
      {{"a", "b", "c"}, {}, "all different"},
      {{"a", "b", "a", "a", "b"}, {2, 3, 4}, "two groups"},
      {{"", "x", "", ""}, {2, 3}, "empty blocks are equal"},
      {{"ab", "ba", "ab"}, {2}, "equal sizes, other bytes"},
      {{std::string(5000, 'q'), "q", std::string(5000, 'q')}, {2}, "long blocks"},
  };
  for (const auto& c : kCases) {
    TBlockStore store;
    Put(store, c.blocks);
    EXPECT_EQ(store.Duplicates(), c.duplicates) << c.why;
    EXPECT_EQ(store.HasDuplicates(), !c.duplicates.empty()) << c.why;
  }
}

}  // namespace
}  // namespace karometto
