// Feeds the input to every piece-wise converter cut into pieces at places the input's
// first bytes choose, and checks the output against the whole-block conversion worked out
// in plain C++ (the converters themselves run under a kernel table that those bytes choose
// among the ones the processor can run).
//
// Input: cuts:2 bytes, then the bytes to convert. The first two bytes choose the piece
// lengths (1 to 64 bytes, or the rest at once), the kernel table and the dump's start
// address.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "datalist/ByteClasses.h"
#include "datalist/ByteSearch.h"
#include "datalist/ByteTyper.h"
#include "datalist/Dump.h"
#include "datalist/DumpFormats.h"
#include "datalist/Notation.h"
#include "platform/KernelTable.h"

using namespace karometto;
using namespace karometto::fuzz;

namespace {

std::string Taken(TDataBlock Block) {
  std::string bytes(View(Block));
  FreeData(Block);
  return bytes;
}

// Piecewise() feeds Bytes to Converter in pieces whose lengths come from Seed.
std::string Piecewise(TRunConverter& Converter, const std::string& Bytes, uint32_t Seed) {
  std::string out;
  size_t at = 0;
  while (at < Bytes.size()) {
    Seed = Seed * 1103515245u + 12345u;
    const size_t length = (Seed >> 16) % 8 == 0 ? Bytes.size() : 1 + (Seed >> 16) % 64;
    const size_t piece = std::min(length, Bytes.size() - at);
    Converter.Write(reinterpret_cast<const uint8_t*>(Bytes.data()) + at, piece, out);
    at += piece;
  }
  Converter.Finish(out);
  return out;
}

// WithLineFeeds() ends every line of a dump in LF alone.
std::string WithLineFeeds(const std::string& Dump) {
  std::string out;
  for (size_t i = 0; i < Dump.size(); ++i)
    if (!(Dump[i] == '\r' && i + 1 < Dump.size() && Dump[i + 1] == '\n')) out += Dump[i];
  return out;
}

// Matches() finds Pattern in Bytes the plain way: at every position that the byte typer
// does not call the second byte of a character, going on behind each match.
std::vector<int64_t> Matches(const std::string& Bytes, const std::string& Pattern) {
  std::vector<bool> trail(Bytes.size());
  detail::TByteTyper typer;
  detail::TypeRun(typer, reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size(), -1,
                  [&](const detail::TTypeMasks& Masks, size_t Offset, int Count) {
                    for (int i = 0; i < Count; ++i) trail[Offset + i] = (Masks.Trail >> i) & 1;
                    return true;
                  });
  std::vector<int64_t> found;
  for (size_t i = 0; !Pattern.empty() && i + Pattern.size() <= Bytes.size();) {
    if (!trail[i] && Bytes.compare(i, Pattern.size(), Pattern) == 0) {
      found.push_back(static_cast<int64_t>(i));
      i += Pattern.size();
    } else {
      ++i;
    }
  }
  return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 2) return 0;
  const uint32_t seed = Data[0] | uint32_t{Data[1]} << 8;
  const std::string bytes(reinterpret_cast<const char*>(Data) + 2, Size - 2);
  const TDataBlock block = BlockOf(bytes);
  const auto address = static_cast<int32_t>(seed * 2654435761u);

  static const std::vector<detail::TNamedKernelTable> kernels = detail::RunnableKernelTables();
  detail::UseKernels(kernels.front().Table);  // plain C++
  const bool runForm = ContainsBinaryOrControl(block.Data, block.Size, false);
  const bool runFormControl = ContainsBinaryOrControl(block.Data, block.Size, true);
  const std::string text = DataToText(block, false), textControl = DataToText(block, true);
  const std::string plain = DataToPlainText(block), dots = DataToDotText(block);
  const std::string dump = DataToDump(block, address);
  const std::string decoded = Taken(TextToData(bytes, true));
  const std::string lossless = DataToLosslessText(block, seed & 2);
  const std::string undumped = Taken(DumpToData(bytes));
  detail::UseKernels(kernels[kernels.size() > 1 ? 1 + seed % (kernels.size() - 1) : 0].Table);

  TRunByteFinder finder(false), finderControl(true);
  Piecewise(finder, bytes, seed);
  Piecewise(finderControl, bytes, seed + 1);
  Require(finder.Found() == runForm, "the finder decides the form as DataToText");
  Require(finderControl.Found() == runFormControl, "the finder with the option likewise");

