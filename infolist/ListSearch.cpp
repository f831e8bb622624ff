// TListSearch: the loop over the places of a list around the byte search of one place.
//
// A place of the list is numbered 2 * Index for block Index's data and 2 * Index + 1 for
// its comment, so that the list's order is the order of the numbers.
#include "infolist/ListSearch.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "datalist/ByteClasses.h"
#include "infolist/InfoList.h"
#include "infolist/InfoListImageReader.h"
#include "infolist/ListSource.h"
#include "platform/Exceptions.h"

namespace karometto {
namespace {

// How far back a backward search looks at first; each further look goes twice as far.
constexpr int64_t kFirstLookBack = 64 << 10;
constexpr int64_t kLongestLookBack = 16 << 20;
// The bytes read at once when typing backwards from a place.
constexpr int64_t kTypingPiece = 4 << 10;
// Progress is reported after about this many bytes.
constexpr int64_t kReportStep = 1 << 20;

bool IsLeadPair(uint8_t First, uint8_t Second) {
  return SystemLeadBytes().Contains(First) && TrailBytes.Contains(Second);
}

}  // namespace

// TRun reads the places of one search and keeps its progress.
class TListSearch::TRun {
 public:
  TRun(TListSearch& Search, TListSource& Source, const TSearchProgress& Progress)
      : Search(Search), Source(Source), Progress(Progress) {
    if (Search.FWhere != TSearchIn::Comments) Total += Source.DataSize();
    if (Search.FWhere != TSearchIn::Blocks) Total += Source.CommentBytes();
  }

  bool Cancelled() const { return Stopped; }
  int64_t Places() const { return 2 * int64_t{Source.Count()}; }
  bool Searched(int64_t Place) const {
    const bool comment = Place % 2 != 0;
    return comment ? Search.FWhere != TSearchIn::Blocks : Search.FWhere != TSearchIn::Comments;
  }
  static TSearchPlace At(int64_t Place, int64_t Offset) {
    return {static_cast<int32_t>(Place / 2), Place % 2 != 0, Offset};
  }

  int64_t Size(int64_t Place) const {
    const auto index = static_cast<int32_t>(Place / 2);
    return Place % 2 != 0 ? static_cast<int64_t>(Source.Comment(index).size())
                          : Source.BlockSize(index);
  }

  // All() hands every match of Place to Found, without overlaps; false when stopped.
  bool All(int64_t Place, const std::function<bool(const TSearchPlace&)>& Found,
           int64_t& Matches) {
    bool more = true;
    Scan(Place, 0, [&](int64_t Offset) {
      ++Matches;
      more = Found(At(Place, Offset));
      return more;
    });
    return more && !Stopped;
  }

  // First() is the first match of Place that starts in [From, Bound).
  std::optional<int64_t> First(int64_t Place, int64_t From, int64_t Bound) {
    std::optional<int64_t> found;
    Scan(Place, From, [&](int64_t Offset) {
      if (Offset < Bound) found = Offset;
      return false;
    });
    return found;
  }

  // Last() is the last match of Place that starts in [Low, High). It looks back from High
  // in growing windows, each searched forwards from a place where a character starts.
  std::optional<int64_t> Last(int64_t Place, int64_t Low, int64_t High) {
    const int64_t size = Size(Place);
    const auto m = static_cast<int64_t>(Search.FPattern.size());
    std::vector<uint8_t> window;
    for (int64_t end = High, look = kFirstLookBack; end > Low && !Stopped;
         look = std::min(2 * look, kLongestLookBack)) {
      // No match starts on the second byte of a character: the window starts after it.
      const int64_t windowStart = std::max(Low, end - look);
      const int64_t start = windowStart + (IsTrail(Place, windowStart) ? 1 : 0);
      const int64_t stop = std::min(size, end + m - 1);
      if (start < stop) {
        window.resize(static_cast<size_t>(stop - start));
        Read(Place, start, window.data(), window.size());
        if (!Count(static_cast<int64_t>(window.size()))) return std::nullopt;
        const std::string_view bytes(reinterpret_cast<const char*>(window.data()), window.size());
        std::optional<int64_t> last;
        Search.Searcher.Search(bytes, [&](int64_t Offset) {
          if (start + Offset >= end) return false;
          last = start + Offset;
          return true;
        });
        if (last) return LastOverlapping(window.data(), start, stop, end, *last);
      }
      end = windowStart;
    }
    return std::nullopt;
  }

