// FuzzSupport.h: what the fuzz targets share: a failing check that the fuzzer reports, the
// storage invariant, and an independent reading of the list image's layout.
//
// The layout reader follows the image grammar and ReadListImage's documented refusals
// (ListImageFormat.h) without using the library, so a target can tell in advance whether
// an image is to be accepted and where the stream must stand afterwards.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "datalist/BlockStore.h"
#include "datalist/DataBlock.h"
#include "datalist/ListImageFormat.h"
#include "platform/MemoryStream.h"

namespace karometto::fuzz {

// Require() stops the process with a message when Condition is false; the fuzzer keeps
// the input that did it.
inline void Require(bool Condition, const char* What) {
  if (Condition) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", What);
  std::abort();
}

inline std::string_view View(const TDataBlock& Block) {
  if (Block.Data == nullptr || Block.Size <= 0) return {};
  return {reinterpret_cast<const char*>(Block.Data), static_cast<size_t>(Block.Size)};
}

// A TInfoBlock's view is that of its bytes, which live in the list, not in the record.
inline std::string_view View(const TInfoBlock& Block) { return View(TDataBlock{Block.Data, Block.Size}); }

inline std::string_view View(std::span<const uint8_t> Bytes) {
  return {reinterpret_cast<const char*>(Bytes.data()), Bytes.size()};
}

// Fill() writes Bytes into an empty stream and rewinds it.
inline void Fill(TMemoryStream& Stream, std::span<const uint8_t> Bytes) {
  Stream.Write(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  Stream.SetPosition(0);
}

// Contents() views all bytes of a stream, valid until it next changes.
inline std::string_view Contents(TMemoryStream& Stream) {
  return {reinterpret_cast<const char*>(Stream.Memory()), static_cast<size_t>(Stream.Size())};
}

// CheckStorage() checks the store's invariant: Offsets[0] == 0, Offsets[Count] == Size,
// entries never decrease, and the two bytes behind the data are zero.
inline void CheckStorage(const TBlockStore& Store) {
  Require(Store.Count() >= 0 && Store.Size() >= 0, "count and size are not negative");
  Require(Store.Offsets() != nullptr && Store.Data() != nullptr, "the store has its buffers");
  Require(Store.Offset(0) == 0, "the first offset is 0");
  Require(Store.Offset(Store.Count()) == Store.Size(), "the last offset is the size");
  for (int32_t i = 0; i < Store.Count(); ++i)
    Require(Store.Offset(i) <= Store.Offset(i + 1), "the offsets never decrease");
  Require(Store.Data()[Store.Size()] == 0 && Store.Data()[Store.Size() + 1] == 0,
          "two zero bytes follow the data");
}

inline int32_t Int32At(std::span<const uint8_t> In, int64_t At) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | In[static_cast<size_t>(At + i)];
  return static_cast<int32_t>(v);
}

// The layout of one list image in the input, as a reader must see it.
struct TImageLayout {
  bool Accepted = false;
  int64_t End = 0;      // where the stream stands after the reader, accepted or not
  int32_t Count = 0;
  int32_t Size = 0;
  int64_t TableAt = 0;  // the offset table's place in the input
  int64_t DataAt = 0;   // the data's place in the input

  // Block() returns block Index of an accepted image.
  std::string_view Block(std::span<const uint8_t> In, int32_t Index) const {
    const int32_t from = Int32At(In, TableAt + 4 * int64_t{Index});
    const int32_t to = Int32At(In, TableAt + 4 * (int64_t{Index} + 1));
    return View(In.subspan(static_cast<size_t>(DataAt + from), static_cast<size_t>(to - from)));
  }
};

// ReadLayout() reads the image named Name at At; at least kSmallestListImage bytes must
// remain there. Reserve bytes must remain behind an accepted image's data.
inline TImageLayout ReadLayout(std::span<const uint8_t> In, int64_t At, const char* Name,
                               int64_t Reserve) {
  TImageLayout image;
  const auto total = static_cast<int64_t>(In.size());
  image.End = At + kNameFieldSize;
  if (std::memcmp(In.data() + At, Name, kNameFieldSize) != 0) return image;
  image.Count = Int32At(In, At + kNameFieldSize);
  image.Size = Int32At(In, At + kNameFieldSize + 4);
  image.End = At + kListHeaderSize;
  image.TableAt = image.End;
  if (image.Count < 0 || image.Size < 0) return image;
  const int64_t tableBytes = 4 * (int64_t{image.Count} + 1);
  if (total - image.TableAt < tableBytes + image.Size + Reserve) return image;
  image.End = image.TableAt + tableBytes;
  image.DataAt = image.End;
  if (Int32At(In, image.TableAt) != 0) return image;
  if (Int32At(In, image.TableAt + 4 * int64_t{image.Count}) != image.Size) return image;
  for (int32_t i = 0; i < image.Count; ++i)
    if (Int32At(In, image.TableAt + 4 * (int64_t{i} + 1)) < Int32At(In, image.TableAt + 4 * int64_t{i}))
      return image;
  image.Accepted = true;
  image.End = image.DataAt + image.Size;
  return image;
}

// TEventCount counts a list's OnChange and OnChanged calls, and checks their order.
struct TEventCount {
  int Change = 0;
  int Changed = 0;

  template <class L>
  void Watch(L& List) {
    List.SetOnChange([this](TObject*) {
      Require(Change == Changed, "OnChange comes only after the previous OnChanged");
      ++Change;
    });
    List.SetOnChanged([this](TObject*) {
      ++Changed;
      Require(Change == Changed, "OnChanged follows its OnChange");
    });
  }
};

// JournalFuzzFile() is the image of the data file beside the journals of the journal target:
// three blocks, one of them empty.
inline std::string JournalFuzzFile() {
  TBlockStore blocks, comments;
  const std::string bytes[] = {"first", "", "third block"};
  const std::string notes[] = {"one", "empty", ""};
  for (int i = 0; i < 3; ++i) {
    blocks.Insert(i, reinterpret_cast<const uint8_t*>(bytes[i].data()), static_cast<int32_t>(bytes[i].size()));
    comments.Insert(i, reinterpret_cast<const uint8_t*>(notes[i].data()), static_cast<int32_t>(notes[i].size()));
  }
  TMemoryStream image;
  WriteListImage(image, kInfoListName, blocks);
  WriteListImage(image, kDataListName, comments);
  return std::string(Contents(image));
}

}  // namespace karometto::fuzz
