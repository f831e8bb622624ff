// TViewModel: the lines of a view from checkpoints, read from the start (the main run) or
// found around a place far ahead (an island, whose line numbers are estimated until the
// main run reaches it).
#include "infolist/ViewModel.h"

#include <algorithm>
#include <optional>

#include "infolist/InfoList.h"
#include "infolist/InfoListImageReader.h"
#include "infolist/ViewCells.h"
#include "infolist/ViewInput.h"
#include "platform/Exceptions.h"

namespace karometto {
namespace {

// A checkpoint every 64 cells: every 64 KiB of the view's bytes.
constexpr int64_t kCheckpointCells = 64;
// A place up to this far ahead of what was read is read up to rather than jumped to.
constexpr int64_t kNearby = 256 << 10;
// The dump's lines: 16 bytes each.
constexpr int64_t kDumpLineBytes = 16;

// A run of cells read in order from its first checkpoint, with one every
// kCheckpointCells cells; End is where the reading stands.
struct TSegment {
  explicit TSegment(const TViewState& Start) : Checkpoints{Start}, End(Start) {}
  std::vector<TViewState> Checkpoints;
  TViewState End;
};

}  // namespace

struct TViewModel::TImpl {
  TImpl(std::unique_ptr<TViewInput> AInput, TViewMode AMode, const TViewOptions& Options,
        int32_t AStartAddress)
      : Input(std::move(AInput)),
        Cells(*Input, AMode, Options, AStartAddress),
        Mode(AMode),
        StartAddress(AStartAddress),
        Main(Cells.Start()) {
    Cells.SetProgress([this](int64_t Done, int64_t Total) {
      return !Stop.exchange(false) && (!Progress || Progress(Done, Total));
    });
  }

  std::unique_ptr<TViewInput> Input;
  TViewCells Cells;
  TViewMode Mode;
  int32_t StartAddress;
  TSegment Main;                  // from the view's start: exact numbers
  std::optional<TSegment> Island; // found around a place ahead: estimated numbers
  uint64_t Numbering = 0;
  struct TShift {
    uint64_t Numbering;  // the numbering that it made
    int64_t From;        // lines from this one on
    int64_t By;          // moved by this many
  };
  std::vector<TShift> Shifts;
  std::function<bool(int64_t, int64_t)> Progress;
  std::atomic<bool> Stop{false};
  // Where the last Lines() left off: a cell start of that segment, for the next screen.
  std::optional<TViewState> Hint;
  const TSegment* HintSegment = nullptr;

  bool Dump() const { return Mode == TViewMode::Dump; }
  int64_t Size() const { return Input->Size(); }

  void CheckStop() {
    if (Stop.exchange(false)) throw EAbort();
  }

  // ---- reading ----------------------------------------------------------------------

  // Step() writes the cell at State into Out; when State is where Segment's reading
  // stands, the segment reads on with it and keeps a checkpoint where one is due.
  void Step(TSegment& Segment, TViewState& State, std::string& Out, const TLineStarted& Started) {
    CheckStop();
    const bool frontier = State.Cell == Segment.End.Cell && !Segment.End.Done;
    Cells.Step(State, Out, Started);
    if (!frontier) return;
    Segment.End = State;
    if (!State.Done && State.Cell % kCheckpointCells == 0) Segment.Checkpoints.push_back(State);
    if (&Segment == &Main) MergeIsland();
  }

  // ReadMain() reads the main run on until it has passed data byte Offset.
  void ReadMain(int64_t Offset) {
    std::string out;
    while (!Main.End.Done && Main.End.Known <= Offset) {
      TViewState state = Main.End;
      out.clear();
      Step(Main, state, out, nullptr);
    }
  }

  // The counts that turn those of a state found by Resync() into those of the same cell
  // read from before it. A writer found so may still hold a byte (a CR, say) whose text
  // the other wrote before the cell: after one cell both agree, so the counts are taken
  // there.
  struct TCountsBy {
    int64_t Line, Output, LoneBreaks;
  };
  TCountsBy CountsBy(TViewState Read, TViewState Found) {
    std::string out;
    Cells.Step(Read, out, nullptr);
    Cells.Step(Found, out, nullptr);
    return {Read.Line - Found.Line, Read.Output - Found.Output, Read.LoneBreaks - Found.LoneBreaks};
  }

