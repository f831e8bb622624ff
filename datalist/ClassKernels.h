// ClassKernels.h (internal): the typing kernels, which give the classes of 64 bytes at
// once as bit masks, one mask per class bit (ByteTyper.h).
//
// A class table (the class bits of every byte value) is turned once into what the vector
// paths look up: the byte values of each class as intervals, compared sixteen bytes at a
// time (SSE2), and as rectangles of high by low nibbles, looked up 32 bytes at a time by
// a byte shuffle (AVX2). Where a class table has too many of either, that path falls back
// to the next: every path gives the same masks for every class table.
#pragma once

#include <array>
#include <cstdint>

#include "platform/KernelTable.h"

namespace karometto::detail {

struct TClassTables {
  // Tables for ClassTable, which must outlive them.
  explicit TClassTables(const std::array<uint8_t, 256>& ClassTable);

  const uint8_t* Classes;  // ClassTable

  static constexpr int kMostIntervals = 16;
  bool IntervalsFit = true;  // at most kMostIntervals intervals in all
  int Begin[6] = {};         // the intervals of class bit k are Begin[k]..Begin[k + 1] - 1
  alignas(16) uint8_t Low[kMostIntervals][16] = {};    // the interval's low end, in every byte
  alignas(16) uint8_t Width[kMostIntervals][16] = {};  // its high end - low end

  // A byte's bits in lookup pair p are NibbleLow[p][low nibble] & NibbleHigh[p][high
  // nibble], one bit for each rectangle; class k is any of the bits NibbleBits[k] of its
  // pair: the non-text and lead bytes' in pair 0, the trail and control bytes' in pair 1.
  // The 16 entries stand twice, once for each half of a 32-byte vector.
  bool NibblesFit = true;  // at most 8 rectangles a pair
  alignas(32) uint8_t NibbleLow[2][32] = {};
  alignas(32) uint8_t NibbleHigh[2][32] = {};
  alignas(32) uint8_t NibbleBits[5][32] = {};
};

// A typing kernel: Run(*Tables, Data, Groups, Masks) sets Masks[g][k] to bit k of the
// classes of the 64 bytes Data[64 * g...] of each group g < Groups, bit i for the group's
// byte i (Masks[g][3], the zero byte's, is left 0). Taking groups by the batch spares a
// call and the tables' loads per group.
struct TClassifier {
  void (*Run)(const TClassTables& Tables, const uint8_t* Data, int Groups, uint64_t (*Masks)[5]);
  const TClassTables* Tables;
};

// ClassifierFor() returns the kernel of Path for Tables, or the next path down where
// Tables do not fit Path (Avx2, then Sse2, then Portable).
TClassifier ClassifierFor(TKernelPath Path, const TClassTables& Tables);

// ChooseClassifier() returns the kernel that the kernel table chooses now for the class
// table of the system code page (ByteClassTable).
TClassifier ChooseClassifier();

}  // namespace karometto::detail
