#include "datalist/ByteClasses.h"

#include "datalist/ByteWalker.h"

namespace karometto {
namespace detail {

const std::array<uint8_t, 256>& ByteClassTable() {
  static const std::array<uint8_t, 256> table = [] {
    std::array<uint8_t, 256> t{};
    const TByteSet& lead = SystemLeadBytes();
    for (int v = 0; v < 256; ++v) {
      const auto b = static_cast<uint8_t>(v);
      t[v] = (lead.Contains(b) ? kClassLead : 0) | (TrailBytes.Contains(b) ? kClassTrail : 0) |
             (NonTextBytes.Contains(b) || NonTextSingleBytes.Contains(b) ? kClassNonText : 0) |
             (b == 0 ? kClassZero : 0) | (b < 0x20 ? kClassControl : 0);
    }
    return t;
  }();
  return table;
}

const std::array<uint8_t, 256>& ByteIndexTable() {
  static const std::array<uint8_t, 256> table = [] {
    std::array<uint8_t, 256> t{};
    for (int v = 0; v < 256; ++v) t[v] = static_cast<uint8_t>((ByteClassTable()[v] & 31) << 1);
    return t;
  }();
  return table;
}

// The rules for one position, given the parities before it, the byte's class and whether
// the next byte exists and is a trail byte.
const TStepTable& ByteStepTable() {
  static const TStepTable table = [] {
    TStepTable t{};
    for (int state = 0; state < 4; ++state)
      for (int f = 0; f < 32; ++f)
        for (int nextTrail = 0; nextTrail < 2; ++nextTrail) {
          const bool pairOdd = state & 1, leadOdd = state & 2;
          const bool isLead = f & kClassLead, isTrail = f & kClassTrail;
          const bool pair = isLead && nextTrail;
          TByteType type = kSingleByte;
          bool binary = false;
          if (f & kClassZero) {
            binary = true;
          } else if (pairOdd) {
            type = kTrailByte;
          } else if (pair) {
            type = kLeadByte;
          } else if (f & kClassNonText) {
            binary = true;
          } else if (leadOdd) {
            binary = !isTrail;  // a trail byte by the system rule
          } else if (isLead) {
            binary = !nextTrail;  // a lead byte by the system rule
          }
          const int next = (pair && !pairOdd ? 1 : 0) | (isLead && !leadOdd ? 2 : 0);
          const bool dot = binary || (f & kClassControl);
          t[(state << 6) | (f << 1) | nextTrail] = static_cast<uint8_t>(
              type | (binary ? kStepBinary : 0) | (dot ? kStepDot : 0) | next << 6);
        }
    return t;
  }();
  return table;
}

}  // namespace detail

namespace {

bool IsPair(const uint8_t* Buffer, int32_t Length, int32_t j) {
  return j + 1 < Length && SystemLeadBytes().Contains(Buffer[j]) &&
         TrailBytes.Contains(Buffer[j + 1]);
}

}  // namespace

// The type of one position is decided by the parity of the run of pairs that ends just
// before it. Looking backwards from one position alone is linear in that run, which is
// fine for a single query; whole buffers go through TByteWalker instead.
TByteType DataByteType(const uint8_t* Buffer, int32_t Length, int32_t Position) {
  if (Buffer == nullptr || Length <= 0 || Position < 0 || Position >= Length ||
      Buffer[Position] == 0)
    return kSingleByte;
  int32_t run = 0;
  for (int32_t j = Position - 1; j >= 0 && IsPair(Buffer, Length, j); --j) ++run;
  if (run % 2 == 1) return kTrailByte;
  return IsPair(Buffer, Length, Position) ? kLeadByte : kSingleByte;
}

TByteType TextByteType(const std::string& Text, int32_t Position) {
  if (Position < 1 || static_cast<size_t>(Position) > Text.size()) return kSingleByte;
  return DataByteType(reinterpret_cast<const uint8_t*>(Text.data()),
                      static_cast<int32_t>(Text.size()), Position - 1);
}

int32_t TextCharPos(uint8_t Byte, const std::string& Text, int32_t Start) {
  const auto length = static_cast<int32_t>(Text.size());
  if (Start < 1 || Start > length) return 0;
  const auto* d = reinterpret_cast<const uint8_t*>(Text.data());
  // Types depend on everything before them, but only back to the last position that ends
  // no pair: there the run of pairs starts afresh, so the walk can begin there.
  int32_t p = Start - 1;
  while (p > 0 && IsPair(d, length, p - 1)) --p;
  detail::TByteWalker walker(d, length, p);
  for (; p < length; ++p) {
    const detail::TByteInfo info = walker.Info(p);
    if (p + 1 >= Start && d[p] == Byte && info.Type == kSingleByte) return p + 1;
  }
  return 0;
}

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
  if (Buffer == nullptr || Length <= 0) return false;
  detail::TByteWalker walker(Buffer, Length);
  for (int32_t p = 0; p < Length; ++p)
    if (walker.Info(p).Binary) return true;
  return false;
}

bool ContainsBinaryOrControl(const uint8_t* Buffer, int32_t Length, bool Control) {
  if (Buffer == nullptr || Length <= 0) return false;
  const auto& classes = detail::ByteClassTable();
  detail::TByteWalker walker(Buffer, Length);
  for (int32_t p = 0; p < Length; ++p) {
    if (walker.Info(p).Binary) return true;
    if (Control && (classes[Buffer[p]] & detail::kClassControl)) return true;
  }
  return false;
}

}  // namespace karometto
