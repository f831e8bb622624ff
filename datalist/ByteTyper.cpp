#include "datalist/ByteTyper.h"

#include <cstring>

#include "platform/KernelTable.h"

#if KAROMETTO_X86_KERNELS
#include <immintrin.h>
#endif

namespace karometto::detail {

namespace {

constexpr uint64_t kEvenPositions = 0x5555555555555555;

#if KAROMETTO_X86_KERNELS
// The byte values of each class bit as intervals, so that whole vectors of bytes can be
// classed by comparisons instead of one table lookup per byte.
// (Class bit 3, the zero byte, is left out: the zero byte is in NonText, which covers it.)
struct TClassIntervals {
  static constexpr int kMost = 16;
  int Count = 0;
  int Class[kMost] = {};     // the class bit of each interval
  uint8_t Low[kMost] = {};
  uint8_t Width[kMost] = {};  // High - Low
  bool Fit = true;            // at most kMost intervals in all
};

const TClassIntervals& ClassIntervals() {
  static const TClassIntervals intervals = [] {
    TClassIntervals t;
    const auto& table = ByteClassTable();
    for (int k = 0; k < 5; ++k)
      for (int v = 0; v < 256 && k != 3;) {
        if (!(table[v] >> k & 1)) {
          ++v;
          continue;
        }
        int high = v;
        while (high < 255 && (table[high + 1] >> k & 1)) ++high;
        if (t.Count == TClassIntervals::kMost) {
          t.Fit = false;
        } else {
          t.Class[t.Count] = k;
          t.Low[t.Count] = static_cast<uint8_t>(v);
          t.Width[t.Count] = static_cast<uint8_t>(high - v);
          ++t.Count;
        }
        v = high + 1;
      }
    return t;
  }();
  return intervals;
}

// The intervals as vectors, ready for the comparisons.
struct TIntervalVectors {
  int Count = 0;
  int Begin[6] = {};  // the intervals of class bit k are Begin[k]..Begin[k + 1] - 1
  __m128i Low[TClassIntervals::kMost];
  __m128i Width[TClassIntervals::kMost];
};

const TIntervalVectors* IntervalVectors() {
  static const TIntervalVectors vectors = [] {
    const TClassIntervals& t = ClassIntervals();
    TIntervalVectors v;
    v.Count = t.Fit ? t.Count : -1;
    for (int k = 0; k <= 5; ++k)
      while (v.Begin[k] < t.Count && t.Class[v.Begin[k]] < k) ++v.Begin[k];
    for (int i = 0; i < t.Count; ++i) {
      v.Low[i] = _mm_set1_epi8(static_cast<char>(t.Low[i]));
      v.Width[i] = _mm_set1_epi8(static_cast<char>(t.Width[i]));
    }
    return v;
  }();
  return vectors.Count >= 0 ? &vectors : nullptr;
}

// ClassMasks() with vectors of 32 bytes, for the processors that have them.
struct TWideIntervals {
  int Begin[6];
  __m256i Low[TClassIntervals::kMost];
  __m256i Width[TClassIntervals::kMost];
};

__attribute__((target("avx2"))) TWideIntervals MakeWideIntervals() {
  const TIntervalVectors& narrow = *IntervalVectors();
  const TClassIntervals& t = ClassIntervals();
  TWideIntervals w{};
  for (int k = 0; k < 6; ++k) w.Begin[k] = narrow.Begin[k];
  for (int i = 0; i < t.Count; ++i) {
    w.Low[i] = _mm256_set1_epi8(static_cast<char>(t.Low[i]));
    w.Width[i] = _mm256_set1_epi8(static_cast<char>(t.Width[i]));
  }
  return w;
}

__attribute__((target("avx2"))) void ClassMasksAvx2(const uint8_t* Data, uint64_t (&Masks)[5]) {
  static const TWideIntervals wide = MakeWideIntervals();
  const __m256i zero = _mm256_setzero_si256();
  const __m256i bytes[2] = {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(Data)),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Data + 32))};
  for (int k = 0; k < 5; ++k) {
    Masks[k] = 0;
    if (k == 3) continue;
    __m256i in[2] = {zero, zero};
    for (int i = wide.Begin[k]; i < wide.Begin[k + 1]; ++i)
      for (int half = 0; half < 2; ++half)
        in[half] = _mm256_or_si256(
            in[half], _mm256_cmpeq_epi8(_mm256_subs_epu8(_mm256_sub_epi8(bytes[half], wide.Low[i]), wide.Width[i]), zero));
    Masks[k] = static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(in[0]))) |
               static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(in[1]))) << 32;
  }
}

