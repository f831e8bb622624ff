// TextKernels.cpp: the inner loops of the text writers: the runs of the binary notation,
// the packing of the plain text's kept bytes, the masked copies of the dotted text and the
// dump, and the dump's digits. The kernel table chooses the path of each (KernelTable.h).
#include <array>
#include <bit>
#include <cstring>

#include "datalist/ByteTyper.h"
#include "datalist/TextOutput.h"
#include "platform/KernelTable.h"

#if KAROMETTO_X86_KERNELS
#include <immintrin.h>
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

#if KAROMETTO_X86_KERNELS
// For every 8-bit mask, the places of its set bits in rising order, then zeros: the byte
// shuffle that packs the kept bytes of eight to the front.
alignas(64) constexpr auto kPackShuffles = [] {
  std::array<std::array<uint8_t, 8>, 256> shuffles{};
  for (int m = 0; m < 256; ++m)
    for (int i = 0, n = 0; i < 8; ++i)
      if (m >> i & 1) shuffles[m][n++] = static_cast<uint8_t>(i);
  return shuffles;
}();

// Sixteen bytes at a time: one shuffle through the table packs each half of a vector,
// and the second half is stored where the kept bytes of the first end. Needs no pext, so
// it is as fast on processors that run pext in microcode.
__attribute__((target("ssse3,popcnt"))) size_t CompressShuffle(const char* From, uint64_t Keep,
                                                               int Count, char* To) {
  const auto shuffle = [](unsigned Mask) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kPackShuffles[Mask].data()));
  };
  const __m128i secondHalf = _mm_set_epi64x(0x0808080808080808, 0);
  char* at = To;
  int i = 0;
  for (; i + 16 <= Count; i += 16) {
    const auto low = static_cast<unsigned>(Keep >> i & 0xFF);
    const auto high = static_cast<unsigned>(Keep >> (i + 8) & 0xFF);
    const __m128i order = _mm_add_epi8(_mm_unpacklo_epi64(shuffle(low), shuffle(high)), secondHalf);
    const __m128i packed =
        _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(From + i)), order);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(at), packed);
    at += std::popcount(low);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(at), _mm_unpackhi_epi64(packed, packed));
    at += std::popcount(high);
  }
  if (i + 8 <= Count) {
    const auto low = static_cast<unsigned>(Keep >> i & 0xFF);
    const __m128i packed = _mm_shuffle_epi8(
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(From + i)), shuffle(low));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(at), packed);
    at += std::popcount(low);
    i += 8;
  }
  if (i == Count) return static_cast<size_t>(at - To);
  return static_cast<size_t>(at - To) + CompressPortable(From + i, Keep >> i, Count - i, at);
}

// For every 8-bit mask, the word whose byte i is 0xFF where bit i is set.
constexpr auto kByteMasks = [] {
  std::array<uint64_t, 256> masks{};
  for (int m = 0; m < 256; ++m)
    for (int i = 0; i < 8; ++i)
      if (m >> i & 1) masks[m] |= uint64_t{0xFF} << (8 * i);
  return masks;
}();

// Eight bytes at a time: the kept bytes of a word are gathered by pext, on little-endian
// words, which x86 has.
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
    at += std::popcount(keep);
  }
  if (i == Count) return static_cast<size_t>(at - To);
  return static_cast<size_t>(at - To) + CompressPortable(From + i, Keep >> i, Count - i, at);
}

// SlotsOf() lays out the run form of the sixteen bytes d in slots of four bytes each: the
// "~" that opens or closes a run before the byte, its two characters (digits, or the byte
// and a "~"), and a filler. Slots[j] holds the slots of d[4j..4j+3]; Run marks the bytes
// to spell out.
inline void SlotsOf(const uint8_t* d, uint64_t Run, __m128i (&Slots)[4]) {
  const __m128i nibble = _mm_set1_epi8(0x0F), nine = _mm_set1_epi8(9);
  const __m128i zero = _mm_set1_epi8('0'), letters = _mm_set1_epi8('A' - '0' - 10);
  const __m128i tilde = _mm_set1_epi8('~'), filler = _mm_setzero_si128();
  const auto digits = [&](__m128i Values) {
    return _mm_add_epi8(_mm_add_epi8(Values, zero), _mm_and_si128(_mm_cmpgt_epi8(Values, nine), letters));
  };
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
  const __m128i spelled = SpreadMask(Run);
  const __m128i high = digits(_mm_and_si128(_mm_srli_epi16(x, 4), nibble));
  const __m128i low = digits(_mm_and_si128(x, nibble));
  const __m128i first = _mm_or_si128(_mm_and_si128(spelled, high), _mm_andnot_si128(spelled, x));
  const __m128i second = _mm_or_si128(_mm_and_si128(spelled, low), _mm_andnot_si128(spelled, tilde));
  const __m128i a0 = _mm_unpacklo_epi8(tilde, first), a1 = _mm_unpackhi_epi8(tilde, first);
  const __m128i b0 = _mm_unpacklo_epi8(second, filler), b1 = _mm_unpackhi_epi8(second, filler);
  Slots[0] = _mm_unpacklo_epi16(a0, b0);
  Slots[1] = _mm_unpackhi_epi16(a0, b0);
  Slots[2] = _mm_unpacklo_epi16(a1, b1);
  Slots[3] = _mm_unpackhi_epi16(a1, b1);
}

