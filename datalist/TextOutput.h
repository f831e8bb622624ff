// TextOutput.h (internal): the small tools that the text writers share.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

#include "datalist/ByteTyper.h"
#include "platform/KernelTable.h"

#if KAROMETTO_X86_KERNELS
#include <emmintrin.h>
#endif

namespace karometto::detail {

inline constexpr char kHexDigits[] = "0123456789ABCDEF";
inline constexpr int kGroupBytes = 64;  // the most bytes the kernels below take at once

// Every byte value as two upper-case hexadecimal digits.
inline constexpr auto kHexPairs = [] {
  std::array<char, 512> pairs{};
  for (int b = 0; b < 256; ++b) {
    pairs[2 * b] = kHexDigits[b >> 4];
    pairs[2 * b + 1] = kHexDigits[b & 15];
  }
  return pairs;
}();

// The value of every hexadecimal digit (either case), -1 for other bytes.
inline constexpr auto kHexValues = [] {
  std::array<int8_t, 256> values{};
  for (int c = 0; c < 256; ++c)
    values[c] = c >= '0' && c <= '9'   ? static_cast<int8_t>(c - '0')
                : c >= 'A' && c <= 'F' ? static_cast<int8_t>(c - 'A' + 10)
                : c >= 'a' && c <= 'f' ? static_cast<int8_t>(c - 'a' + 10)
                                       : int8_t{-1};
  return values;
}();

// TScratch gathers output in a buffer of its own and appends it to a string in large
// pieces, so that writers put bytes through a plain pointer.
class TScratch {
 public:
  explicit TScratch(std::string& Out) : Out(Out) {}
  TScratch(const TScratch&) = delete;
  TScratch& operator=(const TScratch&) = delete;

  // Room() returns where to write next, with room for at least Size (<= 4096) bytes.
  char* Room(size_t Size) {
    if (static_cast<size_t>(std::end(Buffer) - At) < Size) Flush();
    return At;
  }
  // Advance() takes the bytes written up to To.
  void Advance(char* To) { At = To; }
  void Put(char Byte) {
    char* at = Room(1);
    *at = Byte;
    At = at + 1;
  }
  // Flush() appends what was written to the string; call it before reading the string.
  void Flush() {
    Out.append(Buffer, static_cast<size_t>(At - Buffer));
    At = Buffer;
  }

 private:
  std::string& Out;
  char Buffer[16384];
  char* At = Buffer;
};

#if KAROMETTO_X86_KERNELS
// SpreadMask() gives sixteen bytes: byte i is 0xFF where bit i of Mask is set, else 0.
inline __m128i SpreadMask(uint64_t Mask) {
  const __m128i bits = _mm_set_epi8(-128, 64, 32, 16, 8, 4, 2, 1, -128, 64, 32, 16, 8, 4, 2, 1);
  // Byte k of the spread holds mask byte k / 8; its bit k % 8 decides.
  const __m128i spread = _mm_set_epi64x(
      static_cast<int64_t>(((Mask >> 8) & 0xFF) * 0x0101010101010101ULL),
      static_cast<int64_t>((Mask & 0xFF) * 0x0101010101010101ULL));
  return _mm_cmpeq_epi8(_mm_and_si128(spread, bits), bits);
}
#endif

// The 32-byte forms of CopyMasked() and ByteMask() (TextKernels.cpp), for Count >= 32.
void CopyMaskedAvx2(const uint8_t* From, uint64_t Mask, int Count, char Fill, char* To);
uint64_t ByteMaskAvx2(const uint8_t* Data, int Count, uint8_t Byte);

// CopyMasked() copies Count bytes, writing Fill in place of each byte whose bit is set in
// Mask (bit i for byte i).
inline void CopyMasked(const uint8_t* From, uint64_t Mask, int Count, char Fill, char* To) {
  int i = 0;
#if KAROMETTO_X86_KERNELS
  const TKernelPath path = Kernels().Masks;
  if (path == TKernelPath::Avx2 && Count >= 32) return CopyMaskedAvx2(From, Mask, Count, Fill, To);
  const int vectorEnd = path == TKernelPath::Portable ? 0 : Count;
  const __m128i fill = _mm_set1_epi8(Fill);
  for (; i + 16 <= vectorEnd; i += 16) {
    const __m128i chosen = SpreadMask(Mask >> i);
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(From + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(To + i),
                     _mm_or_si128(_mm_and_si128(chosen, fill), _mm_andnot_si128(chosen, bytes)));
  }
#endif
  for (; i < Count; ++i) To[i] = (Mask >> i & 1) ? Fill : static_cast<char>(From[i]);
}

// CompressBytes() copies the bytes From[i] whose bit i is set in Keep (i < Count <= 64),
// in order and packed, to To, and returns how many it copied. It may write up to 8 bytes
// past them: To needs room for Count + 8 bytes.
size_t CompressBytes(const char* From, uint64_t Keep, int Count, char* To);

// WriteRunForm() writes binary notation in run form for the Count (<= 64) bytes Data:
// bit i of Run marks a byte to spell out, bit i of Marks a single "~" to double; InRun
// tells whether a run is open before Data[0], and is updated. Returns the end of what it
// wrote; To needs room for 3 * Count + 16 bytes.
char* WriteRunForm(const uint8_t* Data, int Count, uint64_t Run, uint64_t Marks, bool& InRun,
                   char* To);

// THexLineKernel writes the hexadecimal area of a dump line for the 16 bytes Data to
// To[0..49): each byte's two digits and a blank, "-" in place of the 8th byte's blank,
// and one blank more. HexLineKernel() returns the one that the kernel table chooses.
using THexLineKernel = void (*)(const uint8_t* Data, char* To);
THexLineKernel HexLineKernel();

// ByteMask() sets bit i for every byte i of Data[0..Count) equal to Byte.
inline uint64_t ByteMask(const uint8_t* Data, int Count, uint8_t Byte) {
  uint64_t mask = 0;
  int i = 0;
#if KAROMETTO_X86_KERNELS
  const TKernelPath path = Kernels().Masks;
  if (path == TKernelPath::Avx2 && Count >= 32) return ByteMaskAvx2(Data, Count, Byte);
  const __m128i wanted = _mm_set1_epi8(static_cast<char>(Byte));
  const int vectorEnd = path == TKernelPath::Portable ? 0 : Count;
  for (; i + 16 <= vectorEnd; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Data + i));
    mask |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted))))
            << i;
  }
#endif
  for (; i < Count; ++i) mask |= uint64_t{Data[i] == Byte} << i;
  return mask;
}

}  // namespace karometto::detail
