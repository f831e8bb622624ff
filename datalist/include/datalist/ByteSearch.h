// ByteSearch.h: finding bytes in a block as its reader sees them.
//
// A match never starts on the second byte of a double-byte character: the positions are
// typed by the pairing rule (DataByteType) over the whole block, so a search for the
// single-byte "A" does not hit the 41 of the Shift-JIS character 83 41, as a plain byte
// search does. Matches do not overlap: the search goes on behind each one.
//
//   TPatternSearch search("A");
//   std::vector<int64_t> at;
//   search.Search("\x83\x41" "A", [&](int64_t Offset) { at.push_back(Offset); return true; });
//   // at == {2}
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace karometto {

class TPatternSearch {
 public:
  // The bytes to find; an empty Pattern finds nothing.
  explicit TPatternSearch(std::string Pattern);

  // Search() finds the matches in a block that Read hands over piece by piece:
  // Read(Buffer, Size) fills up to Size bytes and returns how many, 0 at the block's end.
  // Found(Offset) gets the offset in the block of each match, in order, and returns false
  // to stop. Returns the number of matches found. Memory stays at about 1 MiB whatever
  // the block's size.
  int64_t Search(const std::function<size_t(uint8_t* Buffer, size_t Size)>& Read,
                 const std::function<bool(int64_t Offset)>& Found);

  // Search() over a block in memory.
  int64_t Search(std::string_view Block, const std::function<bool(int64_t Offset)>& Found);

 private:
  std::string Pattern;
  bool MayStartOnTrail;  // the pattern's first byte can be the second of a character
  std::vector<uint8_t> Buffer;
};

}  // namespace karometto
