/*
 * Turns a table of class bits per byte value into lookup data, and picks a routine that uses it to
 * classify 64-byte groups into one 64-bit mask per class. TClassTables is built first, as
 * intervals and as nibble rectangles, and records whether each form fitted; ClassifierFor reads
 * those flags to choose a vector routine or the portable one. The TClassifier it returns points to
 * the tables, so they have to outlive it; ChooseClassifier meets this with a static instance.
 */
#include "datalist/ClassKernels.h"

#include <cstring>

#include "datalist/ByteTyper.h"

#if KAROMETTO_X86_KERNELS
#include <immintrin.h>
#endif

namespace karometto::detail {

// The classes used by the typer: lead, trail, non-text and control (bit 3, the zero byte,
// is left out: the zero byte is non-text, which covers it).
constexpr int kTypedClasses[] = {0, 1, 2, 4};

namespace {

void ClassMasksPortable(const TClassTables& Tables, const uint8_t* Data, int Groups,
                        uint64_t (*Masks)[5]) {
  for (int g = 0; g < Groups; ++g, Data += kGroupSize) {
    uint64_t m[5] = {};
    for (int i = 0; i < kGroupSize; ++i) {
      const uint8_t c = Tables.Classes[Data[i]];
      // The bit is widened to 64 bits before the shift, since i reaches 63. Byte 5 with class bits
      // 6 sets bit 5 of m[1] and of m[2].
      for (int k = 0; k < 5; ++k) m[k] |= uint64_t{(c >> k) & 1u} << i;
    }
    std::memcpy(Masks[g], m, sizeof m);
  }
}

#if KAROMETTO_X86_KERNELS
void ClassMasksSse2(const TClassTables& Tables, const uint8_t* Data, int Groups,
                    uint64_t (*Masks)[5]) {
  const __m128i zero = _mm_setzero_si128();
  for (int g = 0; g < Groups; ++g, Data += kGroupSize) {
    __m128i bytes[4];
    for (int part = 0; part < 4; ++part)
      bytes[part] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Data + 16 * part));
    Masks[g][3] = 0;
    for (const int k : kTypedClasses) {
      __m128i in[4] = {zero, zero, zero, zero};
      for (int i = Tables.Begin[k]; i < Tables.Begin[k + 1]; ++i) {
        // Low <= b <= Low + Width, unsigned: b - Low (wrapping) saturated by Width is 0.
        const __m128i low = _mm_load_si128(reinterpret_cast<const __m128i*>(Tables.Low[i]));
        const __m128i width = _mm_load_si128(reinterpret_cast<const __m128i*>(Tables.Width[i]));
        // With low 0x41 and width 0x19, byte 0x43 gives 2, which saturates to 0 and matches; byte
        // 0x40 wraps to 0xFF and leaves 0xE6, so it does not.
        for (int part = 0; part < 4; ++part)
          in[part] = _mm_or_si128(
              in[part], _mm_cmpeq_epi8(_mm_subs_epu8(_mm_sub_epi8(bytes[part], low), width), zero));
      }
      uint64_t mask = 0;
      for (int part = 0; part < 4; ++part)
        mask |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(in[part]))) << (16 * part);
      Masks[g][k] = mask;
    }
  }
}

__attribute__((target("avx2"))) inline __m256i Load32(const uint8_t* At) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(At));
}

// The positions of the 32 bytes whose Bits have any of Of set.
__attribute__((target("avx2"))) inline uint64_t AnyOf(__m256i Bits, __m256i Of) {
  const __m256i none = _mm256_cmpeq_epi8(_mm256_and_si256(Bits, Of), _mm256_setzero_si256());
  // Complementing while still 32 bits wide keeps the upper half zero, so the first half's result
  // cannot spill into bits 32-63 of the mask.
  return ~static_cast<uint32_t>(_mm256_movemask_epi8(none));
}

