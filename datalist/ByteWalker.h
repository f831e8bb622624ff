// ByteWalker.h (internal): one forward pass that types every position of a buffer.
//
// The pairing rule counts, for a position P, the run of character pairs that ends just
// before P; the system rule counts the run of lead bytes before P. Only the parity of
// either run matters, and both parities follow from the previous position's, so a single
// forward scan gives every position's type and binary flag in constant time each: a table
// indexed by the two parities, the byte's class and whether the next byte may be a trail
// byte gives the answer and the next parities at once.
#pragma once

#include <array>
#include <cstdint>

#include "datalist/ByteClasses.h"

namespace karometto::detail {

enum : uint8_t {
  kClassLead = 1,     // in SystemLeadBytes()
  kClassTrail = 2,    // in TrailBytes
  kClassNonText = 4,  // in NonTextBytes or NonTextSingleBytes
  kClassZero = 8,     // the byte 0x00
  kClassControl = 16, // below 0x20
};

// ByteClassTable() returns the class bits of every byte value (built at first use).
const std::array<uint8_t, 256>& ByteClassTable();

// The type and binary flag of one position.
struct TByteInfo {
  TByteType Type;
  bool Binary;
};

// One entry of the step table: bits 0-1 the type, bit 2 binary, bits 3-4 the next state.
using TStepTable = std::array<uint8_t, 4 * 16 * 2>;
const TStepTable& ByteStepTable();

class TByteWalker {
 public:
  TByteWalker(const uint8_t* Data, int32_t Length)
      : D(Data), N(Length), Classes(ByteClassTable().data()), Steps(ByteStepTable().data()) {}

  // Info() types position P. Positions must come in order, one after the other, from 0.
  // (A walk may also begin at a position that no pair ends before; its types are then
  // right, its binary flags are not.)
  TByteInfo Info(int32_t P) {
    const uint8_t entry = Step(P);
    return {static_cast<TByteType>(entry & 3), (entry & 4) != 0};
  }

  // Binary() is Info(P).Binary.
  bool Binary(int32_t P) { return (Step(P) & 4) != 0; }

 private:
  uint8_t Step(int32_t P) {
    const uint8_t f = Classes[D[P]] & 15;
    const uint8_t nextTrail = P + 1 < N ? (Classes[D[P + 1]] >> 1) & 1 : 0;
    const uint8_t entry = Steps[(State << 5) | (f << 1) | nextTrail];
    State = entry >> 3;
    return entry;
  }

  const uint8_t* D;
  int32_t N;
  const uint8_t* Classes;
  const uint8_t* Steps;
  // bit 0: the run of pairs ending before the position has odd length;
  // bit 1: the run of lead bytes before the position has odd length.
  uint8_t State = 0;
};

}  // namespace karometto::detail
