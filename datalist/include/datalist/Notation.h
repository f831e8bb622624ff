// Notation.h: the text forms of a block, written once for both list classes.
//
//   binary notation  text in which binary bytes are spelled as upper-case hexadecimal
//                    digit pairs between "~" marks, and a "~" of the text as "~~";
//   plain text       the text bytes only; a run of binary bytes between text is one blank;
//   dotted text      every binary byte replaced by ".".
// Double-byte characters are never split, never binary and never taken for a "~".
// The lists' TextToData, DataToText, ... delegate here with their own options.
//
// DataToText() leaves a block without binary bytes as it is, so its text may read back as
// other bytes ("a~41~" reads "aA"). DataToLosslessText() is the form that always reads
// back: shown in a field and read with TextToData(), it gives the block's very bytes.
//
// Each writer takes an optional Limit: the result is then the first Limit bytes of the
// full result, and only the work for those bytes is done (a view of a huge list that
// shows its beginning does not convert all of it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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

// DataToLosslessText() writes Block in binary notation that TextToData() with
// BinaryOperation set reads back to exactly the block, whatever it holds. It is
// DataToText()'s result, except for a block without binary bytes whose unchanged bytes
// would be read as other bytes, or would look like notation cut short inside a run (a last
// "~" followed by hexadecimal digits only, see TTextReader::EndsInRun()): that block is
// written in the run form, every single-byte "~" doubled. DataOption is DataToText()'s.
//   EXPECT_EQ(DataToLosslessText(BlockOf("to~do"), false), "to~do");      // read as it is
//   EXPECT_EQ(DataToLosslessText(BlockOf("~~x~~"), false), "~~~~x~~~~");  // not "~x~"
//   EXPECT_EQ(DataToLosslessText(BlockOf("abc~00FF~def"), false), "abc~~00FF~~def");
//   EXPECT_EQ(DataToLosslessText(BlockOf("1~2"), false), "1~~2");         // not cut short
//   EXPECT_EQ(DataToLosslessText(BlockOf("~\0"s), false), "~~~00~");      // as DataToText
// With a Limit it gives the first Limit bytes, but decides its form on the whole block,
// which it reads whole when the form matters to those bytes; a caller that knows the form
// (TBlockStore::LosslessRunForm()) gives RunForm, which is then asked instead.
std::string DataToLosslessText(const TDataBlock& Block, bool DataOption,
                               size_t Limit = kNoLimit,
                               const std::function<bool()>& RunForm = {});

// LosslessRunForm() tells whether DataToLosslessText() writes Block in the run form
// (every binary byte spelled out, every single-byte "~" doubled) rather than unchanged.
bool LosslessRunForm(const TDataBlock& Block, bool DataOption);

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
  // SawControl() tells whether a byte below 0x20 came in them, up to the group of 64
  // where one was Found() (the finder reads no further): a finder without DataOption
  // that found nothing thus also knows the answer with DataOption.
  bool SawControl() const { return ControlSeen; }

 protected:
  size_t Convert(const uint8_t* Data, size_t Length, bool Last, std::string& Out) override;

 private:
  detail::TTypingState Typing;
  bool Control;
  bool FoundOne = false;
  bool ControlSeen = false;
};

// TTextReader reads binary notation back. Whether the text is well-formed is known only at
// its end: until then the reader writes what the marks say, and after Finish()
// WellFormed() tells whether that output counts. TextToData() takes an ill-formed text
// literally instead. Once WellFormed() is false it stays false, so a caller that streams
// holds the text from FirstMark() on only while it is true; before the first mark the
// output is the text's own bytes either way.
//
// A text cut short (a pipe that ended too soon) is ill-formed at its end only: after
// Finish(), EndsInRun() tells that the text was well-formed up to its last mark, which
// opens a run of hexadecimal digits (perhaps none) that the text ends in: "~41~~42~4",
// "a~41", "a~". OpenedAt() is that mark's place (counting bytes from 0). The output then
// holds the bytes before the mark and the whole digit pairs after it. DataToLosslessText()
// never ends that way.
class TTextReader : public TRunConverter {
 public:
  bool WellFormed() const { return !Bad; }
  bool EndsInRun() const { return EndedInRun; }
  int64_t OpenedAt() const { return LastMark; }
  // FirstMark() is the place of the first mark typed so far, -1 before there is one.
  int64_t FirstMark() const { return FirstMarkAt; }

 protected:
  size_t Convert(const uint8_t* Data, size_t Length, bool Last, std::string& Out) override;

 private:
  detail::TTypingState Typing;
  bool Open = false;     // inside a pair of marks
  bool Empty = false;    // no digit since the opening mark
  int High = -1;         // the first digit of a pair, waiting for the second
  bool Bad = false;      // the text is not well-formed
  bool EndedInRun = false;
  int64_t Typed = 0;     // the positions typed before this piece
  int64_t LastMark = -1; // the place of the last opening mark
  int64_t FirstMarkAt = -1;
};

