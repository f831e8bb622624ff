// ListImageFormat.h: the binary image of a block list, read and written once for both
// list classes.
//
//   image := name[10] count:int32le size:int32le offsets:int32le[count+1] data[size]
//   name  := "TDataList" 0x00  |  "TInfoList" 0x00
// There is no padding, version, checksum or end mark. A TInfoList image is its own image
// followed by the image of its comment list (a TDataList image).
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "datalist/BlockStore.h"
#include "datalist/DataBlock.h"
#include "platform/LittleEndian.h"
#include "platform/Stream.h"

namespace karometto {

constexpr int kNameFieldSize = 10;
constexpr int kListHeaderSize = kNameFieldSize + 4 + 4;  // name, count, size
constexpr int kSmallestListImage = kListHeaderSize + 4;  // an empty list: one offset
// Two headers with one offset each: the image of an empty TInfoList without comments.
constexpr int kSmallestInfoListImage = 2 * kSmallestListImage;

inline constexpr char kDataListName[kNameFieldSize] = {'T', 'D', 'a', 't', 'a', 'L', 'i', 's', 't', 0};
inline constexpr char kInfoListName[kNameFieldSize] = {'T', 'I', 'n', 'f', 'o', 'L', 'i', 's', 't', 0};

// ImageSize() returns the length of the image of a list: 22 + 4 * Count + Size.
inline int64_t ImageSize(int32_t Count, int32_t Size) {
  return kSmallestListImage + 4 * int64_t{Count} + Size;
}

// The five fields of a store's image as blocks: name, count, size, offsets, data. They
// are views on the store (and on this object); valid while both stay unchanged.
class TListImageFields {
 public:
  TListImageFields(const char* Name, const TBlockStore& Store);
  TListImageFields(const TListImageFields&) = delete;
  TListImageFields& operator=(const TListImageFields&) = delete;

  std::span<const TDataBlock> Pieces() const { return Items; }

 private:
  uint8_t Header[8];
  std::array<TDataBlock, 5> Items;
};

// WriteListImage() writes the image of Store under Name, with exact writes (EWriteError).
void WriteListImage(TStream& Stream, const char* Name, const TBlockStore& Store);

// The frame of a list image read from a stream: its count, its size and its offset table,
// without the data that follows them.
class TListImageTable {
 public:
  int32_t Count() const { return FCount; }
  int32_t Size() const { return FSize; }
  // Offsets() has Count() + 1 entries: Offsets()[0] == 0, Offsets()[Count()] == Size(),
  // never decreasing. Empty (nullptr) before a table was read.
  const int32_t* Offsets() const { return FOffsets.get(); }
  // Release() hands the table, allocated with malloc, to the caller.
  int32_t* Release() { return FOffsets.release(); }

 private:
  friend bool ReadListImageTable(TStream&, const char*, int64_t, TListImageTable&, int64_t);
  struct TFree {
    void operator()(void* p) const { std::free(p); }
  };
  int32_t FCount = 0;
  int32_t FSize = 0;
  std::unique_ptr<int32_t, TFree> FOffsets;
};

// ReadListImageTable() reads the name, count, size and offset table of an image named Name
// at the stream's position into Into and returns true, leaving the stream at the image's
// first data byte; the data is neither read nor checked. It refuses an image as
// ReadListImage() does (returning false, Into unchanged, the stream as far on as there);
// ReservePerBlock more bytes must remain behind the image for each block (the offset entry
// of a comment that an info list's image holds for each). Raises EReadError when a read
// falls short.
bool ReadListImageTable(TStream& Stream, const char* Name, int64_t Reserve, TListImageTable& Into,
                        int64_t ReservePerBlock = 0);

// ReadListImage() reads an image named Name at the stream's position into Into and
// returns true, or refuses it and returns false with Into unchanged. It refuses a wrong
// name (the stream then stands 10 bytes on), a negative count or size or one that, with
// Reserve more bytes, does not fit the rest of the stream (18 bytes on), and an offset
// table that does not start at 0, end at the size and never decrease (18 + 4 * (count+1)
// bytes on). An accepted image leaves the stream behind its data. Nothing is allocated
// before the stream is known to hold it. The caller checks that at least
// kSmallestListImage bytes remain. Raises EReadError when a read falls short; Into is
// then unchanged.
bool ReadListImage(TStream& Stream, const char* Name, int64_t Reserve, TBlockStore& Into);

}  // namespace karometto
