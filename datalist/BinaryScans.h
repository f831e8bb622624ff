// BinaryScans.h (internal): what the block store knows of whether its large blocks hold
// binary bytes, found by reading each once and kept while the block stays as it is.
//
// The text view's form, IsBinary() and HasBinaryData() all hang on whether a whole block
// holds a byte that binary notation spells out, and the form of DataToLosslessText() also
// on whether its "~" marks read back; for a block of a gigabyte that takes a second to
// find. A scan reads a block once, in pieces (a reading cut short goes on later from
// where it stopped), and keeps every answer: a binary byte, a byte below 0x20 (what
// DataOption adds), and the marks. The store tells its scans of every change: an insert or a
// delete moves the scans of the blocks after it along, so that an edit elsewhere costs no
// second reading; any other change forgets them all.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "datalist/DataBlock.h"
#include "datalist/Notation.h"

namespace karometto::detail {

// Blocks at least this large are scanned and kept; a smaller one is read each time, which
// costs less than a millisecond.
inline constexpr int32_t kScannedBlockSize = 1 << 20;

class TBinaryScans {
 public:
  using TBlockOf = std::function<TDataBlock(int32_t Index)>;
  using TProgress = std::function<bool(int64_t Done, int64_t Total)>;

  // HoldsRunByte() tells whether Block (block Index) holds a byte that binary notation
  // spells out: a binary byte, or with Control also a byte below 0x20. It reads on in
  // pieces until that is known, telling Progress of each piece; when Progress returns
  // false it stops and returns nothing (what was read is kept).
  std::optional<bool> HoldsRunByte(int32_t Index, const TDataBlock& Block, bool Control,
                                   const TProgress& Progress);
  // Known() is HoldsRunByte()'s answer when it is known without reading, else nothing.
  std::optional<bool> Known(int32_t Index, bool Control);
  // LosslessRunForm() is LosslessRunForm() (Notation.h) of Block, read as HoldsRunByte().
  std::optional<bool> LosslessRunForm(int32_t Index, const TDataBlock& Block, bool Control,
                                      const TProgress& Progress);
  // ScanSome() reads on, for about Bytes bytes, in the large blocks (of Count, BlockOf
  // giving them) not known yet; true once every one is known.
  bool ScanSome(int32_t Count, const TBlockOf& BlockOf, int64_t Bytes);

  // The store's changes: a block inserted before Index, the blocks of Indexes (ascending)
  // removed, or anything else.
  void Inserted(int32_t Index);
  void Removed(std::span<const int32_t> Indexes);
  void Forget();
  void Swap(TBinaryScans& Other);

 private:
  struct TScan {
    int32_t Index = 0;
    int64_t Done = 0;                // the bytes read so far
    TRunByteFinder Finder{false};    // finds binary bytes, notes those below 0x20
    TTextReader Marks;               // reads the marks, until a binary byte comes
    bool Complete = false;           // the whole block was read, or a binary byte found
  };
  // The answers that a scan knows so far: HoldsRunByte()'s and LosslessRunForm()'s.
  using TQuestion = std::optional<bool> (*)(const TScan& Scan, bool Control);
  static std::optional<bool> Answer(const TScan& Scan, bool Control);
  static std::optional<bool> LosslessAnswer(const TScan& Scan, bool Control);
  // Answered() reads block Index on until Ask answers or Progress stops the reading.
  std::optional<bool> Answered(int32_t Index, const TDataBlock& Block, const TProgress& Progress,
                               TQuestion Ask, bool Control);
  // Find() is the first scan of Index or after; ScanOf() the scan of Index, made anew.
  std::vector<TScan>::iterator Find(int32_t Index);
  TScan& ScanOf(int32_t Index);
  // ReadOn() reads the next Most bytes of Scan's block; true once the answers are known.
  static bool ReadOn(TScan& Scan, const TDataBlock& Block, int64_t Most);

  std::mutex Lock;          // views of one list may be made in several threads
  std::vector<TScan> Scans; // by ascending Index
  int32_t Cursor = 0;       // ScanSome() looks on from this block
};

}  // namespace karometto::detail
