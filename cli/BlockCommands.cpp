// BlockCommands.cpp: the commands over a data file that the window has beside adding and
// removing blocks: a block's comment changed, a block moved, and two blocks compared.
//
//   comment FILE INDEX TEXT   the comment of block INDEX becomes TEXT; prints nothing
//   mv FILE FROM TO           block FROM becomes block TO, the blocks between moving up or
//                             down by one (TDataList::Move); prints nothing
//   diff FILE A [FILE2] B     block A against block B (of FILE2 when given): one line
//                             OFFSET TAB LENGTH per stretch of bytes that differ, and one
//                             OFFSET TAB LENGTH TAB "A" or "B" for the bytes that only the
//                             longer block has; with --dump instead the dump lines that
//                             differ, A's and B's side by side. Exit status 0 when the
//                             blocks are equal, 1 when they differ, 2 on trouble (cmp's).
//
// The edits write the new image from the old one through the data file service, as add and
// rm do; the blocks they keep but move are read from the old image piece by piece.
#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "cli/BlockIndex.h"
#include "cli/Commands.h"
#include "cli/DataFileAccess.h"
#include "cli/Terminal.h"
#include "datalist/Dump.h"
#include "platform/Exceptions.h"

namespace karometto::cli {
namespace {

constexpr size_t kPieceSize = 1 << 20;

// TRangesStream reads stretches of an image back to back: the bytes of the blocks that an
// edit keeps but puts elsewhere. It reads through the image's own reader, which seeks
// before every read, so the splice may read the old image between its reads.
class TRangesStream : public TStream {
 public:
  TRangesStream(TInfoListImageReader& Image, std::vector<TImageRange> Ranges)
      : Image(Image), Ranges(std::move(Ranges)) {
    for (const TImageRange& range : this->Ranges) Total += range.Length;
  }

  const char* ClassName() const override { return "TRangesStream"; }

  int64_t Read(void* Buffer, int64_t Count) override {
    auto* out = static_cast<uint8_t*>(Buffer);
    int64_t done = 0;
    while (done < Count && Next < Ranges.size()) {
      done += static_cast<int64_t>(
          Image.ReadFront(Ranges[Next], out + done, static_cast<size_t>(Count - done)));
      if (Ranges[Next].Length == 0) ++Next;
    }
    At += done;
    return done;
  }
  int64_t Write(const void*, int64_t) override {
    throw EWriteError("The blocks of a data file are read, not written, here");
  }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
    if (Offset != 0 || Origin != TSeekOrigin::Current)
      throw EReadError("The blocks of a data file are read from their start to their end");
    return At;
  }
  int64_t Size() override { return Total; }

 private:
  TInfoListImageReader& Image;
  std::vector<TImageRange> Ranges;
  size_t Next = 0;   // the range read next
  int64_t At = 0;    // the bytes read so far
  int64_t Total = 0;
};

// ReblockSplice() puts the old blocks Order[k] (their bytes and comments) in the places
// from First on, in that order; Comments, when given, replaces their comments.
void SaveReblocked(TOpenedFile& File, int32_t First, const std::vector<int32_t>& Order,
                   const std::vector<std::string>& Comments) {
  TInfoListImageReader& image = File.Image();
  TImageSplice splice;
  splice.At = First;
  splice.Removed = static_cast<int32_t>(Order.size());
  std::vector<TImageRange> ranges;
  for (size_t k = 0; k < Order.size(); ++k) {
    ranges.push_back(image.BlockRange(Order[k]));
    splice.Sizes.push_back(image.BlockSize(Order[k]));
    splice.Comments.push_back(Comments.empty() ? std::string(image.Comment(Order[k])) : Comments[k]);
  }
  TRangesStream data(image, std::move(ranges));
  splice.Data = &data;
  SaveDataFile(File, splice);
}

// ---- diff ------------------------------------------------------------------------------

// The two blocks compared, each read piece by piece from its own file's image.
struct TSide {
  std::unique_ptr<TOpenedFile> Owned;  // none when it is the other side's file
  TOpenedFile* File = nullptr;
  TImageRange Range;
  int64_t Size = 0;
};

// TDifferences gathers the stretches of differing bytes, OFFSET TAB LENGTH, in order.
class TDifferences {
 public:
  explicit TDifferences(TOutput& Out) : Out(Out) {}
  // Differ() notes that the byte at Offset differs.
  void Differ(int64_t Offset) {
    if (Length > 0 && Start + Length == Offset) {
      ++Length;
      return;
    }
    Flush();
    Start = Offset;
    Length = 1;
  }
  void Flush() {
    if (Length == 0) return;
    Out.Write(std::to_string(Start) + "\t" + std::to_string(Length) + "\n");
    Any = true;
    Length = 0;
  }
  bool Any = false;

 private:
  TOutput& Out;
  int64_t Start = 0, Length = 0;
};

// TSideBySide writes the dump lines of the two blocks that differ, A's and B's on one line,
// in the locale's characters. A dump line holds its characters whole, so each is shown on
// its own.
class TSideBySide {
 public:
  TSideBySide(TOutput& Out, TShownText& Shown) : Out(Out), Shown(Shown) {}
  void Add(int Side, const uint8_t* Data, size_t Size) {
    std::string text;
    Writers[Side].Write(Data, Size, text);
    Split(Side, text);
  }
  void Finish() {
    for (int side = 0; side < 2; ++side) {
      std::string text;
      Writers[side].Finish(text);
      Split(side, text);
      Done[side] = true;
    }
    Pair();
  }
  void Pair() {
    while (!Lines[0].empty() || !Lines[1].empty()) {
      if ((Lines[0].empty() && !Done[0]) || (Lines[1].empty() && !Done[1])) return;
      const std::string a = Take(0), b = Take(1);
      // The digits tell the bytes apart; the characters may differ by the line before.
      if (a.substr(0, kDigitsEnd) == b.substr(0, kDigitsEnd)) continue;
      Out.Write(Shown.Shown(a) + " | " + Shown.Shown(b) + "\n");
      Any = true;
    }
  }
  bool Any = false;

