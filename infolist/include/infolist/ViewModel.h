// ViewModel.h: the view of an index line by line, for a widget that scrolls through it.
//
// TViewModel shows the view Mode (ViewMode.h) of an index of a TInfoList or of a list
// image in a stream (TInfoListImageReader): -1 the file image, a block, Count all data,
// of any size up to the lists' 2 GiB. It never makes the view whole: it makes the lines
// asked for, from the nearest of the checkpoints that it keeps, one every 64 KiB of the
// view's bytes, made as the view is first read. Its lines joined are TInfoList::GetView()
// of the index, byte for byte, and no line ends inside a double-byte character.
//
// Lines. A line is the view's bytes up to and with its line break (LF, CR LF, or a CR that
// no LF follows); the last line is what follows the last line break, empty when the view
// ends with one. A line with no line break for a long way (binary bytes, say) is ended
// after at most two cells' worth of the view (a cell is 1 KiB of the view's bytes): about
// 2 KiB of a dotted or clean text, 6 KiB of binary notation. The dump's lines are its own
// 78-byte lines.
//
// Line numbers. The dump's are exact at once. In the other views the number of the lines
// before a place is known only once the view was read up to it: the model reads on from
// the start as lines are asked for and as IndexSome() is called (IndexSome() in idle time
// finishes the index of a 1 GiB view in a second or two). A line asked for beyond what was
// read is found from the bytes around the place where the estimate puts it (a jump to the
// end costs one piece, not a reading of everything before it); the lines from there on
// are exact, only their numbers are estimated, and LineCount() with them. When the reading
// from the start reaches such a place, the numbers become exact and may change: then
// Numbering() grows and Renumber() maps a number of before to the number now.
//
// Places. A place in the view is a line and a column (bytes from the line's start); a data
// offset counts the bytes that the view shows (of the block, of all data, or of the image)
// from 0. Locate() gives the place where a data byte's text begins (a match that find
// selects spans Locate(Offset) to Locate(Offset + Length)); OffsetAt() the data byte whose
// text holds a place. In the text view the text of a byte may begin with a "~": the one
// that opens its run, or the one that closes the run before it (written once the byte
// after the run shows that the run ends).
//
// A model refers to its list or reader and is valid until the list next changes (make a
// new one then). It is not thread-safe; Cancel() alone may be called from another thread.
//
//   TViewModel view(List, TViewMode::Text, List.Count());
//   std::vector<std::string> top = view.Lines(0, 40);       // the first screen
//   std::vector<std::string> end = view.Lines(view.LineCount() - 40, view.LineCount());
//   while (!view.IndexSome(64 << 20)) { /* idle time: the numbers firm up */ }
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "infolist/ViewMode.h"

namespace karometto {

class TInfoList;
class TInfoListImageReader;

// A place in a view: Column bytes into line Line, both from 0.
struct TViewPlace {
  int64_t Line = 0;
  int64_t Column = 0;
  bool operator==(const TViewPlace&) const = default;
};

class TViewModel {
 public:
  // The view Mode of index Index (-1..Count) of List, with the list's DataOption and
  // BlockOption. Raises ERangeError for another index.
  TViewModel(const TInfoList& List, TViewMode Mode, int32_t Index);
  // The same of the list image that Image reads, with Options.
  TViewModel(TInfoListImageReader& Image, TViewMode Mode, int32_t Index,
             const TViewOptions& Options);
  ~TViewModel();
  TViewModel(const TViewModel&) = delete;
  TViewModel& operator=(const TViewModel&) = delete;

  TViewMode Mode() const;
  // DataSize() is the number of data bytes that the view shows.
  int64_t DataSize() const;

  // LineCount() is the number of lines: exact when LineCountExact(), else an estimate that
  // firms up as the view is read.
  int64_t LineCount() const;
  bool LineCountExact() const;

  // ViewSize() is the view's length in bytes (that of GetView()), and DisplaySize() the
  // same with every line break counted as CR LF (a lone CR or LF as two bytes): the size
  // of the text in a box that keeps its line breaks as CR LF. Both are -1 until known: in
  // the dump at once, in the other views once the view was read to its end
  // (LineCountExact()). Raise as Lines().
  int64_t ViewSize();
  int64_t DisplaySize();

  // Lines() returns the lines First..Last-1 (fewer at the view's end), each with its line
  // break. Text() returns them joined. Raises EAbort when stopped (SetProgress, Cancel),
  // EReadError when an image's stream falls short.
  std::vector<std::string> Lines(int64_t First, int64_t Last);
  std::string Text(int64_t First, int64_t Last);

  // Locate() is the place where the text of data byte Offset begins (0..DataSize(); the
  // end gives the place after the last byte). OffsetAt() is the data byte whose text
  // holds Place (DataSize() past the end). Raises as Lines().
  TViewPlace Locate(int64_t Offset);
  int64_t OffsetAt(const TViewPlace& Place);

  // IndexSome() reads on from the start for about Bytes more data bytes and returns
  // LineCountExact(). IndexedBytes() is how far the reading from the start went.
  bool IndexSome(int64_t Bytes);
  int64_t IndexedBytes() const;

  // Numbering() grows each time that lines already handed out get other numbers;
  // Renumber() gives the number now of line Line as numbered at Numbering Was.
  uint64_t Numbering() const;
  int64_t Renumber(int64_t Line, uint64_t Was) const;

  // SetProgress(): Progress(Done, Total) is told of long work (the look for the form of
  // the binary notation of a part without binary bytes, which reads the part) and returns
  // false to stop it: the call then raises EAbort. Cancel() stops the call that runs, or
  // the next one, in the same way, from any thread.
  void SetProgress(std::function<bool(int64_t Done, int64_t Total)> Progress);
  void Cancel();

 private:
  struct TImpl;
  std::unique_ptr<TImpl> Impl;
};

}  // namespace karometto
