// ListTypes.h: what the typed tests of both lists need to know about each list: how a
// block is made and read, how the operations that take a comment in TInfoList are called,
// and the list's image. The shared tests give every TInfoList block the comment
// CommentOf(its bytes) and check, whenever they read the blocks, that each block still
// has it: so every shared behaviour also shows that comments travel with their blocks.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "datalist/DataList.h"
#include "datalist/ListTestSupport.h"
#include "datalist/Notation.h"
#include "infolist/InfoList.h"
#include "infolist/InfoListTestSupport.h"
#include "support/TempDir.h"

namespace karometto::testing {

using Strings = std::vector<std::string>;

// CommentOf() is the comment of a block with these bytes in the shared tests: plain text,
// so that it reads back as it was stored, also after a move.
inline std::string CommentOf(const std::string& Bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string comment = "c";
  for (const char c : Bytes) {
    comment += kDigits[static_cast<uint8_t>(c) >> 4];
    comment += kDigits[static_cast<uint8_t>(c) & 15];
  }
  return comment;
}

template <class L>
struct TListType;

template <>
struct TListType<TDataList> {
  using TBlock = TDataBlock;
  static constexpr const char* kName = "TDataList";
  static constexpr int64_t kSmallestImage = 22;  // an empty list's image

  static TDataBlock Block(const std::string& Bytes) { return BlockOf(Bytes); }
  // Raw() is a block record as given, for null pointers and bad sizes.
  static TDataBlock Raw(const void* Data, int32_t Size) {
    return {static_cast<uint8_t*>(const_cast<void*>(Data)), Size};
  }
  // View() is block Index as the list hands it out.
  static TDataBlock View(const TDataList& List, int32_t Index) { return List.GetData(Index); }

  static void Insert(TDataList& List, int32_t Index, const std::string& Text) {
    List.Insert(Index, Text);
  }
  static int32_t Add(TDataList& List, const std::string& Text) { return List.Add(Text); }
  static int32_t AddFile(TDataList& List, const std::filesystem::path& File) {
    return List.AddFile(File);
  }
  static void InsertFile(TDataList& List, int32_t Index, const std::filesystem::path& File) {
    List.InsertFile(Index, File);
  }
  static void ReplaceFromFile(TDataList& List, int32_t Index, const std::filesystem::path& File) {
    List.ReplaceFromFile(Index, File);
  }

  static Strings Blocks(const TDataList& List) { return testing::Blocks(List); }
  static void ExpectInvariants(const TDataList& List) { testing::ExpectInvariants(List.Storage()); }
};

template <>
struct TListType<TInfoList> {
  using TBlock = TInfoBlock;
  static constexpr const char* kName = "TInfoList";
  static constexpr int64_t kSmallestImage = 44;  // an empty list's image and its comments'

  static TInfoBlock Block(const std::string& Bytes) {
    const TDataBlock data = BlockOf(Bytes);
    return {data.Data, data.Size, CommentOf(Bytes)};
  }
  static TInfoBlock Raw(const void* Data, int32_t Size) {
    return {static_cast<uint8_t*>(const_cast<void*>(Data)), Size,
            CommentOf(BytesOf({static_cast<uint8_t*>(const_cast<void*>(Data)), Size}))};
  }
  static TInfoBlock View(const TInfoList& List, int32_t Index) { return List.GetBlock(Index); }

  // The text and file variants give the block the comment of the bytes it will hold.
  static std::string BytesOfText(const TInfoList& List, const std::string& Text) {
    if (!List.BinaryOperation()) return Text;
    TDataBlock decoded = TextToData(Text, true);
    const std::string bytes = BytesOf(decoded);
    FreeData(decoded);
    return bytes;
  }
  static void Insert(TInfoList& List, int32_t Index, const std::string& Text) {
    List.Insert(Index, Text, CommentOf(BytesOfText(List, Text)));
  }
  static int32_t Add(TInfoList& List, const std::string& Text) {
    return List.Add(Text, CommentOf(BytesOfText(List, Text)));
  }
  static int32_t AddFile(TInfoList& List, const std::filesystem::path& File) {
    return List.AddFile(File, CommentOf(ReadFile(File)));
  }
  static void InsertFile(TInfoList& List, int32_t Index, const std::filesystem::path& File) {
    List.InsertFile(Index, File, CommentOf(ReadFile(File)));
  }
  static void ReplaceFromFile(TInfoList& List, int32_t Index, const std::filesystem::path& File) {
    List.ReplaceFromFile(Index, File, CommentOf(ReadFile(File)));
  }

  // Blocks() gives the bytes of every block, and checks that each has its comment.
  static Strings Blocks(const TInfoList& List) {
    Strings out;
    for (const auto& [bytes, comment] : Entries(List)) {
      EXPECT_EQ(comment, CommentOf(bytes)) << "the comment of the block \"" << bytes << "\"";
      out.push_back(bytes);
    }
    return out;
  }
  static void ExpectInvariants(const TInfoList& List) { ExpectInfoInvariants(List); }
};

// Fill() puts blocks into a list, through AddData.
template <class L>
L& Fill(L& List, const Strings& Items) {
  for (const std::string& item : Items) List.AddData(TListType<L>::Block(item));
  return List;
}

// Sizes() gives the size of every block.
template <class L>
std::vector<int32_t> Sizes(const L& List) {
  std::vector<int32_t> sizes;
  for (int32_t i = 0; i < List.Count(); ++i) sizes.push_back(TListType<L>::View(List, i).Size);
  return sizes;
}

// ImageOf() is what SaveToStream writes.
template <class L>
std::string ImageOf(L& List) {
  TMemoryStream stream;
  List.SaveToStream(&stream);
  return std::string(reinterpret_cast<const char*>(stream.Memory()),
                     static_cast<size_t>(stream.Size()));
}

using TBothLists = ::testing::Types<TDataList, TInfoList>;

// The test names show the list: "List/TDataList", "List/TInfoList".
struct TListNames {
  template <class L>
  static std::string GetName(int) {
    return TListType<L>::kName;
  }
};

}  // namespace karometto::testing
