// Dump.h: the hexadecimal dump of a block and its reader, written once for both lists.
//
// A dump is made of lines of 78 bytes: 76 characters, then CR LF.
//   dump-line := address:8 "  " column[16] " " chars:16 tail:1 CR LF
//   column    := hex-pair:2 separator:1   (separator "-" between columns 8 and 9 when
//                                          column 9 holds a byte, else " ")
// Each line shows the sixteen addresses from a multiple of 16; columns without a byte
// (before the block's first byte, after its last) are blank. The character area shows
// "." for a byte below 0x20 or binary, else the byte itself; a double-byte character
// stands whole: when its first byte is in column 16 its second follows in the tail, and
// the next line shows a blank in its place.
//
//   DataToDump(BlockOf("abc"), 0) ==
//     "00000000  61 62 63" + 41 blanks + "abc" + 14 blanks + "\r\n"
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "datalist/DataBlock.h"
#include "datalist/Notation.h"

namespace karometto {

// The length of one dump line, CR LF included.
inline constexpr int kDumpLineLength = 78;

// DataToDump() writes the dump of Block whose first byte has the address StartAddress
// (a negative one is taken as its unsigned 32-bit value). An empty block gives "".
// With a Limit, only the first Limit bytes of the dump are made.
std::string DataToDump(const TDataBlock& Block, int32_t StartAddress, size_t Limit = kNoLimit);

// DataArrayToDump() dumps the bytes of all blocks joined into one run, so addresses run
// on across the blocks and a double-byte character may span two of them.
std::string DataArrayToDump(std::span<const TDataBlock> Blocks, int32_t StartAddress,
                            size_t Limit = kNoLimit);

// DumpToData() reads the bytes of a dump back, line by line; the address and character
// areas are not read. It stops at the first line it cannot read, keeping the bytes read
// before. Returns a copy owned by the caller (FreeData); {nullptr, 0} when nothing was read.
TDataBlock DumpToData(const std::string& Text);

// ---- The same conversions piece by piece (RunConverter.h) --------------------------

// What a dump's addresses do past 0xFFFFFFFF: wrap to 0, as the lists' dumps do, or keep
// counting, the address column growing by as many digits as they need.
enum class TDumpAddresses { Wrap, Widen };

// TDumpWriter writes the dump of a run whose first byte has the address StartAddress
// (DataToDump()); a piece boundary may fall anywhere, even inside a character or a line.
// With TDumpAddresses::Widen a line whose address passes 32 bits starts with the digits
// above them: "100000000  41 ..." (the line is then longer than 78 bytes).
class TDumpWriter : public TRunConverter {
 public:
  explicit TDumpWriter(int32_t StartAddress)
      : TDumpWriter(static_cast<uint32_t>(StartAddress), TDumpAddresses::Wrap) {}
  TDumpWriter(uint64_t StartAddress, TDumpAddresses Addresses)
      : LineAddress(StartAddress & ~uint64_t{15}),
        Column(static_cast<int>(StartAddress & 15)),
        Widen(Addresses == TDumpAddresses::Widen) {}

 protected:
  size_t Convert(const uint8_t* Data, size_t Length, bool Last, std::string& Out) override;

 private:
  void WidenLines(std::string& Out, size_t From, uint64_t FirstAddress);

  detail::TTypingState Typing;
  uint64_t LineAddress;  // the address of the line that the next byte goes into
  int Column;            // the next byte's column in that line, 0..15
  bool Widen;
};

// TDumpReader reads the bytes of a dump back (DumpToData()); after the first line that it
// cannot read it takes the rest of the text without writing anything.
class TDumpReader : public TRunConverter {
 protected:
  size_t Convert(const uint8_t* Data, size_t Length, bool Last, std::string& Out) override;

 private:
  // Where the reader stands in a line: before the address area's end, in the blanks after
  // it, in the hexadecimal area, before the line break, or stopped for good.
  enum class TState { Address, Gap, Hex, LineEnd, Stopped };
  TState State = TState::Address;
  char Previous = 0;   // the byte before, inside the part of the line being searched
  int Phase = 0;       // in the hexadecimal area: 0 high digit, 1 low digit, 2 separator
  int High = 0, Low = 0;  // the digits of the pair being read (their bytes)
  bool Bad = false;       // a pair of this line was no hexadecimal number
  std::string LineBytes;  // bytes of this line, written once its area is known to end
};

// TDumpLineReader reads a dump as people keep one: line by line, each line ending in CR LF
// or LF alike (or in nothing, the last one) and read by itself. Blank lines are passed
// over; any other line that is no dump line stops the reading, and so does a pair that is
// no hexadecimal number, as in DumpToData(). A dump that DataToDump() writes, or a
// TDumpWriter that widens its addresses, reads back to its bytes, whatever its line ends.
// After a stop the reader takes the rest of the text without writing anything, and Stop()
// says where it stopped and why.
class TDumpLineReader : public TRunConverter {
 public:
  // The longest line read; a longer one is no dump line.
  static constexpr size_t kLongestLine = 4096;

  struct TStop {
    int64_t Line = 0;  // the line it stopped at, 1 for the first; 0 when it read all
    std::string Why;   // what it found there, e.g. "\"4G\" is no hexadecimal byte"
  };
  const TStop& Stop() const { return FStop; }

 protected:
  size_t Convert(const uint8_t* Data, size_t Length, bool Last, std::string& Out) override;

 private:
  bool ReadLine(const char* Text, size_t Length, std::string& Out);

  int64_t Line = 1;  // the number of the line that the next byte belongs to
  TStop FStop;
};

}  // namespace karometto
