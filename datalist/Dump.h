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

}  // namespace karometto
