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

// One entry of the step table: bits 0-1 the type, bit 2 binary, bit 5 "shown as a dot"
// (binary, or below 0x20), bits 6-7 the parities of the next position. An index is the
// parities (bits 6-7), the byte's class (bits 1-5) and whether the next byte is a trail
// byte (bit 0), so one entry leads straight to the next index.
inline constexpr uint8_t kStepBinary = 4;
inline constexpr uint8_t kStepDot = 32;
inline constexpr uint8_t kStepState = 0xC0;
using TStepTable = std::array<uint8_t, 256>;
const TStepTable& ByteStepTable();
// The class bits of every byte value shifted into their place in an index.
const std::array<uint8_t, 256>& ByteIndexTable();

class TByteWalker {
 public:
  // Walks Data[Start..Length). Start is 0, or a position that no pair ends before (then
  // the types are right, the binary flags are not).
  TByteWalker(const uint8_t* Data, int32_t Length, int32_t Start = 0)
      : D(Data), N(Length), Index(ByteIndexTable().data()), Steps(ByteStepTable().data()),
        Next(Start < Length ? Index[Data[Start]] : 0) {}

  // Info() types position P. Positions must come in order, one after the other.
  TByteInfo Info(int32_t P) {
    const uint8_t entry = Step(P);
    return {static_cast<TByteType>(entry & 3), (entry & kStepBinary) != 0};
  }

  // Binary() is Info(P).Binary.
  bool Binary(int32_t P) { return (Step(P) & kStepBinary) != 0; }

  // Step() gives the raw table entry of position P (same order rule as Info()).
  uint8_t Step(int32_t P) {
    const uint8_t current = Next;
    Next = P + 1 < N ? Index[D[P + 1]] : 0;
    const uint8_t entry = Steps[State | current | ((Next >> 2) & 1)];
    State = entry & kStepState;
    return entry;
  }

 private:
  const uint8_t* D;
  int32_t N;
  const uint8_t* Index;
  const uint8_t* Steps;
  uint8_t Next;       // the index bits of the position to be stepped next
  uint8_t State = 0;  // bit 6: the run of pairs ending before the position is odd;
                      // bit 7: the run of lead bytes before it is odd
};

}  // namespace karometto::detail
