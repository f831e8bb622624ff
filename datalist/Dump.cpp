#include "datalist/Dump.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <new>

#include "datalist/TextOutput.h"

namespace karometto {
namespace {

constexpr int kBytesPerLine = 16;
constexpr int kHexColumn = 10;   // 0-based place of column 1's high digit
constexpr int kSeparator = 33;   // 0-based place of the "-" between columns 8 and 9
constexpr int kCharColumn = 59;  // 0-based place of column 1's character
constexpr int kTail = 75;        // 0-based place after column 16's character

// The bytes typed at once: a whole number of lines, small enough to stay in the cache.
constexpr size_t kChunk = 4096;

constexpr auto kBlankLine = [] {
  std::array<char, kDumpLineLength> line{};
  line.fill(' ');
  line[76] = '\r';
  line[77] = '\n';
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
  char* hex = Line + kHexColumn + 3 * From;
  for (int c = 0; c < Count; ++c) std::memcpy(hex + 3 * c, &detail::kHexPairs[2 * d[c]], 2);
  detail::CopyMasked(d, detail::Bits(Masks.Dot, Position, Count), Count, '.',
                     Line + kCharColumn + From);
  // A character split by the line end stands whole at the end of the first line.
  if (From == 0 && (detail::Bits(Masks.Trail, Position, 1) != 0)) Line[kCharColumn] = ' ';
  if (From + Count == kBytesPerLine && detail::Bits(Masks.Lead, Position + Count - 1, 1) != 0)
    Line[kTail] = static_cast<char>(d[Count]);
}

// WriteFullLine() is WriteLine() for the usual line of sixteen bytes from column 1, its
// digits written by Hex.
void WriteFullLine(char* Line, uint32_t Address, const uint8_t* d, const TChunkMasks& Masks,
                   size_t Position, detail::THexLineKernel Hex) {
  WriteAddress(Line, Address);
  Line[8] = ' ';
  Line[9] = ' ';
  Hex(d, Line + kHexColumn);  // with the separator, and the blank before the characters
  detail::CopyMasked(d, detail::Bits(Masks.Dot, Position, kBytesPerLine), kBytesPerLine, '.',
                     Line + kCharColumn);
  if (detail::Bits(Masks.Trail, Position, 1) != 0) Line[kCharColumn] = ' ';
  Line[kTail] = detail::Bits(Masks.Lead, Position + kBytesPerLine - 1, 1) != 0
                    ? static_cast<char>(d[kBytesPerLine])
                    : ' ';
  Line[76] = '\r';
  Line[77] = '\n';
}

// ReadDumpLine() reads the 16 bytes of a line of 76 characters and a line break laid out as
// the dump writes it: eight digits, two blanks, sixteen digit pairs each followed by one
// separator, a blank, the characters, and the line break (CR LF, or LF when Lf is set) at
// the end only. Such a line reads the same the long way; any other line (false) goes that
// way.
bool ReadDumpLine(const char* t, char* Bytes, bool Lf = false) {
  const auto value = [&](int At) { return detail::kHexValues[static_cast<uint8_t>(t[At])]; };
  int address = 0;
  for (int k = 0; k < 8; ++k) address |= value(k);
  if (address < 0 || t[8] != ' ' || t[9] != ' ') return false;
  if (t[kHexColumn + 3 * kBytesPerLine - 1] != ' ' || t[kHexColumn + 3 * kBytesPerLine] != ' ')
    return false;
  if (Lf ? t[76] != '\n' : t[76] != '\r' || t[77] != '\n') return false;
  if (std::memchr(t + kCharColumn, '\r', 76 - kCharColumn) != nullptr ||
      std::memchr(t + kCharColumn, '\n', 76 - kCharColumn) != nullptr)
    return false;
  int all = 0;
  for (int c = 0; c < kBytesPerLine; ++c) {
    const int high = value(kHexColumn + 3 * c), low = value(kHexColumn + 3 * c + 1);
    all |= high | low;
    Bytes[c] = static_cast<char>(high << 4 | low);
  }
  return all >= 0;
}

// ReadDumpLines() reads the lines from t + At on that are laid out as the dump writes them
// (see ReadDumpLine; ending in CR LF, or also in LF alone when AnyLineEnd is set) up to
// End, appends their bytes to Out, moves At past them and returns how many it read.
int64_t ReadDumpLines(const char* t, size_t& At, size_t End, bool AnyLineEnd, std::string& Out) {
  char bytes[4096];
  size_t count = 0;
  int64_t lines = 0;
  for (;;) {
    if (At + kDumpLineLength <= End && ReadDumpLine(t + At, bytes + count)) {
      At += kDumpLineLength;
    } else if (AnyLineEnd && At + kDumpLineLength - 1 <= End &&
               ReadDumpLine(t + At, bytes + count, true)) {
      At += kDumpLineLength - 1;
    } else {
      break;
    }
    ++lines;
    count += kBytesPerLine;
    if (count == sizeof bytes) {
      Out.append(bytes, count);
      count = 0;
    }
  }
  Out.append(bytes, count);
  return lines;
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
  if (Widen && (firstAddress + (lines - 1) * kBytesPerLine) >> 32 != 0)
    WidenLines(Out, oldSize, firstAddress);
  return take;
}

// WidenLines() puts the digits above the lowest 32 bits of each line's address before the
// line, for the lines written from From on, the first of which has FirstAddress.
void TDumpWriter::WidenLines(std::string& Out, size_t From, uint64_t FirstAddress) {
  const std::string lines = Out.substr(From);
  Out.resize(From);
  uint64_t address = FirstAddress;
  for (size_t at = 0; at < lines.size(); at += kDumpLineLength, address += kBytesPerLine) {
    char high[16];
    int digits = 0;
    for (uint64_t rest = address >> 32; rest != 0; rest >>= 4) high[15 - digits++] = detail::kHexDigits[rest & 15];
    Out.append(high + 16 - digits, static_cast<size_t>(digits));
    Out.append(lines, at, kDumpLineLength);
  }
}

size_t TDumpReader::Convert(const uint8_t* Data, size_t Length, bool Last, std::string& Out) {
  const auto* t = reinterpret_cast<const char*>(Data);
  const size_t n = Length;
  size_t i = 0;
  // The bytes of a line go out once the end of its hexadecimal area is found; reading that
  // far may take more than this piece.
  while (i < n) {
    if (State == TState::Address && Previous == 0) {
      // At the start of a line: lines as the dump writes them go the short way.
      ReadDumpLines(t, i, n, false, Out);
      if (i >= n) break;
    }
    switch (State) {
      case TState::Address:  // up to the first two blanks of the line
        for (; i < n; ++i) {
          if (t[i] == ' ' && Previous == ' ') {
            State = TState::Gap;
            ++i;
            break;
          }
          Previous = t[i];
        }
        break;
      case TState::Gap:  // blanks and "-" before the first digit
        while (i < n && (t[i] == ' ' || t[i] == '-')) ++i;
        if (i < n) {
          State = TState::Hex;
          Previous = 0;
          Phase = 0;
          Bad = false;
        }
        break;
      case TState::Hex: {  // digit pairs, up to the next two blanks
        // Whole pairs first: where neither digit is a blank, no two blanks begin before
        // the separator, so the pair counts.
        char bytes[64];
        int count = 0;
        while (Phase == 0 && !Bad && i + 3 <= n && t[i] != ' ' && t[i + 1] != ' ') {
          const int high = detail::kHexValues[static_cast<uint8_t>(t[i])];
          const int low = detail::kHexValues[static_cast<uint8_t>(t[i + 1])];
          if (high < 0 || low < 0) {
            Bad = true;
          } else {
            bytes[count++] = static_cast<char>(high << 4 | low);
          }
          Previous = t[i + 2];
          i += 3;
          if (count == 64) {
            LineBytes.append(bytes, 64);
            count = 0;
          }
        }
        LineBytes.append(bytes, static_cast<size_t>(count));
        for (; i < n; ++i) {
          const char c = t[i];
          if (c == ' ' && Previous == ' ') {
            Out += LineBytes;
            LineBytes.clear();
            State = Bad ? TState::Stopped : TState::LineEnd;
            Previous = 0;
            ++i;
            break;
          }
          Previous = c;
          if (Phase == 0) {
            High = static_cast<uint8_t>(c);
          } else if (Phase == 1) {
            Low = static_cast<uint8_t>(c);
          } else if (!Bad) {
            // The pair counts: no two blanks began before this separator.
            const int high = detail::kHexValues[High], low = detail::kHexValues[Low];
            if (high < 0 || low < 0)
              Bad = true;
            else
              LineBytes += static_cast<char>(high << 4 | low);
          }
          Phase = Phase == 2 ? 0 : Phase + 1;
          if (Phase == 0 && c != ' ') {
            ++i;
            break;  // back to whole pairs
          }
        }
        break;
      }
      case TState::LineEnd: {  // up to CR LF
        if (Previous == '\r' && t[i] == '\n') {
          State = TState::Address;
          Previous = 0;
          ++i;
          break;
        }
        const void* cr = std::memchr(t + i, '\r', n - i);
        if (cr == nullptr) {
          Previous = t[n - 1];
          i = n;
          break;
        }
        i = static_cast<size_t>(static_cast<const char*>(cr) - t) + 1;
        Previous = '\r';
        break;
      }
      case TState::Stopped:
        i = n;
        break;
    }
  }
  // A line whose hexadecimal area never ends gives nothing.
  if (Last) LineBytes.clear();
  return n;
}

namespace {

bool IsBlank(char C) { return C == ' ' || C == '\t'; }

// Quoted() gives the start of a line for a message: printable ASCII as it is, any other
// byte as \xNN, at most 40 bytes.
std::string Quoted(const char* Text, size_t Length) {
  std::string out = "\"";
  for (size_t i = 0; i < Length && i < 40; ++i) {
    const auto c = static_cast<uint8_t>(Text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += detail::kHexDigits[c >> 4];
      out += detail::kHexDigits[c & 15];
    }
  }
  return out + (Length > 40 ? "...\"" : "\"");
}

// DoubleBlank() finds the first two blanks in a row in Text[From..Length), or Length.
size_t DoubleBlank(const char* Text, size_t From, size_t Length) {
  for (size_t i = From; i + 1 < Length; ++i)
    if (Text[i] == ' ' && Text[i + 1] == ' ') return i;
  return Length;
}

}  // namespace

// ReadLine() reads one line (without its line break) by the steps of DumpToData(); false
// when it cannot, with FStop telling why.
bool TDumpLineReader::ReadLine(const char* Text, size_t Length, std::string& Out) {
  auto stop = [&](std::string Why) {
    FStop = {Line, std::move(Why)};
    return false;
  };
  if (std::memchr(Text, '\r', Length) != nullptr)
    return stop("a carriage return inside the line (are its lines ended by CR alone?)");
  if (std::all_of(Text, Text + Length, IsBlank)) return true;
  const size_t gap = DoubleBlank(Text, 0, Length);
  if (gap == Length) return stop(Quoted(Text, Length) + " is no dump line");
  size_t area = gap + 2;
  while (area < Length && (Text[area] == ' ' || Text[area] == '-')) ++area;
  if (area == Length) return true;  // an address without bytes
  const size_t end = DoubleBlank(Text, area, Length);
  if (end == Length)
    return stop("the line ends inside its hexadecimal digits: " + Quoted(Text, Length));
  for (size_t k = area; k + 1 < end; k += 3) {
    const int high = detail::kHexValues[static_cast<uint8_t>(Text[k])];
    const int low = detail::kHexValues[static_cast<uint8_t>(Text[k + 1])];
    if (high < 0 || low < 0) return stop(Quoted(Text + k, 2) + " is no hexadecimal byte");
    Out += static_cast<char>(high << 4 | low);
  }
  return true;
}

size_t TDumpLineReader::Convert(const uint8_t* Data, size_t Length, bool Last, std::string& Out) {
  if (FStop.Line != 0) return Length;
  const auto* t = reinterpret_cast<const char*>(Data);
  size_t i = 0;
  while (i < Length) {
    // Lines as the dump writes them go the short way.
    Line += ReadDumpLines(t, i, Length, true, Out);
    if (i >= Length) break;
    const size_t look = std::min(Length - i, kLongestLine + 1);
    const auto* lineFeed = static_cast<const char*>(std::memchr(t + i, '\n', look));
    if (lineFeed == nullptr && look > kLongestLine) {
      FStop = {Line, "the line is longer than " + std::to_string(kLongestLine) + " bytes"};
      return Length;
    }
    if (lineFeed == nullptr && !Last) return i;  // the rest of the line comes later
    const size_t end = lineFeed != nullptr ? static_cast<size_t>(lineFeed - t) : Length;
    size_t content = end - i;
    if (content > 0 && t[i + content - 1] == '\r') --content;
    if (!ReadLine(t + i, content, Out)) return Length;
    ++Line;
    i = lineFeed != nullptr ? end + 1 : Length;
  }
  return i;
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
