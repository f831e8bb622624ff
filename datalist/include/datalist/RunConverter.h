// RunConverter.h: the frame of a conversion that takes its input in pieces.
//
// A long run of bytes (a file, standard input) need not be in memory at once: hand it to
// a converter piece by piece and the output, appended as it comes, is byte for byte the
// output of converting the whole run at once. A piece may end anywhere, inside a
// double-byte character or a dump line; the converter keeps the few bytes whose result
// depends on what follows until the next piece brings it.
//
//   TDotTextWriter writer;
//   std::string out;
//   writer.Write(Piece1, Size1, out);
//   writer.Write(Piece2, Size2, out);
//   writer.Finish(out);  // out == DataToDotText(Piece1 + Piece2)
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "datalist/DataBlock.h"

namespace karometto {

// The limit of an output that has none.
inline constexpr size_t kNoLimit = SIZE_MAX;

class TRunConverter {
 public:
  virtual ~TRunConverter() = default;

  // Write() converts the next piece of the run and appends to Out what can be written now.
  void Write(const uint8_t* Data, size_t Length, std::string& Out);
  void Write(const std::string& Piece, std::string& Out) {
    Write(reinterpret_cast<const uint8_t*>(Piece.data()), Piece.size(), Out);
  }

  // Finish() ends the run and appends the rest of the output. Write nothing after it.
  void Finish(std::string& Out);

 protected:
  // Convert() converts a prefix of Data[0..Length) and returns its length. With Last set
  // the run ends with these bytes, and it converts all of them.
  virtual size_t Convert(const uint8_t* Data, size_t Length, bool Last, std::string& Out) = 0;

 private:
  std::string Held;  // bytes given to Write() that Convert() did not take yet
};

// TByteHold keeps the bytes of a run that a converter cannot convert yet, because their
// output hangs on bytes still to come, and gives them back in order. TMemoryHold keeps
// them in memory; a caller whose runs may be long gives a hold that keeps them elsewhere.
class TByteHold {
 public:
  virtual ~TByteHold() = default;
  virtual void Append(const uint8_t* Data, size_t Length) = 0;
  // Replay() hands the bytes kept to Each, in order and in pieces, and forgets them. The
  // output that Each appends may be taken away between pieces (written out, say).
  virtual void Replay(const std::function<void(const uint8_t* Data, size_t Length)>& Each) = 0;
};

class TMemoryHold : public TByteHold {
 public:
  void Append(const uint8_t* Data, size_t Length) override {
    Bytes.append(reinterpret_cast<const char*>(Data), Length);
  }
  void Replay(const std::function<void(const uint8_t* Data, size_t Length)>& Each) override;

 private:
  std::string Bytes;
};

namespace detail {

// TTypingState is where the typing of a run's bytes stands between two of its pieces: the
// parities that a converter carries on to the next piece. Only the converters use it.
struct TTypingState {
  uint64_t PairsOdd = 0;  // 1: the run of pairs that ends before the next position is odd
  uint64_t LeadsOdd = 0;  // 1: the run of lead bytes that ends before it is odd
};

}  // namespace detail

// ConvertBlocks() puts the bytes of Blocks through Converter as one run and appends the
// output to Out. With a Limit it stops once Limit bytes came out (only the input needed
// for them is converted) and appends exactly the first Limit bytes of the output.
void ConvertBlocks(TRunConverter& Converter, std::span<const TDataBlock> Blocks, size_t Limit,
                   std::string& Out);

}  // namespace karometto
