// find: the places of a pattern in the blocks of a data file, or in their comments.
//
//   find FILE PATTERN   one line per match, INDEX TAB OFFSET LF (OFFSET counts from the
//                       start of the block, or of the comment, from 0)
//   --count             one line with the number of matches instead
//   --first             the first match only
//
// PATTERN is binary notation ("~89504E47~", text, or both) as the lists read it: text
// that is not well-formed notation is taken as it is. Matches do not overlap, and none
// starts on the second byte of a double-byte character (TListSearch). The blocks are read
// piece by piece, so memory stays small whatever their size.
#include <string>

#include "cli/Commands.h"
#include "cli/DataFileAccess.h"
#include "cli/Terminal.h"
#include "datalist/Notation.h"
#include "infolist/ListSearch.h"

namespace karometto::cli {
namespace {

std::string PatternOf(const TArguments& Args) {
  const std::string text = ArgumentText(Args.Positionals[1], "PATTERN");
  TDataBlock block = TextToData(text, true);
  std::string bytes(reinterpret_cast<const char*>(block.Data), static_cast<size_t>(block.Size));
  FreeData(block);
  if (bytes.empty()) throw EUsage("PATTERN is empty");
  return bytes;
}

}  // namespace

void RunFind(const TArguments& Args, TOutput& Out) {
  TListSearch search(PatternOf(Args), Args.Has("--comment") ? TSearchIn::Comments : TSearchIn::Blocks);
  const bool count = Args.Has("--count"), first = Args.Has("--first");
  const auto file = OpenDataFile(Args.Positionals[0]);
  const TSearchCount found = search.ForEach(file->Image(), [&](const TSearchPlace& Match) {
    if (!count) {
      std::string& line = Out.Buffer();
      line += std::to_string(Match.Index);
      line += '\t';
      line += std::to_string(Match.Offset);
      line += '\n';
      Out.Written();
    }
    return !first;
  });
  if (count) Out.Write(std::to_string(found.Matches) + "\n");
}

}  // namespace karometto::cli
