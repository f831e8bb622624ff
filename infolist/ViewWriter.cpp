// TViewWriter: the four views written from their parts, piece by piece.
#include "infolist/ViewWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "infolist/TypingRestart.h"

namespace karometto {
namespace {

// The bytes of a part in memory converted at once when only a prefix of the view is
// wanted.
constexpr size_t kLimitedPiece = 64 << 10;

}  // namespace

std::string EmptyDumpView(int32_t StartAddress) {
  char text[16];
  std::snprintf(text, sizeof text, "%8.8X       ", static_cast<uint32_t>(StartAddress));
  return text;
}

TViewWriter::TViewWriter(TViewMode Mode, const TViewOptions& Options, int32_t StartAddress)
    : FMode(Mode),
      Control(Options.DataOption),
      StartAddress(StartAddress),
      FConverter(TDumpWriter(StartAddress)) {}

TRunConverter& TViewWriter::Converter() {
  return std::visit([](auto& Converter) -> TRunConverter& { return Converter; }, FConverter);
}

void TViewWriter::BeginPart(TNotationForm Form) {
  InPart = true;
  Waiting = false;
  PartIn = 0;
  PartOut = 0;
  // The dump runs on across the parts; every other view starts over.
  switch (FMode) {
    case TViewMode::Dump:
      PartForm = TNotationForm::Run;
      return;
    case TViewMode::Text:
      PartForm = Form;
      FConverter = TTextWriter(Control, Form != TNotationForm::Plain);
      return;
    case TViewMode::Binary:
      PartForm = TNotationForm::Run;
      FConverter = TDotTextWriter();
      return;
    case TViewMode::Crystal:
      PartForm = TNotationForm::Run;
      FConverter = TPlainTextWriter();
      return;
  }
}

void TViewWriter::EndPart(std::string& Out) {
  if (!InPart) return;
  InPart = false;
  Waiting = false;
  if (FMode == TViewMode::Dump) return;
  // An undecided part ends without a "~": both forms give its bytes, as the run form did.
  Converter().Finish(Out);
}

// Convert() puts bytes through the converter; the dump's last line break stays behind.
void TViewWriter::Convert(const uint8_t* Data, size_t Length, std::string& Out) {
  if (FMode != TViewMode::Dump) {
    Converter().Write(Data, Length, Out);
    return;
  }
  DumpBytes += static_cast<int64_t>(Length);
  const size_t start = Out.size();
  if (LineBreakHeld) Out += "\r\n";
  Converter().Write(Data, Length, Out);
  LineBreakHeld = Out.size() - start >= 2;
  if (LineBreakHeld) Out.resize(Out.size() - 2);
}

// Feed() converts bytes of an undecided part, keeping count of what went in and out.
void TViewWriter::Feed(const uint8_t* Data, size_t Length, std::string& Out) {
  if (Length == 0) return;
  const size_t before = Out.size();
  Convert(Data, Length, Out);
  PartIn += static_cast<int64_t>(Length);
  PartOut += static_cast<int64_t>(Out.size() - before);
  const size_t keep = std::min(Length, Recent.size());
  std::memmove(Recent.data(), Recent.data() + keep, Recent.size() - keep);
  std::memcpy(Recent.data() + Recent.size() - keep, Data + Length - keep, keep);
  // Up to here the run form wrote the bytes themselves, but for the one byte that waits
  // for the next to be typed; a spelled-out byte writes at least two bytes more. So more
  // bytes out than in tell a byte spelled out: the part is in the run form.
  if (PartOut > PartIn) PartForm = TNotationForm::Run;
}

size_t TViewWriter::Write(const uint8_t* Data, size_t Length, std::string& Out) {
  if (PartForm != TNotationForm::Undecided) {
    Convert(Data, Length, Out);
    return Length;
  }
  const auto* mark = static_cast<const uint8_t*>(std::memchr(Data, '~', Length));
  const size_t before = mark == nullptr ? Length : static_cast<size_t>(mark - Data);
  Feed(Data, before, Out);
  if (before == Length) return Length;
  if (PartForm == TNotationForm::Undecided) {
    Waiting = true;
    return before;
  }
  Convert(Data + before, Length - before, Out);
  return Length;
}

void TViewWriter::DecideForm(bool RunForm, std::string& Out) {
  if (PartForm != TNotationForm::Undecided) return;
  Waiting = false;
  if (RunForm) {
    PartForm = TNotationForm::Run;
    return;
  }
  // The plain form writes the bytes as they are: the ones the run form still held first.
  const size_t held = Unconverted();
  Out.append(reinterpret_cast<const char*>(Recent.data() + Recent.size() - held), held);
  PartForm = TNotationForm::Plain;
  FConverter = TTextWriter(Control, false);
}

void TViewWriter::Finish(std::string& Out) {
  EndPart(Out);
  if (FMode != TViewMode::Dump) return;
  if (DumpBytes == 0) {
    Out += EmptyDumpView(StartAddress);
    return;
  }
  const size_t start = Out.size();
  if (LineBreakHeld) Out += "\r\n";
  Converter().Finish(Out);
  // The view leaves out the line break that ends its last line.
  if (Out.size() - start >= 2) Out.resize(Out.size() - 2);
  LineBreakHeld = false;
}

void AppendView(TViewWriter& Writer, std::span<const TDataBlock> Parts, size_t Limit,
                std::string& Out) {
  const size_t base = Out.size();
  auto full = [&] { return Limit != kNoLimit && Out.size() - base >= Limit; };
  for (const TDataBlock& part : Parts) {
    if (full()) break;
    Writer.BeginPart();
    const uint8_t* data = part.Data;
    const size_t size = data == nullptr || part.Size <= 0 ? 0 : static_cast<size_t>(part.Size);
    // Without a limit a part goes in whole; with one, in pieces until enough came out.
    const size_t piece = Limit == kNoLimit ? std::max<size_t>(size, 1) : kLimitedPiece;
    for (size_t at = 0; at < size && !full();) {
      at += Writer.Write(data + at, std::min(piece, size - at), Out);
      if (Writer.WaitsForForm())
        Writer.DecideForm(HoldsRunByte(data, size, at - Writer.Unconverted(), Writer.DataOption()), Out);
    }
    if (!full()) Writer.EndPart(Out);
  }
  if (!full()) Writer.Finish(Out);
  if (full()) Out.resize(base + Limit);
}

}  // namespace karometto