// For the slots of four bytes, indexed by which of them have a "~" before them (bits 0-3)
// and which keep their second character (bits 4-7): the byte shuffle that packs the kept
// slot bytes to the front. Four bytes keep 4 + popcount(index) slot bytes.
alignas(64) constexpr auto kSlotShuffles = [] {
  std::array<std::array<uint8_t, 16>, 256> shuffles{};
  for (int m = 0; m < 256; ++m)
    for (int k = 0, n = 0; k < 4; ++k) {
      if (m >> k & 1) shuffles[m][n++] = static_cast<uint8_t>(4 * k);
      shuffles[m][n++] = static_cast<uint8_t>(4 * k + 1);
      if (m >> (4 + k) & 1) shuffles[m][n++] = static_cast<uint8_t>(4 * k + 2);
    }
  return shuffles;
}();

// The run form of 64 bytes, four bytes' slots packed by one shuffle: no pext, so as fast
// on the processors that run pext in microcode.
__attribute__((target("ssse3,popcnt"))) char* RunFormShuffle(const uint8_t* d, uint64_t Run,
                                                             uint64_t Marks, bool& InRun,
                                                             char* at) {
  const uint64_t tildes = Run ^ ((Run << 1) | uint64_t{InRun});
  const uint64_t seconds = Run | Marks;
  for (int part = 0; part < 4; ++part) {
    __m128i slots[4];
    SlotsOf(d + 16 * part, Run >> (16 * part), slots);
    for (int j = 0; j < 4; ++j) {
      const int shift = 16 * part + 4 * j;
      const auto index = static_cast<unsigned>((tildes >> shift & 0xF) | (seconds >> shift & 0xF) << 4);
      const __m128i order = _mm_load_si128(reinterpret_cast<const __m128i*>(kSlotShuffles[index].data()));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_shuffle_epi8(slots[j], order));
      at += 4 + std::popcount(index);
    }
  }
  InRun = Run >> 63;
  return at;
}

// The run form of 64 bytes, the kept slot bytes picked by pdep and packed by pext.
__attribute__((target("bmi2,popcnt"))) char* RunFormBmi2(const uint8_t* d, uint64_t Run,
                                                         uint64_t Marks, bool& InRun, char* at) {
  const uint64_t tildes = Run ^ ((Run << 1) | uint64_t{InRun});
  const uint64_t seconds = Run | Marks;
  alignas(16) char slots[64];
  for (int part = 0; part < 4; ++part) {
    __m128i vectors[4];
    SlotsOf(d + 16 * part, Run >> (16 * part), vectors);
    for (int j = 0; j < 4; ++j) _mm_store_si128(reinterpret_cast<__m128i*>(slots + 16 * j), vectors[j]);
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

#if KAROMETTO_X86_KERNELS
// SpreadMask32() gives 32 bytes: byte i is 0xFF where bit i of Mask is set, else 0.
__attribute__((target("avx2"))) inline __m256i SpreadMask32(uint32_t Mask) {
  // Byte i takes mask byte i / 8, then keeps its bit i % 8.
  const __m256i which = _mm256_setr_epi64x(0, 0x0101010101010101, 0x0202020202020202, 0x0303030303030303);
  const __m256i bits = _mm256_set1_epi64x(static_cast<int64_t>(0x8040201008040201));
  const __m256i spread = _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(Mask)), which);
  return _mm256_cmpeq_epi8(_mm256_and_si256(spread, bits), bits);
}

__attribute__((target("avx2"))) void CopyMaskedAvx2(const uint8_t* From, uint64_t Mask, int Count,
                                                    char Fill, char* To) {
  const __m256i fill = _mm256_set1_epi8(Fill);
  int i = 0;
  for (; i + 32 <= Count; i += 32) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(From + i));
    const __m256i chosen = SpreadMask32(static_cast<uint32_t>(Mask >> i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(To + i), _mm256_blendv_epi8(bytes, fill, chosen));
  }
  for (; i < Count; ++i) To[i] = (Mask >> i & 1) ? Fill : static_cast<char>(From[i]);
}

