#include "ViewPlaces.h"

#include <algorithm>
#include <string>

#include "datalist/ByteClasses.h"
#include "datalist/Dump.h"
#include "infolist/InfoList.h"
#include "infolist/InfoListImageReader.h"
#include "infolist/ViewWriter.h"
#include "platform/Exceptions.h"

namespace karometto {
namespace {

constexpr int kBytesPerDumpLine = 16;
constexpr int kFirstPair = 10;  // the address and two blanks
constexpr int kPairWidth = 3;   // two digits and a separator
constexpr int64_t kPiece = 64 << 10;  // bytes written at a time, to stop past the limit soon

}  // namespace

std::optional<std::pair<int64_t, int64_t>> ViewRange(TInfoList& List, int32_t Index,
                                                     TViewMode Mode, int64_t Offset,
                                                     int64_t Length, int64_t Limit) {
  CheckRange(Index, 0, List.Count() - 1);
  const TDataBlock block = List.Storage().Block(Index);
  CheckRange(Offset, 0, block.Size);
  CheckRange(Length, 0, block.Size - Offset);
  if (Mode == TViewMode::Dump) {
    // Lines of sixteen addresses from a multiple of 16, the first at the block's address.
    const int64_t start = List.BlockOption() ? List.Storage().Offset(Index) : 0;
    auto place = [&](int64_t Byte) {
      const int64_t line = (start + Byte) / kBytesPerDumpLine - start / kBytesPerDumpLine;
      return line * kDumpLineLength + kFirstPair + kPairWidth * ((start + Byte) % kBytesPerDumpLine);
    };
    if (place(Offset) >= Limit) return std::nullopt;
    return std::pair{place(Offset), Length == 0 ? place(Offset) : place(Offset + Length - 1) + 2};
  }
  // The other views are written forward: the writer's output for the bytes before the
  // match, then for the match.
  TViewWriter writer(Mode, {List.DataOption(), List.BlockOption()});
  writer.BeginPart(ContainsBinaryOrControl(block.Data, block.Size, List.DataOption())
                       ? TNotationForm::Run
                       : TNotationForm::Plain);
  std::string out;
  for (int64_t done = 0; done < Offset;) {
    const int64_t piece = std::min<int64_t>(Offset - done, kPiece);
    writer.Write(block.Data + done, static_cast<size_t>(piece), out);
    done += piece;
    if (static_cast<int64_t>(out.size()) >= Limit) return std::nullopt;
  }
  // The writer holds back what hangs on the next byte (a run's closing mark, a blank for
  // binary bytes, a byte whose type is open): each end is where the view of the bytes
  // before it would end.
  auto ended = [&](TViewWriter Writer) {
    std::string view = out;
    Writer.Finish(view);
    return static_cast<int64_t>(view.size());
  };
  const int64_t first = ended(writer);
  writer.Write(block.Data + Offset, static_cast<size_t>(Length), out);
  return std::pair{first, ended(writer)};
}

}  // namespace karometto