  TTextWriter textWriter(false, runForm), controlWriter(true, runFormControl);
  Require(Piecewise(textWriter, bytes, seed) == text, "text in pieces");
  Require(Piecewise(controlWriter, bytes, seed + 2) == textControl, "text with the option in pieces");
  TPlainTextWriter plainWriter;
  Require(Piecewise(plainWriter, bytes, seed + 3) == plain, "plain text in pieces");
  TDotTextWriter dotWriter;
  Require(Piecewise(dotWriter, bytes, seed + 4) == dots, "dotted text in pieces");
  TDumpWriter dumpWriter(address);
  Require(Piecewise(dumpWriter, bytes, seed + 5) == dump, "dump in pieces");
  TDumpReader dumpReader;
  Require(Piecewise(dumpReader, bytes, seed + 6) == undumped, "dump read in pieces");
  TTextReader textReader;
  const std::string read = Piecewise(textReader, bytes, seed + 7);
  Require(textReader.WellFormed() ? read == decoded : decoded == bytes,
          "notation read in pieces, or taken literally when not well-formed");
  TBlockTextWriter losslessWriter(seed & 2, TTextForm::Lossless);
  Require(Piecewise(losslessWriter, bytes, seed + 12) == lossless, "lossless text in pieces");
  TBlockTextWriter listWriter(false, TTextForm::List);
  Require(Piecewise(listWriter, bytes, seed + 13) == text, "the lists' text, its form chosen in pieces");
  TTextToDataReader toData;
  Require(Piecewise(toData, bytes, seed + 14) == decoded, "TextToData in pieces");

  // The reader of whole lines: the same in pieces, and dumps read back whatever ends
  // their lines.
  TDumpLineReader lines, linesWhole;
  const std::string byLines = Piecewise(lines, bytes, seed + 8);
  std::string whole;
  linesWhole.Write(bytes, whole);
  linesWhole.Finish(whole);
  Require(byLines == whole && lines.Stop().Line == linesWhole.Stop().Line,
          "dump lines read in pieces");
  TDumpLineReader crLf, lineFeeds;
  Require(Piecewise(crLf, dump, seed) == bytes && crLf.Stop().Line == 0, "a dump read by lines");
  Require(Piecewise(lineFeeds, WithLineFeeds(dump), seed + 9) == bytes && lineFeeds.Stop().Line == 0,
          "a dump with LF line ends read by lines");
  TDumpWriter wide(uint64_t{0xFFFFFF00} + seed, TDumpAddresses::Widen);
  std::string wideWhole;
  TDumpWriter wideOnce(uint64_t{0xFFFFFF00} + seed, TDumpAddresses::Widen);
  wideOnce.Write(bytes, wideWhole);
  wideOnce.Finish(wideWhole);
  Require(Piecewise(wide, bytes, seed + 10) == wideWhole, "a widening dump in pieces");
  TDumpLineReader wideLines;
  Require(Piecewise(wideLines, wideWhole, seed + 11) == bytes, "a widened dump read by lines");
  TTextReader textOnce;
  std::string ignored;
  textOnce.Write(bytes, ignored);
  textOnce.Finish(ignored);
  Require(textReader.EndsInRun() == textOnce.EndsInRun() &&
              (!textOnce.EndsInRun() || textReader.OpenedAt() == textOnce.OpenedAt()),
          "a notation cut inside a run is told in pieces as at once");

  // The search, its pattern taken from the input, its block read in pieces.
  const size_t length = 1 + seed % 4, from = bytes.empty() ? 0 : (seed >> 2) % bytes.size();
  const std::string pattern = bytes.substr(from, length);
  TPatternSearch search(pattern);
  std::vector<int64_t> found;
  size_t at = 0;
  uint32_t pieces = seed;
  search.Search(
      [&](uint8_t* Into, size_t Size) {
        pieces = pieces * 1103515245u + 12345u;
        const size_t n = std::min({Size, bytes.size() - at, size_t{1} + (pieces >> 16) % 300});
        bytes.copy(reinterpret_cast<char*>(Into), n, at);
        at += n;
        return n;
      },
      [&](int64_t Offset) {
        found.push_back(Offset);
        return true;
      });
  detail::UseKernels(kernels.front().Table);
  Require(found == Matches(bytes, pattern), "the search finds what the plain search finds");
  return 0;
}
