// DumpFormats.h: hexadecimal dumps as people keep them, read back line by line: the
// lists' own (DataToDump(), TDumpWriter) and those of the common dump tools.
//
//   TDumpFormat  a line of it                                    written by
//   Karometto    "00000000  41 42 43 ...-...   ABC..."            DataToDump(), TDumpWriter
//   Xxd          "00000000: 4142 4344 ...  ABCD..."               xxd (any -c, -g, -u; -a)
//   Hexdump      "00000000  41 42 ... 48  49 ...  |AB...|"        hexdump -C, hd
//   OdHex        "000000 41 42 43 ...  >ABC...<"                   od -A x -t x1z (z or not)
//   Od           "0000000 41 42 43 ..."  (octal addresses)         od -t x1 (z or not)
//   Hex          "414243", "41 42 43", "0010: 41 42 43"            xxd -p; hexadecimal pairs
//
// Each line is read by itself and ends in LF or CR LF (the last one in nothing, too);
// blank lines are passed over. A line's address must be where the line before ended (the
// first line's sets the start; a Karometto line's bytes start at the column their place
// gives), so that a line lost, doubled or moved stops the reading, unless bytes are placed
// by address (TDumpPlacing::ByAddress): then a gap is filled with zero bytes and a line
// that goes back stops the reading. A line "*" (hexdump, od, xxd -a) stands for the line
// before, repeated up to the next line's address; a line with only an address (where
// hexdump and od end) must be where the bytes ended. The text column is not read, but
// where a format writes one character per byte its length must fit the bytes read, so
// that a dump of another layout (xxd -b, say) is refused rather than misread.
//
//   TDumpLineReader reader(TDumpFormat::Xxd);
//   std::string bytes;
//   reader.Write(XxdOutput, bytes);
//   reader.Finish(bytes);   // reader.Stop().Line == 0: every line was read
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "datalist/RunConverter.h"

namespace karometto {

enum class TDumpFormat { Karometto, Xxd, Hexdump, OdHex, Od, Hex };

// How addresses place the bytes: each line where the line before ended, or by address.
enum class TDumpPlacing { Checked, ByAddress };

// DumpFormatName() is the format's name as the tool takes it: "karometto", "xxd",
// "hexdump", "od-x", "od", "hex". DumpFormatNamed() gives the format of a name (also
// "hd" and "xxd-p"), or nothing.
const char* DumpFormatName(TDumpFormat Format);
std::optional<TDumpFormat> DumpFormatNamed(std::string_view Name);

// TDumpLineReader reads the lines of a dump of Format. A line it cannot read, or whose
// address is not where it must be, stops the reading: it takes the rest of the text
// without writing anything, and Stop() says where it stopped and why.
class TDumpLineReader : public TRunConverter {
 public:
  // The longest line read (Hex: kLongestHexLine); a longer one stops the reading.
  static constexpr size_t kLongestLine = 4096;
  static constexpr size_t kLongestHexLine = 1 << 20;

  // Flushed, when given, is called after each MiB of bytes that fill a gap or repeat a
  // line, so that the caller may take them out of the output.
  explicit TDumpLineReader(TDumpFormat Format = TDumpFormat::Karometto,
                           TDumpPlacing Placing = TDumpPlacing::Checked,
                           std::function<void()> Flushed = {})
      : Format(Format), Placing(Placing), Flushed(std::move(Flushed)) {}

  struct TStop {
    int64_t Line = 0;  // the line it stopped at, 1 for the first; 0 when it read all
    std::string Why;   // what it found there, e.g. "\"4G\" is no hexadecimal byte"
  };
  const TStop& Stop() const { return FStop; }

 protected:
  size_t Convert(const uint8_t* Data, size_t Length, bool Last, std::string& Out) override;

 private:
  bool ReadLine(std::string_view Text, bool Last, std::string& Out);
  bool Place(uint64_t Address, int Digits, std::string_view Bytes, std::string& Out);
  bool Fill(uint64_t Count, std::string_view Unit, std::string& Out);
  bool Stopped(std::string Why);
  std::string AddressText(uint64_t Address) const;

  TDumpFormat Format;
  TDumpPlacing Placing;
  std::function<void()> Flushed;
  int64_t Line = 1;          // the number of the line that the next byte belongs to
  bool Started = false;      // a line with an address came
  uint64_t Expected = 0;     // where the next line's bytes must start
  bool Repeating = false;    // a "*" came: the line before repeats up to the next address
  int64_t RepeatLine = 0;    // the line of that "*"
  std::string LineBefore;    // the bytes of the last line that held some
  std::string Scratch;       // the bytes of the line being read
  TStop FStop;
};

// DetectDumpFormat() tells the format of a dump from its first lines (at most eight of
// the whole lines in Start; with AtEnd, Start is the whole text and its last line counts
// even without a line break): the first format of the table above that reads them all.
// Nothing when none does, and when that format reads no bytes from them (addresses alone)
// while a later one reads bytes: "000000" is both od -A x of nothing and three bytes.
std::optional<TDumpFormat> DetectDumpFormat(std::string_view Start, bool AtEnd);

}  // namespace karometto
