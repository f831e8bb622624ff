// ByteTyper.h (internal): types the positions of a run of bytes, 64 at a time.
//
// The pairing rule counts, for a position P, the run of character pairs that ends just
// before P; the system rule counts the run of lead bytes before P. Only the parity of
// either run matters. Whether a position starts a pair, or holds a lead byte, depends on
// that byte and the next alone, so both are bit masks over 64 positions; the parities of
// the runs in a mask come out of one addition (a carry ripples through a run from its
// start), and the rules become a few bitwise operations. The parities at the end of a
// group carry into the next, so a run may be typed in pieces: any cut gives the same types.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "datalist/ByteClasses.h"
#include "datalist/ClassKernels.h"
#include "datalist/RunConverter.h"

namespace karometto::detail {

enum : uint8_t {
  kClassLead = 1,     // in SystemLeadBytes()
  kClassTrail = 2,    // in TrailBytes
  kClassNonText = 4,  // in NonTextBytes or NonTextSingleBytes
  kClassZero = 8,     // the byte 0x00
  kClassControl = 16, // below 0x20
};

// ByteClassTable() returns the class bits of every byte value (built at first use);
// ByteClassTableFor() those of a code page with the lead bytes Lead.
const std::array<uint8_t, 256>& ByteClassTable();
std::array<uint8_t, 256> ByteClassTableFor(const TByteSet& Lead);

inline constexpr int kGroupSize = 64;

// The types of up to 64 consecutive positions: bit i stands for the i-th.
struct TTypeMasks {
  uint64_t Lead;     // first byte of a double-byte character
  uint64_t Trail;    // its second byte
  uint64_t Binary;   // binary bytes
  uint64_t Control;  // bytes below 0x20, whatever their type
};

class TByteTyper {
 public:
  // A typer of a run of its own; or one that goes on with the state that a piece-wise
  // converter (RunConverter.h) carries from piece to piece, and leaves it there. The
  // typing kernel is the one the kernel table chooses when the typer is made.
  TByteTyper() : State(Own) {}
  explicit TByteTyper(TTypingState& Carried) : State(Carried) {}
  TByteTyper(const TByteTyper&) = delete;
  TByteTyper& operator=(const TByteTyper&) = delete;

  // Type() types the Count (1..64) positions Data[0..Count) that follow the positions
  // typed before by this typer. Next is the byte after them, or -1 where the run ends.
  TTypeMasks Type(const uint8_t* Data, int Count, int Next);

  // Classify() gives the class masks of Groups (1..kBatch) whole groups of 64 bytes at
  // Data, for TypeClassed(): the typing kernel takes them by the batch.
  static constexpr int kBatch = 8;
  void Classify(const uint8_t* Data, int Groups, uint64_t (*Classes)[5]) const {
    Classifier.Run(*Classifier.Tables, Data, Groups, Classes);
  }
  // TypeClassed() is Type() of 64 positions whose class masks Classify() gave.
  TTypeMasks TypeClassed(const uint64_t (&Classes)[5], int Next) { return Typed(Classes, kGroupSize, Next); }

 private:
  TTypeMasks Typed(const uint64_t (&Classes)[5], int Count, int Next);

  TTypingState Own;
  TTypingState& State;
  const TClassifier Classifier = ChooseClassifier();
  const uint8_t* const Classes = ByteClassTable().data();
};

// TypeRun() types Data[0..Length) in groups and calls Each(masks, offset, count) for each
// group, in order, until Each returns false. Next is the byte after Data[Length - 1], or
// -1 where the run ends there.
template <class F>
void TypeRun(TByteTyper& Typer, const uint8_t* Data, size_t Length, int Next, F&& Each) {
  size_t at = 0;
  // The groups that have a byte after them in Data go by the batch, the last one alone.
  uint64_t classes[TByteTyper::kBatch][5];
  while (Length - at > kGroupSize) {
    const size_t whole = (Length - at - 1) / kGroupSize;
    const int groups = whole < TByteTyper::kBatch ? static_cast<int>(whole) : TByteTyper::kBatch;
    Typer.Classify(Data + at, groups, classes);
    for (int g = 0; g < groups; ++g, at += kGroupSize)
      if (!Each(Typer.TypeClassed(classes[g], Data[at + kGroupSize]), at, kGroupSize)) return;
  }
  if (at < Length) {
    const auto count = static_cast<int>(Length - at);
    Each(Typer.Type(Data + at, count, Next), at, count);
  }
}

// Bits() reads Count (at most 57) bits of Masks starting at bit Position.
inline uint64_t Bits(const uint64_t* Masks, size_t Position, int Count) {
  const size_t word = Position / 64;
  const int shift = static_cast<int>(Position % 64);
  uint64_t bits = Masks[word] >> shift;
  if (shift + Count > 64) bits |= Masks[word + 1] << (64 - shift);
  return bits & ((uint64_t{1} << Count) - 1);
}

}  // namespace karometto::detail
