// ByteClasses.h: the byte classes that every text form of a block rests on.
//
// A position of a buffer is single (0), lead (1: first byte of a double-byte character)
// or trail (2: its second byte). Two rules assign the types:
//   pairing rule (DataByteType, TextByteType): a byte of SystemLeadBytes() followed by a
//     byte of TrailBytes is a double-byte character, counted from the start of the buffer;
//   system rule (SystemByteType): looks at lead bytes only, not at what follows them.
// A binary byte (IsBinaryByte) is one that the text notations cannot show unchanged.
//
// Every function here is pure and never raises; out-of-range positions give single /
// not binary. Whole-buffer work (ContainsBinary, the notations) is linear in the length.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ByteSet.h"
#include "platform/CodePage.h"

namespace karometto {

// Never text: every control byte but TAB, LF and CR, and 0xFD-0xFF (32 bytes).
inline constexpr TByteSet NonTextBytes{{0x00, 0x08}, {0x0B, 0x0C}, {0x0E, 0x1F}, {0xFD, 0xFF}};
// Not text alone, yet allowed as the second byte of a double-byte character.
inline constexpr TByteSet NonTextSingleBytes{{0x7F, 0x7F}, {0x80, 0x80}, {0xA0, 0xA0}};
// The bytes accepted as the second byte of a double-byte character.
inline constexpr TByteSet TrailBytes{{0x20, 0xFC}};

enum TByteType : int { kSingleByte = 0, kLeadByte = 1, kTrailByte = 2 };

// DataByteType() returns the type of Buffer[Position] under the pairing rule.
//   DataByteType("\x95\x5C", 2, 1) == kTrailByte
TByteType DataByteType(const uint8_t* Buffer, int32_t Length, int32_t Position);

// TextByteType() is DataByteType() for the 1-based Position of a byte string.
TByteType TextByteType(const std::string& Text, int32_t Position);

// TextCharPos() returns the first 1-based position at or after Start that holds Byte as a
// single-byte character, or 0 (also for Start below 1 or past the end).
//   TextCharPos('~', "\x81~~", 1) == 3
int32_t TextCharPos(uint8_t Byte, const std::string& Text, int32_t Start);

// SystemByteType() returns the type of Buffer[Position] under the system rule: trail
// after an odd run of lead bytes, else lead for a lead byte, else single. It reads only
// Buffer[0..Position]; Position must lie inside the buffer.
TByteType SystemByteType(const uint8_t* Buffer, int32_t Position);

// IsBinaryByte() tells whether Buffer[Position] is binary: it is not part of a double-byte
// character and is a member of NonTextBytes or NonTextSingleBytes, an unpaired lead byte,
// or TAB/LF/CR after an odd run of lead bytes.
bool IsBinaryByte(const uint8_t* Buffer, int32_t Length, int32_t Position);

// ContainsBinary() tells whether some byte of the buffer is binary.
bool ContainsBinary(const uint8_t* Buffer, int32_t Length);

// ContainsBinaryOrControl() is ContainsBinary(), or, when Control is set, whether some
// byte is below 0x20.
bool ContainsBinaryOrControl(const uint8_t* Buffer, int32_t Length, bool Control);

}  // namespace karometto
