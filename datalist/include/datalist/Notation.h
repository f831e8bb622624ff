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
#include "datalist/RunConverter.h"

namespace karometto {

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

// ---- The same conversions piece by piece (RunConverter.h) --------------------------

// TTextWriter writes binary notation. RunForm chooses the form: set, every binary byte is
// spelled out and every "~" doubled; clear, the bytes come back unchanged. DataToText()
// uses the run form exactly when the block holds a binary byte (with DataOption: or a
// byte below 0x20); a caller that streams decides that first (ContainsBinaryOrControl()).
class TTextWriter : public TRunConverter {
 public:
  TTextWriter(bool DataOption, bool RunForm) : Control(DataOption), RunForm(RunForm) {}

 protected:
  size_t Convert(const uint8_t* Data, size_t Length, bool Last, std::string& Out) override;

 private:
  detail::TTypingState Typing;
  bool Control;
  bool RunForm;
  bool InRun = false;  // the last byte written was spelled out, its run is open
};

// TRunByteFinder writes nothing; it finds whether a run holds a byte that binary notation
// spells out: a binary byte, or with DataOption a byte below 0x20. That decides the form
// of DataToText(), so a caller that streams runs this first.
class TRunByteFinder : public TRunConverter {
 public:
  explicit TRunByteFinder(bool DataOption) : Control(DataOption) {}
  // Found() tells whether such a byte came in the positions typed so far (all of them
  // after Finish()).
  bool Found() const { return FoundOne; }

 protected:
  size_t Convert(const uint8_t* Data, size_t Length, bool Last, std::string& Out) override;

 private:
  detail::TTypingState Typing;
  bool Control;
  bool FoundOne = false;
};

// TTextReader reads binary notation back. Whether the text is well-formed is known only at
// its end: until then the reader writes what the marks say, and after Finish()
// WellFormed() tells whether that output counts. TextToData() takes an ill-formed text
// literally instead; a caller that streams reads the text twice (once to check it).
//
// A text cut short (a pipe that ended too soon) is ill-formed at its end only: after
// Finish(), EndsInRun() tells that the text held a pair of marks ("~41~" or "~~") and was
// well-formed up to its last mark, which opens a run of hexadecimal digits that the text
// ends in; OpenedAt() is that mark's place (counting bytes from 0). The output then holds
// the bytes before the mark and the whole digit pairs after it.
class TTextReader : public TRunConverter {
 public:
  bool WellFormed() const { return !Bad; }
  bool EndsInRun() const { return EndedInRun; }
  int64_t OpenedAt() const { return LastMark; }

 protected:
  size_t Convert(const uint8_t* Data, size_t Length, bool Last, std::string& Out) override;

 private:
  detail::TTypingState Typing;
  bool Open = false;     // inside a pair of marks
  bool Empty = false;    // no digit since the opening mark
  int High = -1;         // the first digit of a pair, waiting for the second
  bool Bad = false;      // the text is not well-formed
  bool Paired = false;   // a pair of marks closed
  bool EndedInRun = false;
  int64_t Typed = 0;     // the positions typed before this piece
  int64_t LastMark = -1; // the place of the last opening mark
};

// TPlainTextWriter writes the plain text (DataToPlainText()).
class TPlainTextWriter : public TRunConverter {
 protected:
  size_t Convert(const uint8_t* Data, size_t Length, bool Last, std::string& Out) override;

 private:
  detail::TTypingState Typing;
  bool AfterBinary = false;  // the last byte was binary
  bool Wrote = false;        // some text was written
};

// TDotTextWriter writes the dotted text (DataToDotText()).
class TDotTextWriter : public TRunConverter {
 protected:
  size_t Convert(const uint8_t* Data, size_t Length, bool Last, std::string& Out) override;

 private:
  detail::TTypingState Typing;
};

}  // namespace karometto
