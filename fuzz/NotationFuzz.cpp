// Reads the input as binary notation with TextToData, and writes the input, taken as a
// block, in each text form.
//
// Round trip: a block that holds a binary byte (the input, with a zero byte appended when
// it holds none) is written with DataToText and must be read back by TextToData exactly.
// A block without binary bytes comes back from DataToText unchanged. DataToLosslessText
// reads back to every block, never looks cut short inside a run, and differs from
// DataToText only where DataToText's text would read otherwise or look cut short. A writer
// given a Limit makes the first Limit bytes of its full result.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

#include "FuzzSupport.h"
#include "datalist/ByteClasses.h"
#include "datalist/DataList.h"
#include "datalist/Notation.h"

using namespace karometto;
using namespace karometto::fuzz;

namespace {

// The result of TextToData as a string; the copy is released.
std::string Decoded(const std::string& Text, bool BinaryOperation) {
  TDataBlock block = TextToData(Text, BinaryOperation);
  Require((block.Data == nullptr) == (block.Size == 0), "an empty result is {nullptr, 0}");
  std::string bytes = BytesOf(block);
  FreeData(block);
  return bytes;
}

void CheckDecoding(const std::string& Text) {
  Require(Decoded(Text, false) == Text, "without BinaryOperation the text is taken as it is");
  const std::string bytes = Decoded(Text, true);
  Require(bytes.size() <= Text.size(), "decoding never lengthens the text");
  TDataList list;
  list.SetBinaryOperation(true);
  TDataBlock viaList = list.TextToData(Text);
  Require(View(viaList) == bytes, "the list decodes as the free function");
  FreeData(viaList);
}

void CheckLimits(const TDataBlock& Block, bool DataOption, size_t Limit) {
  const std::string text = DataToText(Block, DataOption);
  Require(DataToText(Block, DataOption, Limit) == text.substr(0, std::min(Limit, text.size())),
          "a limited DataToText is the start of the full one");
  const std::string plain = DataToPlainText(Block);
  Require(plain.size() <= static_cast<size_t>(Block.Size), "plain text is never longer");
  Require(DataToPlainText(Block, Limit) == plain.substr(0, std::min(Limit, plain.size())),
          "a limited DataToPlainText is the start of the full one");
  const std::string dots = DataToDotText(Block);
  Require(dots.size() == static_cast<size_t>(Block.Size), "dotted text has one byte per byte");
  Require(DataToDotText(Block, Limit) == dots.substr(0, std::min(Limit, dots.size())),
          "a limited DataToDotText is the start of the full one");
}

// How the reader of the notation ends on Text: whether it looks cut short inside a run.
bool LooksCut(const std::string& Text) {
  TTextReader reader;
  std::string none;
  reader.Write(Text, none);
  reader.Finish(none);
  return reader.EndsInRun();
}

void CheckLossless(const std::string& Bytes, bool DataOption) {
  const TDataBlock block = BlockOf(Bytes);
  const std::string lossless = DataToLosslessText(block, DataOption);
  Require(Decoded(lossless, true) == Bytes, "TextToData(DataToLosslessText(block)) is the block");
  Require(!LooksCut(lossless), "the lossless text never looks cut short");
  const std::string text = DataToText(block, DataOption);
  if (Decoded(text, true) == Bytes && !LooksCut(text))
    Require(lossless == text, "the lossless text is DataToText's where that reads back");
  const size_t limit = Bytes.empty() ? 0 : static_cast<uint8_t>(Bytes[0]);
  Require(DataToLosslessText(block, DataOption, limit) ==
              lossless.substr(0, std::min(limit, lossless.size())),
          "a limited DataToLosslessText is the start of the full one");
}

void CheckRoundTrip(const std::string& Bytes, bool DataOption) {
  const TDataBlock block = BlockOf(Bytes);
  const std::string text = DataToText(block, DataOption);
  if (!ContainsBinaryOrControl(block.Data, block.Size, DataOption)) {
    Require(text == Bytes, "a block without binary bytes is written unchanged");
    return;
  }
  Require(Decoded(text, true) == Bytes, "TextToData(DataToText(block)) gives the block back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string input(reinterpret_cast<const char*>(Data), Size);
  CheckDecoding(input);

  std::string withBinary = input;
  if (!ContainsBinary(BlockOf(input).Data, BlockOf(input).Size)) withBinary.push_back('\0');
  for (bool dataOption : {false, true}) {
    CheckRoundTrip(input, dataOption);
    CheckRoundTrip(withBinary, dataOption);
    CheckLossless(input, dataOption);
    CheckLossless(withBinary, dataOption);
    if (!input.empty()) {
      CheckLimits(BlockOf(input), dataOption, Size / 2);
      CheckLimits(BlockOf(input), dataOption, Data[0]);
    }
  }
  return 0;
}
