// FileCommands.cpp: the commands over a data file, the file image of a TInfoList.
//
// What they write to standard output:
//   ls      one line per block, INDEX TAB SIZE TAB COMMENT LF; an empty list writes nothing.
//           In COMMENT a backslash is written "\\", a tab "\t", a line feed "\n" and a
//           carriage return "\r", so that one block stays one line; other bytes go out as
//           they are.
//   cat     the bytes of the block, nothing added.
//   view    the view as the list makes it. Shown as UTF-8 (a terminal, or --utf8) it ends
//           with one LF added, so that the prompt starts on a line of its own; raw (--raw,
//           a pipe, a file) it is the view's bytes alone, so text and dump views feed
//           untext and undump unchanged.
//   add     the index of the new block, then LF. Without --comment the comment is empty.
//   rm, export, import write nothing.
//
// import cuts with the list's own import: blocks of N bytes (N a multiple of 1024 from
// 1024 to 262144, the only lengths it takes), the last one shorter; a block takes one
// byte more rather than part a CR from the byte after it or the two bytes of a character.
// Block k of the input gets the comment "k"; the blocks go after those already there.
//
// Every edit loads the whole file, changes the list and saves it under a temporary name
// that replaces the file only when complete (SaveToFile). A file that is there but is not
// a whole image is refused by every command and never rewritten: a save would lose what
// the list could not read. add and import start a new list when FILE does not exist.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Commands.h"
#include "datalist/ByteClasses.h"
#include "infolist/InfoList.h"
#include "platform/CodePage.h"
#include "platform/CodePageText.h"
#include "platform/Exceptions.h"
#include "platform/FileStream.h"
#include "platform/MemoryStream.h"

namespace karometto::cli {
namespace {

using std::filesystem::path;

// The block lengths that the list's chunked import accepts (TDataList::ImportFromStream).
constexpr int32_t kChunkUnit = 1024;
constexpr int32_t kLargestChunk = 256 * kChunkUnit;

// LoadDataFile() loads File, refusing a file that is not a whole image; ForEdit says in
// the message that the file stays as it is.
void LoadDataFile(const path& File, TInfoList& List, bool ForEdit = false) {
  // The stream is closed on return: a save while it is open would be refused as a
  // conflicting reader.
  TFileStream stream(File, TFileMode::OpenRead);
  if (!TInfoList::IsWholeImage(&stream))
    throw EStreamError("Cannot load data file \"" + File.string() +
                       "\": it is not a whole data file image (damaged, cut short or another "
                       "kind of file)" + (ForEdit ? "; left unchanged" : ""));
  List.LoadFromStream(&stream);
}

// LoadDataFileIfAny() loads File, or leaves List empty when there is no such file. Every
// other failure (a folder, no permission) is raised by the load.
void LoadDataFileIfAny(const path& File, TInfoList& List) {
  std::error_code error;
  if (std::filesystem::status(File, error).type() == std::filesystem::file_type::not_found)
    return;
  LoadDataFile(File, List, true);
}

int32_t ParseIndex(const TArguments& Args, size_t Position) {
  return ParseInteger(Args.Positionals[Position], "INDEX");
}

// WriteOwned() hands a large result to the output without a second copy when it can.
void WriteOwned(TOutput& Out, std::string&& Text) {
  if (Out.Buffer().empty())
    Out.Buffer() = std::move(Text);
  else
    Out.Buffer().append(Text);
  Out.Written();
}

const char* EscapeOf(uint8_t Byte) {
  switch (Byte) {
    case '\\': return "\\\\";
    case '\t': return "\\t";
    case '\n': return "\\n";
    case '\r': return "\\r";
    default: return nullptr;
  }
}

// AppendEscaped() appends Text with backslash, tab, LF and CR escaped (see the top of the
// file). A byte of LeadBytes followed by a trail byte is one character and goes out
// whole: in code page 932 the trail byte may be 0x5C, which is no backslash there. No
// trail byte is below 0x20, so a line break after a lead byte is always escaped.
void AppendEscaped(std::string& Out, std::string_view Text, const TByteSet& LeadBytes) {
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
    Out.append(Text.substr(run, i - run));
    Out.append(escape, 2);
    run = i + 1;
  }
  Out.append(Text.substr(run));
}

using TViewFunction = std::string (TInfoList::*)(int32_t, size_t);

struct TViewMode {
  const char* Name;
  TViewFunction View;
};

constexpr TViewMode kViewModes[] = {
    {"text", &TInfoList::GetTextView},
    {"dump", &TInfoList::GetDumpView},
    {"binary", &TInfoList::GetBinaryView},
    {"crystal", &TInfoList::GetCrystalView},
};

TViewFunction ViewOf(const TArguments& Args) {
  const std::string* mode = Args.Value("--mode");
  if (mode == nullptr) throw EUsage("--mode is required: text, dump, binary or crystal");
  for (const TViewMode& m : kViewModes)
    if (*mode == m.Name) return m.View;
  throw EUsage("unknown --mode \"" + *mode + "\": text, dump, binary or crystal");
}

// The comment arrives in the locale's encoding, taken as UTF-8; the list keeps code page
// bytes.
std::string CommentOf(const TArguments& Args) {
  const std::string* comment = Args.Value("--comment");
  if (comment == nullptr) return {};
  try {
    return Utf8ToCodePage(*comment);
  } catch (const EConvertError& e) {
    throw EConvertError(std::string("--comment: ") + e.what());
  }
}

int32_t ChunkOf(const TArguments& Args) {
  const std::string* chunk = Args.Value("--chunk");
  if (chunk == nullptr) throw EUsage("--chunk N is required");
  const int32_t length = ParseInteger(*chunk, "--chunk");
  // The import does nothing at all with other lengths; say so rather than add nothing.
  if (length < kChunkUnit || length > kLargestChunk || length % kChunkUnit != 0)
    throw EUsage("--chunk must be a multiple of 1024 from 1024 to 262144, not " + *chunk);
  return length;
}

// ImportInput() cuts Input (a file, or standard input for "-") into blocks of Length bytes
// as the list's import does: as many blocks as needed, block k commented "k".
void ImportInput(const std::string& Input, int32_t Length, TInfoList& Into) {
  if (Input != "-") {
    Into.ImportFromFile(Input, -1, Length);
    return;
  }
  // The import measures and rewinds its stream, which a pipe cannot do.
  TInput input(Input);
  TMemoryStream stream;
  std::vector<uint8_t> piece(size_t{1} << 20);
  while (const size_t got = input.Read(piece.data(), piece.size()))
    stream.WriteBuffer(piece.data(), static_cast<int64_t>(got));
  Into.ImportFromStream(&stream, -1, Length);
}

}  // namespace

