// A placeable metafile says how large it is: its bounding box in logical units and how many
// of those make an inch. Its records then map a window of logical units onto that frame;
// what lies outside the window lies outside the picture, and a margin inside it stays
// blank. The player's device coordinates for the window are found by scanning a probe.
//
// The records read here (parameters in the file's order, each an i16le):
//   SETWINDOWORG y x, SETWINDOWEXT y x, OFFSETWINDOWORG y x,
//   SCALEWINDOWEXT y-denominator y-numerator x-denominator x-numerator,
//   EXTFLOODFILL mode colour:u32le y x (written by the probe)
#include "WmfFrame.h"

#include <algorithm>
#include <initializer_list>
#include <limits>

#include "WmfRecords.h"

namespace karometto::pictures {
namespace {

using namespace wmf;

constexpr std::uint16_t kSetMapMode = 0x0103;
constexpr std::uint16_t kSetWindowOrg = 0x020B;
constexpr std::uint16_t kSetWindowExt = 0x020C;
constexpr std::uint16_t kSetViewportOrg = 0x020D;
constexpr std::uint16_t kSetViewportExt = 0x020E;
constexpr std::uint16_t kOffsetWindowOrg = 0x020F;
constexpr std::uint16_t kOffsetViewportOrg = 0x0211;
constexpr std::uint16_t kScaleWindowExt = 0x0410;
constexpr std::uint16_t kScaleViewportExt = 0x0412;
constexpr std::uint16_t kExtFloodFill = 0x0548;

constexpr std::uint16_t kMappingFunctions[] = {kSetMapMode,      kSetWindowOrg,      kSetWindowExt,
                                               kSetViewportOrg,  kSetViewportExt,    kOffsetWindowOrg,
                                               kOffsetViewportOrg, kScaleWindowExt,  kScaleViewportExt};

// Records that draw; the mapping in force at the first of them is the picture's.
constexpr std::uint16_t kDrawingFunctions[] = {
    0x0817 /* ARC */,         0x0830 /* CHORD */,         0x0418 /* ELLIPSE */,
    0x0548 /* EXTFLOODFILL */, 0x0419 /* FLOODFILL */,     0x0228 /* FILLREGION */,
    0x0429 /* FRAMEREGION */, 0x012A /* INVERTREGION */,  0x012B /* PAINTREGION */,
    0x0213 /* LINETO */,      0x061D /* PATBLT */,        0x081A /* PIE */,
    0x0324 /* POLYGON */,     0x0325 /* POLYLINE */,      0x0538 /* POLYPOLYGON */,
    0x041B /* RECTANGLE */,   0x061C /* ROUNDRECT */,     0x041F /* SETPIXEL */,
    0x0521 /* TEXTOUT */,     0x0A32 /* EXTTEXTOUT */,    0x0922 /* BITBLT */,
    0x0B23 /* STRETCHBLT */,  0x0940 /* DIBBITBLT */,     0x0B41 /* DIBSTRETCHBLT */,
    0x0F43 /* STRETCHDIB */,  0x0D33 /* SETDIBTODEV */,
};

template <size_t N>
bool IsOneOf(std::uint16_t function, const std::uint16_t (&functions)[N]) {
  return std::find(std::begin(functions), std::end(functions), function) != std::end(functions);
}

// How many parameter words a mapping record needs.
size_t ParameterWords(std::uint16_t function) {
  switch (function) {
    case kSetMapMode: return 1;
    case kScaleWindowExt:
    case kScaleViewportExt: return 4;
    default: return 2;
  }
}

// Parameter `index` (from 0) of the record at `at`.
std::int32_t Parameter(std::string_view bytes, size_t at, size_t index) {
  return GetInt16LE(bytes, at + kRecordHeaderSize + 2 * index);
}

// Follows the window the way the records move it.
void Follow(std::string_view bytes, std::uint16_t function, size_t at, WmfFrame& frame) {
  switch (function) {
    case kSetWindowOrg:
      frame.windowX = Parameter(bytes, at, 1);
      frame.windowY = Parameter(bytes, at, 0);
      break;
    case kSetWindowExt:
      frame.windowWidth = Parameter(bytes, at, 1);
      frame.windowHeight = Parameter(bytes, at, 0);
      break;
    case kOffsetWindowOrg:
      frame.windowX += Parameter(bytes, at, 1);
      frame.windowY += Parameter(bytes, at, 0);
      break;
    case kScaleWindowExt:
      if (Parameter(bytes, at, 2) != 0) frame.windowWidth = frame.windowWidth * Parameter(bytes, at, 3) / Parameter(bytes, at, 2);
      if (Parameter(bytes, at, 0) != 0) frame.windowHeight = frame.windowHeight * Parameter(bytes, at, 1) / Parameter(bytes, at, 0);
      break;
    default:
      break;
  }
}

class Writer {
 public:
  void U16(std::uint32_t value) {
    bytes_ += static_cast<char>(value & 0xFF);
    bytes_ += static_cast<char>(value >> 8 & 0xFF);
  }
  void U32(std::uint32_t value) {
    U16(value & 0xFFFF);
    U16(value >> 16);
  }
  void Bytes(std::string_view more) { bytes_ += more; }
  std::string& Result() { return bytes_; }

