#include "datalist/ByteTyper.h"

#include <cstring>

namespace karometto::detail {

namespace {

constexpr uint64_t kEvenPositions = 0x5555555555555555;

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
  uint64_t m[1][5];
  if (Count == kGroupSize) {
    Classify(Data, 1, m);
  } else {
    uint8_t padded[kGroupSize] = {};
    std::memcpy(padded, Data, static_cast<size_t>(Count));
    Classify(padded, 1, m);
  }
  return Typed(m[0], Count, Next);
}

TTypeMasks TByteTyper::Typed(const uint64_t (&m)[5], int Count, int Next) {
  const uint64_t valid = Count == kGroupSize ? ~uint64_t{0} : (uint64_t{1} << Count) - 1;
  const uint64_t lead = m[0] & valid, trail = m[1] & valid, nonText = m[2];
  const bool nextTrail = Next >= 0 && (Classes[Next] & kClassTrail);
  const uint64_t nextIsTrail = (trail >> 1) | (uint64_t{nextTrail} << (Count - 1));
  const uint64_t pairs = lead & nextIsTrail;  // a lead byte followed by a trail byte
  const uint64_t pairsOdd = OddRuns(pairs, State.PairsOdd, Count, State.PairsOdd);
  const uint64_t leadsOdd = OddRuns(lead, State.LeadsOdd, Count, State.LeadsOdd);
  // After an odd run of pairs a position is the trail of a character; else a pair starts
  // a character. A single byte is binary when it is never text, when it follows an odd run
  // of lead bytes and is no trail byte, or when it is a lead byte (without its trail).
  const uint64_t single = ~pairsOdd & ~pairs;
  const uint64_t binary = single & (nonText | (leadsOdd & ~trail) | (~leadsOdd & lead));
  return {pairs & ~pairsOdd & valid, pairsOdd & valid, binary & valid, m[4] & valid};
}

}  // namespace karometto::detail
