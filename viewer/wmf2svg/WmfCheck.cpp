// libwmf trusts the sizes a metafile claims: it allocates what the header and the bitmap
// headers announce and loops forever on a device-independent bitmap whose header size is
// not one it knows. These sizes are checked against the bytes there are before the player
// sees the file.
//
// The metafile's layout is in WmfRecords.h. A bitmap record holds a DIB at a fixed offset
// of its parameters:
// dib := (core-header | info-header) colour-table bits
// core-header := size:u32le(12) width:u16le height:u16le planes:u16le bit-count:u16le
// info-header := size:u32le(40 up to what the record holds) width:i32le height:i32le
//                planes:u16le bit-count:u16le compression:u32le image-size:u32le
//                x-resolution:i32le y-resolution:i32le colours-used:u32le ...
// colour-table := colour[colours-used, or 2^bit-count for 1 to 8 bits when it is 0]
//                 (3 bytes a colour after a core header, 4 after an info header)
#include "WmfCheck.h"

#include <cstdint>
#include <string>

#include "WmfRecords.h"

namespace karometto::pictures {
namespace {

using namespace wmf;

constexpr std::uint32_t kCoreHeaderSize = 4 + 2 + 2 + 2 + 2;  // the OS/2 bitmap header
constexpr std::uint32_t kInfoHeaderSize = 40;                 // and every later, longer one
constexpr size_t kCoreBitCountOffset = 4 + 2 + 2 + 2;
constexpr size_t kInfoBitCountOffset = 4 + 4 + 4 + 2;
constexpr size_t kColoursUsedOffset = kInfoBitCountOffset + 2 + 4 + 4 + 4 + 4;
constexpr std::uint64_t kCoreColourSize = 3;
constexpr std::uint64_t kInfoColourSize = 4;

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

const BitmapRecord* FindBitmapRecord(std::uint16_t function) {
  for (const BitmapRecord& record : kBitmapRecords) {
    if (record.function == function) return &record;
  }
  return nullptr;
}

std::uint64_t ImpliedColours(std::uint16_t bitCount) {
  return bitCount >= 1 && bitCount <= 8 ? std::uint64_t{1} << bitCount : 0;
}

// CheckBitmap() returns why the DIB `dib` bytes into `bytes`, with `room` bytes of its record
// from there on, must not be played, or "".
std::string CheckBitmap(std::string_view bytes, size_t dib, size_t room, const BitmapRecord& record,
                        size_t recordAt) {
  const std::string where = std::string("the bitmap of a ") + record.name + " record at offset " +
                            std::to_string(recordAt);
  const std::uint32_t headerSize = GetUInt32LE(bytes, dib);
  if (headerSize != kCoreHeaderSize && (headerSize < kInfoHeaderSize || headerSize > room)) {
    return where + " has a damaged header (size " + std::to_string(headerSize) + ")";
  }
  if (headerSize > room) return {};  // a core header cut off: the player stops at its end
  std::uint64_t colours, colourSize;
  if (headerSize == kCoreHeaderSize) {
    colours = ImpliedColours(GetUInt16LE(bytes, dib + kCoreBitCountOffset));
    colourSize = kCoreColourSize;
  } else {
    const std::uint32_t used = GetUInt32LE(bytes, dib + kColoursUsedOffset);
    colours = used != 0 ? used : ImpliedColours(GetUInt16LE(bytes, dib + kInfoBitCountOffset));
    colourSize = kInfoColourSize;
  }
  if (colours * colourSize > room - headerSize) {
    return where + " claims " + std::to_string(colours) + " colours, more than its record holds";
  }
  return {};
}

}  // namespace

std::string CheckWmf(std::string_view bytes) {
  const size_t headerAt = HeaderAt(bytes);
  // Short headers are the player's to refuse; it stops before any record.
  if (bytes.size() < headerAt + kHeaderSize) return {};
  if (GetUInt16LE(bytes, headerAt + kHeaderWordsOffset) != kHeaderWords) {
    return "the metafile header claims " + std::to_string(GetUInt16LE(bytes, headerAt + kHeaderWordsOffset)) +
           " words instead of 9";
  }
  const std::uint64_t maxRecord = std::uint64_t{GetUInt32LE(bytes, headerAt + kMaxRecordOffset)} * 2;
  if (maxRecord > bytes.size() - headerAt - kHeaderSize) {
    return "the metafile header claims a largest record of " + std::to_string(maxRecord) +
           " bytes, more than the file holds";
  }
  // A record that runs past the end is checked as far as it goes: the player reads it too.
  std::string problem;
  ForEachRecord(bytes, headerAt, [&](std::uint16_t function, size_t at, size_t length) {
    const BitmapRecord* record = FindBitmapRecord(function);
    if (record == nullptr) return true;
    const size_t dib = kRecordHeaderSize + record->dibOffset;
    if (dib + 4 <= length) problem = CheckBitmap(bytes, at + dib, length - dib, *record, at);
    return problem.empty();
  });
  return problem;
}

}  // namespace karometto::pictures
