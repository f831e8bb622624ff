// ByteWalker.h (internal): one forward pass that types every position of a buffer.
//
// The pairing rule counts, for a position P, the run of character pairs that ends just
// before P; the system rule counts the run of lead bytes before P. Only the parity of
// either run matters, and both parities follow from the previous position's, so a single
// forward scan gives every position's type and binary flag in constant time each.
#pragma once

#include <array>
#include <cstdint>

#include "datalist/ByteClasses.h"

namespace karometto::detail {

enum : uint8_t {
  kClassLead = 1,     // in SystemLeadBytes()
  kClassTrail = 2,    // in TrailBytes
  kClassNonText = 4,  // in NonTextBytes or NonTextSingleBytes
  kClassControl = 8,  // below 0x20
};

// ByteClassTable() returns the class bits of every byte value (built at first use).
const std::array<uint8_t, 256>& ByteClassTable();

// The type and binary flag of one position.
struct TByteInfo {
  TByteType Type;
  bool Binary;
};

class TByteWalker {
 public:
  TByteWalker(const uint8_t* Data, int32_t Length)
      : D(Data), N(Length), Classes(ByteClassTable().data()) {}

  // Info() types position P. Positions must come in order, one after the other, from 0.
  // (A walk may also begin at a position that no pair ends before; its types are then
  // right, its binary flags are not.)
  TByteInfo Info(int32_t P) {
    const uint8_t b = D[P];
    const uint8_t f = Classes[b];
    const bool hasNext = P + 1 < N;
    const uint8_t nf = hasNext ? Classes[D[P + 1]] : 0;
    const bool pair = (f & kClassLead) && (nf & kClassTrail);
    TByteInfo info{kSingleByte, false};
    if (b == 0) {
      info.Binary = true;
    } else if (PairOdd) {
      info.Type = kTrailByte;
    } else if (pair) {
      info.Type = kLeadByte;
    } else if (f & kClassNonText) {
      info.Binary = true;
    } else if (LeadOdd) {
      info.Binary = !(f & kClassTrail);  // system trail
    } else if (f & kClassLead) {
      info.Binary = !(nf & kClassTrail);  // system lead
    }
    PairOdd = pair && !PairOdd;
    LeadOdd = (f & kClassLead) && !LeadOdd;
    return info;
  }

 private:
  const uint8_t* D;
  int32_t N;
  const uint8_t* Classes;
  bool PairOdd = false;  // the run of pairs ending before the position has odd length
  bool LeadOdd = false;  // the run of lead bytes before the position has odd length
};

}  // namespace karometto::detail
