#include "datalist/ByteTyper.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace karometto::detail {
namespace {

constexpr uint64_t kEvenPositions = 0x5555555555555555;

// The class bits of 64 bytes as five masks: Masks[k] holds bit k of every byte's class.
void ClassMasks(const uint8_t* Data, uint64_t (&Masks)[5]) {
  const uint8_t* table = ByteClassTable().data();
  alignas(16) uint8_t classes[kGroupSize];
  for (int i = 0; i < kGroupSize; ++i) classes[i] = table[Data[i]];
#if defined(__SSE2__)
  for (uint64_t& mask : Masks) mask = 0;
  for (int part = 0; part < 4; ++part) {
    const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(classes + 16 * part));
    // Shifting moves class bit k to bit 7 of each byte, where movemask reads it.
    const auto top = [&](int Count) {
      return static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_slli_epi16(v, Count))));
    };
    Masks[0] |= top(7) << (16 * part);
    Masks[1] |= top(6) << (16 * part);
    Masks[2] |= top(5) << (16 * part);
    Masks[3] |= top(4) << (16 * part);
    Masks[4] |= top(3) << (16 * part);
  }
#else
  for (int k = 0; k < 5; ++k) {
    uint64_t mask = 0;
    for (int i = 0; i < kGroupSize; ++i) mask |= uint64_t{(classes[i] >> k) & 1u} << i;
    Masks[k] = mask;
  }
#endif
}

// OddRuns() returns the positions P (of 0..63) before which a run of set bits of M ends
// that is odd in length; CarryIn tells that for position 0. CarryOut gets the answer for
// position Count.
uint64_t OddRuns(uint64_t M, uint64_t CarryIn, int Count, uint64_t& CarryOut) {
  const uint64_t starts = M & ~(M << 1);
  uint64_t evenStarts = starts & kEvenPositions;
  uint64_t oddStarts = starts & ~kEvenPositions;
  // A run at position 0 that continues an odd run behaves as if it started one earlier.
  const uint64_t flip = starts & CarryIn;
  evenStarts ^= flip;
  oddStarts ^= flip;
  // Adding a run's start bit clears the run and sets the bit after it: the changed bits
  // cover the run and the position after it.
  const uint64_t evenSpans = (M + evenStarts) ^ M;
  const uint64_t oddSpans = (M + oddStarts) ^ M;
  const uint64_t odd = (evenSpans & ~kEvenPositions) | (oddSpans & kEvenPositions) | CarryIn;
  CarryOut = (M >> (Count - 1)) & ~(odd >> (Count - 1)) & 1;
  return odd;
}

}  // namespace

TTypeMasks TByteTyper::Type(const uint8_t* Data, int Count, int Next) {
  uint64_t m[5];
  if (Count == kGroupSize) {
    ClassMasks(Data, m);
  } else {
    uint8_t padded[kGroupSize] = {};
    std::memcpy(padded, Data, static_cast<size_t>(Count));
    ClassMasks(padded, m);
  }
  const uint64_t valid = Count == kGroupSize ? ~uint64_t{0} : (uint64_t{1} << Count) - 1;
  const uint64_t lead = m[0] & valid, trail = m[1] & valid, nonText = m[2], zero = m[3];
  const bool nextTrail = Next >= 0 && (ByteClassTable()[Next] & kClassTrail);
  const uint64_t nextIsTrail = (trail >> 1) | (uint64_t{nextTrail} << (Count - 1));
  const uint64_t pairs = lead & nextIsTrail;  // a lead byte followed by a trail byte
  const uint64_t pairsOdd = OddRuns(pairs, PairsOdd, Count, PairsOdd);
  const uint64_t leadsOdd = OddRuns(lead, LeadsOdd, Count, LeadsOdd);
  // After an odd run of pairs a position is the trail of a character; else a pair starts
  // a character. A single byte is binary when it is never text, when it follows an odd run
  // of lead bytes and is no trail byte, or when it is a lead byte (without its trail).
  const uint64_t single = ~pairsOdd & ~pairs;
  const uint64_t binary =
      zero | (single & (nonText | (leadsOdd & ~trail) | (~leadsOdd & lead)));
  return {pairs & ~pairsOdd & valid, pairsOdd & valid, binary & valid, m[4] & valid};
}

}  // namespace karometto::detail
