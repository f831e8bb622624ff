// TypingRestart.h (internal): where the types of a run's bytes can be found afresh.
//
// The type of a position (single, first or second byte of a character) hangs on the runs
// of lead bytes and of character pairs before it, which may reach back to the run's start.
// But neither run goes past a byte that is no lead byte: after one, both rules start over,
// exactly as at the start of a run. So the bytes from such a place on can be typed, shown
// or searched by themselves, with the results that the whole run gives them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "datalist/ByteClasses.h"

namespace karometto {

// IsTypingRestart() tells whether the types of Data[At..] can be found afresh: At is the
// run's start, or the byte before it is no lead byte.
inline bool IsTypingRestart(const uint8_t* Data, size_t At) {
  return At == 0 || !SystemLeadBytes().Contains(Data[At - 1]);
}

// TypingRestart() returns the last such place at or before At.
inline size_t TypingRestart(const uint8_t* Data, size_t At) {
  while (!IsTypingRestart(Data, At)) --At;
  return At;
}

// HoldsRunByte() tells whether a byte of Data[From..Size) is one that the binary notation
// spells out: binary, or with Control below 0x20, typed as in the whole run Data[0..Size).
// The bytes from the last restart before From up to From must hold none (a caller that
// wrote them without spelling one out knows).
bool HoldsRunByte(const uint8_t* Data, size_t Size, size_t From, bool Control);

}  // namespace karometto
