// ViewCells.h (internal): a view written cell by cell, and where its lines start.
//
// The view's bytes are cut into cells: cell j ends with the character that holds position
// (j + 1) * kCellBytes, so that no cell ends inside a character. The writer is given the
// bytes of a cell and the first byte of the next (whose type finishes the typing of the
// cell's last byte): its output then holds every character of the cell, and what a cell
// writes depends only on where the writing stands at its start. That state (TViewState)
// is small and can be copied: the view model keeps one every 64 KiB as a checkpoint.
//
// Lines. A line ends after its line break: LF, CR LF, or a CR that no LF follows. A line
// also ends at the end of a cell in which no line starts, when it holds a byte and the
// last byte written is not a CR: so no line is longer than what two cells write, and
// where lines end can be found from a few cells alone. The dump's lines end at their line
// breaks only. The view's last line is what follows its last line break (empty when the
// view ends with one).
//
// Resync() finds, from the bytes around a position alone, the state at the start of a
// cell near it: the typing starts afresh after any byte that is no lead byte, and the
// writers' own state (an open run of the notation, a blank owed) comes right after one or
// a few bytes. What it cannot know is how many bytes and lines came before: those count
// from the state it returns, and the line that holds its start is not known until a line
// starts (LineStart is kUnknown until then).
#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <string>

#include "infolist/ViewInput.h"
#include "infolist/ViewWriter.h"

namespace karometto {

inline constexpr int64_t kCellBytes = 1024;
// Output places count from where the reading began, so they may be negative: not known
// is none of them.
inline constexpr int64_t kUnknown = INT64_MIN;

// Where the writing of a view stands at the start of a cell.
struct TViewState {
  explicit TViewState(const TViewWriter& Writer) : Writer(Writer) {}

  int64_t Cell = 0;         // the cell that starts here
  int64_t Fed = 0;          // the view's bytes given to the writer so far
  int64_t Known = 0;        // a place at or before Fed where a character starts
  size_t Part = 0;          // the part that the next byte comes from
  bool PartOpen = false;    // the writer began that part
  TViewWriter Writer;
  int64_t Output = 0;       // the view's bytes written before the cell
  int64_t Line = 0;         // the number of the line that the next byte goes into
  int64_t LineStart = 0;    // where that line starts in the output, or kUnknown
  int64_t LoneBreaks = 0;   // the line breaks written before the cell that are a lone CR or LF
  bool LastCR = false;      // the last byte written is a CR
  bool Done = false;        // the whole view is written: no cell starts here
};

// LineStarted(Output) is told where a line starts; false stops the stepping.
using TLineStarted = std::function<void(int64_t Output)>;
using TViewProgress = std::function<bool(int64_t Done, int64_t Total)>;

class TViewCells {
 public:
  TViewCells(TViewInput& Input, TViewMode Mode, const TViewOptions& Options, int32_t StartAddress);

  TViewInput& Input() { return FInput; }
  TViewMode Mode() const { return FMode; }
  // Start() is the state at the view's start.
  TViewState Start() const;

  // Step() writes the cell that starts at State, appends its output to Out, tells where
  // lines start in it, and moves State to the next cell. Raises EAbort when Progress (set
  // with SetProgress) stops a long look for a part's form.
  void Step(TViewState& State, std::string& Out, const TLineStarted& LineStarted);

  // Feed() gives the writer the bytes of State's cell up to view byte To (at most the
  // cell's end) and appends what it writes: the output of the characters before To.
  // State is then no longer at a cell start: use it for nothing but its output.
  void Feed(TViewState& State, int64_t To, std::string& Out);

  // Resync() returns the state at the start of a cell at or after Position's cell, found
  // from the bytes around Position alone; its Output counts from there, its Line is 0,
  // its LineStart kUnknown. Done when no cell starts after Position.
  TViewState Resync(int64_t Position);

  // IsSecondByte() tells whether view byte At is the second byte of a character; Known is
  // a place before it where one starts.
  bool IsSecondByte(int64_t At, int64_t Known) { return Boundary(At, Known) != At; }

  void SetProgress(TViewProgress Progress) { FProgress = std::move(Progress); }

 private:
  // Boundary() is where the character holding view byte At starts or, when At is the
  // second byte of one, the place after it; Known is a place where one starts, before At.
  int64_t Boundary(int64_t At, int64_t Known);
  // Restart() is the last place at or before At, not before Low, after which the bytes
  // can be typed afresh.
  int64_t Restart(int64_t At, int64_t Low);
  void Write(TViewState& State, const uint8_t* Data, size_t Length, std::string& Out);
  void Finish(TViewState& State, std::string& Out);
  void Split(TViewState& State, const std::string& Out, size_t From, bool Last,
             const TLineStarted& LineStarted);
  TNotationForm KnownForm(size_t Part) const;

  TViewInput& FInput;
  TViewMode FMode;
  TViewOptions FOptions;
  int32_t FStartAddress;
  TViewProgress FProgress;
};

}  // namespace karometto
