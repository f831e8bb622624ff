#include <bit>
#include <cstring>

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
// Eight bytes at a time: the kept bytes of a word are gathered by one instruction.
__attribute__((target("bmi2,popcnt"))) size_t CompressBmi2(const char* From, uint64_t Keep,
                                                           int Count, char* To) {
  char* at = To;
  int i = 0;
  for (; i + 8 <= Count; i += 8) {
    const uint64_t keep = (Keep >> i) & 0xFF;
    uint64_t word;
    std::memcpy(&word, From + i, 8);
    const uint64_t bytes = _pdep_u64(keep, 0x0101010101010101ULL) * 0xFF;
    const uint64_t packed = _pext_u64(word, bytes);
    std::memcpy(at, &packed, 8);
    at += _mm_popcnt_u64(keep);
  }
  return static_cast<size_t>(at - To) + CompressPortable(From + i, Keep >> i, Count - i, at);
}
#endif

}  // namespace

size_t CompressBytes(const char* From, uint64_t Keep, int Count, char* To) {
#if defined(KAROMETTO_HAS_BMI2_PATH)
  // Only where pext is fast: the processors with AVX2 and BMI2 of the last years; on
  // little-endian words, which x86 has.
  static const bool bmi2 = __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("avx2");
  if (bmi2) return CompressBmi2(From, Keep, Count, To);
#endif
  return CompressPortable(From, Keep, Count, To);
}

}  // namespace karometto::detail
