// ListTestSupport.h: helpers to look at a TDataList from the outside in tests.
#pragma once

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "datalist/DataList.h"

namespace karometto::testing {

inline std::vector<std::string> Blocks(const TDataList& List) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < List.Count(); ++i) out.push_back(BytesOf(List.GetData(i)));
  return out;
}

// The storage invariants: offsets from 0 to Size, never decreasing, and two zero bytes
// behind the data.
inline void ExpectInvariants(const TBlockStore& Store) {
  ASSERT_EQ(Store.Offset(0), 0);
  ASSERT_EQ(Store.Offset(Store.Count()), Store.Size());
  for (int32_t i = 1; i <= Store.Count(); ++i) ASSERT_LE(Store.Offset(i - 1), Store.Offset(i));
  ASSERT_EQ(Store.Data()[Store.Size()], 0);
  ASSERT_EQ(Store.Data()[Store.Size() + 1], 0);
}

// Records the events of a list, with the block count that each handler saw.
struct TEventLog {
  std::vector<std::string> Events;

  template <class List>
  void Attach(List& L) {
    L.SetOnChange([this, &L](TObject* Sender) {
      EXPECT_EQ(Sender, &L);
      Events.push_back("change@" + std::to_string(L.Count()));
    });
    L.SetOnChanged([this, &L](TObject* Sender) {
      EXPECT_EQ(Sender, &L);
      Events.push_back("changed@" + std::to_string(L.Count()));
    });
  }
  // Pairs() counts the pairs, and fails the test unless the events come in pairs.
  int Pairs() const {
    for (size_t i = 0; i < Events.size(); ++i)
      EXPECT_EQ(Events[i].rfind(i % 2 == 0 ? "change@" : "changed@", 0), 0u)
          << "event " << i << " out of order: " << Events[i];
    EXPECT_EQ(Events.size() % 2, 0u);
    return static_cast<int>(Events.size() / 2);
  }
  void Clear() { Events.clear(); }
};

// ManyEqualBlocks() is Count short blocks of a few byte values (0xFE to 0x100, wrapping),
// so that many are equal, the same for the same Seed.
inline std::vector<std::string> ManyEqualBlocks(int Count, unsigned Seed) {
  std::mt19937 random(Seed);
  std::vector<std::string> blocks;
  for (int i = 0; i < Count; ++i) {
    std::string s(random() % 4, '\0');
    for (char& c : s) c = static_cast<char>(random() % 3 + 0xFE);
    blocks.push_back(s);
  }
  return blocks;
}

inline TDataList* MakeList(TDataList& List, const std::vector<std::string>& Items) {
  for (const std::string& item : Items) List.AddData(BlockOf(item));
  return &List;
}

}  // namespace karometto::testing
