// ListSearch.h: finding bytes in the blocks of a list, in their comments, or in both, for
// a TInfoList in memory and for a list image in a stream (TInfoListImageReader) alike.
//
// The places of a list come in this order: block 0's data, block 0's comment, block 1's
// data, and so on (leaving out what is not searched). A match never starts on the second
// byte of a double-byte character of its block or comment (TPatternSearch, ByteSearch.h).
// The pattern is bytes: a caller converts text, binary notation or UTF-8 first.
//
// Blocks are read piece by piece, so memory stays small whatever their size. A long search
// reports its progress and can be stopped: Progress(Done, Total) gets the bytes looked at
// so far and at most to be looked at, about every megabyte, and returns false to stop.
//
//   TListSearch search("A", TSearchIn::Blocks);
//   // list: block 0 "\x83\x41 A" (the character 83 41 ends in "A"), block 1 "xA"
//   TSearchResult hit = search.Next(list, {0, false, 0}, TSearchDirection::Forward, true);
//   // hit.Found, hit.Place == {0, false, 3}
//   hit = search.Next(list, {0, false, 4}, TSearchDirection::Forward, true);
//   // hit.Place == {1, false, 1}
//   hit = search.Next(list, {1, false, 2}, TSearchDirection::Forward, true);
//   // hit.Place == {0, false, 3}, hit.Wrapped
#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <string>

#include "datalist/ByteSearch.h"

namespace karometto {

class TInfoList;
class TInfoListImageReader;
class TListSource;

// What a search looks at.
enum class TSearchIn { Blocks, Comments, Both };

enum class TSearchDirection { Forward, Backward };

// A place in a list: an offset in the data of block Index, or in its comment. Places
// compare in the list's order.
struct TSearchPlace {
  int32_t Index = 0;
  bool InComment = false;
  int64_t Offset = 0;
  auto operator<=>(const TSearchPlace&) const = default;
};

// What Next() found.
struct TSearchResult {
  bool Found = false;
  TSearchPlace Place;       // where the match starts, when Found
  bool Wrapped = false;     // found after going past one end of the list to the other
  bool Cancelled = false;   // Progress asked to stop; nothing found
};

// What ForEach() went through.
struct TSearchCount {
  int64_t Matches = 0;      // the matches handed on
  bool Cancelled = false;   // Progress asked to stop before the end
};

// Progress(Done, Total): Done bytes looked at of at most Total; false stops the search.
using TSearchProgress = std::function<bool(int64_t Done, int64_t Total)>;

class TListSearch {
 public:
  // A search for Pattern in the places that Where names; an empty Pattern finds nothing.
  TListSearch(std::string Pattern, TSearchIn Where);

  const std::string& Pattern() const { return FPattern; }
  TSearchIn Where() const { return FWhere; }

  // ForEach() hands every match to Found in the list's order, matches of one place not
  // overlapping (the search goes on behind each), until Found returns false. Raises
  // EReadError when an image's stream falls short.
  TSearchCount ForEach(const TInfoList& List, const std::function<bool(const TSearchPlace&)>& Found,
                       const TSearchProgress& Progress = {});
  TSearchCount ForEach(TInfoListImageReader& Image,
                       const std::function<bool(const TSearchPlace&)>& Found,
                       const TSearchProgress& Progress = {});

  // Next() finds, going Forward, the first match that starts at From or after it, and
  // going Backward the last match that starts before From (a match may then reach past
  // From). To step from match to match without overlaps, go forward from the end of the
  // last match; back from its start. With Wrap a search that reaches one end of the list
  // goes on from the other end up to From, and the result says Wrapped. From names a
  // place of the list (Index 0..Count-1; a place that is not searched counts as the
  // start of the next one, an Offset past its end as its end); in an empty list nothing
  // is found. Raises ERangeError for another Index, EReadError as ForEach().
  TSearchResult Next(const TInfoList& List, const TSearchPlace& From, TSearchDirection Direction,
                     bool Wrap, const TSearchProgress& Progress = {});
  TSearchResult Next(TInfoListImageReader& Image, const TSearchPlace& From,
                     TSearchDirection Direction, bool Wrap, const TSearchProgress& Progress = {});

 private:
  class TRun;

  TSearchCount ForEach(TListSource& Source, const std::function<bool(const TSearchPlace&)>& Found,
                       const TSearchProgress& Progress);
  TSearchResult Next(TListSource& Source, const TSearchPlace& From, TSearchDirection Direction,
                     bool Wrap, const TSearchProgress& Progress);

  std::string FPattern;
  TSearchIn FWhere;
  TPatternSearch Searcher;
};

}  // namespace karometto
