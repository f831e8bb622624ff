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

#include <algorithm>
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

namespace detail {

// THexSteps is where the reading of a dump line's hexadecimal area stands: steps of three
// characters, two digits and a separator. A step's pair counts once no two blanks in a row
// began before its separator; the area ends at the first two blanks in a row. Only the
// readers use it.
struct THexSteps {
  int Phase = 0;       // the next character: 0 high digit, 1 low digit, 2 separator
  uint8_t High = 0;    // the digits of the pair being read
  uint8_t Low = 0;
  char Previous = 0;   // the character before
  bool Bad = false;    // a pair that counts was no hexadecimal number: no byte after it
  size_t BadAt = 0;    // where that pair began, in the text of the call that found it
};

}  // namespace detail

// What a dump's addresses do past 0xFFFFFFFF: wrap to 0, as the lists' dumps do, or keep
// counting, the address column growing by as many digits as they need.
enum class TDumpAddresses { Wrap, Widen };

// TDumpWriter writes the dump of a run whose first byte has the address StartAddress
// (DataToDump()); a piece boundary may fall anywhere, even inside a character or a line.
// With TDumpAddresses::Widen a line whose address passes 32 bits starts with the digits
// above them: "100000000  41 ..." (the line is then longer than 78 bytes). AddressDigits
// (8 to 16) gives every line's address at least that many digits, so that a dump whose
// last address is known keeps one width from its first line to its last.
class TDumpWriter : public TRunConverter {
 public:
  explicit TDumpWriter(int32_t StartAddress)
      : TDumpWriter(static_cast<uint32_t>(StartAddress), TDumpAddresses::Wrap) {}
  TDumpWriter(uint64_t StartAddress, TDumpAddresses Addresses, int AddressDigits = 8)
      : LineAddress(StartAddress & ~uint64_t{15}),
        Column(static_cast<int>(StartAddress & 15)),
        Widen(Addresses == TDumpAddresses::Widen),
        HighDigits(Widen && AddressDigits > 8 ? std::min(AddressDigits, 16) - 8 : 0) {}

  // AddressDigitsFor() is the number of digits that the address LastAddress needs, 8 at
  // least: the width that keeps a dump up to it in one column.
  static int AddressDigitsFor(uint64_t LastAddress);

 protected:
  size_t Convert(const uint8_t* Data, size_t Length, bool Last, std::string& Out) override;

 private:
  void WidenLines(std::string& Out, size_t From, uint64_t FirstAddress);

  detail::TTypingState Typing;
  uint64_t LineAddress;  // the address of the line that the next byte goes into
  int Column;            // the next byte's column in that line, 0..15
  bool Widen;
  int HighDigits;        // the least digits above the lowest 32 bits of an address
};

// TDumpReader reads the bytes of a dump back (DumpToData()); after the first line that it
// cannot read it takes the rest of the text without writing anything.
class TDumpReader : public TRunConverter {
 protected:
  size_t Convert(const uint8_t* Data, size_t Length, bool Last, std::string& Out) override;

 private:
  // Where the reader stands in a line: before the address area's end, in the blanks after
  // it, in the hexadecimal area, before the line break, or stopped for good. Each state
  // reads with a function of its own and returns where it got to.
  enum class TState { Address, Gap, Hex, LineEnd, Stopped };
  size_t ReadAddress(const char* Text, size_t At, size_t End, std::string& Out);
  size_t ReadGap(const char* Text, size_t At, size_t End);
  size_t ReadHex(const char* Text, size_t At, size_t End, std::string& Out);
  size_t ReadLineEnd(const char* Text, size_t At, size_t End);

  TState State = TState::Address;
  bool AtLineStart = true;
  char Previous = 0;       // the character before, in the address or the line's end
  detail::THexSteps Hex;   // the reading of the hexadecimal area
  std::string LineBytes;   // bytes of this line, written once its area is known to end
};

}  // namespace karometto
