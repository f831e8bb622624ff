/*
 * Writes a block list to a stream as one image and reads it back. The image is the name field, the
 * block count and data size as little-endian 32-bit numbers, count + 1 offsets, then the data of
 * all blocks end to end. ReadListImage() has ReadListImageTable() check the header and offsets
 * first, which leaves the stream at the data, then reads the data and hands both buffers to the
 * store. A false result means the image was refused; the stream is not moved back.
 */
#include "datalist/ListImageFormat.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace karometto {
namespace {

static_assert(std::endian::native == std::endian::little,
              "the offset table is stored and shown in place: a little-endian host is assumed");

struct TFree {
  void operator()(void* p) const { std::free(p); }
};

}  // namespace

TListImageFields::TListImageFields(const char* Name, const TBlockStore& Store) {
  PutInt32LE(Header, Store.Count());
  PutInt32LE(Header + 4, Store.Size());
  auto bytes = [](const void* p) { return static_cast<uint8_t*>(const_cast<void*>(p)); };
  Items = {TDataBlock{bytes(Name), kNameFieldSize}, TDataBlock{Header, 4},
           TDataBlock{Header + 4, 4},
           TDataBlock{bytes(Store.Offsets()), 4 * (Store.Count() + 1)},
           TDataBlock{bytes(Store.Data()), Store.Size()}};
}

void WriteListImage(TStream& Stream, const char* Name, const TBlockStore& Store) {
  uint8_t header[kListHeaderSize];
  std::memcpy(header, Name, kNameFieldSize);
  PutInt32LE(header + kNameFieldSize, Store.Count());
  PutInt32LE(header + kNameFieldSize + 4, Store.Size());
  Stream.WriteBuffer(header, kListHeaderSize);
  // Widened before the multiplication, since four times a large count does not fit 32 bits.
  Stream.WriteBuffer(Store.Offsets(), 4 * (int64_t{Store.Count()} + 1));
  Stream.WriteBuffer(Store.Data(), Store.Size());
}

bool ReadListImageTable(TStream& Stream, const char* Name, int64_t Reserve, TListImageTable& Into,
                        int64_t ReservePerBlock) {
  int64_t left = Stream.Size() - Stream.Position();
  uint8_t header[kListHeaderSize];
  Stream.ReadBuffer(header, kNameFieldSize);
  if (std::memcmp(header, Name, kNameFieldSize) != 0) return false;
  Stream.ReadBuffer(header + kNameFieldSize, 8);
  left -= kListHeaderSize;
  const int32_t count = GetInt32LE(header + kNameFieldSize);
  const int32_t size = GetInt32LE(header + kNameFieldSize + 4);
  const int64_t tableBytes = 4 * (int64_t{count} + 1);
  // What is left after the header must hold table, data and both reserves: count 2 and size 5 need
  // 12 + 5 bytes plus the reserves.
  if (count < 0 || size < 0 || left < tableBytes + size + Reserve + ReservePerBlock * count) return false;

  // The last entry first: a table that cannot end at the size is refused before it is
  // allocated (a huge count in a file of zeros, say), the stream where a full read leaves it.
  const int64_t table = Stream.Position();
  uint8_t last[4];
  Stream.Seek(tableBytes - 4, TSeekOrigin::Current);
  Stream.ReadBuffer(last, 4);
  if (GetInt32LE(last) != size) return false;
  const int64_t end = Stream.Position();
  Stream.SetPosition(table);
  std::unique_ptr<int32_t, TFree> offsets(static_cast<int32_t*>(std::malloc(tableBytes)));
  if (!offsets) throw std::bad_alloc();
  Stream.ReadBuffer(offsets.get(), tableBytes - 4);
  std::memcpy(offsets.get() + count, last, 4);
  Stream.SetPosition(end);
  const int32_t* entries = offsets.get();
  // Starting at 0, never falling and ending at size keeps every block inside the data: 0, 3, 3, 5
  // gives blocks of 3, 0 and 2 bytes.
  if (entries[0] != 0 || entries[count] != size) return false;
  for (int32_t i = 1; i <= count; ++i)
    if (entries[i] < entries[i - 1]) return false;
  // Into changes only from here on, so a refused table leaves it as it was.
  Into.FCount = count;
  Into.FSize = size;
  Into.FOffsets.reset(offsets.release());
  return true;
}

bool ReadListImage(TStream& Stream, const char* Name, int64_t Reserve, TBlockStore& Into) {
  TListImageTable table;
  if (!ReadListImageTable(Stream, Name, Reserve, table)) return false;
  const int32_t size = table.Size();
  // The two extra bytes also keep the request above zero for an empty list, so null can only mean
  // failure.
  std::unique_ptr<uint8_t, TFree> data(static_cast<uint8_t*>(std::malloc(size_t(size) + 2)));
  if (!data) throw std::bad_alloc();
  Stream.ReadBuffer(data.get(), size);
  Into.Adopt(table.Count(), size, table.Release(), data.release());
  return true;
}

}  // namespace karometto
