// DumpLine.h (internal): the layout of a dump line and the steps that read one, for the
// dump writer and every reader of it (DumpToData(), TDumpReader, and the line reader of
// the tool's own dumps).
//
//   dump-line := address:8 "  " column[16] " " chars:16 tail:1 CR LF
//   column    := hex-pair:2 separator:1
//
// Places count from 0. The separator after column 8 is "-" when column 9 holds a byte; the
// tail is the second byte of a character whose first byte stands in column 16. A widened
// address (past 4 GiB) has more digits, and every place after it moves by as many.
//
// The readers do not need the layout to be kept: after the address, the first two blanks
// in a row end it; blanks and "-" lead to the hexadecimal area; steps of three characters
// (two digits and a separator of any kind) follow until the next two blanks in a row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "datalist/Dump.h"

namespace karometto::detail {

inline constexpr int kBytesPerLine = 16;
inline constexpr int kAddressDigits = 8;
inline constexpr int kColumnWidth = 3;                                // a pair and its separator
inline constexpr int kHexArea = kAddressDigits + 2;                   // column 1's high digit
inline constexpr int kSeparator = kHexArea + 8 * kColumnWidth - 1;    // between columns 8 and 9
inline constexpr int kCharArea = kHexArea + kBytesPerLine * kColumnWidth + 1;  // column 1's character
inline constexpr int kTail = kCharArea + kBytesPerLine;               // after column 16's character
inline constexpr int kLineBreak = kTail + 1;                          // CR, then LF
static_assert(kLineBreak + 2 == kDumpLineLength);

// HexPlace() is the place of column Column's high digit (Column 0..15), after an address of
// AddressDigits digits.
constexpr int HexPlace(int Column, int AddressDigits = kAddressDigits) {
  return AddressDigits + 2 + kColumnWidth * Column;
}

// FindDoubleBlank() moves At past the first two blanks in a row in Text[At..End), the
// character before At being Previous, and returns true; or, when there are none, moves At
// to End and returns false. Previous becomes the last character looked at (0 after a find).
bool FindDoubleBlank(const char* Text, size_t& At, size_t End, char& Previous);

// SkipGap() returns the place of the first character of Text[From..End) that is neither
// a blank nor "-", or End.
size_t SkipGap(const char* Text, size_t From, size_t End);

// THexSteps (Dump.h) is where the reading of a hexadecimal area stands.

// ReadHexSteps() reads Text[From..End) in the steps of State, appending the byte of every
// pair that counts to Bytes (none after a bad pair), and returns the place after the two
// blanks that end the area, or End when the area goes on (Ended tells which).
size_t ReadHexSteps(const char* Text, size_t From, size_t End, THexSteps& State,
                    std::string& Bytes, bool& Ended);

// EndHexSteps() ends the area where its line ends: a pair whose two digits came counts.
void EndHexSteps(THexSteps& State, std::string& Bytes);

// ReadDumpLines() reads the lines from Text + At on that are laid out as the writer
// writes them, sixteen bytes each, up to End: eight digits, two blanks, sixteen pairs each
// followed by a separator, a blank, the characters and the line break at the end only
// (CR LF, or also LF alone when AnyLineEnd is set). It appends their bytes to Out, moves
// At past them and returns how many it read. With Expected, a line is read only when its
// address is *Expected (or its lowest 32 bits: the lists' dumps wrap there), and *Expected
// moves on past it. Such lines read the same the long way; the readers take every other
// line that way.
int64_t ReadDumpLines(const char* Text, size_t& At, size_t End, bool AnyLineEnd,
                      std::string& Out, uint64_t* Expected = nullptr);

}  // namespace karometto::detail