 private:
  static constexpr size_t kDigitsEnd = 58;  // a line's address and digits end there
  void Split(int Side, const std::string& Text) {
    for (size_t at = 0; at + kDumpLineLength <= Text.size(); at += kDumpLineLength)
      Lines[Side].push_back(Text.substr(at, kDumpLineLength - 2));
  }
  std::string Take(int Side) {
    if (Lines[Side].empty()) return std::string(kDumpLineLength - 2, ' ');
    std::string line = std::move(Lines[Side].front());
    Lines[Side].pop_front();
    return line;
  }
  TOutput& Out;
  TShownText& Shown;
  TDumpWriter Writers[2] = {TDumpWriter(uint64_t{0}, TDumpAddresses::Widen),
                            TDumpWriter(uint64_t{0}, TDumpAddresses::Widen)};
  std::deque<std::string> Lines[2];
  bool Done[2] = {false, false};
};

}  // namespace

void RunComment(const TArguments& Args, TOutput&) {
  const int32_t index = ParseIndex(Args, 1);
  const std::string comment = ArgumentText(Args.Positionals[2], "TEXT");
  const auto file = OpenDataFileForEdit(Args.Positionals[0], false, WaitOf(Args));
  CheckBlockIndex(*file, index);
  SaveReblocked(*file, index, {index}, {comment});
}

void RunMove(const TArguments& Args, TOutput&) {
  const int32_t from = ParseIndex(Args, 1), to = ParseIndex(Args, 2);
  const auto file = OpenDataFileForEdit(Args.Positionals[0], false, WaitOf(Args));
  CheckBlockIndex(*file, from);
  CheckBlockIndex(*file, to);
  if (from == to) return;
  std::vector<int32_t> order;
  if (from < to) {
    for (int32_t i = from + 1; i <= to; ++i) order.push_back(i);
    order.push_back(from);
  } else {
    order.push_back(from);
    for (int32_t i = to; i < from; ++i) order.push_back(i);
  }
  SaveReblocked(*file, std::min(from, to), order, {});
}

void RunDiff(const TArguments& Args, TOutput& Out) {
  const bool twoFiles = Args.Positionals.size() == 4;
  TSide sides[2];
  sides[0].Owned = OpenDataFile(Args.Positionals[0]);
  sides[0].File = sides[0].Owned.get();
  if (twoFiles) {
    sides[1].Owned = OpenDataFile(Args.Positionals[2]);
    sides[1].File = sides[1].Owned.get();
  } else {
    sides[1].File = sides[0].File;
  }
  const int32_t indexes[2] = {ParseIndex(Args, 1), ParseIndex(Args, twoFiles ? 3 : 2)};
  for (int side = 0; side < 2; ++side) {
    CheckBlockIndex(*sides[side].File, indexes[side]);
    sides[side].Range = sides[side].File->Image().BlockRange(indexes[side]);
    sides[side].Size = sides[side].Range.Length;
  }
  const bool dump = Args.Has("--dump");
  TDifferences ranges(Out);
  TShownText shown(Args);
  TSideBySide lines(Out, shown);
  std::vector<uint8_t> pieces[2] = {std::vector<uint8_t>(kPieceSize), std::vector<uint8_t>(kPieceSize)};
  for (int64_t offset = 0;;) {
    size_t got[2];
    for (int side = 0; side < 2; ++side) {
      got[side] = sides[side].File->Image().ReadFront(sides[side].Range, pieces[side].data(), kPieceSize);
      if (dump) lines.Add(side, pieces[side].data(), got[side]);
    }
    if (got[0] == 0 && got[1] == 0) break;
    const size_t both = std::min(got[0], got[1]);
    const uint8_t* a = pieces[0].data();
    const uint8_t* b = pieces[1].data();
    if (!dump && std::memcmp(a, b, both) != 0)
      for (size_t i = 0; i < both; ++i)
        if (a[i] != b[i]) ranges.Differ(offset + static_cast<int64_t>(i));
    if (dump) lines.Pair();
    offset += static_cast<int64_t>(std::max(got[0], got[1]));
  }
  bool differ = false;
  if (dump) {
    lines.Finish();
    differ = lines.Any;
  } else {
    ranges.Flush();
    differ = ranges.Any || sides[0].Size != sides[1].Size;
    if (sides[0].Size != sides[1].Size) {
      const bool aLonger = sides[0].Size > sides[1].Size;
      const int64_t shorter = std::min(sides[0].Size, sides[1].Size);
      Out.Write(std::to_string(shorter) + "\t" +
                std::to_string(std::max(sides[0].Size, sides[1].Size) - shorter) + "\t" +
                (aLonger ? "A" : "B") + "\n");
    }
  }
  if (differ) throw TExitStatus{1};
}

}  // namespace karometto::cli
