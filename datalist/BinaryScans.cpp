/*
 * Tells whether a block holds bytes that must be spelled out and whether its lossless form is the
 * run form. Small blocks are examined afresh at each call, while a large one gets a TScan that
 * remembers how far it was read. Answered(), on demand, and ScanSome(), within a budget, both move
 * that scan on through ReadOn(), so each continues where the other stopped. Lock guards Scans,
 * which stays sorted by Index, and Cursor. The owner of the blocks has to report insertions and
 * removals, or the scans would answer for the wrong blocks.
 */
#include "datalist/BinaryScans.h"

#include <algorithm>
#include <string>

#include "datalist/ByteClasses.h"

namespace karometto::detail {
namespace {

// The bytes read at once: a few milliseconds.
constexpr int64_t kScanPiece = 4 << 20;
// The marks are read by this much at a time, so that what they read as stays small.
constexpr int64_t kMarksPiece = 64 << 10;
// What passing over a small block counts against ScanSome()'s budget.
constexpr int64_t kSkipCost = 64;

}  // namespace

// One hit settles the answer as true, but false needs the whole block; no value means that more
// must be read.
std::optional<bool> TBinaryScans::Answer(const TScan& Scan, bool Control) {
  if (Scan.Finder.Found() || (Control && Scan.Finder.SawControl())) return true;
  if (Scan.Complete) return false;
  return std::nullopt;
}

// The lossless form is the run form when a byte is spelled out, else when the unchanged
// bytes would read back as others (TTextFormFinder::RunForm()).
std::optional<bool> TBinaryScans::LosslessAnswer(const TScan& Scan, bool Control) {
  const std::optional<bool> spelled = Answer(Scan, Control);
  if (!spelled || *spelled) return spelled;
  // Reached only when the whole block was read without a hit, so Marks has seen every byte and is
  // finished.
  return Scan.Marks.FirstMark() >= 0 && (Scan.Marks.WellFormed() || Scan.Marks.EndsInRun());
}

std::vector<TBinaryScans::TScan>::iterator TBinaryScans::Find(int32_t Index) {
  // The result may be the end or the scan of a higher index, so callers compare Index before they
  // use it.
  return std::lower_bound(Scans.begin(), Scans.end(), Index,
                          [](const TScan& Scan, int32_t I) { return Scan.Index < I; });
}

TBinaryScans::TScan& TBinaryScans::ScanOf(int32_t Index) {
  auto at = Find(Index);
  if (at == Scans.end() || at->Index != Index) {
    // Inserting at the place found keeps Scans sorted, but it may move the other elements: a
    // reference from an earlier call is no longer valid.
    at = Scans.insert(at, TScan{});
    at->Index = Index;
  }
  return *at;
}

bool TBinaryScans::ReadOn(TScan& Scan, const TDataBlock& Block, int64_t Most) {
  std::string none;
  // The last piece is cut to what is left: a block of 10 MiB read by 4 MiB takes pieces of 4, 4
  // and 2.
  const int64_t piece = std::min<int64_t>(Most, Block.Size - Scan.Done);
  if (piece > 0) Scan.Finder.Write(Block.Data + Scan.Done, static_cast<size_t>(piece), none);
  // Once a binary byte came, every form is the run form: the marks no longer matter.
  for (int64_t at = 0; at < piece && !Scan.Finder.Found(); at += kMarksPiece) {
    const auto size = static_cast<size_t>(std::min(kMarksPiece, piece - at));
    Scan.Marks.Write(Block.Data + Scan.Done + at, size, none);
    none.clear();  // what the marks read as is not kept
  }
  Scan.Done += piece;
  if (Scan.Done >= Block.Size && !Scan.Finder.Found()) {
    Scan.Finder.Finish(none);
    Scan.Marks.Finish(none);
  }
  Scan.Complete = Scan.Finder.Found() || Scan.Done >= Block.Size;
  return Scan.Complete;
}

std::optional<bool> TBinaryScans::Answered(int32_t Index, const TDataBlock& Block,
                                           const TProgress& Progress, TQuestion Ask, bool Control) {
  // The lock is held for one piece at a time and released before Progress is called, so other
  // threads can ask in between. The scan is therefore looked up anew in each round. When Progress
  // returns false the bytes read so far still count, and a later call goes on from there.
  for (;;) {
    int64_t done = 0;
    {
      const std::lock_guard<std::mutex> lock(Lock);
      TScan& scan = ScanOf(Index);
      if (const std::optional<bool> known = Ask(scan, Control)) return known;
      ReadOn(scan, Block, kScanPiece);
      if (const std::optional<bool> known = Ask(scan, Control)) return known;
      done = scan.Done;
    }
    if (Progress && !Progress(done, Block.Size)) return std::nullopt;
  }
}

std::optional<bool> TBinaryScans::HoldsRunByte(int32_t Index, const TDataBlock& Block,
                                               bool Control, const TProgress& Progress) {
  if (Block.Size < kScannedBlockSize)
    return ContainsBinaryOrControl(Block.Data, Block.Size, Control);
  return Answered(Index, Block, Progress, &Answer, Control);
}

std::optional<bool> TBinaryScans::LosslessRunForm(int32_t Index, const TDataBlock& Block,
                                                  bool Control, const TProgress& Progress) {
  // The qualified name is needed to reach the free function, which the member of the same name
  // hides.
  if (Block.Size < kScannedBlockSize) return karometto::LosslessRunForm(Block, Control);
  return Answered(Index, Block, Progress, &LosslessAnswer, Control);
}

std::optional<bool> TBinaryScans::Known(int32_t Index, bool Control) {
  const std::lock_guard<std::mutex> lock(Lock);
  const auto at = Find(Index);
  // Nothing is read and no scan is created here.
  if (at == Scans.end() || at->Index != Index) return std::nullopt;
  return Answer(*at, Control);
}

bool TBinaryScans::ScanSome(int32_t Count, const TBlockOf& BlockOf, int64_t Bytes) {
  const std::lock_guard<std::mutex> lock(Lock);
  // The lock is held for the whole call, so Bytes also limits how long others wait, and BlockOf
  // must not call back into this object.
  for (int64_t budget = Bytes; Cursor < Count && budget > 0;) {
    const TDataBlock block = BlockOf(Cursor);
    if (block.Size < kScannedBlockSize) {
      ++Cursor;
      budget -= kSkipCost;
      continue;
    }
    TScan& scan = ScanOf(Cursor);
    const int64_t before = scan.Done;
    // A budget of 10 still reads 64 bytes, so each round makes progress.
    const int64_t most = std::clamp<int64_t>(budget, kSkipCost, kScanPiece);
    if (scan.Complete || ReadOn(scan, block, most)) ++Cursor;
    // A scan that was already complete reads nothing but is charged 64, so a long row of them uses
    // up the budget too.
    budget -= std::max<int64_t>(scan.Done - before, kSkipCost);
  }
  return Cursor >= Count;
}

void TBinaryScans::Inserted(int32_t Index) {
  const std::lock_guard<std::mutex> lock(Lock);
  for (TScan& scan : Scans)
    if (scan.Index >= Index) ++scan.Index;
  // The new block has not been scanned, so the cursor goes back to it; complete scans after it are
  // passed again at the small charge.
  Cursor = std::min(Cursor, Index);
}

void TBinaryScans::Removed(std::span<const int32_t> Indexes) {
  if (Indexes.empty()) return;
  const std::lock_guard<std::mutex> lock(Lock);
  // Indexes must be in ascending order and count as before the removal, for both searches here
  // rely on it.
  std::erase_if(Scans, [&](const TScan& Scan) {
    return std::binary_search(Indexes.begin(), Indexes.end(), Scan.Index);
  });
  for (TScan& scan : Scans) {
    const auto before = std::lower_bound(Indexes.begin(), Indexes.end(), scan.Index);
    // Each scan moves down by the number of removed indexes below it: after removing 2 and 5,
    // block 3 becomes 2 and block 7 becomes 5.
    scan.Index -= static_cast<int32_t>(before - Indexes.begin());
  }
  Cursor = std::min(Cursor, Indexes.front());
}

void TBinaryScans::Forget() {
  const std::lock_guard<std::mutex> lock(Lock);
  Scans.clear();
  Cursor = 0;
}

void TBinaryScans::Swap(TBinaryScans& Other) {
  // Without this test the same mutex would be locked twice. For two objects, scoped_lock avoids a
  // deadlock with a swap the other way round.
  if (&Other == this) return;
  const std::scoped_lock lock(Lock, Other.Lock);
  Scans.swap(Other.Scans);
  std::swap(Cursor, Other.Cursor);
}

}  // namespace karometto::detail
