// TInfoListImageReader: the four views of an index, written piece by piece as they are
// read. They give what TInfoList's views give (InfoListViews.cpp): the six pieces of
// index -1 each converted by itself, except by the dump, which runs on across them.

#include "datalist/Dump.h"
#include "datalist/Notation.h"
#include "infolist/EmptyDumpView.h"
#include "infolist/InfoListImageReader.h"
#include "platform/Exceptions.h"

namespace karometto {
namespace {

// The bytes read and converted at once.
constexpr size_t kPieceSize = 256 << 10;

}  // namespace

void TInfoListImageReader::WriteView(TViewMode Mode, int32_t Index, const TViewOptions& Options,
                                     std::string& Out, const std::function<void()>& Written) {
  CheckRange(Index, -1, Count());
  std::vector<TImageRange> pieces;
  if (Index == -1) {
    const auto all = ImagePieces();
    pieces.assign(all.begin(), all.end());
  } else {
    pieces.push_back(BlockRange(Index));
  }
  if (Mode == TViewMode::Dump) {
    const bool placed = Options.BlockOption && Index >= 0 && Index < Count();
    WriteDump(pieces, placed ? Offset(Index) : 0, Out, Written);
  } else {
    WriteRuns(Mode, pieces, Options.DataOption, Out, Written);
  }
}

void TInfoListImageReader::WriteRuns(TViewMode Mode, const std::vector<TImageRange>& Pieces,
                                     bool DataOption, std::string& Out,
                                     const std::function<void()>& Written) {
  for (const TImageRange& piece : Pieces) {
    // The form of the binary notation hangs on the first byte that it spells out: look
    // for one first.
    bool runForm = false;
    if (Mode == TViewMode::Text) {
      TRunByteFinder finder(DataOption);
      std::string none;
      ReadRange(piece, kPieceSize, [&](const uint8_t* Data, size_t Size) {
        finder.Write(Data, Size, none);
        return !finder.Found();
      });
      if (!finder.Found()) finder.Finish(none);
      runForm = finder.Found();
    }
    TTextWriter text(DataOption, runForm);
    TDotTextWriter dots;
    TPlainTextWriter plain;
    TRunConverter& writer = Mode == TViewMode::Text     ? static_cast<TRunConverter&>(text)
                            : Mode == TViewMode::Binary ? static_cast<TRunConverter&>(dots)
                                                        : static_cast<TRunConverter&>(plain);
    ReadRange(piece, kPieceSize, [&](const uint8_t* Data, size_t Size) {
      writer.Write(Data, Size, Out);
      Written();
      return true;
    });
    writer.Finish(Out);
    Written();
  }
}

void TInfoListImageReader::WriteDump(const std::vector<TImageRange>& Pieces, int32_t StartAddress,
                                     std::string& Out, const std::function<void()>& Written) {
  int64_t bytes = 0;
  for (const TImageRange& piece : Pieces) bytes += piece.Length;
  if (bytes == 0) {
    Out += EmptyDumpView(StartAddress);
    Written();
    return;
  }
  // The view leaves out the line break that ends the last line: the last two bytes stay
  // behind until more come.
  auto passOn = [&] {
    if (Out.size() <= 2) return;
    const std::string lineBreak = Out.substr(Out.size() - 2);
    Out.resize(Out.size() - 2);
    Written();
    Out += lineBreak;
  };
  TDumpWriter writer(StartAddress);
  for (const TImageRange& piece : Pieces)
    ReadRange(piece, kPieceSize, [&](const uint8_t* Data, size_t Size) {
      writer.Write(Data, Size, Out);
      passOn();
      return true;
    });
  writer.Finish(Out);
  Out.resize(Out.size() - 2);
  Written();
}

}  // namespace karometto