 private:
  // Scan() searches Place from From on, handing the offsets of the matches to Found until
  // it returns false.
  void Scan(int64_t Place, int64_t From, const std::function<bool(int64_t)>& Found) {
    const int64_t size = Size(Place);
    // The search types the bytes from where it starts: start where a character starts.
    if (From > 0 && From < size && IsTrail(Place, From)) ++From;
    if (From >= size || Stopped) return;
    int64_t at = From;
    Search.Searcher.Search(
        [&](uint8_t* Into, size_t Wanted) -> size_t {
          const auto n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(Wanted), size - at));
          if (n == 0 || !Count(static_cast<int64_t>(n))) return 0;
          Read(Place, at, Into, n);
          at += static_cast<int64_t>(n);
          return n;
        },
        [&](int64_t Offset) { return !Stopped && Found(From + Offset); });
  }

  // LastOverlapping() is the last match that starts before End, given the last of the
  // matches that do not overlap: a later one can only overlap that one. Window holds the
  // place's bytes [Start, Stop), Stop being End + m - 1 or the place's end.
  int64_t LastOverlapping(const uint8_t* Window, int64_t Start, int64_t Stop, int64_t End,
                          int64_t Last) const {
    const std::string& pattern = Search.FPattern;
    const auto m = static_cast<int64_t>(pattern.size());
    auto byte = [&](int64_t At) { return Window[At - Start]; };
    for (int64_t q = std::min({Last + m - 1, End - 1, Stop - m}); q > Last; --q) {
      if (std::memcmp(Window + (q - Start), pattern.data(), static_cast<size_t>(m)) != 0) continue;
      // Walk the characters on from the match before, which starts one.
      int64_t at = Last;
      while (at < q) at += at + 1 < Stop && IsLeadPair(byte(at), byte(at + 1)) ? 2 : 1;
      if (at == q) return q;
    }
    return Last;
  }

  // IsTrail() tells whether offset At of Place is the second byte of a character: the run
  // of character pairs that ends before it is odd.
  bool IsTrail(int64_t Place, int64_t At) {
    if (At <= 0 || At >= Size(Place)) return false;
    uint8_t piece[kTypingPiece + 1];
    int64_t run = 0;
    for (int64_t last = At - 1; last >= 0;) {
      const int64_t first = std::max<int64_t>(0, last - kTypingPiece + 1);
      Read(Place, first, piece, static_cast<size_t>(last + 2 - first));
      for (int64_t j = last; j >= first; --j) {
        if (!IsLeadPair(piece[j - first], piece[j + 1 - first])) return run % 2 != 0;
        ++run;
      }
      last = first - 1;
    }
    return run % 2 != 0;
  }

  void Read(int64_t Place, int64_t Offset, uint8_t* Into, size_t Size) {
    const auto index = static_cast<int32_t>(Place / 2);
    if (Place % 2 != 0)
      std::memcpy(Into, Source.Comment(index).data() + Offset, Size);
    else
      Source.ReadBlock(index, Offset, Into, Size);
  }

  // Count() adds Bytes to the bytes looked at and reports them; false once stopped.
  bool Count(int64_t Bytes) {
    Done += Bytes;
    if (Progress && !Stopped && Done - Reported >= kReportStep) {
      Reported = Done;
      Stopped = !Progress(std::min(Done, Total), Total);
    }
    return !Stopped;
  }

  TListSearch& Search;
  TListSource& Source;
  const TSearchProgress& Progress;
  int64_t Total = 0;
  int64_t Done = 0;
  int64_t Reported = 0;
  bool Stopped = false;
};

TListSearch::TListSearch(std::string Pattern, TSearchIn Where)
    : FPattern(std::move(Pattern)), FWhere(Where), Searcher(FPattern) {}

