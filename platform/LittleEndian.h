// LittleEndian.h: fixed-width integers in files, least significant byte first, whatever
// the host.
#pragma once

#include <cstdint>

namespace karometto {

inline void PutUInt32LE(uint8_t* At, uint32_t Value) {
  // Shifting the value, not copying its memory, makes the result the same on every host:
  // 0x12345678 is stored as 78 56 34 12. At needs no alignment.
  for (int i = 0; i < 4; ++i) At[i] = static_cast<uint8_t>(Value >> (8 * i));
}

inline void PutUInt64LE(uint8_t* At, uint64_t Value) {
  for (int i = 0; i < 8; ++i) At[i] = static_cast<uint8_t>(Value >> (8 * i));
}

inline uint16_t GetUInt16LE(const uint8_t* At) { return static_cast<uint16_t>(At[0] | At[1] << 8); }

inline uint32_t GetUInt32LE(const uint8_t* At) {
  uint32_t value = 0;
  // Starts at the most significant byte, so each earlier one moves up by eight bits as the next
  // comes in.
  for (int i = 3; i >= 0; --i) value = value << 8 | At[i];
  return value;
}

inline uint64_t GetUInt64LE(const uint8_t* At) {
  uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = value << 8 | At[i];
  return value;
}

// Negative values travel as their two's complement bits: -2 is stored as FE FF FF FF.
inline void PutInt32LE(uint8_t* At, int32_t Value) { PutUInt32LE(At, static_cast<uint32_t>(Value)); }
inline int32_t GetInt32LE(const uint8_t* At) { return static_cast<int32_t>(GetUInt32LE(At)); }

}  // namespace karometto
