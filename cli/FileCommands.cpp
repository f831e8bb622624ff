// FileCommands.cpp: the commands over a data file, the file image of a TInfoList.
//
// What they write to standard output:
//   ls      one line per block, INDEX TAB SIZE TAB COMMENT LF; an empty list writes nothing.
//           In COMMENT a backslash is written "\\", a tab "\t", a line feed "\n" and a
//           carriage return "\r", so that one block stays one line; the comment goes
//           out in the locale's characters (Terminal.h), or with --raw as its bytes.
//           With --format, the list's export in CSV or JSON (ListExport.h).
//   cat     the bytes of the block, nothing added.
//   view    the view as the list makes it, but for the text view: that is the text that
//           untext reads back to the bytes shown (DataToLosslessText of the block, of all
//           data as one run for INDEX Count, of the whole image for -1), or with
//           --list-form the list's own. Shown in the locale's characters it ends with one
//           LF added, so that the prompt starts on a line of its own; raw (--raw, or the C
//           locale) it is the view's bytes alone, so text views feed untext unchanged. The
//           dump view ends its last line with CR LF, as the dump does, either way.
//   add     the index of the new block, then LF. Without --comment the comment is empty.
//   export  the bytes of the block when OUT is "-" or /dev/stdout; otherwise, like rm and
//           import, nothing. An OUT that is a FIFO or a device is written in place.
//
// import cuts with the list's own import: blocks of N bytes (N a multiple of 1024 from
// 1024 to 262144, the only lengths it takes), the last one shorter but never empty; a
// block takes one byte more rather than part a CR from the byte after it or the two bytes
// of a character.
// Block k of the input gets the comment "k"; the blocks go after those already there.
//
// The commands read only what they show: the image's headers, tables and comments, and
// the bytes of the blocks asked for, piece by piece (DataFileAccess.h). An edit writes the
// new image from the old one piece by piece into a temporary file that replaces the file
// only when complete; add and import start a new list when FILE does not exist.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cli/BlockIndex.h"
#include "cli/Commands.h"
#include "cli/DataFileAccess.h"
#include "cli/SpillHold.h"
#include "cli/Terminal.h"
#include "datalist/ByteClasses.h"
#include "datalist/Notation.h"
#include "infolist/ListExport.h"
#include "platform/CodePage.h"
#include "platform/CodePageText.h"
#include "platform/Exceptions.h"
#include "platform/SafeSave.h"

