// WmfRecords.h: the layout of a Windows metafile and a walk over its records, for the
// checks and measurements made on a file before libwmf plays it. Plain C++.
//
// wmf := placeable? header record*
// placeable := key:u32le(0x9AC6CDD7) handle:u16le left:i16le top:i16le right:i16le
//              bottom:i16le inch:u16le reserved:u32le checksum:u16le             (22 bytes)
// header := type:u16le words:u16le(9) version:u16le size:u32le(words) objects:u16le
//           max-record:u32le(words) parameters:u16le                             (18 bytes)
// record := size:u32le(words, >= 3) function:u16le parameters:u16le[size - 3]
// The records end with an end record (size 3, function 0) or at the end of the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/LittleEndian.h"

namespace karometto::pictures::wmf {

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr size_t kPlaceableSize = 22;
constexpr size_t kPlaceableBoxOffset = 4 + 2;
constexpr size_t kPlaceableInchOffset = kPlaceableBoxOffset + 4 * 2;
constexpr size_t kHeaderSize = 18;
constexpr std::uint16_t kHeaderWords = kHeaderSize / 2;
constexpr size_t kHeaderWordsOffset = 2;
constexpr size_t kMaxRecordOffset = 2 + 2 + 2 + 4 + 2;
constexpr size_t kRecordHeaderSize = 4 + 2;
constexpr std::uint16_t kEofFunction = 0x0000;

inline const std::uint8_t* BytesAt(std::string_view bytes, size_t at) {
  return reinterpret_cast<const std::uint8_t*>(bytes.data()) + at;
}

inline std::uint16_t GetUInt16LE(std::string_view bytes, size_t at) {
  return karometto::GetUInt16LE(BytesAt(bytes, at));
}

inline std::int16_t GetInt16LE(std::string_view bytes, size_t at) {
  return static_cast<std::int16_t>(GetUInt16LE(bytes, at));
}

inline std::uint32_t GetUInt32LE(std::string_view bytes, size_t at) {
  return karometto::GetUInt32LE(BytesAt(bytes, at));
}

// HeaderAt() is where the metafile header starts: after the placeable header, if any.
inline size_t HeaderAt(std::string_view bytes) {
  return bytes.size() >= 4 && GetUInt32LE(bytes, 0) == kPlaceableKey ? kPlaceableSize : 0;
}

// ForEachRecord() calls visit(function, at, length) for each record after a header that
// starts at `headerAt` and fits the file, up to the end record; `length` is the record's
// size in bytes, cut at the end of the file for a record that runs past it. The walk
// stops early when visit returns false.
template <class Visit>
void ForEachRecord(std::string_view bytes, size_t headerAt, Visit visit) {
  if (bytes.size() < headerAt + kHeaderSize) return;
  size_t at = headerAt + kHeaderSize;
  while (bytes.size() - at >= kRecordHeaderSize) {
    const std::uint64_t size = std::uint64_t{GetUInt32LE(bytes, at)} * 2;
    const std::uint16_t function = GetUInt16LE(bytes, at + 4);
    if (function == kEofFunction || size < kRecordHeaderSize) return;
    const auto length = static_cast<size_t>(size < bytes.size() - at ? size : bytes.size() - at);
    if (!visit(function, at, length)) return;
    at += length;
  }
}

}  // namespace karometto::pictures::wmf
