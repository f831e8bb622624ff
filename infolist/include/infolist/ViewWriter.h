// ViewWriter.h: the one writer of each view (ViewMode.h), from bytes handed over piece by
// piece, for the list's views, its image in a stream, the view model and the programs.
//
// A view shows an index of a list: one block, the run of all data, or the six pieces of
// the file image (index -1). Each of these is a part; TViewWriter takes the bytes of the
// parts in order, in pieces of any size, and writes byte for byte what TInfoList::GetView()
// returns for that index:
//   - the text, dotted and clean views convert each part by itself: a run of the binary
//     notation or a double-byte character never reaches across two parts;
//   - the dump runs on across the parts, addressed from the start address; it leaves out
//     its last line break, and the dump of no bytes is the start address as eight
//     hexadecimal digits followed by seven blanks.
//
// The binary notation's form hangs on a whole part: DataToText() spells bytes out (and
// doubles "~") only in a part that holds a byte to spell out (ContainsBinaryOrControl()).
// A caller that knows the form says so in BeginPart(). One that does not begins the part
// Undecided: the writer writes as the run form does, which gives the very bytes of the
// part up to its first "~", and stops before that "~" until DecideForm() tells the form.
// A part in which a byte was spelled out meanwhile is in the run form, and the writer goes
// on by itself.
//
//   TViewWriter writer(TViewMode::Dump, Options, StartAddress);
//   std::string out;
//   writer.BeginPart();
//   writer.Write(Piece1, Size1, out);
//   writer.Write(Piece2, Size2, out);
//   writer.Finish(out);  // out == list.GetDumpView(Index)
//
// A writer is a value: a copy goes on from where the original stood.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "datalist/DataBlock.h"
#include "datalist/Dump.h"
#include "datalist/Notation.h"
#include "infolist/ViewMode.h"

namespace karometto {

// The form of the binary notation of one part of the text view.
enum class TNotationForm {
  Undecided,  // not known yet: written as Run up to the first "~"
  Plain,      // the bytes as they are
  Run,        // binary bytes spelled out between "~" marks, "~" doubled
};

class TViewWriter {
 public:
  // A writer of the view Mode of a list with Options. StartAddress is the dump's address
  // of the first byte (the block's offset in the data when BlockOption is on, else 0).
  TViewWriter(TViewMode Mode, const TViewOptions& Options, int32_t StartAddress = 0);

  TViewMode Mode() const { return FMode; }
  bool DataOption() const { return Control; }

  // BeginPart() starts the next part; Form is the text view's form of it (the other views
  // ignore it). EndPart() ends it: a part that a dump runs on from changes nothing.
  void BeginPart(TNotationForm Form = TNotationForm::Undecided);
  void EndPart(std::string& Out);

  // Write() converts the next bytes of the part and appends to Out what can be written
  // now; the rest comes with the next bytes or at the part's end. It takes all Length
  // bytes and returns Length, except in a text part of undecided form, where it stops
  // before the first "~" and returns how many bytes it took: WaitsForForm() is then true.
  size_t Write(const uint8_t* Data, size_t Length, std::string& Out);

  // Form() is the form of the text part being written (Run for the other views).
  TNotationForm Form() const { return PartForm; }
  // WaitsForForm() tells that an undecided part stopped at a "~".
  bool WaitsForForm() const { return Waiting; }
  // Unconverted() is how many of the bytes taken in an undecided part the converter still
  // holds: those before them held no byte to spell out, so the form hangs on the part from
  // Unconverted() bytes before the "~" on.
  size_t Unconverted() const { return static_cast<size_t>(PartIn - PartOut); }
  // DecideForm() sets the form of an undecided part: RunForm when the part holds a byte
  // to spell out. Appends to Out what the plain form now lets out.
  void DecideForm(bool RunForm, std::string& Out);

  // Finish() ends the last part and the view. Write nothing after it.
  void Finish(std::string& Out);

 private:
  using TConverter = std::variant<TTextWriter, TDumpWriter, TDotTextWriter, TPlainTextWriter>;

  TRunConverter& Converter();
  void Convert(const uint8_t* Data, size_t Length, std::string& Out);
  void Feed(const uint8_t* Data, size_t Length, std::string& Out);

  TViewMode FMode;
  bool Control;                // DataOption: the text view spells bytes below 0x20 out
  int32_t StartAddress;
  TConverter FConverter;
  TNotationForm PartForm = TNotationForm::Run;
  bool InPart = false;
  bool Waiting = false;
  // An undecided part: the bytes taken and written so far, and the last bytes taken. Its
  // output is the bytes themselves, but for those that the converter still holds.
  int64_t PartIn = 0;
  int64_t PartOut = 0;
  std::array<uint8_t, 8> Recent{};
  // The dump: the bytes of the whole view, and its last line break, held back until more
  // lines come.
  int64_t DumpBytes = 0;
  bool LineBreakHeld = false;
};

// AppendView() writes the view of Parts (bytes in memory) with Writer and appends it to
// Out; with a Limit, only the first Limit bytes of the view, converting no more of the
// parts than they need. The text view's form of each part is found as far as it matters.
void AppendView(TViewWriter& Writer, std::span<const TDataBlock> Parts, size_t Limit,
                std::string& Out);

// EmptyDumpView() is the dump view of no bytes: the start address as eight hexadecimal
// digits, then seven blanks.
std::string EmptyDumpView(int32_t StartAddress);

}  // namespace karometto
