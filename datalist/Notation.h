// Notation.h: the text forms of a block, written once for both list classes.
//
//   binary notation  text in which binary bytes are spelled as upper-case hexadecimal
//                    digit pairs between "~" marks, and a "~" of the text as "~~";
//   plain text       the text bytes only; a run of binary bytes between text is one blank;
//   dotted text      every binary byte replaced by ".".
// Double-byte characters are never split, never binary and never taken for a "~".
// The lists' TextToData, DataToText, ... delegate here with their own options.
//
// Each writer takes an optional Limit: the result is then the first Limit bytes of the
// full result, and only the work for those bytes is done (a view of a huge list that
// shows its beginning does not convert all of it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "datalist/DataBlock.h"

namespace karometto {

inline constexpr size_t kNoLimit = SIZE_MAX;

// DataToText() writes Block in binary notation. A block without binary bytes (with
// DataOption: without bytes below 0x20 either) comes back unchanged, "~" not doubled.
//   EXPECT_EQ(DataToText(BlockOf("a\0b"s), false), "a~00~b");
//   EXPECT_EQ(DataToText(BlockOf("A\tB"), true), "A~09~B");
std::string DataToText(const TDataBlock& Block, bool DataOption, size_t Limit = kNoLimit);

// TextToData() reads binary notation when BinaryOperation is set, else takes Text as it
// is. Text that is not well-formed (a "~" without partner, an odd digit count, a pair that
// is no hexadecimal number) is taken literally, whole. Returns a copy owned by the caller
// (FreeData); an empty result is {nullptr, 0}.
//   "~41~" -> "A";  "a~~b" -> "a~b";  "~4G~" -> "~4G~"
TDataBlock TextToData(const std::string& Text, bool BinaryOperation);

// DataToPlainText() keeps the bytes that are not binary; each run of binary bytes that
// stands between text becomes one blank, runs at either end vanish.
//   "ab\0\1c" -> "ab c"
std::string DataToPlainText(const TDataBlock& Block, size_t Limit = kNoLimit);

// DataToDotText() writes "." for every binary byte and copies every other byte.
//   "\1\2abc\xFF" -> "..abc."
std::string DataToDotText(const TDataBlock& Block, size_t Limit = kNoLimit);

// The array forms convert each block on its own and join the results: a run of the
// notation or a double-byte character never reaches across two blocks.
std::string DataArrayToText(std::span<const TDataBlock> Blocks, bool DataOption,
                            size_t Limit = kNoLimit);
std::string DataArrayToPlainText(std::span<const TDataBlock> Blocks, size_t Limit = kNoLimit);
std::string DataArrayToDotText(std::span<const TDataBlock> Blocks, size_t Limit = kNoLimit);

}  // namespace karometto
