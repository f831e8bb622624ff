/*
 * Computes the CRC-32C of a byte range, with the SSE4.2 instruction where the kernel table selects
 * it and with lookup tables otherwise. Crc32c() inverts the checksum on entry and again on return,
 * so the result for one piece can be passed as Crc for the next; both paths work on the inverted
 * value and must agree.
 */
#include "platform/Crc32c.h"

#include <array>
#include <cstring>

#include "platform/KernelTable.h"

#if KAROMETTO_X86_KERNELS
#include <nmmintrin.h>
#endif

namespace karometto {
namespace {

constexpr uint32_t kPolynomial = 0x82F63B78;  // reflected

// Eight tables, one per byte position of a 64-bit word, so that the portable path takes
// eight bytes per step.
struct TTables {
  std::array<std::array<uint32_t, 256>, 8> T{};
  constexpr TTables() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = c & 1 ? (c >> 1) ^ kPolynomial : c >> 1;
      T[0][i] = c;
    }
    // T[t][i] is T[0][i] carried on over t zero bytes. Portable() therefore looks up a word's
    // first byte, which has seven more after it, in T[7] and its last in T[0].
    for (uint32_t i = 0; i < 256; ++i)
      for (int t = 1; t < 8; ++t) T[t][i] = (T[t - 1][i] >> 8) ^ T[0][T[t - 1][i] & 0xFF];
  }
};
constexpr TTables kTables;

uint32_t Portable(uint32_t Crc, const uint8_t* Data, size_t Length) {
  const auto& t = kTables.T;
  while (Length >= 8) {
    uint64_t word;
    std::memcpy(&word, Data, 8);
    word ^= Crc;
    Crc = t[7][word & 0xFF] ^ t[6][(word >> 8) & 0xFF] ^ t[5][(word >> 16) & 0xFF] ^
          t[4][(word >> 24) & 0xFF] ^ t[3][(word >> 32) & 0xFF] ^ t[2][(word >> 40) & 0xFF] ^
          t[1][(word >> 48) & 0xFF] ^ t[0][word >> 56];
    Data += 8;
    Length -= 8;
  }
  while (Length-- > 0) Crc = (Crc >> 8) ^ t[0][(Crc ^ *Data++) & 0xFF];
  return Crc;
}

#if KAROMETTO_X86_KERNELS
__attribute__((target("sse4.2"))) uint32_t Hardware(uint32_t Crc, const uint8_t* Data,
                                                     size_t Length) {
  uint64_t crc = Crc;
  while (Length >= 8) {
    uint64_t word;
    std::memcpy(&word, Data, 8);
    crc = _mm_crc32_u64(crc, word);
    Data += 8;
    Length -= 8;
  }
  // The instruction leaves the upper 32 bits zero, so narrowing loses nothing.
  auto c = static_cast<uint32_t>(crc);
  while (Length-- > 0) c = _mm_crc32_u8(c, *Data++);
  return c;
}
#endif

}  // namespace

uint32_t Crc32c(uint32_t Crc, const void* Data, size_t Length) {
  const auto* bytes = static_cast<const uint8_t*>(Data);
  Crc = ~Crc;
#if KAROMETTO_X86_KERNELS
  if (detail::Kernels().Crc32c == detail::TKernelPath::Sse42) return ~Hardware(Crc, bytes, Length);
#endif
  return ~Portable(Crc, bytes, Length);
}

}  // namespace karometto
