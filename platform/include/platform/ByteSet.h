// ByteSet.h: TByteSet, a constant set of byte values (0..255).
#pragma once

#include <cstdint>
#include <initializer_list>

namespace karometto {

class TByteSet {
 public:
  struct TRange {
    uint8_t First;
    uint8_t Last;
  };

  constexpr TByteSet() = default;
  // Builds the set of every value in the given inclusive ranges.
  constexpr TByteSet(std::initializer_list<TRange> Ranges) {
    for (const TRange& r : Ranges)
      for (int b = r.First; b <= r.Last; ++b) Add(static_cast<uint8_t>(b));
  }

  constexpr bool Contains(uint8_t Byte) const {
    return (Bits[Byte >> 6] >> (Byte & 63)) & 1u;
  }
  constexpr void Add(uint8_t Byte) { Bits[Byte >> 6] |= uint64_t{1} << (Byte & 63); }
  constexpr bool Empty() const { return (Bits[0] | Bits[1] | Bits[2] | Bits[3]) == 0; }
  constexpr int Cardinality() const {
    int n = 0;
    for (int b = 0; b < 256; ++b) n += Contains(static_cast<uint8_t>(b));
    return n;
  }
  constexpr bool operator==(const TByteSet&) const = default;

 private:
  uint64_t Bits[4] = {0, 0, 0, 0};
};

}  // namespace karometto
