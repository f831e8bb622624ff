#include "datalist/Dump.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <new>

#include "DumpLine.h"
#include "datalist/TextOutput.h"

namespace karometto {
namespace {

using detail::HexPlace;
using detail::kBytesPerLine;
using detail::kCharArea;
using detail::kLineBreak;
using detail::kSeparator;
using detail::kTail;

// The bytes typed at once: a whole number of lines, small enough to stay in the cache.
constexpr size_t kChunk = 4096;

constexpr auto kBlankLine = [] {
  std::array<char, kDumpLineLength> line{};
  line.fill(' ');
  line[kLineBreak] = '\r';
  line[kLineBreak + 1] = '\n';
  return line;
}();

void WriteAddress(char* At, uint32_t Address) {
  for (int i = 3; i >= 0; --i, Address >>= 8)
    std::memcpy(At + 2 * i, &detail::kHexPairs[2 * (Address & 255)], 2);
}

// The type masks of one chunk, bit p for the chunk's byte p.
struct TChunkMasks {
  uint64_t Dot[kChunk / 64 + 1];
  uint64_t Lead[kChunk / 64 + 1];
  uint64_t Trail[kChunk / 64 + 1];
};

// Writes one dump line of the bytes d[0..Count), the first standing in column From. The
// byte after them (for a character split by the line end) is d[Count].
void WriteLine(char* Line, uint32_t Address, const uint8_t* d, int From, int Count,
               const TChunkMasks& Masks, size_t Position) {
  std::memcpy(Line, kBlankLine.data(), kDumpLineLength);
  WriteAddress(Line, Address);
  if (From <= 8 && From + Count > 8) Line[kSeparator] = '-';
  char* hex = Line + HexPlace(From);
  for (int c = 0; c < Count; ++c) std::memcpy(hex + 3 * c, &detail::kHexPairs[2 * d[c]], 2);
  detail::CopyMasked(d, detail::Bits(Masks.Dot, Position, Count), Count, '.',
                     Line + kCharArea + From);
  // A character split by the line end stands whole at the end of the first line.
  if (From == 0 && (detail::Bits(Masks.Trail, Position, 1) != 0)) Line[kCharArea] = ' ';
  if (From + Count == kBytesPerLine && detail::Bits(Masks.Lead, Position + Count - 1, 1) != 0)
    Line[kTail] = static_cast<char>(d[Count]);
}

// WriteFullLine() is WriteLine() for the usual line of sixteen bytes from column 1, its
// digits written by Hex.
void WriteFullLine(char* Line, uint32_t Address, const uint8_t* d, const TChunkMasks& Masks,
                   size_t Position, detail::THexLineKernel Hex) {
  WriteAddress(Line, Address);
  Line[detail::kAddressDigits] = ' ';
  Line[detail::kAddressDigits + 1] = ' ';
  Hex(d, Line + HexPlace(0));  // with the separator, and the blank before the characters
  detail::CopyMasked(d, detail::Bits(Masks.Dot, Position, kBytesPerLine), kBytesPerLine, '.',
                     Line + kCharArea);
  if (detail::Bits(Masks.Trail, Position, 1) != 0) Line[kCharArea] = ' ';
  Line[kTail] = detail::Bits(Masks.Lead, Position + kBytesPerLine - 1, 1) != 0
                    ? static_cast<char>(d[kBytesPerLine])
                    : ' ';
  Line[kLineBreak] = '\r';
  Line[kLineBreak + 1] = '\n';
}

}  // namespace

size_t TDumpWriter::Convert(const uint8_t* Data, size_t Length, bool Last, std::string& Out) {
  detail::TByteTyper Typer(Typing);  // carries on where the last piece stopped
  // Only whole lines are written before the end of the run, and only lines whose bytes
  // can all be typed: the last byte given waits for the byte after it.
  size_t take = Length;
  if (!Last) {
    const size_t typable = Length == 0 ? 0 : Length - 1;
    const size_t firstLine = static_cast<size_t>(kBytesPerLine - Column);
    if (typable < firstLine) return 0;
    take = firstLine + (typable - firstLine) / kBytesPerLine * kBytesPerLine;
  }
  if (take == 0) return 0;
  // The lines go straight into Out, sized once.
  const size_t lines = (static_cast<size_t>(Column) + take + kBytesPerLine - 1) / kBytesPerLine;
  const size_t oldSize = Out.size();
  const uint64_t firstAddress = LineAddress;
  Out.resize(oldSize + lines * kDumpLineLength);
  char* line = Out.data() + oldSize;
  TChunkMasks masks;
  const detail::THexLineKernel hex = detail::HexLineKernel();
  for (size_t done = 0; done < take;) {
    // A chunk ends where a line ends (or where the bytes to take end).
    const size_t firstLine = static_cast<size_t>(kBytesPerLine - Column);
    const size_t chunk = std::min(take - done, firstLine + (kChunk - kBytesPerLine));
    const uint8_t* d = Data + done;
    detail::TypeRun(Typer, d, chunk, done + chunk < Length ? Data[done + chunk] : -1,
                    [&](const detail::TTypeMasks& Group, size_t Offset, int) {
                      masks.Dot[Offset / 64] = Group.Binary | Group.Control;
                      masks.Lead[Offset / 64] = Group.Lead;
                      masks.Trail[Offset / 64] = Group.Trail;
                      return true;
                    });
    for (size_t p = 0; p < chunk; line += kDumpLineLength) {
      const int count = static_cast<int>(std::min<size_t>(kBytesPerLine - Column, chunk - p));
      if (count == kBytesPerLine)
        WriteFullLine(line, static_cast<uint32_t>(LineAddress), d + p, masks, p, hex);
      else
        WriteLine(line, static_cast<uint32_t>(LineAddress), d + p, Column, count, masks, p);
      p += static_cast<size_t>(count);
      Column += count;
      if (Column == kBytesPerLine) {
        Column = 0;
        LineAddress += kBytesPerLine;
        if (!Widen) LineAddress &= UINT32_MAX;
      }
    }
    done += chunk;
  }
  if (Widen && (HighDigits > 0 || (firstAddress + (lines - 1) * kBytesPerLine) >> 32 != 0))
    WidenLines(Out, oldSize, firstAddress);
  return take;
}

int TDumpWriter::AddressDigitsFor(uint64_t LastAddress) {
  int digits = 1;
  for (uint64_t rest = LastAddress >> 4; rest != 0; rest >>= 4) ++digits;
  return std::max(digits, 8);
}

// WidenLines() puts the digits above the lowest 32 bits of each line's address, at least
// HighDigits of them, before the
// line, for the lines written from From on, the first of which has FirstAddress.
void TDumpWriter::WidenLines(std::string& Out, size_t From, uint64_t FirstAddress) {
  const std::string lines = Out.substr(From);
  Out.resize(From);
  uint64_t address = FirstAddress;
  for (size_t at = 0; at < lines.size(); at += kDumpLineLength, address += kBytesPerLine) {
    char high[16];
    int digits = 0;
    for (uint64_t rest = address >> 32; rest != 0 || digits < HighDigits; rest >>= 4)
      high[15 - digits++] = detail::kHexDigits[rest & 15];
    Out.append(high + 16 - digits, static_cast<size_t>(digits));
    Out.append(lines, at, kDumpLineLength);
  }
}

size_t TDumpReader::Convert(const uint8_t* Data, size_t Length, bool Last, std::string& Out) {
  const auto* t = reinterpret_cast<const char*>(Data);
  // The bytes of a line go out once the end of its hexadecimal area is found; reading that
  // far may take more than this piece.
  for (size_t i = 0; i < Length;) {
    switch (State) {
      case TState::Address: i = ReadAddress(t, i, Length, Out); break;
      case TState::Gap: i = ReadGap(t, i, Length); break;
      case TState::Hex: i = ReadHex(t, i, Length, Out); break;
      case TState::LineEnd: i = ReadLineEnd(t, i, Length); break;
      case TState::Stopped: i = Length; break;
    }
  }
  // A line whose hexadecimal area never ends gives nothing.
  if (Last) LineBytes.clear();
  return Length;
}

// ReadAddress() passes the address, up to the first two blanks of the line. Lines laid out
// as the writer writes them go the short way from the line's start.
size_t TDumpReader::ReadAddress(const char* Text, size_t At, size_t End, std::string& Out) {
  if (AtLineStart) {
    detail::ReadDumpLines(Text, At, End, false, Out);
    if (At == End) return At;
    AtLineStart = false;
  }
  if (detail::FindDoubleBlank(Text, At, End, Previous)) State = TState::Gap;
  return At;
}

// ReadGap() passes the blanks and "-" before the first digit.
size_t TDumpReader::ReadGap(const char* Text, size_t At, size_t End) {
  At = detail::SkipGap(Text, At, End);
  if (At < End) {
    State = TState::Hex;
    Hex = {};
  }
  return At;
}

// ReadHex() reads the digit pairs up to the next two blanks, which end the area.
size_t TDumpReader::ReadHex(const char* Text, size_t At, size_t End, std::string& Out) {
  bool ended = false;
  At = detail::ReadHexSteps(Text, At, End, Hex, LineBytes, ended);
  if (ended) {
    Out += LineBytes;
    LineBytes.clear();
    State = Hex.Bad ? TState::Stopped : TState::LineEnd;
    Previous = 0;
  }
  return At;
}

// ReadLineEnd() passes the rest of the line, up to its CR LF.
size_t TDumpReader::ReadLineEnd(const char* Text, size_t At, size_t End) {
  if (Previous == '\r' && Text[At] == '\n') {
    State = TState::Address;
    AtLineStart = true;
    Previous = 0;
    return At + 1;
  }
  const void* cr = std::memchr(Text + At, '\r', End - At);
  if (cr == nullptr) {
    Previous = Text[End - 1];
    return End;
  }
  Previous = '\r';
  return static_cast<size_t>(static_cast<const char*>(cr) - Text) + 1;
}

std::string DataToDump(const TDataBlock& Block, int32_t StartAddress, size_t Limit) {
  std::string out;
  if (Block.Data == nullptr || Block.Size <= 0 || Limit == 0) return out;
  const auto first = static_cast<uint32_t>(StartAddress) % kBytesPerLine;
  const size_t lines = (first + static_cast<size_t>(Block.Size) + kBytesPerLine - 1) / kBytesPerLine;
  out.reserve(std::min(lines * kDumpLineLength, Limit));
  TDumpWriter writer(StartAddress);
  ConvertBlocks(writer, {&Block, 1}, Limit, out);
  return out;
}

std::string DataArrayToDump(std::span<const TDataBlock> Blocks, int32_t StartAddress,
                            size_t Limit) {
  std::string out;
  TDumpWriter writer(StartAddress);
  ConvertBlocks(writer, Blocks, Limit, out);
  return out;
}

TDataBlock DumpToData(const std::string& Text) {
  if (Text.empty()) return {};
  std::string bytes;
  bytes.reserve(Text.size() / 3 + 1);
  TDumpReader reader;
  reader.Write(Text, bytes);
  reader.Finish(bytes);
  if (bytes.empty()) return {};
  const size_t size = std::min<size_t>(bytes.size(), INT32_MAX);  // a dump text never holds more
  auto* out = static_cast<uint8_t*>(std::malloc(size));
  if (out == nullptr) throw std::bad_alloc();
  std::memcpy(out, bytes.data(), size);
  return {out, static_cast<int32_t>(size)};
}

}  // namespace karometto