TSearchCount TListSearch::ForEach(const TInfoList& List,
                                  const std::function<bool(const TSearchPlace&)>& Found,
                                  const TSearchProgress& Progress) {
  return ForEach(*SourceOf(List), Found, Progress);
}

TSearchCount TListSearch::ForEach(TInfoListImageReader& Image,
                                  const std::function<bool(const TSearchPlace&)>& Found,
                                  const TSearchProgress& Progress) {
  return ForEach(*SourceOf(Image), Found, Progress);
}

TSearchResult TListSearch::Next(const TInfoList& List, const TSearchPlace& From,
                                TSearchDirection Direction, bool Wrap,
                                const TSearchProgress& Progress) {
  return Next(*SourceOf(List), From, Direction, Wrap, Progress);
}

TSearchResult TListSearch::Next(TInfoListImageReader& Image, const TSearchPlace& From,
                                TSearchDirection Direction, bool Wrap,
                                const TSearchProgress& Progress) {
  return Next(*SourceOf(Image), From, Direction, Wrap, Progress);
}

TSearchCount TListSearch::ForEach(TListSource& Source,
                                  const std::function<bool(const TSearchPlace&)>& Found,
                                  const TSearchProgress& Progress) {
  TRun run(*this, Source, Progress);
  TSearchCount count;
  if (FPattern.empty()) return count;
  for (int64_t place = 0; place < run.Places(); ++place)
    if (run.Searched(place) && !run.All(place, Found, count.Matches)) break;
  count.Cancelled = run.Cancelled();
  return count;
}

TSearchResult TListSearch::Next(TListSource& Source, const TSearchPlace& From,
                                TSearchDirection Direction, bool Wrap,
                                const TSearchProgress& Progress) {
  TRun run(*this, Source, Progress);
  TSearchResult result;
  if (Source.Count() == 0 || FPattern.empty()) return result;
  CheckRange(From.Index, 0, Source.Count() - 1);
  // The place to start from; one that is not searched stands for the start of the next.
  int64_t start = 2 * int64_t{From.Index} + (From.InComment ? 1 : 0);
  int64_t offset = std::clamp<int64_t>(From.Offset, 0, run.Size(start));
  if (!run.Searched(start)) {
    ++start;
    offset = 0;
  }
  auto hit = [&](int64_t Place, std::optional<int64_t> Offset, bool Wrapped) {
    if (!Offset) return false;
    result.Found = true;
    result.Place = TRun::At(Place, *Offset);
    result.Wrapped = Wrapped;
    return true;
  };
  const int64_t places = run.Places();
  const bool forward = Direction == TSearchDirection::Forward;
  for (int pass = 0; pass < (Wrap ? 2 : 1); ++pass) {
    const bool wrapped = pass == 1;
    if (forward) {
      // First from the start to the list's end, then from the list's start up to it.
      const int64_t first = wrapped ? 0 : start, last = wrapped ? std::min(start, places - 1) : places - 1;
      for (int64_t place = first; place <= last && !run.Cancelled(); ++place) {
        if (!run.Searched(place)) continue;
        const int64_t from = !wrapped && place == start ? offset : 0;
        const int64_t bound = wrapped && place == start ? offset : INT64_MAX;
        if (hit(place, run.First(place, from, bound), wrapped)) return result;
      }
    } else {
      // First from the start back to the list's start, then from the list's end back to it.
      const int64_t first = wrapped ? places - 1 : std::min(start, places - 1);
      const int64_t last = wrapped ? start : 0;
      for (int64_t place = first; place >= last && !run.Cancelled(); --place) {
        if (!run.Searched(place)) continue;
        const int64_t size = run.Size(place);
        const int64_t high = !wrapped && place == start ? offset : size;
        const int64_t low = wrapped && place == start ? offset : 0;
        if (hit(place, run.Last(place, low, high), wrapped)) return result;
      }
    }
  }
  result.Cancelled = run.Cancelled();
  return result;
}

}  // namespace karometto