  // MergeIsland() joins the island to the main run once that reached its start: the
  // island's numbers become exact.
  void MergeIsland() {
    if (!Island || Main.End.Cell != Island->Checkpoints.front().Cell) return;
    const TViewState at = Main.End;
    const TViewState& head = Island->Checkpoints.front();
    const TCountsBy by = CountsBy(at, head);
    const int64_t lineBy = by.Line, outputBy = by.Output, breaksBy = by.LoneBreaks;
    auto shift = [&](TViewState& State) {
      State.Line += lineBy;
      State.Output += outputBy;
      State.LoneBreaks += breaksBy;
      State.LineStart = State.LineStart == kUnknown ? at.LineStart : State.LineStart + outputBy;
    };
    for (size_t i = 1; i < Island->Checkpoints.size(); ++i) {
      shift(Island->Checkpoints[i]);
      Main.Checkpoints.push_back(Island->Checkpoints[i]);
    }
    shift(Island->End);
    Main.End = Island->End;
    if (lineBy != 0) Renumbered(head.Line + 1, lineBy);
    Island.reset();
    Hint.reset();
  }

  void Renumbered(int64_t From, int64_t By) {
    ++Numbering;
    Shifts.push_back({Numbering, From, By});
  }

  // ---- islands ----------------------------------------------------------------------

  // The dump's line that the byte at Offset is in.
  int64_t DumpLine(int64_t Offset) const {
    return (static_cast<int64_t>(static_cast<uint32_t>(StartAddress) % kDumpLineBytes) + Offset) /
           kDumpLineBytes;
  }

  // Rate() is the lines per data byte of what was read, for the estimates.
  double Rate() const {
    const TViewState* read = &Main.End;
    if (Island && Island->End.Known - Island->Checkpoints.front().Known > read->Known)
      return static_cast<double>(Island->End.Line - Island->Checkpoints.front().Line) /
             static_cast<double>(std::max<int64_t>(1, Island->End.Known - Island->Checkpoints.front().Known));
    if (read->Known > 0) return static_cast<double>(read->Line) / static_cast<double>(read->Known);
    return 1.0 / 80;
  }

  // EstimatedLine() is the estimate of the line that holds data byte Offset, beyond the
  // main run; EstimatedOffset() the other way round.
  int64_t EstimatedLine(int64_t Offset) const {
    if (Dump()) return DumpLine(Offset);
    return Main.End.Line + static_cast<int64_t>(static_cast<double>(Offset - Main.End.Known) * Rate());
  }
  int64_t EstimatedOffset(int64_t Line) const {
    if (Dump()) return Line * kDumpLineBytes;
    const TViewState& from = Island && Line > Island->End.Line ? Island->End : Main.End;
    return from.Known + static_cast<int64_t>(static_cast<double>(Line - from.Line) / Rate());
  }

  // MakeIsland() starts an island around data byte Offset whose first line gets the
  // number Base (in the dump, the exact number). False when the island would start at the
  // view's start, which the main run reads.
  bool MakeIsland(int64_t Offset, int64_t Base) {
    for (int64_t around = Offset;; around -= kCellBytes) {
      TViewState head = Cells.Resync(around);
      if (head.Cell <= Main.End.Cell || (head.Cell == 0 && head.LineStart == 0)) return false;
      if (head.Done) continue;
      head.Line = Dump() ? std::max<int64_t>(0, DumpLine(head.Known) - 1) : Base - 1;
      Island.emplace(head);
      return true;
    }
  }

  // ExtendIsland() finds the lines just before the island from the bytes before it:
  // from a place further back, read up to the island's first cell.
  void ExtendIsland() {
    const TViewState head = Island->Checkpoints.front();
    const int64_t span = std::max<int64_t>(kCheckpointCells * kCellBytes, (Island->End.Known - head.Known));
    const int64_t from = head.Known - span;
    if (from - Main.End.Known <= kNearby) {
      ReadMain(head.Known);  // the main run reaches the island and takes it in
      return;
    }
    TViewState state = Cells.Resync(from);
    if (state.Done || state.Cell >= head.Cell || (state.Cell == 0 && state.LineStart == 0)) {
      ReadMain(head.Known);
      return;
    }
    std::vector<TViewState> before{state};
    std::string out;
    while (state.Cell < head.Cell && !state.Done) {
      CheckStop();
      out.clear();
      Cells.Step(state, out, nullptr);
      if (state.Cell % kCheckpointCells == 0 && state.Cell < head.Cell) before.push_back(state);
    }
    if (state.Cell != head.Cell) {
      ReadMain(head.Known);
      return;
    }
    // Number the lines before so that they lead up to the island's.
    const TCountsBy by = CountsBy(state, head);
    const int64_t lineBy = -by.Line, outputBy = -by.Output, breaksBy = -by.LoneBreaks;
    for (TViewState& s : before) {
      s.Line += lineBy;
      s.Output += outputBy;
      s.LoneBreaks += breaksBy;
      if (s.LineStart != kUnknown) s.LineStart += outputBy;
    }
    std::vector<TViewState> all = std::move(before);
    for (size_t i = 0; i < Island->Checkpoints.size(); ++i) {
      TViewState s = Island->Checkpoints[i];
      if (s.LineStart == kUnknown && state.LineStart != kUnknown) s.LineStart = state.LineStart + outputBy;
      if (i > 0) all.push_back(s);
    }
    if (Island->End.LineStart == kUnknown && state.LineStart != kUnknown)
      Island->End.LineStart = state.LineStart + outputBy;
    Island->Checkpoints = std::move(all);
    Hint.reset();
    // The island's numbers must stay after the main run's.
    const int64_t first = Island->Checkpoints.front().Line + 1;
    if (!Dump() && first <= Main.End.Line) {
      const int64_t by = Main.End.Line + 1 - first;
      for (TViewState& s : Island->Checkpoints) s.Line += by;
      Island->End.Line += by;
      Renumbered(first, by);
    }
  }

