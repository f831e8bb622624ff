// Feeds the input to every piece-wise converter cut into pieces at places the input's
// first bytes choose, and checks the output against the whole-block conversion worked out
// in plain C++ (the converters themselves may use the processor's vector instructions).
//
// Input: cuts:2 bytes, then the bytes to convert. The first two bytes choose the piece
// lengths (1 to 64 bytes, or the rest at once) and the dump's start address.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "datalist/ByteClasses.h"
#include "datalist/ByteTyper.h"
#include "datalist/Dump.h"
#include "datalist/Notation.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 2) return 0;
  const uint32_t seed = Data[0] | uint32_t{Data[1]} << 8;
  const std::string bytes(reinterpret_cast<const char*>(Data) + 2, Size - 2);
  const TDataBlock block = BlockOf(bytes);
  const auto address = static_cast<int32_t>(seed * 2654435761u);

  detail::UseKernelPaths(detail::TKernelPaths::Portable);
  const bool runForm = ContainsBinaryOrControl(block.Data, block.Size, false);
  const bool runFormControl = ContainsBinaryOrControl(block.Data, block.Size, true);
  const std::string text = DataToText(block, false), textControl = DataToText(block, true);
  const std::string plain = DataToPlainText(block), dots = DataToDotText(block);
  const std::string dump = DataToDump(block, address);
  const std::string decoded = Taken(TextToData(bytes, true));
  const std::string undumped = Taken(DumpToData(bytes));
  detail::UseKernelPaths(seed & 1 ? detail::TKernelPaths::Best : detail::TKernelPaths::Sse2);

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
  detail::UseKernelPaths(detail::TKernelPaths::Best);
  return 0;
}
