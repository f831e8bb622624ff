/*
 * Builds the benchmarks' inputs in memory, exactly Size bytes each; the random ones depend only on
 * Size and Seed, so equal arguments give equal bytes in every run.
 */
#include "Inputs.h"

#include <random>

namespace karometto::bench {

std::string RandomBytes(size_t Size, unsigned Seed) {
  std::mt19937_64 random(Seed);
  std::string out(Size, '\0');
  for (size_t i = 0; i < Size; i += 8) {
    const uint64_t v = random();
    // Low byte first on any machine; the test against Size cuts the last word short: Size 13 takes
    // 8 bytes, then 5.
    for (size_t k = 0; k < 8 && i + k < Size; ++k) out[i + k] = static_cast<char>(v >> (8 * k));
  }
  return out;
}

std::string ShiftJisText(size_t Size, unsigned Seed) {
  std::mt19937 random(Seed);
  static const char* const kPieces[] = {"the ", "list ", "block ", "\x82\xA0", "\x82\xA2",
                                        "\x8A\xBF\x8E\x9A", "\x95\x5C", "\r\n", "123 ", "~"};
  std::string out;
  out.reserve(Size + 8);
  while (out.size() < Size) out += kPieces[random() % std::size(kPieces)];
  // The last piece can overshoot by up to 5 bytes; this cut may leave a lead byte without its
  // trail byte.
  out.resize(Size);
  return out;
}

std::string AsciiText(size_t Size, unsigned Seed) {
  std::mt19937 random(Seed);
  static const char* const kPieces[] = {"the ", "list ", "block ", "of ", "bytes, ", "with ",
                                        "comments. ", "42 ", "(0x7F) ", "\r\n", "~", "\t"};
  std::string out;
  out.reserve(Size + 16);
  while (out.size() < Size) out += kPieces[random() % std::size(kPieces)];
  out.resize(Size);
  return out;
}

std::string AdversarialPairs(size_t Size) {
  std::string out(Size, '\x88');
  // An odd Size ends in a lone 88.
  for (size_t i = 1; i < Size; i += 2) out[i] = '\x9F';
  return out;
}

}  // namespace karometto::bench
