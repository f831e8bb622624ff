#include "datalist/Notation.h"

#include "datalist/ByteTyper.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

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
      return;
    }
    if (High >= 0) Bad = true;  // an odd number of digits
    if (Empty) out.Put('~');
    Open = false;
    Paired = true;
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
    EndedInRun = Paired;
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