__attribute__((target("avx2"))) void ClassMasksAvx2(const TClassTables& Tables, const uint8_t* Data,
                                                    int Groups, uint64_t (*Masks)[5]) {
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i low[2] = {Load32(Tables.NibbleLow[0]), Load32(Tables.NibbleLow[1])};
  const __m256i high[2] = {Load32(Tables.NibbleHigh[0]), Load32(Tables.NibbleHigh[1])};
  const __m256i lead = Load32(Tables.NibbleBits[0]), trail = Load32(Tables.NibbleBits[1]);
  const __m256i nonText = Load32(Tables.NibbleBits[2]), control = Load32(Tables.NibbleBits[4]);
  for (int g = 0; g < Groups; ++g, Data += kGroupSize) {
    uint64_t* m = Masks[g];
    m[0] = m[1] = m[2] = m[3] = m[4] = 0;
    for (int half = 0; half < 2; ++half) {
      const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Data + 32 * half));
      const __m256i lows = _mm256_and_si256(x, nibble);
      // The shift works on 16-bit lanes, so bits that cross in from the neighbouring byte are
      // masked off; an index with its top bit set would make the shuffle return 0.
      const __m256i highs = _mm256_and_si256(_mm256_srli_epi16(x, 4), nibble);
      const __m256i first = _mm256_and_si256(_mm256_shuffle_epi8(low[0], lows), _mm256_shuffle_epi8(high[0], highs));
      const __m256i second = _mm256_and_si256(_mm256_shuffle_epi8(low[1], lows), _mm256_shuffle_epi8(high[1], highs));
      const int shift = 32 * half;
      m[0] |= AnyOf(first, lead) << shift;
      m[2] |= AnyOf(first, nonText) << shift;
      m[1] |= AnyOf(second, trail) << shift;
      m[4] |= AnyOf(second, control) << shift;
    }
  }
}
#endif

}  // namespace

TClassTables::TClassTables(const std::array<uint8_t, 256>& ClassTable) : Classes(ClassTable.data()) {
  int count = 0;
  for (const int k : kTypedClasses) {
    Begin[k] = count;
    for (int v = 0; v < 256;) {
      if (!(Classes[v] >> k & 1)) {
        ++v;
        continue;
      }
      int high = v;
      while (high < 255 && (Classes[high + 1] >> k & 1)) ++high;
      if (count == kMostIntervals) {
        // Further intervals are dropped while the scan goes on; the interval tables are then
        // incomplete, and ClassifierFor keeps them from the SSE2 routine.
        IntervalsFit = false;
      } else {
        std::memset(Low[count], v, 16);
        std::memset(Width[count], high - v, 16);
        ++count;
      }
      v = high + 1;
    }
    Begin[k + 1] = count;
  }

  // A rectangle for each distinct set of low nibbles that some high nibbles share, one bit
  // each: the non-text bytes' and the lead bytes' in the first lookup pair, the trail
  // bytes' and the control bytes' in the second.
  const struct {
    int Class, Pair;
  } kPlaces[] = {{2, 0}, {0, 0}, {1, 1}, {4, 1}};
  int used[2] = {0, 0};
  for (const auto& place : kPlaces) {
    // lows[h] is the set of low nibbles that belong to the class under high nibble h. For the
    // control class, below 0x20, rows 0 and 1 are both 0xFFFF: row 0 takes one bit for both, and
    // row 1 is skipped as a repeat.
    uint16_t lows[16] = {};
    for (int v = 0; v < 256; ++v)
      if (Classes[v] >> place.Class & 1) lows[v >> 4] |= static_cast<uint16_t>(1u << (v & 15));
    for (int h = 0; h < 16; ++h) {
      bool first = lows[h] != 0;
      for (int g = 0; g < h && first; ++g) first = lows[g] != lows[h];
      if (!first) continue;
      if (used[place.Pair] == 8) {
        NibblesFit = false;
        // The interval tables are already built, so leaving here with half-filled nibble tables
        // still lets ClassifierFor use SSE2 if the intervals fit.
        return;
      }
      const auto bit = static_cast<uint8_t>(1u << used[place.Pair]++);
      for (int half = 0; half < 2; ++half) {
        for (int l = 0; l < 16; ++l)
          if (lows[h] >> l & 1) NibbleLow[place.Pair][16 * half + l] |= bit;
        for (int g = h; g < 16; ++g)
          if (lows[g] == lows[h]) NibbleHigh[place.Pair][16 * half + g] |= bit;
      }
      for (uint8_t& b : NibbleBits[place.Class]) b |= bit;
    }
  }
}

// Only the fit of the tables is tested here, not the processor: Path must name instructions the
// machine can run.
TClassifier ClassifierFor(TKernelPath Path, const TClassTables& Tables) {
#if KAROMETTO_X86_KERNELS
  if (Path == TKernelPath::Avx2 && Tables.NibblesFit) return {ClassMasksAvx2, &Tables};
  if ((Path == TKernelPath::Avx2 || Path == TKernelPath::Sse2) && Tables.IntervalsFit)
    return {ClassMasksSse2, &Tables};
#else
  (void)Path;
#endif
  return {ClassMasksPortable, &Tables};
}

TClassifier ChooseClassifier() {
  // Built once, while Kernels().Typing is read on every call, so a changed choice of path reuses
  // the same tables.
  static const TClassTables tables(ByteClassTable());
  return ClassifierFor(Kernels().Typing, tables);
}

}  // namespace karometto::detail
