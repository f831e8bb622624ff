// TextKernels.cpp: the inner loops of the text writers that use the processor's
// instructions for gathering bytes where it has them.
#include <array>
#include <bit>
#include <cstring>

#include "datalist/ByteTyper.h"
#include "datalist/TextOutput.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define KAROMETTO_HAS_BMI2_PATH 1
#endif

namespace karometto::detail {
namespace {

size_t CompressPortable(const char* From, uint64_t Keep, int Count, char* To) {
  char* at = To;
  for (int i = 0; i < Count; ++i, Keep >>= 1) {
    *at = From[i];
    at += Keep & 1;
  }
  return static_cast<size_t>(at - To);
}

#if defined(KAROMETTO_HAS_BMI2_PATH)
// For every 8-bit mask, the word whose byte i is 0xFF where bit i is set.
constexpr auto kByteMasks = [] {
  std::array<uint64_t, 256> masks{};
  for (int m = 0; m < 256; ++m)
    for (int i = 0; i < 8; ++i)
      if (m >> i & 1) masks[m] |= uint64_t{0xFF} << (8 * i);
  return masks;
}();

// Eight bytes at a time: the kept bytes of a word are gathered by one instruction.
__attribute__((target("bmi2,popcnt"))) size_t CompressBmi2(const char* From, uint64_t Keep,
                                                           int Count, char* To) {
  char* at = To;
  int i = 0;
  for (; i + 8 <= Count; i += 8) {
    const uint64_t keep = (Keep >> i) & 0xFF;
    uint64_t word;
    std::memcpy(&word, From + i, 8);
    const uint64_t packed = _pext_u64(word, kByteMasks[keep]);
    std::memcpy(at, &packed, 8);
    at += _mm_popcnt_u64(keep);
  }
  if (i == Count) return static_cast<size_t>(at - To);
  return static_cast<size_t>(at - To) + CompressPortable(From + i, Keep >> i, Count - i, at);
}
#endif

// RunFormPortable() writes the run form one byte at a time, without a branch per byte.
char* RunFormPortable(const uint8_t* d, int Count, uint64_t Run, uint64_t Marks, bool& InRun,
                      char* at) {
  bool inRun = InRun;
  for (int i = 0; i < Count; ++i, Run >>= 1, Marks >>= 1) {
    const uint8_t b = d[i];
    const bool spelled = Run & 1;
    *at = '~';
    at += spelled != inRun;
    at[0] = spelled ? kHexDigits[b >> 4] : static_cast<char>(b);
    at[1] = spelled ? kHexDigits[b & 15] : '~';
    at += 1 + ((Run | Marks) & 1);
    inRun = spelled;
  }
  InRun = inRun;
  return at;
}

#if defined(KAROMETTO_HAS_BMI2_PATH)
// Every byte gets a slot of four: the "~" that opens or closes a run before it, its two
// characters (digits, or the byte and a "~"), and a filler; the slots are built sixteen
// bytes at a time and the characters kept are packed together.
__attribute__((target("bmi2,popcnt"))) char* RunFormBmi2(const uint8_t* d, uint64_t Run,
                                                         uint64_t Marks, bool& InRun, char* at) {
  const uint64_t tildes = Run ^ ((Run << 1) | uint64_t{InRun});
  const uint64_t seconds = Run | Marks;
  const __m128i nibble = _mm_set1_epi8(0x0F), nine = _mm_set1_epi8(9);
  const __m128i zero = _mm_set1_epi8('0'), letters = _mm_set1_epi8('A' - '0' - 10);
  const __m128i tilde = _mm_set1_epi8('~'), filler = _mm_setzero_si128();
  const auto digits = [&](__m128i Values) {
    return _mm_add_epi8(_mm_add_epi8(Values, zero), _mm_and_si128(_mm_cmpgt_epi8(Values, nine), letters));
  };
  alignas(16) char slots[64];
  for (int part = 0; part < 4; ++part) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 16 * part));
    const __m128i spelled = SpreadMask(Run >> (16 * part));
    const __m128i high = digits(_mm_and_si128(_mm_srli_epi16(x, 4), nibble));
    const __m128i low = digits(_mm_and_si128(x, nibble));
    const __m128i first = _mm_or_si128(_mm_and_si128(spelled, high), _mm_andnot_si128(spelled, x));
    const __m128i second = _mm_or_si128(_mm_and_si128(spelled, low), _mm_andnot_si128(spelled, tilde));
    const __m128i a0 = _mm_unpacklo_epi8(tilde, first), a1 = _mm_unpackhi_epi8(tilde, first);
    const __m128i b0 = _mm_unpacklo_epi8(second, filler), b1 = _mm_unpackhi_epi8(second, filler);
    _mm_store_si128(reinterpret_cast<__m128i*>(slots), _mm_unpacklo_epi16(a0, b0));
    _mm_store_si128(reinterpret_cast<__m128i*>(slots + 16), _mm_unpackhi_epi16(a0, b0));
    _mm_store_si128(reinterpret_cast<__m128i*>(slots + 32), _mm_unpacklo_epi16(a1, b1));
    _mm_store_si128(reinterpret_cast<__m128i*>(slots + 48), _mm_unpackhi_epi16(a1, b1));
    const uint64_t keep = _pdep_u64((tildes >> (16 * part)) & 0xFFFF, 0x1111111111111111ULL) |
                          0x2222222222222222ULL |
                          _pdep_u64((seconds >> (16 * part)) & 0xFFFF, 0x4444444444444444ULL);
    at += CompressBmi2(slots, keep, 64, at);
  }
  InRun = Run >> 63;
  return at;
}
#endif

}  // namespace

char* WriteRunForm(const uint8_t* Data, int Count, uint64_t Run, uint64_t Marks, bool& InRun,
                   char* To) {
#if defined(KAROMETTO_HAS_BMI2_PATH)
  static const bool bmi2 = __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("avx2");
  if (bmi2 && Count == kGroupBytes && KernelPaths() == TKernelPaths::Best) return RunFormBmi2(Data, Run, Marks, InRun, To);
#endif
  return RunFormPortable(Data, Count, Run, Marks, InRun, To);
}

size_t CompressBytes(const char* From, uint64_t Keep, int Count, char* To) {
#if defined(KAROMETTO_HAS_BMI2_PATH)
  // Only where pext is fast: the processors with AVX2 and BMI2 of the last years; on
  // little-endian words, which x86 has.
  static const bool bmi2 = __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("avx2");
  if (bmi2 && KernelPaths() == TKernelPaths::Best) return CompressBmi2(From, Keep, Count, To);
#endif
  return CompressPortable(From, Keep, Count, To);
}

}  // namespace karometto::detail