__attribute__((target("avx2"))) uint64_t ByteMaskAvx2(const uint8_t* Data, int Count, uint8_t Byte) {
  const __m256i wanted = _mm256_set1_epi8(static_cast<char>(Byte));
  uint64_t mask = 0;
  int i = 0;
  for (; i + 32 <= Count; i += 32) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Data + i));
    mask |= uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, wanted)))} << i;
  }
  for (; i < Count; ++i) mask |= uint64_t{Data[i] == Byte} << i;
  return mask;
}
#endif

namespace {

// Every byte value's two digits and two blanks, in the order they are written.
constexpr auto kHexTriples = [] {
  std::array<std::array<char, 4>, 256> triples{};
  for (int b = 0; b < 256; ++b) triples[b] = {kHexDigits[b >> 4], kHexDigits[b & 15], ' ', ' '};
  return triples;
}();

// Each pair comes with its blank and one more byte that the next pair overwrites.
void HexLinePortable(const uint8_t* Data, char* To) {
  for (int c = 0; c < 16; ++c) std::memcpy(To + 3 * c, kHexTriples[Data[c]].data(), 4);
  To[23] = '-';
}

#if KAROMETTO_X86_KERNELS
// The digits of all sixteen bytes by two shuffles through "0123456789ABCDEF", then put in
// their places, three to a byte, by three more shuffles; -1 picks no byte, so that the
// blanks and the "-" can be added.
__attribute__((target("ssse3"))) void HexLineShuffle(const uint8_t* Data, char* To) {
  const __m128i digits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kHexDigits));
  const __m128i nibble = _mm_set1_epi8(0x0F);
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Data));
  const __m128i high = _mm_shuffle_epi8(digits, _mm_and_si128(_mm_srli_epi16(x, 4), nibble));
  const __m128i low = _mm_shuffle_epi8(digits, _mm_and_si128(x, nibble));
  const __m128i first = _mm_unpacklo_epi8(high, low);  // the digits of bytes 0-7
  const __m128i second = _mm_unpackhi_epi8(high, low);  // of bytes 8-15
  const __m128i out0 = _mm_or_si128(
      _mm_shuffle_epi8(first, _mm_setr_epi8(0, 1, -1, 2, 3, -1, 4, 5, -1, 6, 7, -1, 8, 9, -1, 10)),
      _mm_setr_epi8(0, 0, ' ', 0, 0, ' ', 0, 0, ' ', 0, 0, ' ', 0, 0, ' ', 0));
  const __m128i out1 = _mm_or_si128(
      _mm_or_si128(
          _mm_shuffle_epi8(first, _mm_setr_epi8(11, -1, 12, 13, -1, 14, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1)),
          _mm_shuffle_epi8(second, _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 0, 1, -1, 2, 3, -1, 4, 5))),
      _mm_setr_epi8(0, ' ', 0, 0, ' ', 0, 0, '-', 0, 0, ' ', 0, 0, ' ', 0, 0));
  const __m128i out2 = _mm_or_si128(
      _mm_shuffle_epi8(second, _mm_setr_epi8(-1, 6, 7, -1, 8, 9, -1, 10, 11, -1, 12, 13, -1, 14, 15, -1)),
      _mm_setr_epi8(' ', 0, 0, ' ', 0, 0, ' ', 0, 0, ' ', 0, 0, ' ', 0, 0, ' '));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(To), out0);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(To + 16), out1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(To + 32), out2);
  To[48] = ' ';
}
#endif

}  // namespace

THexLineKernel HexLineKernel() {
#if KAROMETTO_X86_KERNELS
  if (Kernels().DumpHex == TKernelPath::Ssse3) return HexLineShuffle;
#endif
  return HexLinePortable;
}

char* WriteRunForm(const uint8_t* Data, int Count, uint64_t Run, uint64_t Marks, bool& InRun,
                   char* To) {
#if KAROMETTO_X86_KERNELS
  if (Count == kGroupBytes) {
    switch (Kernels().RunForm) {
      case TKernelPath::Ssse3: return RunFormShuffle(Data, Run, Marks, InRun, To);
      case TKernelPath::Bmi2: return RunFormBmi2(Data, Run, Marks, InRun, To);
      default: break;
    }
  }
#endif
  return RunFormPortable(Data, Count, Run, Marks, InRun, To);
}

size_t CompressBytes(const char* From, uint64_t Keep, int Count, char* To) {
#if KAROMETTO_X86_KERNELS
  switch (Kernels().Compress) {
    case TKernelPath::Ssse3: return CompressShuffle(From, Keep, Count, To);
    case TKernelPath::Bmi2: return CompressBmi2(From, Keep, Count, To);
    default: break;
  }
#endif
  return CompressPortable(From, Keep, Count, To);
}

}  // namespace karometto::detail
