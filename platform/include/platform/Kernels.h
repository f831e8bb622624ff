// Kernels.h: the processor instructions that the library's inner loops use.
//
// The text notations, the dump, the byte typing, the search and the checksum each have a
// portable kernel in plain C++ and, on x86-64, faster ones built on SSE2, SSSE3, SSE4.2,
// AVX2 or BMI2. Which one runs is chosen once, at the first conversion, by what is fast
// on the processor at hand: BMI2's pdep and pext, for one, only on Intel and on AMD from
// family 19h, never on AMD's families 15h to 18h or Hygon's, which run them in microcode.
// Every path gives the same bytes.
//
// The environment variable KAROMETTO_KERNELS, read once at that first use, limits the
// choice, for diagnosis and for measuring one's own machine:
//   portable  plain C++ only
//   sse2      SSE2 at most, which every x86-64 processor has
//   avx2      the vector instructions up to AVX2, without BMI2's pdep and pext
//   best      the fastest paths of the processor at hand (also when unset or empty)
// A value that is none of these, or names instructions that the processor lacks, is
// refused: every conversion then raises Exception with the message of
// KernelSettingError().
#pragma once

#include <string>

namespace karometto {

// KernelSettingError() returns "" when KAROMETTO_KERNELS is unset, empty or usable on this
// processor; otherwise a message naming the value:
//   KAROMETTO_KERNELS "fast" is not one of portable, sse2, avx2, best
//   KAROMETTO_KERNELS "avx2": this processor has no AVX2
std::string KernelSettingError();

// KernelsInUse() names the level, the processor and the path of each kernel in one line,
// for a bug report:
//   "best on AMD family 17h: typing avx2, masks avx2, run form ssse3, compress ssse3,
//    search avx2, crc32c sse4.2, dump ssse3"
// Raises Exception as the conversions do while the setting is refused.
std::string KernelsInUse();

}  // namespace karometto
