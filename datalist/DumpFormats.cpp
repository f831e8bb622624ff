#include "datalist/DumpFormats.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "DumpLine.h"
#include "datalist/TextOutput.h"

namespace karometto {
namespace {

// ---- what a line says ----------------------------------------------------------------

// A line of a dump: bytes from an address (or without one), "*", or nothing. The bytes go
// into a string of the reader's.
struct TLine {
  enum TKind { Blank, Bytes, Repeat } Kind = Blank;
  bool HasAddress = false;
  uint64_t Address = 0;  // the address of the line's first byte
  int Digits = 0;        // how many digits the address was written with
};

// A reader of one format's line: it fills Line and Bytes, or gives Why it cannot, Bytes
// then holding the pairs before the fault.
using TLineParser = bool (*)(std::string_view Text, TLine& Line, std::string& Bytes,
                             std::string& Why);

bool IsBlank(char C) { return C == ' ' || C == '\t'; }
int HexValue(char C) { return detail::kHexValues[static_cast<uint8_t>(C)]; }

bool AllBlank(std::string_view Text) { return std::all_of(Text.begin(), Text.end(), IsBlank); }

std::string_view Trimmed(std::string_view Text) {
  while (!Text.empty() && IsBlank(Text.front())) Text.remove_prefix(1);
  while (!Text.empty() && IsBlank(Text.back())) Text.remove_suffix(1);
  return Text;
}

// Quoted() gives part of a line for a message: printable ASCII as it is, any other byte as
// \xNN, at most 40 bytes.
std::string Quoted(std::string_view Text) {
  std::string out = "\"";
  for (size_t i = 0; i < Text.size() && i < 40; ++i) {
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
  return out + (Text.size() > 40 ? "...\"" : "\"");
}

// ReadNumber() reads the digits of Radix (8 or 16) at the start of Text into Value and
// returns how many there were; 0 when there are none or too many for 64 bits.
size_t ReadNumber(std::string_view Text, int Radix, uint64_t& Value) {
  Value = 0;
  size_t n = 0;
  for (; n < Text.size(); ++n) {
    const int digit = HexValue(Text[n]);
    if (digit < 0 || digit >= Radix) break;
    if (Value > (UINT64_MAX >> (Radix == 8 ? 3 : 4))) return 0;
    Value = Value * static_cast<uint64_t>(Radix) + static_cast<uint64_t>(digit);
  }
  return n;
}

// ReadPair() reads the two hexadecimal digits at Text[At] into Bytes; false with Why.
bool ReadPair(std::string_view Text, size_t At, std::string& Bytes, std::string& Why) {
  const int high = At < Text.size() ? HexValue(Text[At]) : -1;
  const int low = At + 1 < Text.size() ? HexValue(Text[At + 1]) : -1;
  if (high < 0 || low < 0) {
    Why = Quoted(Text.substr(At, 2)) + " is no hexadecimal byte";
    return false;
  }
  Bytes += static_cast<char>(high << 4 | low);
  return true;
}

// ColumnShows() tells whether each character of Column is what xxd, hexdump -C and od -z
// show for its byte: a printable ASCII byte itself, any other byte "."; a byte from 0x80
// on may also stand as itself, as a locale of single-byte characters prints it. Without
// branches: on binary bytes they would be guessed wrong half the time.
constexpr auto kShownAs = [] {
  std::array<uint8_t, 256> shown{};
  for (int b = 0; b < 256; ++b) shown[b] = static_cast<uint8_t>(b >= 0x20 && b < 0x7F ? b : '.');
  return shown;
}();

bool ColumnShows(std::string_view Column, std::string_view Bytes) {
  bool all = true;
  for (size_t i = 0; i < Bytes.size(); ++i) {
    const auto byte = static_cast<uint8_t>(Bytes[i]);
    const auto c = static_cast<uint8_t>(Column[i]);
    all &= (c == kShownAs[byte]) | ((c == byte) & (byte >= 0x80));
  }
  return all;
}

// TextColumnFits() checks what follows the hexadecimal area of a format that writes one
// character per byte: nothing (the column cut off), or two blanks or more, then the Count
// characters to the end of the line, between the two Marks where the format has them, each
// showing its byte, so that digits in another order (xxd -e) are not taken for the bytes.
bool TextColumnFits(std::string_view Rest, std::string& Bytes, std::string_view Marks,
                    std::string& Why) {
  if (AllBlank(Rest)) return true;
  const size_t Count = Bytes.size();
  const size_t text = Count + Marks.size();
  if (Rest.size() >= text + 2 && AllBlank(Rest.substr(0, Rest.size() - text))) {
    std::string_view column = Rest.substr(Rest.size() - text);
    if (Marks.empty() || (column.front() == Marks[0] && column.back() == Marks[1])) {
      if (!Marks.empty()) column = column.substr(1, Count);
      if (ColumnShows(column, Bytes)) return true;
      Why = "the text " + Quoted(column) +
            " does not show the bytes of the line (a dump of another layout, such as xxd -e?)";
      Bytes.clear();
      return false;
    }
  }
  Why = "the text " + Quoted(Trimmed(Rest)) + " does not fit the " + std::to_string(Count) +
        (Count == 1 ? " byte" : " bytes") + " of the line (a dump of another layout?)";
  Bytes.clear();  // the line is not of this format: none of its bytes count
  return false;
}

// ---- one reader per format -------------------------------------------------------------

// The lists' dump: the address up to the first two blanks, then blanks and "-", then steps
// of three characters up to the next two blanks or the line's end (DumpLine.h). The first
// pair's place gives its column, the column the address of its byte.
bool ParseKarometto(std::string_view Text, TLine& Line, std::string& Bytes, std::string& Why) {
  if (AllBlank(Text)) return true;
  const char* t = Text.data();
  size_t at = 0;
  char previous = 0;
  uint64_t address = 0;
  if (!detail::FindDoubleBlank(t, at, Text.size(), previous) ||
      ReadNumber(Text, 16, address) != at - 2 || at == 2) {
    Why = Quoted(Text) + " is no dump line";
    return false;
  }
  const int digits = static_cast<int>(at - 2);
  Line = {TLine::Bytes, true, address, digits};
  const size_t area = detail::SkipGap(t, at, Text.size());
  if (area == Text.size()) return true;  // an address without bytes
  const size_t offset = area - static_cast<size_t>(detail::HexPlace(0, digits));
  if (offset % detail::kColumnWidth != 0 || offset / detail::kColumnWidth >= detail::kBytesPerLine) {
    Why = "the first pair of " + Quoted(Text) + " stands in no column";
    return false;
  }
  const size_t column = offset / detail::kColumnWidth;
  Line.Address += column;
  detail::THexSteps steps;
  bool ended = false;
  const size_t end = detail::ReadHexSteps(t, area, Text.size(), steps, Bytes, ended);
  if (!ended && steps.Phase == 1 && !steps.Bad) {
    Why = "the line ends inside its hexadecimal digits: " + Quoted(Text);
    return false;
  }
  if (!ended) detail::EndHexSteps(steps, Bytes);
  if (steps.Bad) {
    Why = Quoted(Text.substr(steps.BadAt, 2)) + " is no hexadecimal byte";
    return false;
  }
  // Blanks stand between the digits and the characters.
  const size_t characters = static_cast<size_t>(detail::HexPlace(detail::kBytesPerLine, digits)) + 1;
  if (ended && end < characters && !AllBlank(Text.substr(end, characters - end))) {
    Why = Quoted(Trimmed(Text.substr(end, characters - end))) +
          " follows the hexadecimal digits, before the characters (the dump of another tool?)";
    Bytes.clear();
    return false;
  }
  if (column + Bytes.size() > detail::kBytesPerLine) {
    Why = "more than 16 bytes on the line " + Quoted(Text);
    return false;
  }
  return true;
}

// xxd: "ADDRESS:", then groups of digit pairs, each after one blank, up to two blanks;
// then the text, one character per byte.
bool ParseXxd(std::string_view Text, TLine& Line, std::string& Bytes, std::string& Why) {
  if (AllBlank(Text)) return true;
  if (Trimmed(Text) == "*") {
    Line.Kind = TLine::Repeat;
    return true;
  }
  uint64_t address = 0;
  const size_t digits = ReadNumber(Text, 16, address);
  if (digits == 0 || digits >= Text.size() || Text[digits] != ':') {
    Why = Quoted(Text) + " is no xxd line";
    return false;
  }
  Line = {TLine::Bytes, true, address, static_cast<int>(digits)};
  size_t at = digits + 1;
  while (at + 1 < Text.size() && Text[at] == ' ' && Text[at + 1] != ' ') {
    size_t group = at + 1;
    while (group < Text.size() && Text[group] != ' ') {
      if (!ReadPair(Text, group, Bytes, Why)) return false;
      group += 2;
    }
    at = group;
  }
  return TextColumnFits(Text.substr(at), Bytes, "", Why);
}

// hexdump -C: the address, two blanks, up to sixteen pairs in their places (an extra blank
// after the eighth), then the text between "|" and "|". The end's address stands alone.
bool ParseHexdump(std::string_view Text, TLine& Line, std::string& Bytes, std::string& Why) {
  if (AllBlank(Text)) return true;
  if (Trimmed(Text) == "*") {
    Line.Kind = TLine::Repeat;
    return true;
  }
  uint64_t address = 0;
  const size_t digits = ReadNumber(Text, 16, address);
  Line = {TLine::Bytes, true, address, static_cast<int>(digits)};
  // Where the dump ends; hexdump writes its addresses with eight digits or more.
  if (digits >= 8 && AllBlank(Text.substr(digits))) return true;
  if (digits == 0 || Text.substr(digits, 2) != "  ") {
    Why = Quoted(Text) + " is no hexdump -C line";
    return false;
  }
  size_t at = digits + 2;
  for (int k = 0; k < 16; ++k) {
    const size_t place = digits + 2 + 3 * static_cast<size_t>(k) + (k >= 8 ? 1 : 0);
    if (place >= Text.size() || Text[place] == ' ') break;
    if (!ReadPair(Text, place, Bytes, Why)) return false;
    at = place + 2;
    if (at < Text.size() && Text[at] != ' ') {
      Why = Quoted(Text) + " is no hexdump -C line";
      Bytes.clear();
      return false;
    }
  }
  return TextColumnFits(Text.substr(at), Bytes, "||", Why);
}

// od -t x1: the address in octal (OdHex: hexadecimal), then pairs, each after one blank;
// with z, the text between ">" and "<". The end's address stands alone.
template <int Radix>
bool ParseOd(std::string_view Text, TLine& Line, std::string& Bytes, std::string& Why) {
  if (AllBlank(Text)) return true;
  if (Trimmed(Text) == "*") {
    Line.Kind = TLine::Repeat;
    return true;
  }
  uint64_t address = 0;
  const size_t digits = ReadNumber(Text, Radix, address);
  Line = {TLine::Bytes, true, address, static_cast<int>(digits)};
  constexpr size_t kLeast = Radix == 8 ? 7 : 6;  // od pads its addresses to these
  if (digits < kLeast || (digits < Text.size() && Text[digits] != ' ')) {
    Why = Quoted(Text) + " is no line of od -A " + (Radix == 8 ? "o" : "x") + " -t x1";
    return false;
  }
  size_t at = digits;
  while (at + 1 < Text.size() && Text[at] == ' ' && Text[at + 1] != ' ') {
    if (!ReadPair(Text, at + 1, Bytes, Why)) return false;
    at += 3;
    if (at < Text.size() && Text[at] != ' ') {
      Why = Quoted(Text) + " is no line of od -A " + (Radix == 8 ? "o" : "x") + " -t x1";
      Bytes.clear();
      return false;
    }
  }
  return TextColumnFits(Text.substr(std::min(at, Text.size())), Bytes, "><", Why);
}

// Plain pairs: an optional "OFFSET:" (hexadecimal, "0x" or not), then digit pairs, blanks
// between the pairs or not.
bool ParseHex(std::string_view Text, TLine& Line, std::string& Bytes, std::string& Why) {
  if (AllBlank(Text)) return true;
  Line.Kind = TLine::Bytes;
  size_t at = 0;
  while (at < Text.size() && IsBlank(Text[at])) ++at;
  const size_t colon = Text.find(':', at);
  if (colon != std::string_view::npos) {
    std::string_view offset = Text.substr(at, colon - at);
    if (offset.starts_with("0x") || offset.starts_with("0X")) offset.remove_prefix(2);
    uint64_t address = 0;
    if (offset.empty() || ReadNumber(offset, 16, address) != offset.size()) {
      Why = Quoted(Text) + " is no line of hexadecimal pairs";
      return false;
    }
    Line.HasAddress = true;
    Line.Address = address;
    Line.Digits = static_cast<int>(offset.size());
    at = colon + 1;
  }
  while (at < Text.size()) {
    if (IsBlank(Text[at])) {
      ++at;
      continue;
    }
    if (at + 1 >= Text.size() || IsBlank(Text[at + 1])) {
      Why = "the digit " + Quoted(Text.substr(at, 1)) + " has no partner";
      return false;
    }
    if (!ReadPair(Text, at, Bytes, Why)) return false;
    at += 2;
  }
  return true;
}

TLineParser ParserOf(TDumpFormat Format) {
  switch (Format) {
    case TDumpFormat::Karometto: return ParseKarometto;
    case TDumpFormat::Xxd: return ParseXxd;
    case TDumpFormat::Hexdump: return ParseHexdump;
    case TDumpFormat::OdHex: return ParseOd<16>;
    case TDumpFormat::Od: return ParseOd<8>;
    case TDumpFormat::Hex: return ParseHex;
  }
  return ParseHex;
}

// ---- the short way for the usual lines ---------------------------------------------------

// xxd's usual line: "%08x:", eight groups of four digits each after a blank, two blanks,
// sixteen characters, LF: 68 bytes.
constexpr size_t kXxdLineLength = 68;

// ReadXxdLine() reads a usual xxd line into Bytes and its address into Address; false for
// any other line.
bool ReadXxdLine(const char* t, char* Bytes, uint32_t& Address) {
  int all = 0;
  uint32_t address = 0;
  for (int k = 0; k < 8; ++k) {
    const int digit = HexValue(t[k]);
    all |= digit;
    address = address << 4 | static_cast<uint32_t>(digit & 15);
  }
  if (t[8] != ':' || t[49] != ' ' || t[50] != ' ' || t[67] != '\n') return false;
  for (int g = 0; g < 8; ++g) {
    const char* group = t + 9 + 5 * g;
    if (group[0] != ' ') return false;
    const int a = HexValue(group[1]), b = HexValue(group[2]);
    const int c = HexValue(group[3]), d = HexValue(group[4]);
    all |= a | b | c | d;
    Bytes[2 * g] = static_cast<char>(a << 4 | b);
    Bytes[2 * g + 1] = static_cast<char>(c << 4 | d);
  }
  // The text shows each byte (so it holds no line break): digits in another order are
  // another layout.
  if (all < 0 || !ColumnShows(std::string_view(t + 51, 16), std::string_view(Bytes, 16)))
    return false;
  Address = address;
  return true;
}

// ReadXxdLines() reads usual xxd lines from Text + At on while each is at *Expected, as
// ReadDumpLines() reads the lists' usual lines.
int64_t ReadXxdLines(const char* Text, size_t& At, size_t End, std::string& Out, uint64_t& Expected) {
  char bytes[4096];
  size_t count = 0;
  int64_t lines = 0;
  uint32_t address = 0;
  while (At + kXxdLineLength <= End && Expected < UINT32_MAX - 16 &&
         ReadXxdLine(Text + At, bytes + count, address) && address == Expected) {
    At += kXxdLineLength;
    Expected += 16;
    ++lines;
    count += 16;
    if (count == sizeof bytes) {
      Out.append(bytes, count);
      count = 0;
    }
  }
  Out.append(bytes, count);
  return lines;
}

constexpr std::array<TDumpFormat, 6> kFormats = {TDumpFormat::Karometto, TDumpFormat::Xxd,
                                                 TDumpFormat::Hexdump, TDumpFormat::OdHex,
                                                 TDumpFormat::Od, TDumpFormat::Hex};

}  // namespace

const char* DumpFormatName(TDumpFormat Format) {
  switch (Format) {
    case TDumpFormat::Karometto: return "karometto";
    case TDumpFormat::Xxd: return "xxd";
    case TDumpFormat::Hexdump: return "hexdump";
    case TDumpFormat::OdHex: return "od-x";
    case TDumpFormat::Od: return "od";
    case TDumpFormat::Hex: return "hex";
  }
  return "hex";
}

std::optional<TDumpFormat> DumpFormatNamed(std::string_view Name) {
  for (const TDumpFormat format : kFormats)
    if (Name == DumpFormatName(format)) return format;
  if (Name == "hd") return TDumpFormat::Hexdump;
  if (Name == "xxd-p") return TDumpFormat::Hex;
  return std::nullopt;
}

// ---- the reader ----------------------------------------------------------------------------

size_t TDumpLineReader::Convert(const uint8_t* Data, size_t Length, bool Last, std::string& Out) {
  if (FStop.Line != 0) return Length;
  const auto* t = reinterpret_cast<const char*>(Data);
  const size_t longest = Format == TDumpFormat::Hex ? kLongestHexLine : kLongestLine;
  size_t i = 0;
  while (i < Length) {
    // The usual lines go the short way, once the first line has set the addresses.
    if (Started && !Repeating) {
      const size_t from = i;
      if (Format == TDumpFormat::Karometto)
        Line += detail::ReadDumpLines(t, i, Length, true, Out, &Expected);
      else if (Format == TDumpFormat::Xxd)
        Line += ReadXxdLines(t, i, Length, Out, Expected);
      if (i != from) LineBefore.assign(Out, Out.size() - detail::kBytesPerLine);
      if (i >= Length) break;
    }
    const size_t look = std::min(Length - i, longest + 1);
    const auto* lineFeed = static_cast<const char*>(std::memchr(t + i, '\n', look));
    if (lineFeed == nullptr && look > longest) {
      Stopped("the line is longer than " + std::to_string(longest) + " bytes");
      return Length;
    }
    if (lineFeed == nullptr && !Last) return i;  // the rest of the line comes later
    const size_t end = lineFeed != nullptr ? static_cast<size_t>(lineFeed - t) : Length;
    size_t content = end - i;
    if (content > 0 && t[i + content - 1] == '\r') --content;
    if (!ReadLine({t + i, content}, Last, Out)) return Length;
    ++Line;
    i = lineFeed != nullptr ? end + 1 : Length;
  }
  if (Last && Repeating && FStop.Line == 0) {
    Line = RepeatLine;
    Stopped("the dump ends with \"*\", without the address where the repetition ends");
  }
  return i;
}

// ReadLine() reads one line (without its line break); false once the reading stopped.
bool TDumpLineReader::ReadLine(std::string_view Text, bool, std::string& Out) {
  if (Text.find('\r') != std::string_view::npos)
    return Stopped("a carriage return inside the line (are its lines ended by CR alone?)");
  TLine line;
  Scratch.clear();
  std::string why;
  if (!ParserOf(Format)(Text, line, Scratch, why)) {
    // The pairs read before the fault count.
    if (line.HasAddress && !Scratch.empty())
      Place(line.Address, line.Digits, Scratch, Out);
    else if (!Repeating)
      Out += Scratch;
    return FStop.Line != 0 ? false : Stopped(std::move(why));
  }
  switch (line.Kind) {
    case TLine::Blank:
      return true;
    case TLine::Repeat:
      if (LineBefore.empty()) return Stopped("\"*\" repeats no line before it");
      Repeating = true;
      RepeatLine = Line;
      return true;
    case TLine::Bytes:
      break;
  }
  if (line.HasAddress) return Place(line.Address, line.Digits, Scratch, Out);
  if (Repeating) return Stopped("\"*\" is followed by a line without an address");
  Out += Scratch;
  Expected += Scratch.size();
  if (!Scratch.empty()) LineBefore = Scratch;
  return true;
}

// Place() puts the bytes of a line at Address, after what a "*" before it repeats.
bool TDumpLineReader::Place(uint64_t Address, int Digits, std::string_view Bytes, std::string& Out) {
  if (!Started) {
    Started = true;
    Expected = Address;
  }
  if (Repeating) {
    Repeating = false;
    if (Address < Expected || (Address - Expected) % LineBefore.size() != 0)
      return Stopped("\"*\" repeats a line of " + std::to_string(LineBefore.size()) +
                     " bytes from " + AddressText(Expected) + ", which does not end at " +
                     AddressText(Address));
    if (!Fill(Address - Expected, LineBefore, Out)) return false;
    Expected = Address;
  }
  // The lists' dumps start again at 0 past 32 bits.
  const bool wrapped = Format == TDumpFormat::Karometto && Digits == detail::kAddressDigits &&
                       Expected > UINT32_MAX && Address == (Expected & UINT32_MAX);
  if (Address != Expected && !wrapped) {
    if (Placing == TDumpPlacing::Checked)
      return Stopped("the address is " + AddressText(Address) + ", but the line before ended at " +
                     AddressText(Expected));
    if (Address < Expected)
      return Stopped("the address " + AddressText(Address) + " goes back before " +
                     AddressText(Expected) + ", where the line before ended");
    if (!Fill(Address - Expected, std::string_view("\0", 1), Out)) return false;
  }
  Out += Bytes;
  Expected = Address + Bytes.size();
  if (!Bytes.empty()) LineBefore = Bytes;
  return true;
}

// Fill() appends Count bytes made of Unit over and over (Count is a multiple of its size).
bool TDumpLineReader::Fill(uint64_t Count, std::string_view Unit, std::string& Out) {
  const size_t step = std::max<size_t>((1 << 20) / Unit.size(), 1) * Unit.size();
  for (uint64_t left = Count; left > 0;) {
    const auto n = static_cast<size_t>(std::min<uint64_t>(left, step));
    if (Unit.size() == 1)
      Out.append(n, Unit[0]);
    else
      for (size_t k = 0; k < n / Unit.size(); ++k) Out += Unit;
    left -= n;
    if (Flushed && n == step) Flushed();
  }
  return true;
}

bool TDumpLineReader::Stopped(std::string Why) {
  FStop = {Line, std::move(Why)};
  return false;
}

// AddressText() writes an address as the format's own lines do.
std::string TDumpLineReader::AddressText(uint64_t Address) const {
  const int radix = Format == TDumpFormat::Od ? 8 : 16;
  const int width = Format == TDumpFormat::Od ? 7 : Format == TDumpFormat::OdHex ? 6 : 8;
  std::string digits;
  for (uint64_t rest = Address; rest != 0 || static_cast<int>(digits.size()) < width;
       rest /= static_cast<uint64_t>(radix))
    digits.insert(digits.begin(), "0123456789abcdef"[rest % static_cast<uint64_t>(radix)]);
  return digits + (radix == 8 ? " (octal)" : "");
}

std::optional<TDumpFormat> DetectDumpFormat(std::string_view Start, bool AtEnd) {
  // The first eight lines that are not blank, whole.
  size_t end = 0;
  int lines = 0;
  while (lines < 8 && end < Start.size()) {
    size_t lineEnd = Start.find('\n', end);
    if (lineEnd == std::string_view::npos) {
      if (!AtEnd) break;
      lineEnd = Start.size();
    }
    std::string_view line = Start.substr(end, lineEnd - end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!AllBlank(line)) ++lines;
    end = std::min(lineEnd + 1, Start.size());
  }
  if (lines == 0) return std::nullopt;
  const std::string_view sample = Start.substr(0, end);
  // The first format that reads them; but lines that it takes for addresses alone, and a
  // later format for bytes, are no dump that can be told.
  std::optional<TDumpFormat> first;
  for (const TDumpFormat format : kFormats) {
    TDumpLineReader reader(format);
    std::string bytes;
    reader.Write(reinterpret_cast<const uint8_t*>(sample.data()), sample.size(), bytes);
    reader.Finish(bytes);
    if (reader.Stop().Line != 0) continue;
    if (first && !bytes.empty()) return std::nullopt;
    if (!bytes.empty()) return format;
    if (!first) first = format;
  }
  return first;
}

}  // namespace karometto