  // ---- finding lines ----------------------------------------------------------------

  // SegmentFor() makes sure that a segment has line Line (Offset < 0), or the cell of data
  // byte Offset, and returns it: the main run when it has read that far or is near enough
  // to read on to it, else an island, made or read on or back to it.
  TSegment& SegmentFor(int64_t Line, int64_t Offset) {
    const bool byOffset = Offset >= 0;
    for (int tries = 0;; ++tries) {
      CheckStop();
      if (Main.End.Done || (byOffset ? Offset < Main.End.Known : Line <= Main.End.Line)) return Main;
      const int64_t offset =
          byOffset ? Offset : std::clamp<int64_t>(EstimatedOffset(Line), Main.End.Known, Size());
      if (Island && tries < 16) {
        const TViewState& head = Island->Checkpoints.front();
        const TViewState& end = Island->End;
        const bool afterHead = byOffset ? Offset >= head.Known : Line > head.Line;
        const bool nearEnd = end.Done || (byOffset ? Offset : std::max(offset, end.Known)) - end.Known <= kNearby;
        if (afterHead && nearEnd) return *Island;
        if (!afterHead && head.Known - offset <= 4 * kNearby) {
          ExtendIsland();
          continue;
        }
      }
      if (offset - Main.End.Known <= kNearby || tries >= 16) {
        // Read on from the start; an estimate that fell short is read past.
        ReadMain(std::max(offset, Main.End.Known + kNearby / 4));
        continue;
      }
      Island.reset();
      Hint.reset();
      const int64_t base = byOffset ? EstimatedLine(Offset) : Line;
      if (!MakeIsland(offset, std::max(base, Main.End.Line + 1))) ReadMain(offset);
    }
  }

  // FirstState() is the state of Segment to read line Line from: its last checkpoint (or
  // the place where the last Lines() left off) before the line, or where the line starts.
  TViewState FirstState(const TSegment& Segment, int64_t Line) const {
    auto before = [&](const TViewState& State) {
      return State.Line < Line || (State.Line == Line && State.LineStart == State.Output);
    };
    const TViewState* best = &Segment.Checkpoints.front();
    for (const TViewState& s : Segment.Checkpoints) {
      if (!before(s)) break;
      best = &s;
    }
    if (Hint && HintSegment == &Segment && before(*Hint) && Hint->Cell > best->Cell) best = &*Hint;
    return *best;
  }

  std::vector<std::string> Lines(int64_t First, int64_t Last) {
    std::vector<std::string> lines;
    if (First >= Last) return lines;
    TSegment& segment = SegmentFor(First, -1);
    TViewState state = FirstState(segment, First);
    std::string out;
    int64_t base = state.Output;  // the output offset of out[0]
    std::vector<int64_t> starts;  // the starts of lines First, First + 1, ...
    // The checkpoint is before line First, or where it starts.
    if (state.Line == First) starts.push_back(state.LineStart);
    int64_t line = state.Line;
    auto started = [&](int64_t At) {
      ++line;
      if (line >= First && line <= Last) starts.push_back(At);
    };
    while (static_cast<int64_t>(starts.size()) <= Last - First && !state.Done) {
      const TViewState cellStart = state;
      Step(segment, state, out, started);
      if (static_cast<int64_t>(starts.size()) > Last - First) {
        Hint = cellStart;
        HintSegment = &segment;
      }
      // Before line First starts, keep no more than the line being written.
      if (starts.empty() && state.LineStart != kUnknown && state.LineStart > base) {
        const auto passed = std::min<int64_t>(state.LineStart - base, static_cast<int64_t>(out.size()));
        out.erase(0, static_cast<size_t>(passed));
        base += passed;
      }
    }
    const int64_t outEnd = base + static_cast<int64_t>(out.size());
    // Output places count from where a segment began and may be negative in an island.
    for (size_t i = 0; i < starts.size() && static_cast<int64_t>(lines.size()) < Last - First; ++i) {
      if (i + 1 == starts.size() && !state.Done) break;
      const int64_t end = i + 1 < starts.size() ? starts[i + 1] : outEnd;
      lines.push_back(out.substr(static_cast<size_t>(starts[i] - base), static_cast<size_t>(end - starts[i])));
    }
    return lines;
  }

