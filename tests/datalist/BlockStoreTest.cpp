#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "datalist/BlockStore.h"
#include "datalist/ByteClasses.h"
#include "datalist/Notation.h"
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

// Large blocks for HoldsRunByte(): MiB mebibytes of text with a "~" now and then that
// reads as no notation, and what goes around it.
std::string Large(const std::string& Before, int MiB, const std::string& After) {
  std::string text(static_cast<size_t>(MiB) << 20, 'z');
  for (size_t at = 1000; at < text.size(); at += 7919) text[at] = '~';
  return Before + text + After;
}

// Whether the whole block holds a byte that the notation spells out, found the plain way.
bool Truth(const std::string& Block, bool Control) {
  return ContainsBinaryOrControl(reinterpret_cast<const uint8_t*>(Block.data()),
                                 static_cast<int32_t>(Block.size()), Control);
}

// The store reads a large block once, in pieces, and answers every question of the whole
// block: whether it holds a byte to spell out, with and without DataOption, and the form of
// its lossless notation.
TEST(BlockStore, WhatTheStoreFindsIsTheAnswerOfTheWholeBlock) {
  const std::string piece(4 << 20, 'z');  // the store reads large blocks by 4 MiB
  const struct {
    std::string block;
    bool lossless;  // DataToLosslessText() writes it in the run form (without DataOption)
    const char* why;
  } kCases[] = {
      {Large("", 5, ""), false, "text with marks that read as no notation"},
      {Large("", 5, "\x01"), true, "a binary byte at the very end"},
      {Large("", 5, "\x81"), true, "a lead byte without its trail at the very end"},
      {Large("\x02", 2, ""), true, "a binary byte at the start"},
      {Large("", 3, "\tb\r\n"), false, "bytes below 0x20 that are text"},
      {piece.substr(1) + "\x81\x40" + piece, false, "a character across two pieces"},
      {piece.substr(1) + "\x81\n" + piece, true, "a lead byte before LF, across two pieces"},
      {std::string(5 << 20, 'z') + "~41~", true, "marks that read as a byte, at the end"},
      {piece.substr(2) + "~41~" + piece, true, "marks that read as a byte, across two pieces"},
      {std::string(5 << 20, 'z') + "~4", true, "a run left open at the end"},
      {"\x95\x5Cz", false, "a small block: read each time"},
      {"x\x7F", true, "a small block with a binary byte"},
      {"x~41~", true, "a small block whose marks read as a byte"},
  };
  for (const auto& c : kCases) {
    const TDataBlock bytes = BlockOf(c.block);
    EXPECT_EQ(LosslessRunForm(bytes, false), c.lossless) << c.why;
    for (const bool control : {false, true}) {
      TBlockStore store;
      Put(store, {"x", c.block});
      EXPECT_EQ(store.HoldsRunByte(1, control), Truth(c.block, control))
          << c.why << ", Control " << control;
      // Once read, the other questions need no second reading.
      if (c.block.size() >= (1u << 20)) {
        EXPECT_EQ(store.KnownRunByte(1, !control), Truth(c.block, !control))
            << c.why << ", Control " << !control;
      }
      EXPECT_EQ(store.LosslessRunForm(1, control), LosslessRunForm(bytes, control))
          << c.why << ", Control " << control;
      const auto form = [&] { return *store.LosslessRunForm(1, control); };
      EXPECT_EQ(DataToLosslessText(bytes, control, 300, form), DataToLosslessText(bytes, control, 300))
          << c.why << ", Control " << control;
    }
  }
}

