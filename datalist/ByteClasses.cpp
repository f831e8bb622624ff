/*
 * Tells the single bytes of a buffer from the lead and trail bytes of double-byte characters, and
 * finds bytes that belong to no text. Queries for one position walk backwards from it and use the
 * parity of a run: DataByteType() counts whole pairs, SystemByteType() counts lead bytes alone,
 * and IsBinaryByte() compares both answers. Queries over a range go through TypeRun() with a
 * callback that returns false to stop early. The class table built here gives the typers the same
 * byte sets as bits.
 */
#include "datalist/ByteClasses.h"

#include <algorithm>

#include "datalist/ByteTyper.h"

namespace karometto {
namespace detail {

std::array<uint8_t, 256> ByteClassTableFor(const TByteSet& Lead) {
  std::array<uint8_t, 256> t{};
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
  // Classes combine: byte 0 gets at least 8 + 16 = 24.
  for (int v = 0; v < 256; ++v) {
    const auto b = static_cast<uint8_t>(v);
    t[v] = (Lead.Contains(b) ? kClassLead : 0) | (TrailBytes.Contains(b) ? kClassTrail : 0) |
           (NonTextBytes.Contains(b) || NonTextSingleBytes.Contains(b) ? kClassNonText : 0) |
           (b == 0 ? kClassZero : 0) | (b < 0x20 ? kClassControl : 0);
  }
  return t;
}

const std::array<uint8_t, 256>& ByteClassTable() {
  // Being static, the table outlives the typers, which keep a bare pointer into it. The lead bytes
  // are read once, at the first call.
  static const std::array<uint8_t, 256> table = ByteClassTableFor(SystemLeadBytes());
  return table;
}

}  // namespace detail

namespace {

// The last byte starts no pair, and testing that first keeps Buffer[j + 1] inside the buffer.
bool IsPair(const uint8_t* Buffer, int32_t Length, int32_t j) {
  return j + 1 < Length && SystemLeadBytes().Contains(Buffer[j]) &&
         TrailBytes.Contains(Buffer[j + 1]);
}

}  // namespace

// The type of one position is decided by the parity of the run of pairs that ends just
// before it. Looking backwards from one position alone is linear in that run, which is
// fine for a single query; whole buffers go through TByteTyper instead.
TByteType DataByteType(const uint8_t* Buffer, int32_t Length, int32_t Position) {
  if (Buffer == nullptr || Length <= 0 || Position < 0 || Position >= Length ||
      Buffer[Position] == 0)
    return kSingleByte;
  // With four bytes that are each both lead and trail, position 2 has the pairs at 1 and 0 before
  // it: an even run, so it leads. Position 3 has three and is a trail.
  int32_t run = 0;
  for (int32_t j = Position - 1; j >= 0 && IsPair(Buffer, Length, j); --j) ++run;
  if (run % 2 == 1) return kTrailByte;
  return IsPair(Buffer, Length, Position) ? kLeadByte : kSingleByte;
}

// Position counts from 1 here, but from 0 in DataByteType().
TByteType TextByteType(const std::string& Text, int32_t Position) {
  if (Position < 1 || static_cast<size_t>(Position) > Text.size()) return kSingleByte;
  return DataByteType(reinterpret_cast<const uint8_t*>(Text.data()),
                      static_cast<int32_t>(Text.size()), Position - 1);
}

// Returns the position, from 1, of the first Byte at or after Start that is a character of its
// own, or 0.
int32_t TextCharPos(uint8_t Byte, const std::string& Text, int32_t Start) {
  const auto length = static_cast<int32_t>(Text.size());
  if (Start < 1 || Start > length) return 0;
  const auto* d = reinterpret_cast<const uint8_t*>(Text.data());
  // Types depend on everything before them, but only back to the last position that ends
  // no pair: there the run of pairs starts afresh, so the walk can begin there.
  int32_t p = Start - 1;
  while (p > 0 && IsPair(d, length, p - 1)) --p;
  detail::TByteTyper typer;
  int32_t found = 0;
  detail::TypeRun(typer, d + p, static_cast<size_t>(length - p), -1,
                  [&](const detail::TTypeMasks& Masks, size_t Offset, int Count) {
                    const uint64_t partOfCharacter = Masks.Lead | Masks.Trail;
                    const int32_t base = p + static_cast<int32_t>(Offset);
                    // Skips what was walked only for its types: with Start 10 and base 6, i begins
                    // at 3, which is d[9]. In later groups the difference is negative and max()
                    // gives 0.
                    for (int i = std::max(0, Start - 1 - base); i < Count; ++i)
                      if (d[base + i] == Byte && !(partOfCharacter >> i & 1)) {
                        found = base + i + 1;
                        return false;
                      }
                    return true;
                  });
  return found;
}

// No length is passed, so Position must lie inside the buffer. Unlike DataByteType(), a byte after
// a lone lead byte counts as a trail here even if it is not in TrailBytes.
TByteType SystemByteType(const uint8_t* Buffer, int32_t Position) {
  const TByteSet& lead = SystemLeadBytes();
  if (Buffer == nullptr || Position < 0 || lead.Empty() || Buffer[Position] == 0)
    return kSingleByte;
  int32_t run = 0;
  for (int32_t j = Position - 1; j >= 0 && lead.Contains(Buffer[j]); --j) ++run;
  if (run % 2 == 1) return kTrailByte;
  return lead.Contains(Buffer[Position]) ? kLeadByte : kSingleByte;
}

bool IsBinaryByte(const uint8_t* Buffer, int32_t Length, int32_t Position) {
  if (Buffer == nullptr || Length <= 0 || Position < 0 || Position >= Length) return false;
  if (DataByteType(Buffer, Length, Position) != kSingleByte) return false;
  const uint8_t b = Buffer[Position];
  if (NonTextBytes.Contains(b) || NonTextSingleBytes.Contains(b)) return true;
  // Only bytes outside valid pairs get here. They are binary if they are a lead byte without its
  // trail, or stand where a trail is due without being one.
  switch (SystemByteType(Buffer, Position)) {
    case kLeadByte:
      return !(Position < Length - 1 && TrailBytes.Contains(Buffer[Position + 1]));
    case kTrailByte:
      return !TrailBytes.Contains(b);
    default:
      return false;
  }
}

bool ContainsBinary(const uint8_t* Buffer, int32_t Length) {
  return ContainsBinaryOrControl(Buffer, Length, false);
}

bool ContainsBinaryOrControl(const uint8_t* Buffer, int32_t Length, bool Control) {
  if (Buffer == nullptr || Length <= 0) return false;
  detail::TByteTyper typer;
  bool found = false;
  detail::TypeRun(typer, Buffer, static_cast<size_t>(Length), -1,
                  [&](const detail::TTypeMasks& Masks, size_t, int) {
                    // Each group overwrites found, which is sound because the run stops at the
                    // first group that sets it.
                    found = (Masks.Binary | (Control ? Masks.Control : 0)) != 0;
                    return !found;
                  });
  return found;
}

}  // namespace karometto
