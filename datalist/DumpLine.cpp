#include "DumpLine.h"

#include <cstring>

#include "datalist/TextOutput.h"

namespace karometto::detail {

bool FindDoubleBlank(const char* Text, size_t& At, size_t End, char& Previous) {
  for (; At < End; ++At) {
    if (Text[At] == ' ' && Previous == ' ') {
      Previous = 0;
      ++At;
      return true;
    }
    Previous = Text[At];
  }
  return false;
}

size_t SkipGap(const char* Text, size_t From, size_t End) {
  while (From < End && (Text[From] == ' ' || Text[From] == '-')) ++From;
  return From;
}

namespace {

// CountPair() appends the byte of the pair held in State, unless a pair went bad before;
// false when this pair is the first that goes bad.
bool CountPair(THexSteps& State, std::string& Bytes) {
  if (State.Bad) return true;
  const int high = kHexValues[State.High], low = kHexValues[State.Low];
  State.Bad = (high | low) < 0;
  if (!State.Bad) Bytes += static_cast<char>(high << 4 | low);
  return !State.Bad;
}

}  // namespace

size_t ReadHexSteps(const char* Text, size_t From, size_t End, THexSteps& State,
                    std::string& Bytes, bool& Ended) {
  Ended = false;
  size_t i = From;
  while (i < End) {
    // Whole steps first: where neither digit is a blank, no two blanks begin before the
    // separator, so the pair counts.
    char bytes[64];
    int count = 0;
    while (State.Phase == 0 && i + 3 <= End && Text[i] != ' ' && Text[i + 1] != ' ') {
      const int high = kHexValues[static_cast<uint8_t>(Text[i])];
      const int low = kHexValues[static_cast<uint8_t>(Text[i + 1])];
      if ((high | low) < 0 && !State.Bad) {
        State.Bad = true;
        State.BadAt = i;
      }
      if (!State.Bad) bytes[count++] = static_cast<char>(high << 4 | low);
      State.Previous = Text[i + 2];
      i += 3;
      if (count == 64) {
        Bytes.append(bytes, 64);
        count = 0;
      }
    }
    Bytes.append(bytes, static_cast<size_t>(count));
    // Then one character at a time, up to the next whole step.
    for (; i < End; ++i) {
      const char c = Text[i];
      if (c == ' ' && State.Previous == ' ') {
        State.Previous = 0;
        State.Phase = 0;
        Ended = true;
        return i + 1;
      }
      State.Previous = c;
      if (State.Phase == 0) {
        State.High = static_cast<uint8_t>(c);
      } else if (State.Phase == 1) {
        State.Low = static_cast<uint8_t>(c);
      } else {
        // The pair counts: no two blanks began before this separator.
        if (!CountPair(State, Bytes)) State.BadAt = i >= From + 2 ? i - 2 : From;
      }
      State.Phase = State.Phase == 2 ? 0 : State.Phase + 1;
      if (State.Phase == 0 && c != ' ') {
        ++i;
        break;  // back to whole steps
      }
    }
  }
  return End;
}

void EndHexSteps(THexSteps& State, std::string& Bytes) {
  if (State.Phase == 2) CountPair(State, Bytes);
  State.Phase = 0;
}

namespace {

// ReadDumpLine() reads the sixteen bytes of a line laid out as the writer writes it into
// Bytes and its address into Address; false for any other line.
bool ReadDumpLine(const char* t, char* Bytes, uint32_t& Address, bool Lf) {
  const auto value = [&](int At) { return kHexValues[static_cast<uint8_t>(t[At])]; };
  int32_t digits = 0;
  uint32_t address = 0;
  for (int k = 0; k < kAddressDigits; ++k) {
    digits |= value(k);
    address = address << 4 | static_cast<uint32_t>(value(k) & 15);
  }
  if (digits < 0 || t[kAddressDigits] != ' ' || t[kAddressDigits + 1] != ' ') return false;
  if (t[kCharArea - 2] != ' ' || t[kCharArea - 1] != ' ') return false;
  if (Lf ? t[kLineBreak] != '\n' : t[kLineBreak] != '\r' || t[kLineBreak + 1] != '\n')
    return false;
  if (std::memchr(t + kCharArea, '\r', kLineBreak - kCharArea) != nullptr ||
      std::memchr(t + kCharArea, '\n', kLineBreak - kCharArea) != nullptr)
    return false;
  int all = 0;
  for (int c = 0; c < kBytesPerLine; ++c) {
    const int high = value(HexPlace(c)), low = value(HexPlace(c) + 1);
    all |= high | low;
    Bytes[c] = static_cast<char>(high << 4 | low);
  }
  Address = address;
  return all >= 0;
}

}  // namespace

int64_t ReadDumpLines(const char* Text, size_t& At, size_t End, bool AnyLineEnd,
                      std::string& Out, uint64_t* Expected) {
  char bytes[4096];
  size_t count = 0;
  int64_t lines = 0;
  for (uint32_t address = 0;; ++lines) {
    size_t length = kDumpLineLength;
    if (At + kDumpLineLength <= End && ReadDumpLine(Text + At, bytes + count, address, false)) {
    } else if (AnyLineEnd && At + kDumpLineLength - 1 <= End &&
               ReadDumpLine(Text + At, bytes + count, address, true)) {
      length = kDumpLineLength - 1;
    } else {
      break;
    }
    if (Expected != nullptr) {
      if (address != static_cast<uint32_t>(*Expected)) break;
      *Expected = (*Expected == address ? *Expected : address) + kBytesPerLine;
    }
    At += length;
    count += kBytesPerLine;
    if (count == sizeof bytes) {
      Out.append(bytes, count);
      count = 0;
    }
  }
  Out.append(bytes, count);
  return lines;
}

}  // namespace karometto::detail