// ClassMasks() with vectors of 16 bytes.
void ClassMasksSse2(const TIntervalVectors& Intervals, const uint8_t* Data, uint64_t (&Masks)[5]) {
  const __m128i zero = _mm_setzero_si128();
  __m128i bytes[4];
  for (int part = 0; part < 4; ++part)
    bytes[part] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Data + 16 * part));
  for (int k = 0; k < 5; ++k) {
    Masks[k] = 0;
    if (k == 3) continue;
    __m128i in[4] = {zero, zero, zero, zero};
    for (int i = Intervals.Begin[k]; i < Intervals.Begin[k + 1]; ++i) {
      // Low <= b <= Low + Width, unsigned: b - Low (wrapping) saturated by Width is 0.
      const __m128i low = Intervals.Low[i], width = Intervals.Width[i];
      for (int part = 0; part < 4; ++part)
        in[part] = _mm_or_si128(
            in[part], _mm_cmpeq_epi8(_mm_subs_epu8(_mm_sub_epi8(bytes[part], low), width), zero));
    }
    for (int part = 0; part < 4; ++part)
      Masks[k] |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(in[part]))) << (16 * part);
  }
}
#endif

void ClassMasksPortable(const uint8_t* Data, uint64_t (&Masks)[5]) {
  uint64_t m[5] = {};
  const uint8_t* table = ByteClassTable().data();
  for (int i = 0; i < kGroupSize; ++i) {
    const uint8_t c = table[Data[i]];
    for (int k = 0; k < 5; ++k) m[k] |= uint64_t{(c >> k) & 1u} << i;
  }
  for (int k = 0; k < 5; ++k) Masks[k] = m[k];
}

// The class bits of 64 bytes as five masks: Masks[k] holds bit k of every byte's class.
// The vector paths compare with the classes' intervals, where these are few enough.
void ClassMasks(const uint8_t* Data, uint64_t (&Masks)[5]) {
#if KAROMETTO_X86_KERNELS
  const TKernelPath path = Kernels().Typing;
  if (path != TKernelPath::Portable) {
    if (const TIntervalVectors* intervals = IntervalVectors()) {
      if (path == TKernelPath::Avx2)
        ClassMasksAvx2(Data, Masks);
      else
        ClassMasksSse2(*intervals, Data, Masks);
      return;
    }
  }
#endif
  ClassMasksPortable(Data, Masks);
}

// OddRuns() returns the positions P (of 0..63) before which a run of set bits of M ends
// that is odd in length; CarryIn tells that for position 0. CarryOut gets the answer for
// position Count.
uint64_t OddRuns(uint64_t M, uint64_t CarryIn, int Count, uint64_t& CarryOut) {
  const uint64_t starts = M & ~(M << 1);
  uint64_t evenStarts = starts & kEvenPositions;
  uint64_t oddStarts = starts & ~kEvenPositions;
  // A run at position 0 that continues an odd run behaves as if it started one earlier.
  const uint64_t flip = starts & CarryIn;
  evenStarts ^= flip;
  oddStarts ^= flip;
  // Adding a run's start bit clears the run and sets the bit after it: the changed bits
  // cover the run and the position after it.
  const uint64_t evenSpans = (M + evenStarts) ^ M;
  const uint64_t oddSpans = (M + oddStarts) ^ M;
  const uint64_t odd = (evenSpans & ~kEvenPositions) | (oddSpans & kEvenPositions) | CarryIn;
  CarryOut = (M >> (Count - 1)) & ~(odd >> (Count - 1)) & 1;
  return odd;
}

}  // namespace

TTypeMasks TByteTyper::Type(const uint8_t* Data, int Count, int Next) {
  uint64_t m[5];
  if (Count == kGroupSize) {
    ClassMasks(Data, m);
  } else {
    uint8_t padded[kGroupSize] = {};
    std::memcpy(padded, Data, static_cast<size_t>(Count));
    ClassMasks(padded, m);
  }
  const uint64_t valid = Count == kGroupSize ? ~uint64_t{0} : (uint64_t{1} << Count) - 1;
  const uint64_t lead = m[0] & valid, trail = m[1] & valid, nonText = m[2];
  const bool nextTrail = Next >= 0 && (ByteClassTable()[Next] & kClassTrail);
  const uint64_t nextIsTrail = (trail >> 1) | (uint64_t{nextTrail} << (Count - 1));
  const uint64_t pairs = lead & nextIsTrail;  // a lead byte followed by a trail byte
  const uint64_t pairsOdd = OddRuns(pairs, State.PairsOdd, Count, State.PairsOdd);
  const uint64_t leadsOdd = OddRuns(lead, State.LeadsOdd, Count, State.LeadsOdd);
  // After an odd run of pairs a position is the trail of a character; else a pair starts
  // a character. A single byte is binary when it is never text, when it follows an odd run
  // of lead bytes and is no trail byte, or when it is a lead byte (without its trail).
  const uint64_t single = ~pairsOdd & ~pairs;
  const uint64_t binary = single & (nonText | (leadsOdd & ~trail) | (~leadsOdd & lead));
  return {pairs & ~pairsOdd & valid, pairsOdd & valid, binary & valid, m[4] & valid};
}

}  // namespace karometto::detail
