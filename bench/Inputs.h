// Inputs.h: the byte runs that the benchmarks convert.
#pragma once

#include <cstddef>
#include <string>

namespace karometto::bench {

// Random bytes, every value equally likely.
std::string RandomBytes(size_t Size, unsigned Seed = 1);

// Text of the kind the notations meet most: ASCII words and lines with Shift-JIS
// double-byte characters (hiragana and kanji) between them.
std::string ShiftJisText(size_t Size, unsigned Seed = 2);

// Text in ASCII alone: words, digits and punctuation in lines ended by CR LF, with a "~"
// now and then.
std::string AsciiText(size_t Size, unsigned Seed = 3);

// The pair 88 9F again and again: every byte is both a lead and a trail candidate, the
// worst case for typing the bytes.
std::string AdversarialPairs(size_t Size);

}  // namespace karometto::bench