namespace karometto::cli {
namespace {

// The block lengths that the list's chunked import accepts (TDataList::ImportFromStream).
constexpr int32_t kChunkUnit = 1024;
constexpr int32_t kLargestChunk = 256 * kChunkUnit;

// The bytes of a block read and written at once.
constexpr size_t kPieceSize = 1 << 20;

const char* EscapeOf(uint8_t Byte) {
  switch (Byte) {
    case '\\': return "\\\\";
    case '\t': return "\\t";
    case '\n': return "\\n";
    case '\r': return "\\r";
    default: return nullptr;
  }
}

// AppendEscaped() appends Text as Shown shows it, with backslash, tab, LF and CR escaped
// (see the top of the file). A byte of LeadBytes followed by a trail byte is one character
// and goes out whole: in code page 932 the trail byte may be 0x5C, which is no backslash
// there. No trail byte is below 0x20, so a line break after a lead byte is always escaped;
// the text between two escapes is shown on its own, so that a lead byte before an escape
// stays alone, as it is in Text.
void AppendEscaped(std::string& Out, std::string_view Text, const TByteSet& LeadBytes,
                   TShownText& Shown) {
  size_t run = 0;  // the first byte not yet appended
  for (size_t i = 0; i < Text.size(); ++i) {
    const auto byte = static_cast<uint8_t>(Text[i]);
    if (LeadBytes.Contains(byte) && i + 1 < Text.size() &&
        TrailBytes.Contains(static_cast<uint8_t>(Text[i + 1]))) {
      ++i;
      continue;
    }
    const char* escape = EscapeOf(byte);
    if (escape == nullptr) continue;
    Shown.Append(Text.substr(run, i - run), true, Out);
    Out.append(escape, 2);
    run = i + 1;
  }
  Shown.Append(Text.substr(run), true, Out);
}

TViewMode ViewOf(const TArguments& Args) {
  const std::string* mode = Args.Value("--mode");
  if (mode == nullptr)
    throw EUsage("--mode is required: text, dump, binary (or dot) or crystal (or plain)");
  if (const std::optional<TViewMode> view = ViewModeNamed(*mode)) return *view;
  throw EUsage("unknown --mode " + Quoted(*mode) + ": text, dump, binary (or dot) or crystal (or plain)");
}

std::string CommentOf(const TArguments& Args) {
  const std::string* comment = Args.Value("--comment");
  return comment == nullptr ? std::string() : ArgumentText(*comment, "--comment");
}

int32_t ChunkOf(const TArguments& Args) {
  const std::string* chunk = Args.Value("--chunk");
  if (chunk == nullptr) throw EUsage("--chunk N is required");
  const uint64_t length = ParseCount(*chunk, "--chunk");
  // The import does nothing at all with other lengths; say so rather than add nothing.
  if (length < kChunkUnit || length > kLargestChunk || length % kChunkUnit != 0)
    throw EUsage("--chunk must be a multiple of 1024 from 1024 (1K) to 262144 (256K), not " +
                 Quoted(*chunk));
  return static_cast<int32_t>(length);
}

// CopyBlock() hands the bytes of block Index to Put piece by piece.
void CopyBlock(TOpenedFile& File, int32_t Index, const std::function<void(const uint8_t*, size_t)>& Put) {
  TInfoListImageReader& image = File.Image();
  image.ReadRange(image.BlockRange(Index), kPieceSize, [&](const uint8_t* Data, size_t Size) {
    Put(Data, Size);
    return true;
  });
}

void WriteBlock(TOpenedFile& File, int32_t Index, TOutput& Out) {
  CopyBlock(File, Index, [&](const uint8_t* Data, size_t Size) {
    Out.Buffer().append(reinterpret_cast<const char*>(Data), Size);
    Out.Written();
  });
}

// WriteLosslessText() writes the text of Index that untext reads back to its bytes: a
// block's (DataToLosslessText), or with Index -1 the whole image's and with Index Count
// all data's, each as one run; Index is one of those.
void WriteLosslessText(TInfoListImageReader& Image, int32_t Index, std::string& Out,
                       const std::function<void()>& Written) {
  TImageRange range;
  if (Index >= 0) {
    range = Image.BlockRange(Index);
  } else {
    const auto pieces = Image.ImagePieces();
    range = {pieces.front().Position, Image.ImageSize()};
  }
  TSpillHold hold("the data file", Written);
  TBlockTextWriter writer(false, TTextForm::Lossless, &hold);
  Image.ReadRange(range, kPieceSize, [&](const uint8_t* Data, size_t Size) {
    writer.Write(Data, Size, Out);
    Written();
    return true;
  });
  writer.Finish(Out);
  Written();
}

// ExportOptionsOf() reads --format and --data; nothing without --format.
std::optional<TExportOptions> ExportOptionsOf(const TArguments& Args) {
  const std::string* format = Args.Value("--format");
  const std::string* data = Args.Value("--data");
  if (format == nullptr) {
    if (data != nullptr) throw EUsage("--data goes with --format csv or json");
    return std::nullopt;
  }
  TExportOptions options;
  if (const std::optional<TExportFormat> known = ExportFormatNamed(*format))
    options.Format = *known;
  else
    throw EUsage("unknown --format \"" + *format + "\": csv or json");
  if (data != nullptr) {
    if (const std::optional<TExportData> known = ExportDataNamed(*data))
      options.Data = *known;
    else
      throw EUsage("unknown --data \"" + *data + "\": notation, hex or base64");
  }
  if (options.Format == TExportFormat::Json && Args.Has("--raw"))
    throw EUsage("--raw does not apply to JSON, which is always UTF-8");
  options.CodePageText = Args.Has("--raw");  // a table for programs: UTF-8 unless asked
  return options;
}

}  // namespace

void RunLs(const TArguments& Args, TOutput& Out) {
  const std::optional<TExportOptions> table = ExportOptionsOf(Args);
  const auto file = OpenDataFile(Args.Positionals[0]);
  if (table) {
    ExportList(file->Image(), *table, Out.Buffer(), [&] { Out.Written(); });
    return;
  }
  const TInfoListImageReader& image = file->Image();
  TShownText shown(Args);
  const TByteSet& leadBytes = SystemLeadBytes();
  for (int32_t i = 0; i < image.Count(); ++i) {
    std::string& line = Out.Buffer();
    line += std::to_string(i);
    line += '\t';
    line += std::to_string(image.BlockSize(i));
    line += '\t';
    AppendEscaped(line, image.Comment(i), leadBytes, shown);
    line += '\n';
    Out.Written();
  }
}

void RunCat(const TArguments& Args, TOutput& Out) {
  const int32_t index = ParseIndex(Args, 1);
  const auto file = OpenDataFile(Args.Positionals[0]);
  CheckBlockIndex(*file, index);
  WriteBlock(*file, index, Out);
}

void RunView(const TArguments& Args, TOutput& Out) {
  const TViewMode mode = ViewOf(Args);
  const int32_t index = ParseIndex(Args, 1);
  TShownText shown(Args);
  const auto file = OpenDataFile(Args.Positionals[0]);
  CheckBlockIndex(*file, index, TIndexKind::View);
  TInfoListImageReader& image = file->Image();
  const bool lossless = mode == TViewMode::Text && !Args.Has("--list-form");
  // Writes the view into Text, calling Written after each piece.
  auto write = [&](std::string& Text, const std::function<void()>& Written) {
    if (lossless)
      WriteLosslessText(image, index, Text, Written);
    else
      image.WriteView(mode, index, {}, Text, Written);
  };
  // The dump view ends its last line as the dump does; a view shown in the locale's
  // characters ends with a line break, so that the prompt starts on a line of its own.
  const char* end = mode == TViewMode::Dump ? "\r\n" : shown.Raw() ? "" : "\n";
  if (shown.Raw()) {
    write(Out.Buffer(), [&] { Out.Written(); });
    Out.Write(end);
    return;
  }
  std::string text;
  write(text, [&] {
    text.erase(0, shown.Append(text, false, Out.Buffer()));
    Out.Written();
  });
  shown.Append(text, true, Out.Buffer());
  Out.Write(end);
}

void RunAdd(const TArguments& Args, TOutput& Out) {
  const std::string* at = Args.Value("--at");
  const int32_t wanted = at != nullptr ? ParseInteger(*at, "--at") : -1;
  const std::string comment = CommentOf(Args);
  const auto file = OpenDataFileForEdit(Args.Positionals[0], true, WaitOf(Args));
  const int32_t count = file->Image().Count();
  const int32_t index = at != nullptr ? wanted : count;
  // Checked before the input is read, so a wrong index does not wait for a terminal.
  CheckBlockIndex(*file, index, TIndexKind::Place);
  TInput input(Args.Positionals.size() > 1 ? Args.Positionals[1] : "-");
  const std::unique_ptr<TStream> bytes = input.Stream();
  SaveDataFile(*file, InsertSplice(index, bytes->Size(), comment, *bytes));
  Out.Write(std::to_string(index) + "\n");
}

void RunRm(const TArguments& Args, TOutput&) {
  const int32_t index = ParseIndex(Args, 1);
  const auto file = OpenDataFileForEdit(Args.Positionals[0], false, WaitOf(Args));
  CheckBlockIndex(*file, index);
  SaveDataFile(*file, RemoveSplice(index));
}

void RunExport(const TArguments& Args, TOutput& Out) {
  const int32_t index = ParseIndex(Args, 1);
  const auto file = OpenDataFile(Args.Positionals[0]);
  CheckBlockIndex(*file, index);
  const std::string& output = Args.Positionals[2];
  // Standard output by name goes where the shell sent it, appending as it appends.
  if (output == "-" || output == "/dev/stdout") {
    WriteBlock(*file, index, Out);
    return;
  }
  SaveFileSafely(output, [&](TStream& Into) {
    CopyBlock(*file, index, [&](const uint8_t* Data, size_t Size) {
      Into.WriteBuffer(Data, static_cast<int64_t>(Size));
    });
  });
}

void RunImport(const TArguments& Args, TOutput&) {
  const int32_t length = ChunkOf(Args);
  const auto file = OpenDataFileForEdit(Args.Positionals[0], true, WaitOf(Args));
  TInput input(Args.Positionals[1]);
  const std::unique_ptr<TStream> bytes = input.Stream();
  TImageSplice splice = ImportSplice(file->Image().Count(), *bytes, length);
  // The cuts that move on by a byte may leave nothing for the last block: no empty block.
  while (!splice.Sizes.empty() && splice.Sizes.back() == 0) {
    splice.Sizes.pop_back();
    splice.Comments.pop_back();
  }
  SaveDataFile(*file, splice);
}

}  // namespace karometto::cli
