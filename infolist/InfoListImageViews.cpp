// TInfoListImageReader: the four views of an index, written by the view writer piece by
// piece as they are read.

#include "datalist/Notation.h"
#include "infolist/InfoListImageReader.h"
#include "infolist/ViewWriter.h"
#include "platform/Exceptions.h"

namespace karometto {
namespace {

// The bytes read and converted at once.
constexpr size_t kPieceSize = 256 << 10;

}  // namespace

// NotationForm() finds the binary notation's form of a part by looking for a byte that it
// spells out; it stops at the first one.
TNotationForm TInfoListImageReader::NotationForm(const TImageRange& Part, bool DataOption) {
  TRunByteFinder finder(DataOption);
  std::string none;
  ReadRange(Part, kPieceSize, [&](const uint8_t* Data, size_t Size) {
    finder.Write(Data, Size, none);
    return !finder.Found();
  });
  if (!finder.Found()) finder.Finish(none);
  return finder.Found() ? TNotationForm::Run : TNotationForm::Plain;
}

void TInfoListImageReader::WriteView(TViewMode Mode, int32_t Index, const TViewOptions& Options,
                                     std::string& Out, const std::function<void()>& Written) {
  CheckRange(Index, -1, Count());
  std::vector<TImageRange> parts;
  if (Index == -1) {
    const auto all = ImagePieces();
    parts.assign(all.begin(), all.end());
  } else {
    parts.push_back(BlockRange(Index));
  }
  const bool placed = Options.BlockOption && Index >= 0 && Index < Count();
  TViewWriter writer(Mode, Options, placed ? Offset(Index) : 0);
  for (const TImageRange& part : parts) {
    writer.BeginPart(Mode == TViewMode::Text ? NotationForm(part, Options.DataOption)
                                             : TNotationForm::Run);
    ReadRange(part, kPieceSize, [&](const uint8_t* Data, size_t Size) {
      writer.Write(Data, Size, Out);
      Written();
      return true;
    });
    writer.EndPart(Out);
  }
  writer.Finish(Out);
  Written();
}

}  // namespace karometto