 private:
  std::string bytes_;
};

bool FitsInt16(std::int64_t value) {
  return value >= std::numeric_limits<std::int16_t>::min() && value <= std::numeric_limits<std::int16_t>::max();
}

}  // namespace

std::optional<WmfFrame> ReadWmfFrame(std::string_view bytes) {
  if (HeaderAt(bytes) != kPlaceableSize || bytes.size() < kPlaceableSize + kHeaderSize) return std::nullopt;
  WmfFrame frame;
  frame.left = GetInt16LE(bytes, kPlaceableBoxOffset);
  frame.top = GetInt16LE(bytes, kPlaceableBoxOffset + 2);
  frame.right = GetInt16LE(bytes, kPlaceableBoxOffset + 4);
  frame.bottom = GetInt16LE(bytes, kPlaceableBoxOffset + 6);
  frame.inch = GetUInt16LE(bytes, kPlaceableInchOffset);
  frame.windowX = frame.left;
  frame.windowY = frame.top;
  frame.windowWidth = frame.right - frame.left;
  frame.windowHeight = frame.bottom - frame.top;
  frame.placeableHeader = bytes.substr(0, kPlaceableSize);
  ForEachRecord(bytes, kPlaceableSize, [&](std::uint16_t function, size_t at, size_t length) {
    if (IsOneOf(function, kDrawingFunctions)) return false;
    const bool whole = length == 2 * size_t{GetUInt32LE(bytes, at)};
    if (IsOneOf(function, kMappingFunctions) && whole && length >= kRecordHeaderSize + 2 * ParameterWords(function)) {
      Follow(bytes, function, at, frame);
      frame.mappingRecords += bytes.substr(at, length);
    }
    return true;
  });
  return frame;
}

std::string WindowProbe(const WmfFrame& frame) {
  const std::int64_t corners[2][2] = {
      {frame.windowX, frame.windowY},
      {std::int64_t{frame.windowX} + frame.windowWidth, std::int64_t{frame.windowY} + frame.windowHeight}};
  for (const auto& corner : corners) {
    if (!FitsInt16(corner[0]) || !FitsInt16(corner[1])) return {};
  }
  Writer records;
  records.Bytes(frame.mappingRecords);
  constexpr std::uint32_t kFillWords = 3 + 5;
  for (const auto& corner : corners) {
    records.U32(kFillWords);
    records.U16(kExtFloodFill);
    for (std::int64_t word : {std::int64_t{0}, std::int64_t{0}, std::int64_t{0}, corner[1], corner[0]}) {
      records.U16(static_cast<std::uint16_t>(word));
    }
  }
  records.U32(3);
  records.U16(kEofFunction);
  // The mapping records are whole records, each at least 3 words long.
  std::uint32_t maxRecord = kFillWords;
  for (size_t at = 0; at < frame.mappingRecords.size();) {
    const std::uint32_t words = GetUInt32LE(frame.mappingRecords, at);
    maxRecord = std::max(maxRecord, words);
    at += 2 * size_t{words};
  }

  Writer out;
  out.Bytes(frame.placeableHeader);
  out.U16(1);
  out.U16(kHeaderWords);
  out.U16(0x0300);
  out.U32(static_cast<std::uint32_t>((kHeaderSize + records.Result().size()) / 2));
  out.U16(0);
  out.U32(maxRecord);
  out.U16(0);
  out.Bytes(records.Result());
  return std::move(out.Result());
}

}  // namespace karometto::pictures