  // ---- places ----------------------------------------------------------------------

  // StateAt() is the state at the start of the cell of Segment that holds data byte
  // Offset (the last cell for the view's end).
  TViewState StateAt(TSegment& Segment, int64_t Offset) {
    const TViewState* best = &Segment.Checkpoints.front();
    for (const TViewState& s : Segment.Checkpoints) {
      if (s.Known > Offset) break;
      best = &s;
    }
    TViewState state = *best;
    std::string out;
    while (!state.Done) {
      TViewState next = state;
      out.clear();
      Step(Segment, next, out, nullptr);
      if (next.Done || next.Known > Offset) break;
      state = next;
    }
    return state;
  }

  // OutputBefore() is where the text of data byte Offset begins: the bytes that the view
  // writes for the characters before it, given the state at the start of its cell.
  int64_t OutputBefore(const TViewState& CellStart, int64_t Offset) {
    TViewState probe = CellStart;
    std::string out;
    if (Offset >= Size()) {
      Cells.Step(probe, out, nullptr);
    } else {
      Cells.Feed(probe, Offset + 1, out);
    }
    return CellStart.Output + static_cast<int64_t>(out.size());
  }

  int64_t DumpColumn0() const { return static_cast<uint32_t>(StartAddress) % kDumpLineBytes; }

  TViewPlace Locate(int64_t Offset) {
    Offset = std::clamp<int64_t>(Offset, 0, Size());
    if (Dump()) {
      if (Size() == 0) return {0, 0};
      const int64_t last = std::min(Offset, Size() - 1);
      const int64_t column = 10 + 3 * ((DumpColumn0() + last) % kDumpLineBytes);
      return {DumpLine(last), Offset == last ? column : column + 2};
    }
    for (int tries = 0;; ++tries) {
      TSegment& segment = SegmentFor(-1, Offset);
      const TViewState cell = StateAt(segment, Offset);
      const int64_t at = OutputBefore(cell, Offset);
      int64_t line = cell.Line, lineStart = cell.LineStart;
      TViewState state = cell;
      std::string out;
      Step(segment, state, out, [&](int64_t Start) {
        if (Start > at) return;
        ++line;
        lineStart = Start;
      });
      if (lineStart != kUnknown) return {line, at - lineStart};
      // Before the first line that an island knows: find the lines before it.
      if (tries >= 8 || !Island || &segment != &*Island) {
        ReadMain(Offset);
        continue;
      }
      ExtendIsland();
    }
  }