void RunLs(const TArguments& Args, TOutput& Out) {
  TInfoList list;
  LoadDataFile(Args.Positionals[0], list);
  const bool utf8 = ShowsUtf8(Args);
  const TByteSet& leadBytes = SystemLeadBytes();
  const TDataList& comments = list.Comments();
  for (int32_t i = 0; i < list.Count(); ++i) {
    // The comment list's raw bytes: GetBlock() would give binary notation for some.
    const TDataBlock block = comments.GetData(i);
    const std::string_view comment(reinterpret_cast<const char*>(block.Data),
                                   static_cast<size_t>(block.Size));
    std::string& line = Out.Buffer();
    line += std::to_string(i);
    line += '\t';
    line += std::to_string(list.Storage().BlockSize(i));
    line += '\t';
    // UTF-8 has no trail bytes below 0x80, so after conversion no byte pairs up.
    if (utf8)
      AppendEscaped(line, CodePageToUtf8(comment), TByteSet());
    else
      AppendEscaped(line, comment, leadBytes);
    line += '\n';
    Out.Written();
  }
}

void RunCat(const TArguments& Args, TOutput& Out) {
  const int32_t index = ParseIndex(Args, 1);
  TInfoList list;
  LoadDataFile(Args.Positionals[0], list);
  const TInfoBlock block = list.GetBlock(index);
  Out.Write(std::string_view(reinterpret_cast<const char*>(block.Data),
                             static_cast<size_t>(block.Size)));
}

void RunView(const TArguments& Args, TOutput& Out) {
  const TViewFunction view = ViewOf(Args);
  const int32_t index = ParseIndex(Args, 1);
  TInfoList list;
  LoadDataFile(Args.Positionals[0], list);
  std::string text = (list.*view)(index, kNoLimit);
  if (!ShowsUtf8(Args)) {
    WriteOwned(Out, std::move(text));
    return;
  }
  WriteOwned(Out, CodePageToUtf8(text));
  Out.Write("\n");
}

void RunAdd(const TArguments& Args, TOutput& Out) {
  const path file = Args.Positionals[0];
  const std::string* at = Args.Value("--at");
  const std::optional<int32_t> wanted =
      at != nullptr ? std::optional<int32_t>(ParseInteger(*at, "--at")) : std::nullopt;
  const std::string comment = CommentOf(Args);
  TInfoList list;
  LoadDataFileIfAny(file, list);
  const int32_t index = wanted.value_or(list.Count());
  // Checked before the input is read, so a wrong index does not wait for a terminal.
  CheckRange(index, 0, list.Count());
  std::string bytes;
  TInput(Args.Positionals.size() > 1 ? Args.Positionals[1] : "-").ReadAll(bytes);
  if (bytes.size() > static_cast<size_t>(INT32_MAX))
    RaiseCapacityError(list.Size(), static_cast<int64_t>(bytes.size()));
  list.InsertData(index, {reinterpret_cast<uint8_t*>(bytes.data()),
                          static_cast<int32_t>(bytes.size()), comment});
  list.SaveToFile(file);
  Out.Write(std::to_string(index) + "\n");
}

void RunRm(const TArguments& Args, TOutput&) {
  const path file = Args.Positionals[0];
  const int32_t index = ParseIndex(Args, 1);
  TInfoList list;
  LoadDataFile(file, list, true);
  list.Delete(index);
  list.SaveToFile(file);
}

void RunExport(const TArguments& Args, TOutput&) {
  const int32_t index = ParseIndex(Args, 1);
  TInfoList list;
  LoadDataFile(Args.Positionals[0], list);
  list.SaveDataToFile(index, Args.Positionals[2]);
}

void RunImport(const TArguments& Args, TOutput&) {
  const path file = Args.Positionals[0];
  const int32_t length = ChunkOf(Args);
  TInfoList list;
  LoadDataFileIfAny(file, list);
  TInfoList imported;
  ImportInput(Args.Positionals[1], length, imported);
  list.AddList(&imported);
  list.SaveToFile(file);
}

}  // namespace karometto::cli
