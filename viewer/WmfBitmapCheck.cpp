// libwmf loops forever on a device-independent bitmap whose header size is not one it knows,
// so bitmaps are checked before the player sees the file.
//
// wmf := placeable? header record*
// placeable := key:u32le(0x9AC6CDD7) ...                        (22 bytes)
// header := type:u16le words:u16le(9) ...                       (18 bytes)
// record := size:u32le(words, >= 3) function:u16le parameters[2 * size - 6]
// A bitmap record holds a DIB at a fixed offset of its parameters:
// dib := header-size:u32le(12, or 40 up to what the record holds) ...
#include "PictureDecoders.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace karometto::pictures {
namespace {

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr size_t kPlaceableSize = 22;
constexpr size_t kHeaderSize = 18;
constexpr std::uint16_t kHeaderWords = kHeaderSize / 2;
constexpr size_t kRecordHeaderSize = 4 + 2;
constexpr std::uint16_t kEofFunction = 0x0000;
constexpr std::uint32_t kCoreHeaderSize = 12;  // the OS/2 bitmap header
constexpr std::uint32_t kInfoHeaderSize = 40;  // and every later, longer one

struct BitmapRecord {
  std::uint16_t function;
  size_t dibOffset;  // from the start of the parameters
  const char* name;
};

constexpr BitmapRecord kBitmapRecords[] = {
    {0x0940, 2 * 8, "DIBBITBLT"},     {0x0B41, 2 * 10, "DIBSTRETCHBLT"},
    {0x0F43, 2 * 11, "STRETCHDIB"},   {0x0D33, 2 * 9, "SETDIBTODEV"},
    {0x0142, 2 * 2, "DIBCREATEPATTERNBRUSH"},
};

std::uint16_t GetUInt16LE(const std::string& bytes, size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    static_cast<unsigned char>(bytes[at + 1]) << 8);
}

std::uint32_t GetUInt32LE(const std::string& bytes, size_t at) {
  return GetUInt16LE(bytes, at) | std::uint32_t{GetUInt16LE(bytes, at + 2)} << 16;
}

const BitmapRecord* FindBitmapRecord(std::uint16_t function) {
  for (const BitmapRecord& record : kBitmapRecords) {
    if (record.function == function) return &record;
  }
  return nullptr;
}

}  // namespace

void CheckWmfBitmaps(const std::string& bytes) {
  size_t at = 0;
  if (bytes.size() >= 4 && GetUInt32LE(bytes, 0) == kPlaceableKey) at = kPlaceableSize;
  // Short or odd headers are the player's to refuse; it stops before any record.
  if (bytes.size() < at + kHeaderSize) return;
  if (GetUInt16LE(bytes, at + 2) != kHeaderWords) {
    throw DecodeFailure("the metafile header claims " + std::to_string(GetUInt16LE(bytes, at + 2)) +
                        " words instead of 9");
  }
  at += kHeaderSize;
  // A record that runs past the end is checked as far as it goes: the player reads it too.
  while (bytes.size() - at >= kRecordHeaderSize) {
    const std::uint64_t recordSize = std::uint64_t{GetUInt32LE(bytes, at)} * 2;
    const std::uint16_t function = GetUInt16LE(bytes, at + 4);
    if (function == kEofFunction || recordSize < kRecordHeaderSize) return;
    const size_t available = static_cast<size_t>(std::min<std::uint64_t>(recordSize, bytes.size() - at));
    if (const BitmapRecord* record = FindBitmapRecord(function)) {
      const size_t dib = kRecordHeaderSize + record->dibOffset;
      if (dib + 4 <= available) {
        const std::uint32_t headerSize = GetUInt32LE(bytes, at + dib);
        if (headerSize != kCoreHeaderSize && (headerSize < kInfoHeaderSize || headerSize > available - dib)) {
          throw DecodeFailure(std::string("the bitmap of a ") + record->name + " record at offset " +
                              std::to_string(at) + " has a damaged header (size " +
                              std::to_string(headerSize) + ")");
        }
      }
    }
    at += available;
  }
}

}  // namespace karometto::pictures
