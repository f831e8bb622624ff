// InfoListTestSupport.h: helpers to look at a TInfoList from the outside in tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "datalist/ListTestSupport.h"
#include "infolist/InfoList.h"
#include "infolist/InfoListImageReader.h"
#include "platform/MemoryStream.h"

namespace karometto::testing {

// One block as (bytes, comment).
using TEntry = std::pair<std::string, std::string>;
using TEntries = std::vector<TEntry>;

// Entries() gives every block with its comment as GetBlock hands it out.
inline TEntries Entries(const TInfoList& List) {
  TEntries out;
  for (int32_t i = 0; i < List.Count(); ++i) {
    const TInfoBlock block = List.GetBlock(i);
    out.emplace_back(BytesOf({block.Data, block.Size}), block.Comment);
  }
  return out;
}

// StoredComments() gives the comments as the comment list holds them, byte for byte.
inline std::vector<std::string> StoredComments(const TInfoList& List) {
  return Blocks(List.Comments());
}

// Both stores keep their invariants and there is exactly one comment per block.
inline void ExpectInfoInvariants(const TInfoList& List) {
  ExpectInvariants(List.Storage());
  ExpectInvariants(List.Comments().Storage());
  ASSERT_EQ(List.Comments().Count(), List.Count());
}

inline TInfoList* MakeInfoList(TInfoList& List, const TEntries& Items) {
  for (const auto& [bytes, comment] : Items) {
    const TDataBlock data = BlockOf(bytes);
    List.AddData({data.Data, data.Size, comment});
  }
  return &List;
}

// A list of Items, and the reader of its saved image.
struct TListAndImage {
  explicit TListAndImage(const TEntries& Items) {
    MakeInfoList(List, Items);
    List.SaveToStream(&Stream);
    Stream.SetPosition(0);
    EXPECT_TRUE(Reader.Read(Stream));
  }
  TInfoList List;
  TMemoryStream Stream;
  TInfoListImageReader Reader;
};

// Le() gives a 32-bit integer as the four little-endian bytes of an image.
inline std::string Le(int32_t Value) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(static_cast<uint32_t>(Value) >> (8 * i));
  return s;
}

// ListImage() writes a list image by hand: name, count, size, offsets, data.
inline std::string ListImage(const std::string& Name, const std::vector<std::string>& Items) {
  std::string offsets = Le(0), data;
  for (const std::string& item : Items) {
    data += item;
    offsets += Le(static_cast<int32_t>(data.size()));
  }
  return Name + Le(static_cast<int32_t>(Items.size())) + Le(static_cast<int32_t>(data.size())) +
         offsets + data;
}

inline std::string ImageOf(TInfoList& List) {
  TMemoryStream stream;
  List.SaveToStream(&stream);
  return std::string(reinterpret_cast<const char*>(stream.Memory()),
                     static_cast<size_t>(stream.Size()));
}

// Fill() writes Bytes into Stream and rewinds it.
inline void Fill(TMemoryStream& Stream, const std::string& Bytes) {
  Stream.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  Stream.SetPosition(0);
}

}  // namespace karometto::testing