  int64_t OffsetAt(const TViewPlace& Place) {
    const int64_t column = std::max<int64_t>(Place.Column, 0);
    if (Dump()) {
      // The address area stands for the line's first byte, the tail for its last.
      const int64_t inLine = column < 10 ? 0 : column < 58 ? (column - 10) / 3 : column < 59 ? 15 : std::min<int64_t>(column - 59, 15);
      return std::clamp<int64_t>(Place.Line * kDumpLineBytes + inLine - DumpColumn0(), 0, Size());
    }
    if (Place.Line < 0) return 0;
    TSegment& segment = SegmentFor(Place.Line, -1);
    TViewState state = FirstState(segment, Place.Line);
    int64_t line = state.Line;
    std::optional<int64_t> target;
    if (state.Line == Place.Line) target = state.LineStart + column;
    std::string out;
    for (;;) {
      if (state.Done) return Size();
      const TViewState cell = state;
      out.clear();
      Step(segment, state, out, [&](int64_t Start) {
        if (++line == Place.Line) target = Start + column;
      });
      if (!target || *target >= state.Output) continue;
      // The last byte of the cell whose text begins at or before the target.
      int64_t low = cell.Known, high = (state.Done ? Size() : state.Known) - 1;
      while (low < high) {
        const int64_t middle = low + (high - low + 1) / 2;
        if (OutputBefore(cell, middle) <= *target) low = middle; else high = middle - 1;
      }
      return low > cell.Known && Cells.IsSecondByte(low, cell.Known) ? low - 1 : low;
    }
  }
};

namespace {

int32_t DumpStart(bool BlockOption, int32_t Index, int32_t Count, int32_t Offset) {
  return BlockOption && Index >= 0 && Index < Count ? Offset : 0;
}

}  // namespace

TViewModel::TViewModel(const TInfoList& List, TViewMode Mode, int32_t Index)
    : Impl(std::make_unique<TImpl>(
          std::make_unique<TViewInput>(List, Index), Mode,
          TViewOptions{List.DataOption(), List.BlockOption()},
          DumpStart(List.BlockOption(), Index, List.Count(),
                    Index >= 0 && Index < List.Count() ? List.Storage().Offset(Index) : 0))) {}

TViewModel::TViewModel(TInfoListImageReader& Image, TViewMode Mode, int32_t Index,
                       const TViewOptions& Options)
    : Impl(std::make_unique<TImpl>(
          std::make_unique<TViewInput>(Image, Index), Mode, Options,
          DumpStart(Options.BlockOption, Index, Image.Count(),
                    Index >= 0 && Index < Image.Count() ? Image.Offset(Index) : 0))) {}

TViewModel::~TViewModel() = default;

TViewMode TViewModel::Mode() const { return Impl->Mode; }

int64_t TViewModel::DataSize() const { return Impl->Size(); }

int64_t TViewModel::LineCount() const {
  const TImpl& m = *Impl;
  if (m.Dump()) return m.Size() == 0 ? 1 : m.DumpLine(m.Size() - 1) + 1;
  if (m.Main.End.Done) return m.Main.End.Line + 1;
  if (m.Island && m.Island->End.Done) return m.Island->End.Line + 1;
  const TViewState& read = m.Island ? m.Island->End : m.Main.End;
  const auto rest = static_cast<int64_t>(static_cast<double>(m.Size() - read.Known) * m.Rate());
  return read.Line + 1 + std::max<int64_t>(rest, 0);
}

bool TViewModel::LineCountExact() const { return Impl->Dump() || Impl->Main.End.Done; }

// The dump's lines are all as long as its first, but for its last.
int64_t TViewModel::ViewSize() {
  if (Impl->Dump()) {
    const int64_t count = LineCount();
    const std::vector<std::string> first = Lines(0, 1), last = Lines(count - 1, count);
    if (first.empty() || last.empty()) return 0;
    return (count - 1) * static_cast<int64_t>(first[0].size()) + static_cast<int64_t>(last[0].size());
  }
  return Impl->Main.End.Done ? Impl->Main.End.Output : -1;
}

int64_t TViewModel::DisplaySize() {
  const int64_t size = ViewSize();
  if (size < 0 || Impl->Dump()) return size;  // a dump line ends with CR LF
  return size + Impl->Main.End.LoneBreaks;
}

std::vector<std::string> TViewModel::Lines(int64_t First, int64_t Last) {
  First = std::max<int64_t>(First, 0);
  return Impl->Lines(First, Last);
}

std::string TViewModel::Text(int64_t First, int64_t Last) {
  std::string text;
  for (const std::string& line : Lines(First, Last)) text += line;
  return text;
}

bool TViewModel::IndexSome(int64_t Bytes) {
  if (LineCountExact()) return true;
  Impl->ReadMain(Impl->Main.End.Known + std::max<int64_t>(Bytes, 1));
  return LineCountExact();
}

int64_t TViewModel::IndexedBytes() const {
  return Impl->Main.End.Done ? Impl->Size() : Impl->Main.End.Known;
}

uint64_t TViewModel::Numbering() const { return Impl->Numbering; }

int64_t TViewModel::Renumber(int64_t Line, uint64_t Was) const {
  for (const TImpl::TShift& shift : Impl->Shifts)
    if (shift.Numbering > Was && Line >= shift.From) Line += shift.By;
  return Line;
}

void TViewModel::SetProgress(std::function<bool(int64_t, int64_t)> Progress) {
  Impl->Progress = std::move(Progress);
}

void TViewModel::Cancel() { Impl->Stop = true; }

TViewPlace TViewModel::Locate(int64_t Offset) { return Impl->Locate(Offset); }

int64_t TViewModel::OffsetAt(const TViewPlace& Place) { return Impl->OffsetAt(Place); }

}  // namespace karometto
