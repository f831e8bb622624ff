// Reads the input as a dump with DumpToData, and dumps the input as a block.
//
// input := start-address:int32le block
// The dump of the block at that address has whole 78-byte lines, the addresses counting
// from the address's line, and DumpToData reads it back to the block. A limited dump is the
// start of the full one, and the block dumped as two joined blocks is dumped alike.
//
// The readers of each dump format (DumpFormats.h) read the input as a dump of theirs, in
// pieces as at once, never writing more than a byte per two characters unless they fill
// gaps, and detection takes a format that reads what it was given.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "FuzzSupport.h"
#include "datalist/DataList.h"
#include "datalist/Dump.h"
#include "datalist/DumpFormats.h"

using namespace karometto;
using namespace karometto::fuzz;

namespace {

std::string Read(const std::string& Dump) {
  TDataBlock block = DumpToData(Dump);
  Require((block.Data == nullptr) == (block.Size == 0), "an empty result is {nullptr, 0}");
  std::string bytes = BytesOf(block);
  FreeData(block);
  return bytes;
}

std::string Hex8(uint32_t Value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out(8, '0');
  for (int i = 7; i >= 0; --i, Value >>= 4) out[static_cast<size_t>(i)] = kDigits[Value & 15];
  return out;
}

void CheckLines(const std::string& Dump, uint32_t Start, size_t Bytes) {
  const size_t lines = (Start % 16 + Bytes + 15) / 16;
  Require(Dump.size() == lines * kDumpLineLength, "a dump has one line per sixteen addresses");
  for (size_t k = 0; k < lines; ++k) {
    const std::string_view line = std::string_view(Dump).substr(k * kDumpLineLength, kDumpLineLength);
    Require(line.substr(76) == "\r\n", "every dump line ends with CR LF");
    const uint32_t address = Start - Start % 16 + static_cast<uint32_t>(16 * k);
    Require(line.substr(0, 10) == Hex8(address) + "  ", "every line starts with its address");
  }
}

// ReadAs() reads Text as a dump of Format, in pieces of Piece bytes.
std::string ReadAs(const std::string& Text, TDumpFormat Format, size_t Piece, int64_t& Stop) {
  TDumpLineReader reader(Format);
  std::string out;
  for (size_t at = 0; at < Text.size(); at += Piece) reader.Write(Text.substr(at, Piece), out);
  reader.Finish(out);
  Stop = reader.Stop().Line;
  return out;
}

void CheckFormats(const std::string& Text, size_t Piece) {
  for (const TDumpFormat format : {TDumpFormat::Karometto, TDumpFormat::Xxd, TDumpFormat::Hexdump,
                                   TDumpFormat::OdHex, TDumpFormat::Od, TDumpFormat::Hex}) {
    int64_t stop = 0, stopWhole = 0;
    const std::string pieces = ReadAs(Text, format, Piece, stop);
    const std::string whole = ReadAs(Text, format, Text.size() + 1, stopWhole);
    Require(pieces == whole && stop == stopWhole, "a dump format read in pieces as at once");
    // Without "*" no line repeats, so at most a byte per two characters comes out.
    if (Text.find('*') == std::string::npos)
      Require(whole.size() <= Text.size() / 2, "a dump holds at most a byte per two characters");
  }
  if (const auto format = DetectDumpFormat(Text, true)) {
    int64_t stop = 0;
    const size_t sample = std::min(Text.size(), Text.find('\n') == std::string::npos ? Text.size() : Text.find('\n') + 1);
    ReadAs(Text.substr(0, sample), *format, 64, stop);
    Require(stop == 0, "the detected format reads the first line");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string input(reinterpret_cast<const char*>(Data), Size);
  const std::string read = Read(input);
  Require(read.size() <= Size / 3 + 1, "a dump holds at most one byte per three characters");
  CheckFormats(input, 1 + Size % 13);

  if (Size < 4) return 0;
  const int32_t start = Int32At({Data, Size}, 0);
  const std::string bytes = input.substr(4);
  const TDataBlock block = BlockOf(bytes);
  const std::string dump = DataToDump(block, start);
  if (bytes.empty()) {
    Require(dump.empty(), "an empty block gives an empty dump");
    return 0;
  }
  CheckLines(dump, static_cast<uint32_t>(start), bytes.size());
  Require(Read(dump) == bytes, "DumpToData(DataToDump(block)) gives the block back");
  int64_t stop = 0;
  Require(ReadAs(dump, TDumpFormat::Karometto, 1 + Size % 61, stop) == bytes && stop == 0,
          "the line reader reads the dump back");

  const size_t limit = Data[0] * size_t{7};
  Require(DataToDump(block, start, limit) == dump.substr(0, std::min(limit, dump.size())),
          "a limited dump is the start of the full one");

  const size_t cut = static_cast<uint32_t>(start) % (bytes.size() + 1);
  const std::array<TDataBlock, 2> halves = {TDataBlock{block.Data, static_cast<int32_t>(cut)},
                                            TDataBlock{block.Data + cut, block.Size - static_cast<int32_t>(cut)}};
  Require(DataArrayToDump(halves, start) == dump, "the joined blocks are dumped as one run");
  Require(DataArrayToDump(halves, start, limit) == dump.substr(0, std::min(limit, dump.size())),
          "a limited dump of joined blocks is the start of the full one");
  return 0;
}
