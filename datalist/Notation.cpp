#include "datalist/Notation.h"

#include "datalist/ByteTyper.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

#include "datalist/TextOutput.h"

namespace karometto {
namespace {

using detail::TScratch;
using detail::TTypeMasks;

bool Empty(const TDataBlock& Block) { return Block.Data == nullptr || Block.Size <= 0; }

// The positions of Data[0..Length) whose type is known now: all at the end of the run,
// else all but the last, whose type hangs on the byte after it.
size_t Typable(size_t Length, bool Last) { return Last || Length == 0 ? Length : Length - 1; }

// The byte after the typable positions, or -1 at the end of the run.
int NextByte(const uint8_t* Data, size_t Length, size_t Typable) {
  return Typable < Length ? Data[Typable] : -1;
}

// TypeTypable() types the positions of Data[0..Length) that can be typed now, group by
// group, calling Each(masks, offset, count) for each; it returns how many it typed.
template <class F>
size_t TypeTypable(detail::TByteTyper& Typer, const uint8_t* Data, size_t Length, bool Last,
                   F&& Each) {
  const size_t typable = Typable(Length, Last);
  detail::TypeRun(Typer, Data, typable, NextByte(Data, Length, typable),
                  [&](const TTypeMasks& Masks, size_t Offset, int Count) {
                    Each(Masks, Offset, Count);
                    return true;
                  });
  return typable;
}

// Remaining() is what is left of Limit after Used bytes.
size_t Remaining(size_t Limit, size_t Used) { return Limit == kNoLimit ? kNoLimit : Limit - Used; }

// HasRunByte() tells whether one of the first Scan positions of Data[0..Length) is
// spelled out by the run form.
bool HasRunByte(const uint8_t* Data, size_t Length, size_t Scan, bool Control) {
  TRunByteFinder finder(Control);
  std::string none;
  // With the byte after them the first Scan positions can all be typed.
  finder.Write(Data, std::min(Length, Scan + 1), none);
  if (Scan >= Length) finder.Finish(none);
  return finder.Found();
}

// The single-byte "~" marks of a group.
uint64_t Marks(const uint8_t* Data, const TTypeMasks& Masks, int Count) {
  return detail::ByteMask(Data, Count, '~') & ~(Masks.Lead | Masks.Trail);
}

// The length of the run form of Data[0..Length): one more byte for every spelled-out byte
// and every doubled "~", and the two marks of every run.
size_t RunFormLength(const uint8_t* Data, size_t Length, bool Control) {
  detail::TByteTyper typer;
  size_t length = Length;
  uint64_t carry = 0;  // the last byte of the previous group was spelled out
  detail::TypeRun(typer, Data, Length, -1, [&](const TTypeMasks& Masks, size_t Offset, int Count) {
    const uint64_t run = Masks.Binary | (Control ? Masks.Control : 0);
    const uint64_t starts = run & ~((run << 1) | carry);
    length += static_cast<size_t>(std::popcount(run) + 2 * std::popcount(starts) +
                                  std::popcount(Marks(Data + Offset, Masks, Count)));
    carry = run >> (Count - 1) & 1;
    return true;
  });
  return length;
}

}  // namespace

// ---- the writers ---------------------------------------------------------------------

size_t TTextWriter::Convert(const uint8_t* Data, size_t Length, bool Last, std::string& Out) {
  detail::TByteTyper Typer(Typing);  // carries on where the last piece stopped
  if (!RunForm) {
    Out.append(reinterpret_cast<const char*>(Data), Length);
    return Length;
  }
  TScratch out(Out);
  const size_t typable = TypeTypable(Typer, Data, Length, Last,
                                     [&](const TTypeMasks& Masks, size_t Offset, int Count) {
    const uint8_t* d = Data + Offset;
    const uint64_t run = Masks.Binary | (Control ? Masks.Control : 0);
    const uint64_t marks = Marks(d, Masks, Count);
    char* at = out.Room(3 * detail::kGroupSize + 16);
    if ((run | marks) == 0 && !InRun) {
      std::memcpy(at, d, static_cast<size_t>(Count));
      out.Advance(at + Count);
      return;
    }
    at = detail::WriteRunForm(d, Count, run, marks, InRun, at);
    out.Advance(at);
  });
  if (Last && InRun) {
    out.Put('~');
    InRun = false;
  }
  out.Flush();
  return typable;
}

size_t TRunByteFinder::Convert(const uint8_t* Data, size_t Length, bool Last, std::string&) {
  detail::TByteTyper Typer(Typing);  // carries on where the last piece stopped
  if (FoundOne) return Length;
  const size_t typable = Typable(Length, Last);
  detail::TypeRun(Typer, Data, typable, NextByte(Data, Length, typable),
                  [&](const TTypeMasks& Masks, size_t, int) {
                    ControlSeen = ControlSeen || Masks.Control != 0;
                    FoundOne = (Masks.Binary | (Control ? Masks.Control : 0)) != 0;
                    return !FoundOne;
                  });
  return FoundOne ? Length : typable;
}

size_t TTextReader::Convert(const uint8_t* Data, size_t Length, bool Last, std::string& Out) {
  detail::TByteTyper Typer(Typing);  // carries on where the last piece stopped
  TScratch out(Out);
  // Literal text goes out as it is; inside marks every byte must be a digit of a pair.
  auto segment = [&](const uint8_t* d, int n) {
    if (n <= 0 || Bad) return;
    if (!Open) {
      for (int done = 0; done < n;) {
        const int step = std::min(n - done, 4096);
        char* at = out.Room(static_cast<size_t>(step));
        std::memcpy(at, d + done, static_cast<size_t>(step));
        out.Advance(at + step);
        done += step;
      }
      return;
    }
    Empty = false;
    char* at = out.Room(static_cast<size_t>(n / 2 + 1));
    for (int i = 0; i < n; ++i) {
      const int value = detail::kHexValues[d[i]];
      if (value < 0) {
        Bad = true;
        return;
      }
      if (High < 0) {
        High = value;
      } else {
        *at++ = static_cast<char>(High << 4 | value);
        High = -1;
      }
    }
    out.Advance(at);
  };
  auto mark = [&](int64_t At) {
    if (Bad) return;
    if (!Open) {
      Open = true;
      Empty = true;
      LastMark = At;
      if (FirstMarkAt < 0) FirstMarkAt = At;
      return;
    }
    if (High >= 0) Bad = true;  // an odd number of digits
    if (Empty) out.Put('~');
    Open = false;
  };
  const size_t typable = TypeTypable(Typer, Data, Length, Last,
                                     [&](const TTypeMasks& Masks, size_t Offset, int Count) {
    const uint8_t* d = Data + Offset;
    int from = 0;
    for (uint64_t marks = Marks(d, Masks, Count); marks != 0; marks &= marks - 1) {
      const int at = std::countr_zero(marks);
      segment(d + from, at - from);
      mark(Typed + static_cast<int64_t>(Offset) + at);
      from = at + 1;
    }
    segment(d + from, Count - from);
  });
  Typed += static_cast<int64_t>(typable);
  if (Last && Open && !Bad) {  // a mark without partner
    EndedInRun = true;
    Bad = true;
  }
  out.Flush();
  return typable;
}

size_t TPlainTextWriter::Convert(const uint8_t* Data, size_t Length, bool Last, std::string& Out) {
  detail::TByteTyper Typer(Typing);  // carries on where the last piece stopped
  TScratch out(Out);
  const size_t typable = TypeTypable(Typer, Data, Length, Last,
                                     [&](const TTypeMasks& Masks, size_t Offset, int Count) {
    const uint8_t* d = Data + Offset;
    char* at = out.Room(detail::kGroupSize + 9);
    if (Masks.Binary == 0 && !AfterBinary) {
      std::memcpy(at, d, static_cast<size_t>(Count));
      out.Advance(at + Count);
      Wrote = true;
      return;
    }
    // A run of binary bytes leaves a blank where text follows it, once text was written.
    const uint64_t valid = Count == detail::kGroupSize ? ~uint64_t{0} : (uint64_t{1} << Count) - 1;
    const uint64_t text = ~Masks.Binary & valid;
    uint64_t blanks = text & ((Masks.Binary << 1) | uint64_t{AfterBinary});
    if (!Wrote) {
      const uint64_t first = text & (~text + 1);
      blanks &= ~((first << 1) - 1);
    }
    // The last binary byte of a run that leaves a blank becomes that blank; then the
    // text bytes and those blanks are packed together. A blank owed to a run that ended
    // in the group before goes first.
    if (blanks & 1) *at++ = ' ';
    const uint64_t blankAfter = blanks >> 1;
    char bytes[detail::kGroupSize];
    detail::CopyMasked(d, blankAfter, Count, ' ', bytes);
    at += detail::CompressBytes(bytes, text | blankAfter, Count, at);
    Wrote |= text != 0;
    AfterBinary = Masks.Binary >> (Count - 1) & 1;
    out.Advance(at);
  });
  out.Flush();
  return typable;
}

size_t TDotTextWriter::Convert(const uint8_t* Data, size_t Length, bool Last, std::string& Out) {
  detail::TByteTyper Typer(Typing);  // carries on where the last piece stopped
  TScratch out(Out);
  const size_t typable = TypeTypable(Typer, Data, Length, Last,
                                     [&](const TTypeMasks& Masks, size_t Offset, int Count) {
    char* at = out.Room(detail::kGroupSize);
    detail::CopyMasked(Data + Offset, Masks.Binary, Count, '.', at);
    out.Advance(at + Count);
  });
  out.Flush();
  return typable;
}

size_t TTextFormFinder::Convert(const uint8_t* Data, size_t Length, bool Last, std::string&) {
  std::string decoded;  // not kept: only whether the text reads back matters
  if (!Spelled.Found()) Spelled.Write(Data, Length, decoded);
  // Once a byte is spelled out the form is known; the marks no longer matter.
  if (!Spelled.Found()) {
    for (size_t at = 0; at < Length; at += 64 << 10) {
      Marks.Write(Data + at, std::min<size_t>(Length - at, 64 << 10), decoded);
      decoded.clear();
    }
  }
  if (Last) {
    Spelled.Finish(decoded);
    Marks.Finish(decoded);
    Finished = true;
  }
  return Length;
}

namespace {

// HoldFrom() puts the bytes from place Mark on into Hold: those of Data, the piece that
// starts at place Given, and LastByte, the byte before it, when the mark is that byte. The
// converters keep back at most the last byte of a piece, so a mark that they find in a
// piece lies in it or is the byte before it.
void HoldFrom(TByteHold& Hold, int64_t Mark, int64_t Given, uint8_t LastByte,
              const uint8_t* Data, size_t Length) {
  if (Mark < Given - 1 || Mark > Given + static_cast<int64_t>(Length))
    throw std::logic_error("a mark was found out of the piece that gave it");
  if (Mark == Given - 1) Hold.Append(&LastByte, 1);
  const auto from = static_cast<size_t>(std::max<int64_t>(Mark - Given, 0));
  Hold.Append(Data + from, Length - from);
}

void AppendBytes(std::string& Out, const uint8_t* Data, size_t Length) {
  Out.append(reinterpret_cast<const char*>(Data), Length);
}

}  // namespace

size_t TBlockTextWriter::Convert(const uint8_t* Data, size_t Length, bool Last, std::string& Out) {
  std::string none;
  switch (Phase) {
    case TPhase::Front: {
      Finder.Write(Data, Length, none);
      if (Last) Finder.Finish(none);
      const size_t before = Out.size();
      Front.Write(Data, Length, Out);
      if (Finder.Decided() && Finder.RunForm()) {
        // The run form from the start: Front's output is the text.
        Phase = TPhase::RunForm;
        if (Last) Front.Finish(Out);
        break;
      }
      const int64_t mark = Finder.FirstMark();
      if (mark < 0) {
        // Nothing spelled out and no "~": Front wrote the bytes themselves.
        if (Last) Front.Finish(Out);
        Written += static_cast<int64_t>(Out.size() - before);
        break;
      }
      // Up to the mark Front wrote the bytes themselves; from it on the form is not known.
      Out.resize(before + static_cast<size_t>(mark - Written));
      HoldFrom(Held, mark, Given, LastByte, Data, Length);
      Phase = TPhase::Holding;
      if (Finder.Decided()) Release(Last, Out);
      break;
    }
    case TPhase::Holding:
      Finder.Write(Data, Length, none);
      if (Last) Finder.Finish(none);
      Held.Append(Data, Length);
      if (Finder.Decided()) Release(Last, Out);
      break;
    case TPhase::RunForm:
      Front.Write(Data, Length, Out);
      if (Last) Front.Finish(Out);
      break;
    case TPhase::Rest:
      Rest.Write(Data, Length, Out);
      if (Last) Rest.Finish(Out);
      break;
  }
  Given += static_cast<int64_t>(Length);
  if (Length > 0) LastByte = Data[Length - 1];
  return Length;
}

// Release() writes the held bytes in the form now known. A "~" that is no trail byte ends
// every run of lead bytes and of characters before it, so Rest starts afresh at the mark.
void TBlockTextWriter::Release(bool Last, std::string& Out) {
  if (!Finder.RunForm()) {
    Held.Replay([&](const uint8_t* Piece, size_t Size) { AppendBytes(Out, Piece, Size); });
    return;
  }
  Held.Replay([&](const uint8_t* Piece, size_t Size) { Rest.Write(Piece, Size, Out); });
  Phase = TPhase::Rest;
  if (Last) Rest.Finish(Out);
}

size_t TTextToDataReader::Convert(const uint8_t* Data, size_t Length, bool Last, std::string& Out) {
  std::string none;
  switch (Phase) {
    case TPhase::Front: {
      const size_t before = Out.size();
      Front.Write(Data, Length, Out);
      if (Last) Front.Finish(Out);
      const int64_t mark = Front.FirstMark();
      if (mark < 0) {
        Written += static_cast<int64_t>(Out.size() - before);
        break;
      }
      // Before the mark the text is its own bytes; from it on that hangs on the rest.
      Out.resize(before + static_cast<size_t>(mark - Written));
      HoldFrom(Held, mark, Given, LastByte, Data, Length);
      Phase = TPhase::Holding;
      Settle(Last, Out);
      break;
    }
    case TPhase::Holding:
      Front.Write(Data, Length, none);
      if (Last) Front.Finish(none);
      Held.Append(Data, Length);
      Settle(Last, Out);
      break;
    case TPhase::Literal:
      AppendBytes(Out, Data, Length);
      break;
  }
  Given += static_cast<int64_t>(Length);
  if (Length > 0) LastByte = Data[Length - 1];
  return Length;
}

// Settle() writes the held text once its reading is known: literally as soon as it went
// wrong, decoded at its end (up to the cut when it ends inside a run). The held text
// starts at a mark, where a reader may start afresh.
void TTextToDataReader::Settle(bool Last, std::string& Out) {
  if (!Front.WellFormed() && !(DecodeCutRun && Front.EndsInRun())) {
    Held.Replay([&](const uint8_t* Piece, size_t Size) { AppendBytes(Out, Piece, Size); });
    Phase = TPhase::Literal;
    return;
  }
  if (!Last) return;
  TTextReader rest;
  Held.Replay([&](const uint8_t* Piece, size_t Size) { rest.Write(Piece, Size, Out); });
  rest.Finish(Out);
}

// ---- the whole-block forms -------------------------------------------------------------

namespace {

void AppendText(std::string& Out, const TDataBlock& Block, bool Control, size_t Limit) {
  if (Empty(Block) || Limit == 0) return;
  const uint8_t* d = Block.Data;
  const auto n = static_cast<size_t>(Block.Size);
  // The form hangs on the whole block; but where the first Limit bytes hold no binary
  // byte and no "~", both forms begin with those very bytes.
  const size_t prefix = std::min(n, Limit);
  const bool runForm = HasRunByte(d, n, prefix, Control) ||
                       (prefix < n && std::memchr(d, '~', prefix) != nullptr &&
                        HasRunByte(d, n, n, Control));
  if (!runForm) {
    Out.append(reinterpret_cast<const char*>(d), prefix);
    return;
  }
  if (Limit == kNoLimit) Out.reserve(Out.size() + RunFormLength(d, n, Control));
  TTextWriter writer(Control, true);
  ConvertBlocks(writer, {&Block, 1}, Limit, Out);
}

void AppendLosslessText(std::string& Out, const TDataBlock& Block, bool Control, size_t Limit,
                        const std::function<bool()>& KnownForm) {
  if (Empty(Block) || Limit == 0) return;
  const uint8_t* d = Block.Data;
  const auto n = static_cast<size_t>(Block.Size);
  // Where the first Limit bytes hold no byte to spell out and no "~", both forms begin
  // with those very bytes; otherwise the whole block decides.
  const size_t prefix = std::min(n, Limit);
  bool runForm = HasRunByte(d, n, prefix, Control);
  if (!runForm && std::memchr(d, '~', prefix) != nullptr) runForm = KnownForm ? KnownForm() : LosslessRunForm(Block, Control);
  if (!runForm) {
    Out.append(reinterpret_cast<const char*>(d), prefix);
    return;
  }
  if (Limit == kNoLimit) Out.reserve(Out.size() + RunFormLength(d, n, Control));
  TTextWriter writer(Control, true);
  ConvertBlocks(writer, {&Block, 1}, Limit, Out);
}

template <class Writer>
void AppendFiltered(std::string& Out, const TDataBlock& Block, size_t Limit) {
  if (Empty(Block) || Limit == 0) return;
  // Neither form is longer than the block.
  if (Limit == kNoLimit) Out.reserve(Out.size() + static_cast<size_t>(Block.Size));
  Writer writer;
  ConvertBlocks(writer, {&Block, 1}, Limit, Out);
}

}  // namespace

std::string DataToText(const TDataBlock& Block, bool DataOption, size_t Limit) {
  std::string out;
  AppendText(out, Block, DataOption, Limit);
  return out;
}

bool LosslessRunForm(const TDataBlock& Block, bool DataOption) {
  TTextFormFinder finder(DataOption, TTextForm::Lossless);
  std::string none;
  if (!Empty(Block)) finder.Write(Block.Data, static_cast<size_t>(Block.Size), none);
  finder.Finish(none);
  return finder.RunForm();
}

std::string DataToLosslessText(const TDataBlock& Block, bool DataOption, size_t Limit,
                               const std::function<bool()>& RunForm) {
  std::string out;
  AppendLosslessText(out, Block, DataOption, Limit, RunForm);
  return out;
}

TDataBlock TextToData(const std::string& Text, bool BinaryOperation) {
  const size_t n = Text.size();
  if (n == 0) return {};
  const auto* d = reinterpret_cast<const uint8_t*>(Text.data());
  std::string decoded;
  const std::string* result = &Text;
  if (BinaryOperation && std::memchr(d, '~', n) != nullptr) {
    TTextReader reader;
    decoded.reserve(n);
    reader.Write(d, n, decoded);
    reader.Finish(decoded);
    if (reader.WellFormed()) result = &decoded;
  }
  if (result->empty()) return {};
  auto* out = static_cast<uint8_t*>(std::malloc(result->size()));
  if (out == nullptr) throw std::bad_alloc();
  std::memcpy(out, result->data(), result->size());
  return {out, static_cast<int32_t>(result->size())};
}

std::string DataToPlainText(const TDataBlock& Block, size_t Limit) {
  std::string out;
  AppendFiltered<TPlainTextWriter>(out, Block, Limit);
  return out;
}

std::string DataToDotText(const TDataBlock& Block, size_t Limit) {
  std::string out;
  AppendFiltered<TDotTextWriter>(out, Block, Limit);
  return out;
}

std::string DataArrayToText(std::span<const TDataBlock> Blocks, bool DataOption, size_t Limit) {
  std::string out;
  for (const TDataBlock& block : Blocks) AppendText(out, block, DataOption, Remaining(Limit, out.size()));
  return out;
}

std::string DataArrayToPlainText(std::span<const TDataBlock> Blocks, size_t Limit) {
  std::string out;
  for (const TDataBlock& block : Blocks) AppendFiltered<TPlainTextWriter>(out, block, Remaining(Limit, out.size()));
  return out;
}

std::string DataArrayToDotText(std::span<const TDataBlock> Blocks, size_t Limit) {
  std::string out;
  for (const TDataBlock& block : Blocks) AppendFiltered<TDotTextWriter>(out, block, Remaining(Limit, out.size()));
  return out;
}

}  // namespace karometto