// The two forms of binary notation that a whole block is written in: the lists' own
// (DataToText()) and the one that always reads back (DataToLosslessText()).
enum class TTextForm { List, Lossless };

// TTextFormFinder finds, writing nothing, whether DataToText() (TTextForm::List) or
// DataToLosslessText() (TTextForm::Lossless) writes a run fed in pieces in the run form
// (TTextWriter with RunForm set) or unchanged. That is known at the first byte that the
// run form spells out (run form), else only at Finish().
class TTextFormFinder : public TRunConverter {
 public:
  TTextFormFinder(bool DataOption, TTextForm Form) : Spelled(DataOption), Form(Form) {}
  bool Decided() const { return Finished || Spelled.Found(); }
  // RunForm() is the form, once Decided().
  bool RunForm() const {
    return Spelled.Found() || (Form == TTextForm::Lossless && Marks.FirstMark() >= 0 &&
                               (Marks.WellFormed() || Marks.EndsInRun()));
  }
  // FirstMark() is the place of the first single-byte "~" typed so far, -1 before one;
  // -1 also once a byte to spell out came, as the marks then no longer matter.
  int64_t FirstMark() const { return Marks.FirstMark(); }

 protected:
  size_t Convert(const uint8_t* Data, size_t Length, bool Last, std::string& Out) override;

 private:
  TRunByteFinder Spelled;
  TTextReader Marks;  // reads the unchanged form as TextToData() would
  TTextForm Form;
  bool Finished = false;
};

// TBlockTextWriter writes a run fed in pieces exactly as DataToText() or
// DataToLosslessText() write it whole. Both forms are the run's own bytes up to its first
// single-byte "~" and its first byte to spell out, and those go out at once; from such a
// "~" on, when no byte to spell out came before it, the bytes wait in Hold (the writer's
// own memory when none is given) until the form is known: at the next byte to spell out,
// else at Finish(). A text without "~" is never held.
class TBlockTextWriter : public TRunConverter {
 public:
  TBlockTextWriter(bool DataOption, TTextForm Form, TByteHold* Hold = nullptr)
      : Finder(DataOption, Form), Front(DataOption, true), Rest(DataOption, true),
        Held(Hold != nullptr ? *Hold : OwnHold) {}

 protected:
  size_t Convert(const uint8_t* Data, size_t Length, bool Last, std::string& Out) override;

 private:
  enum class TPhase { Front, Holding, RunForm, Rest };
  void Release(bool Last, std::string& Out);

  TTextFormFinder Finder;
  TTextWriter Front;  // the run form from the run's start; its output goes out up to a mark
  TTextWriter Rest;   // the run form from the first mark, once it is chosen
  TMemoryHold OwnHold;
  TByteHold& Held;
  TPhase Phase = TPhase::Front;
  int64_t Given = 0;    // the bytes given before this piece
  int64_t Written = 0;  // the bytes that Front wrote and that went out, before a mark
  uint8_t LastByte = 0; // the last byte given before this piece
};

// TTextToDataReader reads a run of binary notation fed in pieces exactly as TextToData()
// with BinaryOperation reads it whole: decoded when the whole text is well-formed,
// taken literally otherwise. The text before its first mark goes out at once; from the
// first mark on it waits in Hold (the reader's own memory when none is given) while it is
// well-formed: to the end, or until it goes wrong (then it goes out literally at once).
// After Finish(), WellFormed(), EndsInRun() and OpenedAt() tell what TTextReader tells.
// A text that ends inside a run (cut short) is taken literally, as TextToData() takes
// it, unless DecodeCutRun is set: then it comes out decoded up to the cut.
class TTextToDataReader : public TRunConverter {
 public:
  explicit TTextToDataReader(TByteHold* Hold = nullptr, bool DecodeCutRun = false)
      : Held(Hold != nullptr ? *Hold : OwnHold), DecodeCutRun(DecodeCutRun) {}
  bool WellFormed() const { return Front.WellFormed(); }
  bool EndsInRun() const { return Front.EndsInRun(); }
  int64_t OpenedAt() const { return Front.OpenedAt(); }

 protected:
  size_t Convert(const uint8_t* Data, size_t Length, bool Last, std::string& Out) override;

 private:
  enum class TPhase { Front, Holding, Literal };
  void Settle(bool Last, std::string& Out);

  TTextReader Front;  // reads from the run's start; its output goes out up to a mark
  TMemoryHold OwnHold;
  TByteHold& Held;
  bool DecodeCutRun;
  TPhase Phase = TPhase::Front;
  int64_t Given = 0;
  int64_t Written = 0;
  uint8_t LastByte = 0;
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