TEST(BlockStore, AReadingStoppedGoesOnWhereItStopped) {
  const std::string block = Large("", 9, "\x03");
  TBlockStore store;
  Put(store, {block});
  std::vector<int64_t> told;
  const auto stopAt = [&](int64_t Done, int64_t Total) {
    EXPECT_EQ(Total, static_cast<int64_t>(block.size()));
    told.push_back(Done);
    return false;
  };
  EXPECT_EQ(store.HoldsRunByte(0, false, stopAt), std::nullopt);
  EXPECT_EQ(store.KnownRunByte(0, false), std::nullopt);
  EXPECT_EQ(store.HoldsRunByte(0, false, stopAt), std::nullopt);
  ASSERT_EQ(told.size(), 2u);
  EXPECT_LT(told[0], told[1]) << "the second reading went on from the first";
  EXPECT_EQ(store.HoldsRunByte(0, false), true);
}

// What was found of a large block stays with it while it stays as it is: inserts and
// deletes of other blocks move it along; a block put in its place is read anew.
TEST(BlockStore, WhatWasFoundMovesWithItsBlock) {
  const std::string text = Large("", 2, ""), binary = Large("", 2, "\x01");
  TBlockStore store;
  Put(store, {text, "small", binary});
  ASSERT_EQ(store.HoldsRunByte(0, false), false);
  ASSERT_EQ(store.HoldsRunByte(2, false), true);
  using K = std::vector<std::optional<bool>>;
  auto known = [&] {
    K answers;
    for (int32_t i = 0; i < 4; ++i) answers.push_back(store.KnownRunByte(i, false));
    return answers;
  };
  const std::string x = "x";

  store.Insert(0, reinterpret_cast<const uint8_t*>(x.data()), 1);
  EXPECT_EQ(known(), (K{std::nullopt, false, std::nullopt, true})) << "after an insert before both";
  store.Delete(2);
  EXPECT_EQ(known(), (K{std::nullopt, false, true, std::nullopt})) << "after a delete between them";
  const int32_t gone[] = {0};
  store.Remove(gone);
  EXPECT_EQ(known(), (K{false, true, std::nullopt, std::nullopt})) << "after a remove before both";

  // The binary block goes, the text block takes its place: read anew, right.
  store.Delete(1);
  store.Insert(1, reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()));
  EXPECT_EQ(store.KnownRunByte(1, false), std::nullopt);
  EXPECT_EQ(store.HoldsRunByte(1, false), false);

  TBlockStore other;
  store.Swap(other);
  EXPECT_EQ(other.KnownRunByte(0, false), false) << "a swap takes what was found along";
  EXPECT_EQ(store.KnownRunByte(0, false), std::nullopt);
  other.SetOffset(1, other.Offset(1) - 1);
  EXPECT_EQ(other.KnownRunByte(0, false), std::nullopt) << "other changes forget it all";
}

TEST(BlockStore, ScanSomeReadsTheLargeBlocksAhead) {
  const Strings blocks = {Large("", 3, ""), "s\x01", Large("", 1, "\t"), Large("\xFF", 2, "")};
  TBlockStore store;
  Put(store, blocks);
  int calls = 0;
  while (!store.ScanSome(1 << 20)) ASSERT_LT(++calls, 100);
  EXPECT_GT(calls, 2) << "about a MiB at a time";
  for (int32_t i = 0; i < store.Count(); ++i) {
    if (blocks[static_cast<size_t>(i)].size() < (1u << 20)) {
      EXPECT_EQ(store.KnownRunByte(i, false), std::nullopt) << "a small block is not kept";
      continue;
    }
    for (const bool control : {false, true})
      EXPECT_EQ(store.KnownRunByte(i, control), Truth(blocks[static_cast<size_t>(i)], control)) << i;
  }
  // A block inserted later is read by the next round.
  store.Insert(1, reinterpret_cast<const uint8_t*>(blocks[0].data()), static_cast<int32_t>(blocks[0].size()));
  EXPECT_EQ(store.KnownRunByte(1, false), std::nullopt);
  for (calls = 0; !store.ScanSome(1 << 20);) ASSERT_LT(++calls, 100);
  EXPECT_EQ(store.KnownRunByte(1, false), false);
}

}  // namespace
}  // namespace karometto
