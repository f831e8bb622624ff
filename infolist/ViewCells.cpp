#include "infolist/ViewCells.h"

#include <algorithm>
#include <cstring>

#include "datalist/ByteClasses.h"

namespace karometto {
namespace {

// The bytes given to the writer at once.
constexpr int64_t kFeedPiece = 64 << 10;
// The bytes read at once when typing backwards.
constexpr int64_t kBackPiece = 4 << 10;

bool IsLead(uint8_t Byte) { return SystemLeadBytes().Contains(Byte); }
bool IsPair(uint8_t First, uint8_t Second) { return IsLead(First) && TrailBytes.Contains(Second); }

}  // namespace

TViewCells::TViewCells(TViewInput& Input, TViewMode Mode, const TViewOptions& Options,
                       int32_t StartAddress)
    : FInput(Input), FMode(Mode), FOptions(Options), FStartAddress(StartAddress) {}

TViewState TViewCells::Start() const { return TViewState(TViewWriter(FMode, FOptions, FStartAddress)); }

TNotationForm TViewCells::KnownForm(size_t Part) const {
  if (FMode != TViewMode::Text) return TNotationForm::Run;
  switch (FInput.KnownRunByte(Part, FOptions.DataOption)) {
    case 0: return TNotationForm::Plain;
    case 1: return TNotationForm::Run;
    default: return TNotationForm::Undecided;
  }
}

void TViewCells::Write(TViewState& State, const uint8_t* Data, size_t Length, std::string& Out) {
  for (size_t at = 0; at < Length;) {
    at += State.Writer.Write(Data + at, Length - at, Out);
    if (State.Writer.WaitsForForm())
      State.Writer.DecideForm(FInput.HoldsRunByte(State.Part, FOptions.DataOption, FProgress), Out);
  }
}

void TViewCells::Feed(TViewState& State, int64_t To, std::string& Out) {
  const size_t parts = FInput.Parts().size();
  while (State.Fed < To && State.Part < parts) {
    // A part ends only when the bytes of the next are wanted: until then its last byte
    // may still wait for the view's end.
    if (State.PartOpen && State.Fed == FInput.PartEnd(State.Part)) {
      State.Writer.EndPart(Out);
      State.PartOpen = false;
      if (++State.Part == parts) break;
    }
    if (!State.PartOpen) {
      State.Writer.BeginPart(KnownForm(State.Part));
      State.PartOpen = true;
    }
    const int64_t end = std::min(To, FInput.PartEnd(State.Part));
    while (State.Fed < end) {
      const auto size = static_cast<size_t>(std::min(kFeedPiece, end - State.Fed));
      // The form may have to be looked for, which reads the part: take the bytes first.
      const uint8_t* bytes = FInput.Bytes(State.Fed, size);
      if (FInput.Parts()[State.Part].Memory == nullptr) {
        const std::string copy(reinterpret_cast<const char*>(bytes), size);
        Write(State, reinterpret_cast<const uint8_t*>(copy.data()), size, Out);
      } else {
        Write(State, bytes, size, Out);
      }
      State.Fed += static_cast<int64_t>(size);
    }
  }
}

void TViewCells::Finish(TViewState& State, std::string& Out) {
  Feed(State, FInput.Size(), Out);
  State.Writer.Finish(Out);
  State.PartOpen = false;
  State.Done = true;
}

int64_t TViewCells::Boundary(int64_t At, int64_t Known) {
  const std::vector<TViewPart>& parts = FInput.Parts();
  const int64_t low = std::max(Known, FMode == TViewMode::Dump ? 0 : parts[FInput.PartOf(At)].Start);
  if (At <= low) return At;
  // At is the second byte of a character when the run of pairs (a lead byte, then a trail
  // byte) that ends before it is odd. A place where a character starts has an even run
  // before it, so the count may stop at Low.
  uint8_t next = *FInput.Bytes(At, 1);
  int64_t run = 0;
  // Runs are short but for odd text: look back a little first, then further.
  for (int64_t last = At - 1, piece = 16; last >= low; piece = std::min(2 * piece, kBackPiece)) {
    const int64_t first = std::max({low, parts[FInput.PartOf(last)].Start, last - piece + 1});
    const uint8_t* bytes = FInput.Bytes(first, static_cast<size_t>(last - first + 1));
    for (int64_t j = last; j >= first; --j, ++run) {
      if (!IsPair(bytes[j - first], next)) return At + run % 2;
      next = bytes[j - first];
    }
    last = first - 1;
  }
  return At + run % 2;
}

int64_t TViewCells::Restart(int64_t At, int64_t Low) {
  const std::vector<TViewPart>& parts = FInput.Parts();
  for (int64_t end = At, piece = 16; end > Low; piece = std::min(2 * piece, kBackPiece)) {
    const int64_t first = std::max({Low, parts[FInput.PartOf(end - 1)].Start, end - piece});
    const uint8_t* bytes = FInput.Bytes(first, static_cast<size_t>(end - first));
    for (int64_t j = end - 1; j >= first; --j)
      if (!IsLead(bytes[j - first])) return j + 1;
    end = first;
  }
  return Low;
}

void TViewCells::Step(TViewState& State, std::string& Out, const TLineStarted& LineStarted) {
  if (State.Done) return;
  const int64_t size = FInput.Size();
  const int64_t grid = (State.Cell + 1) * kCellBytes;
  int64_t to = size;
  bool last = true;
  if (grid < size) {
    const int64_t boundary = Boundary(grid, State.Known);
    if (boundary < size) {
      to = boundary + 1;  // the byte after the cell finishes the typing of its last
      last = false;
      State.Known = boundary;
    }
  }
  const size_t from = Out.size();
  Feed(State, to, Out);
  if (last) Finish(State, Out);
  Split(State, Out, from, last, LineStarted);
  State.Output += static_cast<int64_t>(Out.size() - from);
  ++State.Cell;
}

void TViewCells::Split(TViewState& State, const std::string& Out, size_t From, bool Last,
                       const TLineStarted& LineStarted) {
  bool started = false;
  const int64_t base = State.Output - static_cast<int64_t>(From);
  auto start = [&](size_t At) {
    ++State.Line;
    State.LineStart = base + static_cast<int64_t>(At);
    started = true;
    if (LineStarted) LineStarted(State.LineStart);
  };
  const char* data = Out.data();
  const size_t end = Out.size();
  // The next CR and LF at or after a place, found with memchr and kept until passed.
  struct TNext {
    size_t At = 0;
    bool Found = false;
  } cr, lf;
  auto next = [&](size_t At, char Byte, TNext& Next) {
    if (!Next.Found || Next.At < At) {
      const void* found = std::memchr(data + At, Byte, end - At);
      Next.At = found == nullptr ? end : static_cast<size_t>(static_cast<const char*>(found) - data);
      Next.Found = true;
    }
    return Next.At;
  };
  for (size_t at = From; at < end;) {
    bool afterCR = false;  // the byte at At follows a CR
    if (State.LastCR) {
      State.LastCR = false;
      afterCR = data[at] == '\n';
      if (!afterCR) {  // a CR that no LF follows ended the line
        ++State.LoneBreaks;
        start(at);
      }
    }
    const size_t stop = std::min(next(at, '\r', cr), next(at, '\n', lf));
    if (stop == end) break;
    if (data[stop] == '\n') {
      // Before Stop, from At on, there is no CR.
      if (!(stop == at && afterCR)) ++State.LoneBreaks;
      start(stop + 1);
    } else {
      State.LastCR = true;
    }
    at = stop + 1;
  }
  if (Last) {
    if (State.LastCR) {
      ++State.LoneBreaks;
      start(end);
    }
    State.LastCR = false;
    return;
  }
  // A cell in which no line starts ends the line that holds a byte of it, unless a CR
  // waits for its LF.
  if (FMode == TViewMode::Dump || started || State.LastCR) return;
  const bool holds = State.LineStart == kUnknown ? end > From
                                                 : State.LineStart < base + static_cast<int64_t>(end);
  if (holds) start(end);
}

TViewState TViewCells::Resync(int64_t Position) {
  TViewState state = Start();
  const int64_t size = FInput.Size();
  const bool dump = FMode == TViewMode::Dump;
  const std::vector<TViewPart>& parts = FInput.Parts();
  Position = std::clamp<int64_t>(Position, 0, std::max<int64_t>(size - 1, 0));
  // From a cell before Position's, back to where the typing starts afresh.
  const int64_t want = std::max<int64_t>(0, Position / kCellBytes * kCellBytes - kCellBytes);
  if (want == 0) return state;
  const size_t wantPart = FInput.PartOf(want);
  const int64_t restart = Restart(want, dump ? 0 : parts[wantPart].Start);
  if (restart == 0) return state;

  const auto address = static_cast<int32_t>(static_cast<uint32_t>(FStartAddress) +
                                            static_cast<uint32_t>(restart));
  state.Writer = TViewWriter(FMode, FOptions, dump ? address : FStartAddress);
  state.Fed = restart;
  state.Known = restart;
  state.Part = FInput.PartOf(restart);
  // What the writer writes for the first bytes hangs on what came before them: leave it
  // out, up to where its state is that of the whole view. At a part's start (but in the
  // dump, which runs on across the parts) it is already.
  std::string written;
  if (dump) {
    // The first line lacks the bytes before the restart.
    while (state.Fed < size && written.find('\n') == std::string::npos)
      Feed(state, std::min(size, state.Fed + 16), written);
    const size_t lineBreak = written.find('\n');
    written.erase(0, lineBreak == std::string::npos ? written.size() : lineBreak + 1);
  } else if (restart != parts[state.Part].Start) {
    if (FMode == TViewMode::Crystal) {
      // The clean text owes a blank to a run of binary bytes only after some text.
      const int64_t partEnd = FInput.PartEnd(state.Part);
      while (state.Fed < size && state.Fed <= partEnd && written.empty())
        Feed(state, state.Fed + 1, written);
    } else {
      // A run of the notation is open, or not, after the first byte.
      Feed(state, std::min(size, restart + 2), written);
    }
    const bool lastCR = !written.empty() && written.back() == '\r';
    written.assign(lastCR ? "\r" : "");
  }
  // On to the start of the first cell after all that.
  for (int64_t cell = std::max<int64_t>(1, state.Fed / kCellBytes);; ++cell) {
    const int64_t grid = cell * kCellBytes;
    if (grid >= size) {
      state.Done = true;
      return state;
    }
    const int64_t boundary = Boundary(grid, restart);
    if (boundary >= size) {
      state.Done = true;
      return state;
    }
    if (boundary + 1 >= state.Fed) {
      Feed(state, boundary + 1, written);
      state.Cell = cell;
      state.Known = boundary;
      break;
    }
  }
  state.Output = 0;
  state.Line = 0;
  state.LineStart = kUnknown;
  state.LastCR = !written.empty() && written.back() == '\r';
  return state;
}

}  // namespace karometto
