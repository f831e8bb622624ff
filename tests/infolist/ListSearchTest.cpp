// TListSearch against a search written the plain way: every occurrence of the pattern
// that does not start on the second byte of a character (DataByteType), in the list's
// order, for a list in memory and for its image read from a stream.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "datalist/ByteClasses.h"
#include "infolist/InfoList.h"
#include "infolist/InfoListImageReader.h"
#include "infolist/InfoListTestSupport.h"
#include "infolist/ListSearch.h"
#include "platform/Exceptions.h"
#include "platform/MemoryStream.h"

namespace karometto {
namespace {

using namespace std::string_literals;
using testing::MakeInfoList;
using testing::TEntries;

// The places of a list as the search orders them, with their bytes.
struct TPlaceBytes {
  TSearchPlace Start;  // offset 0
  std::string Bytes;
};

// Places come by index, the block before the comment. Occurrences() keeps this order, and
// Expected() relies on it to take the first or last match. An empty block or comment still gets
// its place but yields no match.
std::vector<TPlaceBytes> PlacesOf(const TEntries& Entries, TSearchIn Where) {
  std::vector<TPlaceBytes> places;
  for (size_t i = 0; i < Entries.size(); ++i) {
    const auto index = static_cast<int32_t>(i);
    if (Where != TSearchIn::Comments) places.push_back({{index, false, 0}, Entries[i].first});
    if (Where != TSearchIn::Blocks) places.push_back({{index, true, 0}, Entries[i].second});
  }
  return places;
}

// Trails() marks the second bytes of the characters of Bytes by the pairing rule as it
// reads: from the start, a lead byte followed by a trail byte is one character.
std::vector<bool> Trails(const std::string& Bytes) {
  std::vector<bool> trail(Bytes.size(), false);
  for (size_t i = 0; i < Bytes.size(); ++i) {
    // The ++i both marks the trail byte and steps over it, so it cannot open a character itself:
    // in 9F 88 9F the first two bytes pair up and the last stands alone. A lead byte at the very
    // end has no partner and stays single.
    if (i + 1 < Bytes.size() && SystemLeadBytes().Contains(static_cast<uint8_t>(Bytes[i])) &&
        TrailBytes.Contains(static_cast<uint8_t>(Bytes[i + 1])))
      trail[++i] = true;
  }
  return trail;
}

// Every match, overlapping ones too.
std::vector<TSearchPlace> Occurrences(const std::vector<TPlaceBytes>& Places,
                                      const std::string& Pattern) {
  std::vector<TSearchPlace> all;
  for (const TPlaceBytes& place : Places) {
    const std::vector<bool> trail = Trails(place.Bytes);
    // Going on at at + 1 keeps overlapping matches: AA in AAAA is found at 0, 1 and 2. Pattern
    // must not be empty, since find() would then also match at the end, where trail has no
    // element.
    for (size_t at = place.Bytes.find(Pattern); at != std::string::npos;
         at = place.Bytes.find(Pattern, at + 1))
      if (!trail[at])
        all.push_back({place.Start.Index, place.Start.InComment, static_cast<int64_t>(at)});
  }
  return all;
}

// The rule as read above and DataByteType() agree.
TEST(ListSearch, TheReferenceTypesAsTheLists) {
  std::mt19937 random(5);
  for (int round = 0; round < 200; ++round) {
    std::string bytes(random() % 30, '\0');
    // The literal is split because the hexadecimal escape would otherwise swallow the A. The
    // remainder by 6 picks among the six bytes written, the zero included.
    for (char& c : bytes) c = "\x81\x9F\xE0" "A\x40\x00"[random() % 6];
    const std::vector<bool> trail = Trails(bytes);
    for (size_t i = 0; i < bytes.size(); ++i)
      ASSERT_EQ(trail[i], DataByteType(reinterpret_cast<const uint8_t*>(bytes.data()),
                                       static_cast<int32_t>(bytes.size()), static_cast<int32_t>(i)) ==
                              kTrailByte);
  }
}

// The matches that a search which goes on behind each match finds.
std::vector<TSearchPlace> WithoutOverlaps(const std::vector<TSearchPlace>& All, size_t Length) {
  std::vector<TSearchPlace> kept;
  for (const TSearchPlace& p : All) {
    // The comparison is with the last match kept, not the last one seen: for AA in AAAA, 1 is
    // dropped against 0, and 2 is kept because it is not below 0 + 2. All has to be in search
    // order.
    const bool overlaps = !kept.empty() && kept.back().Index == p.Index &&
                          kept.back().InComment == p.InComment &&
                          p.Offset < kept.back().Offset + static_cast<int64_t>(Length);
    if (!overlaps) kept.push_back(p);
  }
  return kept;
}

// Forward takes a match that starts at From itself, backward only one that starts before it, even
// if it reaches beyond From.
TSearchResult Expected(const std::vector<TSearchPlace>& All, const TSearchPlace& From,
                       TSearchDirection Direction, bool Wrap) {
  TSearchResult r;
  auto take = [&](const TSearchPlace& p, bool wrapped) {
    r.Found = true;
    r.Place = p;
    r.Wrapped = wrapped;
  };
  if (Direction == TSearchDirection::Forward) {
    for (const TSearchPlace& p : All)
      if (p >= From) return take(p, false), r;
    // Reached only when no match lies at or after From, so a wrapped search ends up at the first
    // match overall.
    if (Wrap && !All.empty() && All.front() < From) take(All.front(), true);
  } else {
    for (auto p = All.rbegin(); p != All.rend(); ++p)
      if (*p < From) return take(*p, false), r;
    if (Wrap && !All.empty() && All.back() >= From) take(All.back(), true);
  }
  return r;
}

using TSearched = testing::TListAndImage;

// Bytes from a small alphabet of lead bytes, trail bytes and plain letters, so that
// characters, runs of pairs and matches across them are common.
std::string RandomBytes(std::mt19937& Random, size_t Size) {
  static const char kAlphabet[] = "\x81\x88\x9F\xE0" "A@~a\x41\x00";
  std::string bytes(Size, '\0');
  // sizeof counts the literal's own terminator, so one is subtracted; the zero written in the
  // alphabet stays in.
  for (char& c : bytes) c = kAlphabet[Random() % (sizeof kAlphabet - 1)];
  return bytes;
}

TEST(ListSearch, EveryDirectionFromEveryPlaceFindsWhatThePlainSearchFinds) {
  std::mt19937 random(11);
  for (int round = 0; round < 30; ++round) {
    TEntries entries;
    const int count = 1 + static_cast<int>(random() % 5);
    for (int i = 0; i < count; ++i)
      entries.emplace_back(RandomBytes(random, random() % 40), RandomBytes(random, random() % 8));
    TSearched list(entries);
    const std::string pattern = RandomBytes(random, 1 + random() % 3);
    for (const TSearchIn where : {TSearchIn::Blocks, TSearchIn::Comments, TSearchIn::Both}) {
      const std::vector<TSearchPlace> all = Occurrences(PlacesOf(entries, where), pattern);
      TListSearch search(pattern, where);
      for (int32_t index = 0; index < count; ++index) {
        for (const bool inComment : {false, true}) {
          const size_t size = (inComment ? entries[index].second : entries[index].first).size();
          for (int64_t offset = 0; offset <= static_cast<int64_t>(size); ++offset) {
            const TSearchPlace from{index, inComment, offset};
            // A place that is not searched stands for the start of the next one.
            const bool searched = inComment ? where != TSearchIn::Blocks : where != TSearchIn::Comments;
            // From a block when only comments are searched, the start is the same entry's comment;
            // from a comment when only blocks are searched, it is the next entry's block. After
            // the last entry that index equals count, which lies beyond the matches: forward must
            // wrap to find one, and backward begins with the last.
            const TSearchPlace start = searched ? from : TSearchPlace{index + inComment, !inComment && where == TSearchIn::Comments, 0};
            for (const auto direction : {TSearchDirection::Forward, TSearchDirection::Backward}) {
              for (const bool wrap : {false, true}) {
                const TSearchResult expected = Expected(all, start, direction, wrap);
                for (const bool image : {false, true}) {
                  const TSearchResult got = image ? search.Next(list.Reader, from, direction, wrap)
                                                  : search.Next(list.List, from, direction, wrap);
                  ASSERT_EQ(got.Found, expected.Found)
                      << "round " << round << ", from " << index << "/" << inComment << "/" << offset
                      << (direction == TSearchDirection::Forward ? " forward" : " backward")
                      << (wrap ? ", wrapping" : "") << (image ? ", image" : ", list");
                  if (expected.Found) {
                    EXPECT_EQ(got.Place, expected.Place) << "round " << round;
                    EXPECT_EQ(got.Wrapped, expected.Wrapped) << "round " << round;
                  }
                }
              }
            }
          }
        }
      }
      std::vector<TSearchPlace> each;
      // ForEach() goes on behind each match, so it is held against the list without overlaps,
      // whereas Next() is held against the overlapping ones too.
      const TSearchCount counted = search.ForEach(list.Reader, [&](const TSearchPlace& p) {
        each.push_back(p);
        return true;
      });
      EXPECT_EQ(each, WithoutOverlaps(all, pattern.size())) << "round " << round;
      EXPECT_EQ(counted.Matches, static_cast<int64_t>(each.size()));
      EXPECT_FALSE(counted.Cancelled);
    }
  }
}

TEST(ListSearch, LongBlocksAndLongRunsOfPairs) {
  // A run of character pairs longer than the pieces typed at once, matches far apart (the
  // backward search looks back in growing windows), and a self-overlapping pattern.
  std::string block;
  // These are 300000 bytes. The insertion below splits them: five pairs at 0 to 9, AAA at 10 to
  // 12, then pairs from 13, an odd offset, up to 300002. AAAA then stands at 300004, the z run at
  // 300009 and the closing 9F 88 9F at 500009, in a block of 500012 bytes.
  for (int i = 0; i < 150000; ++i) block += "\x88\x9F";
  block += "xAAAAy";
  block += std::string(200000, 'z');
  block += "\x9F\x88\x9F";
  block.insert(10, "AAA");  // 88 9F ... then "AAA": the first A follows a whole character
  const TEntries entries = {{block, ""}, {"\x9F", "second"}};
  TSearched list(entries);
  // 9F 88 occurs along the run, but there its 9F is a second byte, so 500009 is its one match. For
  // 88 9F it is the other way round: it matches in the run and not at 500010. A lone 9F matches at
  // 500009, 500011 and in the second entry.
  const std::vector<std::string> patterns = {"AA", "\x9F\x88", "\x88\x9F", "zzzz", "\x9F"};
  for (const std::string& pattern : patterns) {
    const std::vector<TSearchPlace> all = Occurrences(PlacesOf(entries, TSearchIn::Blocks), pattern);
    TListSearch search(pattern, TSearchIn::Blocks);
    const auto size = static_cast<int64_t>(block.size());
    // 11 and 12 lie inside AAA, 300001 is the last pair of the run, 300013 and 400000 are within
    // the z run, and size - 2 is the second byte of a character.
    for (const int64_t offset : {int64_t{0}, int64_t{11}, int64_t{12}, int64_t{300001},
                                 int64_t{300013}, int64_t{400000}, size - 2, size}) {
      for (const auto direction : {TSearchDirection::Forward, TSearchDirection::Backward}) {
        const TSearchPlace from{0, false, offset};
        const TSearchResult expected = Expected(all, from, direction, true);
        const TSearchResult got = search.Next(list.Reader, from, direction, true);
        ASSERT_EQ(got.Found, expected.Found) << pattern.size() << " bytes from " << offset;
        EXPECT_EQ(got.Place, expected.Place) << pattern.size() << " bytes from " << offset;
        EXPECT_EQ(got.Wrapped, expected.Wrapped);
      }
    }
  }
}

TEST(ListSearch, ReportsProgressAndStopsWhenAsked) {
  const std::string big(3 << 20, 'x');
  TSearched list(TEntries{{big, "a"}, {big + "needle", "b"}});
  TListSearch search("needle", TSearchIn::Both);
  std::vector<int64_t> done;
  int64_t total = 0;
  const TSearchResult found = search.Next(list.Reader, {0, false, 0}, TSearchDirection::Forward,
                                          false, [&](int64_t Done, int64_t Total) {
                                            done.push_back(Done);
                                            total = Total;
                                            return true;
                                          });
  EXPECT_TRUE(found.Found);
  EXPECT_EQ(found.Place, (TSearchPlace{1, false, 3 << 20}));
  // Blocks and comments both count: 6291456 for the x runs, 6 for needle and 2 for the comments.
  // The find comes before the last comment, so the reports may stop short of the total.
  EXPECT_EQ(total, 2 * (3 << 20) + 6 + 2);
  ASSERT_GE(done.size(), 3u);
  EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
  EXPECT_LE(done.back(), total);

  int calls = 0;
  // False at the third call must end the search there: no fourth call, and no match, since needle
  // sits at the end of the second block.
  auto stop = [&](int64_t, int64_t) { return ++calls < 3; };
  const TSearchResult stopped = search.Next(list.List, {0, false, 0}, TSearchDirection::Forward, true, stop);
  EXPECT_FALSE(stopped.Found);
  EXPECT_TRUE(stopped.Cancelled);
  EXPECT_EQ(calls, 3);
  calls = 0;
  const TSearchCount counted = search.ForEach(list.Reader, [](const TSearchPlace&) { return true; }, stop);
  EXPECT_TRUE(counted.Cancelled);
  EXPECT_EQ(counted.Matches, 0);
}

TEST(ListSearch, StartsFromAPlaceOfTheList) {
  TSearched list(TEntries{{"abc", "x"}});
  TListSearch search("b", TSearchIn::Blocks);
  // With one entry, index 1 is already outside, as is -1; both raise even though wrapping is asked
  // for.
  EXPECT_THROW(search.Next(list.List, {1, false, 0}, TSearchDirection::Forward, true), ERangeError);
  EXPECT_THROW(search.Next(list.Reader, {-1, false, 0}, TSearchDirection::Backward, true), ERangeError);
  const TSearchResult beyond = search.Next(list.List, {0, false, 99}, TSearchDirection::Backward, false);
  EXPECT_EQ(beyond.Place, (TSearchPlace{0, false, 1})) << "an offset past the end is the end";
  // Index 0 is accepted for an empty list, and an empty pattern finds nothing instead of matching
  // everywhere.
  TSearched empty(TEntries{});
  EXPECT_FALSE(search.Next(empty.List, {0, false, 0}, TSearchDirection::Forward, true).Found);
  EXPECT_FALSE(TListSearch("", TSearchIn::Both).Next(list.List, {0, false, 0}, TSearchDirection::Forward, true).Found);
}

}  // namespace
}  // namespace karometto
