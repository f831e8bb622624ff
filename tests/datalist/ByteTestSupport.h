// ByteTestSupport.h: small helpers for the tests of the byte classes, notations and dump.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "datalist/DataBlock.h"

namespace karometto::testing {

inline const uint8_t* Ptr(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }
inline int Len(const std::string& s) { return static_cast<int>(s.size()); }

// Hex() shows bytes as "[41 00 FF]", so that a failure says which bytes differ.
inline std::string Hex(const std::string& s) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    const auto b = static_cast<uint8_t>(s[i]);
    if (i > 0) out += ' ';
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return "[" + out + "]";
}

// RandomBlocks() makes blocks of up to MaxLength bytes: every third of any byte, the others
// of the bytes of Alphabet, where the rules have their edges.
inline std::vector<std::string> RandomBlocks(int Count, int MaxLength, uint32_t Seed,
                                             const std::string& Alphabet) {
  std::mt19937 random(Seed);
  std::vector<std::string> blocks;
  for (int i = 0; i < Count; ++i) {
    std::string b(random() % (MaxLength + 1), '\0');
    const bool anyByte = i % 3 == 0;
    for (char& c : b)
      c = anyByte ? static_cast<char>(random()) : Alphabet[random() % Alphabet.size()];
    blocks.push_back(b);
  }
  return blocks;
}

inline std::vector<TDataBlock> BlocksOf(const std::vector<std::string>& Pieces) {
  std::vector<TDataBlock> blocks;
  for (const std::string& p : Pieces) blocks.push_back(BlockOf(p));
  return blocks;
}

}  // namespace karometto::testing
