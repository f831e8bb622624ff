#include "datalist/ByteSearch.h"

#include <algorithm>
#include <cstring>

#include "datalist/ByteClasses.h"
#include "datalist/ByteTyper.h"
#include "platform/KernelTable.h"

#if KAROMETTO_X86_KERNELS
#include <immintrin.h>
#endif

namespace karometto {
namespace {

// The bytes searched at once; a match may start in one piece and end in the next.
constexpr size_t kPieceSize = 1 << 20;

// Each kernel returns the first place in Text[0..Length) where Pattern (M >= 2 bytes)
// starts, or nullptr. The vector ones compare the pattern's first and last bytes with 32
// or 16 positions at once and look at the rest only where both agree; the end of the text
// goes to memmem().
const uint8_t* FindPlain(const uint8_t* Text, size_t Length, const uint8_t* Pattern, size_t M) {
  return static_cast<const uint8_t*>(::memmem(Text, Length, Pattern, M));
}

#if KAROMETTO_X86_KERNELS
__attribute__((target("avx2"))) const uint8_t* FindAvx2(const uint8_t* Text, size_t Length,
                                                            const uint8_t* Pattern, size_t M) {
  const __m256i first = _mm256_set1_epi8(static_cast<char>(Pattern[0]));
  const __m256i last = _mm256_set1_epi8(static_cast<char>(Pattern[M - 1]));
  size_t i = 0;
  for (; i + M - 1 + 32 <= Length; i += 32) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Text + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Text + i + M - 1));
    auto both = static_cast<uint32_t>(
        _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, last))));
    for (; both != 0; both &= both - 1) {
      const size_t at = i + static_cast<size_t>(__builtin_ctz(both));
      if (std::memcmp(Text + at + 1, Pattern + 1, M - 2) == 0) return Text + at;
    }
  }
  return FindPlain(Text + i, Length - i, Pattern, M);
}

const uint8_t* FindSse2(const uint8_t* Text, size_t Length, const uint8_t* Pattern, size_t M) {
  const __m128i first = _mm_set1_epi8(static_cast<char>(Pattern[0]));
  const __m128i last = _mm_set1_epi8(static_cast<char>(Pattern[M - 1]));
  size_t i = 0;
  for (; i + M - 1 + 16 <= Length; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Text + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Text + i + M - 1));
    auto both = static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
    for (; both != 0; both &= both - 1) {
      const size_t at = i + static_cast<size_t>(__builtin_ctz(both));
      if (std::memcmp(Text + at + 1, Pattern + 1, M - 2) == 0) return Text + at;
    }
  }
  return FindPlain(Text + i, Length - i, Pattern, M);
}
#endif

const uint8_t* Find(const uint8_t* Text, size_t Length, const std::string& Pattern) {
  const auto* pattern = reinterpret_cast<const uint8_t*>(Pattern.data());
  const size_t m = Pattern.size();
  if (Length < m) return nullptr;
  if (m == 1) return static_cast<const uint8_t*>(std::memchr(Text, pattern[0], Length));
#if KAROMETTO_X86_KERNELS
  switch (detail::Kernels().Search) {
    case detail::TKernelPath::Avx2: return FindAvx2(Text, Length, pattern, m);
    case detail::TKernelPath::Sse2: return FindSse2(Text, Length, pattern, m);
    default: break;
  }
#endif
  return FindPlain(Text, Length, pattern, m);
}

// TTrailTyper answers, for rising positions of a block, whether each is the second byte
// of a double-byte character. By the pairing rule that is so when the run of pairs (a
// lead byte followed by a trail byte) that ends just before the position is odd. The run
// is counted backwards from the position, but never past the position asked about
// before, whose run is known: each byte is looked at once, however long the runs.
class TTrailTyper {
 public:
  // IsTrail() types position At (block offset) of Data, which holds the block's bytes
  // from offset Base on, At included; At never falls below the last position asked for.
  bool IsTrail(const uint8_t* Data, int64_t Base, int64_t At) {
    const uint8_t* classes = detail::ByteClassTable().data();
    auto pair = [&](int64_t j) {
      return (classes[Data[j]] & detail::kClassLead) != 0 &&
             (classes[Data[j + 1]] & detail::kClassTrail) != 0;
    };
    const int64_t from = Known - Base;
    int64_t j = At - Base - 1;
    while (j >= from && pair(j)) --j;
    const int64_t run = At - Base - 1 - j;
    KnownOdd = j < from ? ((run + KnownOdd) & 1) != 0 : (run & 1) != 0;
    Known = At;
    return KnownOdd;
  }

 private:
  int64_t Known = 0;      // the last position typed
  bool KnownOdd = false;  // whether the run before it was odd
};

}  // namespace

TPatternSearch::TPatternSearch(std::string Pattern)
    : Pattern(std::move(Pattern)),
      MayStartOnTrail(!this->Pattern.empty() &&
                      TrailBytes.Contains(static_cast<uint8_t>(this->Pattern[0]))) {}

int64_t TPatternSearch::Search(const std::function<size_t(uint8_t*, size_t)>& Read,
                               const std::function<bool(int64_t)>& Found) {
  const size_t m = Pattern.size();
  if (m == 0) return 0;
  Buffer.resize(kPieceSize + m);
  uint8_t* buffer = Buffer.data();
  TTrailTyper typer;
  int64_t count = 0;
  int64_t base = 0;  // the block offset of buffer[0]
  size_t kept = 0;   // the bytes kept from the piece before
  size_t from = 0;   // where the search goes on
  for (bool end = false; !end;) {
    size_t length = kept;
    while (length < Buffer.size()) {
      const size_t got = Read(buffer + length, Buffer.size() - length);
      if (got == 0) {
        end = true;
        break;
      }
      length += got;
    }
    while (const uint8_t* match = Find(buffer + from, length - from, Pattern)) {
      const auto at = static_cast<size_t>(match - buffer);
      if (MayStartOnTrail && typer.IsTrail(buffer, base, base + static_cast<int64_t>(at))) {
        from = at + 1;
        continue;
      }
      ++count;
      if (!Found(base + static_cast<int64_t>(at))) return count;
      from = at + m;
    }
    if (end) break;
    // The next piece starts with the first place that may still start a match, and at
    // least with the last byte, which the typer needs to type the place after it.
    const size_t next = std::max(from, length - (m - 1));
    const size_t keep = std::min(next, length - 1);
    if (MayStartOnTrail) typer.IsTrail(buffer, base, base + static_cast<int64_t>(keep));
    std::memmove(buffer, buffer + keep, length - keep);
    kept = length - keep;
    base += static_cast<int64_t>(keep);
    from = next - keep;
  }
  return count;
}

int64_t TPatternSearch::Search(std::string_view Block, const std::function<bool(int64_t)>& Found) {
  size_t at = 0;
  return Search(
      [&](uint8_t* Into, size_t Size) {
        const size_t n = std::min(Size, Block.size() - at);
        std::memcpy(Into, Block.data() + at, n);
        at += n;
        return n;
      },
      Found);
}

}  // namespace karometto
