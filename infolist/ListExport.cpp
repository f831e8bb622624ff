/*
 * Writes a list as CSV or JSON text, one row or object per block, with its index, size, comment
 * and, if asked, its data. Both ExportList() overloads wrap their argument in a TListSource and
 * run one TExporter over it. The exporter only appends to Out and calls Written after each row and
 * each piece of data, so the callback may empty Out to keep memory low. When Progress returns
 * false the export ends at once with false, and the text already written stays incomplete.
 */
#include "infolist/ListExport.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "datalist/ByteForms.h"
#include "datalist/Notation.h"
#include "infolist/ListSource.h"
#include "platform/CodePageText.h"

namespace karometto {
namespace {

// The bytes of a block read at once: a multiple of 3, so that Base64 of the pieces joins
// into Base64 of the block.
constexpr size_t kPieceSize = 3 << 18;
// How often Progress hears of the export.
constexpr int64_t kProgressBytes = 1 << 20;
// Rows count too, because WriteData() reports only by bytes: many rows with little or no data
// would otherwise leave Progress unheard.
constexpr int32_t kProgressRows = 1024;

constexpr char kHexDigits[] = "0123456789ABCDEF";

// TExporter writes the rows of one export.
class TExporter {
 public:
  TExporter(TListSource& Source, const TExportOptions& Options, std::string& Out,
            const std::function<void()>& Written, const TExportProgress& Progress)
      : Source(Source), Options(Options), Out(Out), Written(Written), Progress(Progress),
        Json(Options.Format == TExportFormat::Json), Utf8(Json || !Options.CodePageText) {
    Total = Source.CommentBytes() + (Options.Data != TExportData::None ? Source.DataSize() : 0);
  }

  // An empty list still gives a complete result: the header line alone in CSV, an opening and a
  // closing bracket in JSON.
  bool Run() {
    WriteHeader();
    for (int32_t i = 0; i < Source.Count(); ++i) {
      if (!WriteRow(i)) return false;
      if ((i + 1) % kProgressRows == 0 && !Report()) return false;
    }
    Out += Json ? "]\n" : "";
    Written();
    return true;
  }

 private:
  void WriteHeader() {
    if (Json) {
      Out += "[\n";
    } else {
      Out += "index,size,comment";
      if (Options.Data != TExportData::None) (Out += ',') += ExportDataName(Options.Data);
      Out += "\r\n";
    }
  }

  bool WriteRow(int32_t Index) {
    const std::string index = std::to_string(Index);
    const std::string size = std::to_string(Source.BlockSize(Index));
    if (Json) {
      Out += Index == 0 ? "{" : ",\n{";  // the comma between objects ends the line before
      ((((Out += "\"index\":") += index) += ",\"size\":") += size) += ",\"comment\":\"";
    } else {
      ((((Out += index) += ',') += size) += ",\"");
    }
    const std::string_view comment = Source.Comment(Index);
    // The converted text is a temporary that lives to the end of this statement; a view of it kept
    // any longer would dangle.
    AppendText(Utf8 ? std::string_view(CodePageToUtf8(comment)) : comment);
    Out += '"';
    // Counts the comment's bytes before conversion, the unit that Total uses.
    Done += static_cast<int64_t>(comment.size());
    if (Options.Data != TExportData::None) {
      Out += ",\"";
      if (Json) (Out += ExportDataName(Options.Data)) += "\":\"";
      if (!WriteData(Index)) return false;
      Out += '"';
    }
    // Only the last JSON object ends its own line; the others leave that to the comma written
    // before the next object. Two blocks give "{...},", "{...}" and "]" on separate lines.
    Out += Json ? (Index + 1 == Source.Count() ? "}\n" : "}") : "\r\n";
    Written();
    return true;
  }

  // WriteData() writes block Index's bytes in the chosen form, piece by piece.
  bool WriteData(int32_t Index) {
    const int64_t size = Source.BlockSize(Index);
    // One writer serves the whole block, so that what it holds between pieces carries over;
    // Finish() below ends it.
    TBlockTextWriter notation(false, TTextForm::Lossless);
    std::string text;  // notation not yet escaped: the code page's bytes
    std::vector<uint8_t> buffer;
    for (int64_t at = 0; at < size;) {
      const auto length = static_cast<size_t>(std::min<int64_t>(size - at, kPieceSize));
      // Null means that the source has no bytes in memory, and the piece is read into the buffer
      // instead.
      const uint8_t* piece = Source.Memory(Index);
      if (piece != nullptr) {
        piece += at;
      } else {
        buffer.resize(length);
        Source.ReadBlock(Index, at, buffer.data(), length);
        piece = buffer.data();
      }
      const TDataBlock block{const_cast<uint8_t*>(piece), static_cast<int32_t>(length)};
      switch (Options.Data) {
        case TExportData::Notation:
          notation.Write(piece, length, text);
          AppendNotation(text, false);
          break;
        case TExportData::Hex:
          // Each piece is converted by itself, so the space between two pieces has to be added
          // here.
          if (at > 0) Out += ' ';
          Out += DataToHexPairs(block);
          break;
        // A full piece of 786432 bytes gives 1048576 characters without padding; only the block's
        // last piece can end in "=".
        case TExportData::Base64: Out += DataToBase64(block); break;
        case TExportData::None: break;
      }
      at += static_cast<int64_t>(length);
      Done += static_cast<int64_t>(length);
      Written();
      // Checked once per piece: with full pieces and nothing else counted, the first leaves 786432
      // bytes unreported, and the second makes 1572864, which triggers a report.
      if (Done - Reported >= kProgressBytes && !Report()) return false;
    }
    if (Options.Data == TExportData::Notation) {
      notation.Finish(text);
      AppendNotation(text, true);
    }
    return true;
  }

  // AppendNotation() escapes and appends the notation in Text, but for the start of a
  // character that a later piece ends (unless Last); what it appends leaves Text.
  void AppendNotation(std::string& Text, bool Last) {
    if (!Utf8) {
      AppendText(Text);
      Text.clear();
      return;
    }
    std::string utf8;
    // The call returns how many bytes it used. Those leave Text, and the rest waits for the next
    // piece.
    Text.erase(0, AppendCodePageAsUtf8(Text, Last, utf8));
    AppendText(utf8);
  }

  // AppendText() appends Text inside a quoted field or string.
  void AppendText(std::string_view Text) {
    // Unescaped stretches are copied whole. For a"b the quote at 1 appends a and the escaped
    // quote, run becomes 2, and the final append adds b: a""b in CSV, a\"b in JSON.
    size_t run = 0;  // the first byte not yet appended
    for (size_t i = 0; i < Text.size(); ++i) {
      const auto byte = static_cast<uint8_t>(Text[i]);
      if (byte == '"') {
        Out.append(Text.substr(run, i - run)).append(Json ? "\\\"" : "\"\"");
      } else if (Json && byte == '\\') {
        Out.append(Text.substr(run, i - run)).append("\\\\");
      } else if (Json && byte < 0x20) {
        // JSON allows no raw control characters in a string; in CSV they stay as they are inside
        // the quotes.
        Out.append(Text.substr(run, i - run));
        AppendJsonControl(byte);
      } else {
        continue;
      }
      run = i + 1;
    }
    Out.append(Text.substr(run));
  }

  void AppendJsonControl(uint8_t Byte) {
    switch (Byte) {
      case '\b': Out += "\\b"; break;
      case '\f': Out += "\\f"; break;
      case '\n': Out += "\\n"; break;
      case '\r': Out += "\\r"; break;
      case '\t': Out += "\\t"; break;
      default:
        Out += "\\u00";
        Out += kHexDigits[Byte >> 4];
        Out += kHexDigits[Byte & 0xF];
    }
  }

  bool Report() {
    Reported = Done;
    // Without a callback the export goes on.
    return !Progress || Progress(Done, Total);
  }

  TListSource& Source;
  const TExportOptions& Options;
  std::string& Out;
  const std::function<void()>& Written;
  const TExportProgress& Progress;
  // Must stay declared before Utf8, whose initialiser reads it: members are initialised in order
  // of declaration.
  const bool Json;
  const bool Utf8;
  int64_t Total = 0;     // the bytes to read: comments, and data when exported
  int64_t Done = 0;      // the bytes read so far
  int64_t Reported = 0;  // Done when Progress last heard
};

bool Export(TListSource& Source, const TExportOptions& Options, std::string& Out,
            const std::function<void()>& Written, const TExportProgress& Progress) {
  return TExporter(Source, Options, Out, Written, Progress).Run();
}

}  // namespace

std::optional<TExportFormat> ExportFormatNamed(std::string_view Name) {
  if (Name == "csv") return TExportFormat::Csv;
  if (Name == "json") return TExportFormat::Json;
  return std::nullopt;
}

std::optional<TExportData> ExportDataNamed(std::string_view Name) {
  for (const TExportData data : {TExportData::None, TExportData::Notation, TExportData::Hex, TExportData::Base64})
    if (Name == (data == TExportData::None ? "none" : ExportDataName(data))) return data;
  if (Name == "text") return TExportData::Notation;
  return std::nullopt;
}

// These names are also the CSV column title and the JSON key, so changing one changes the exported
// text as well as the accepted option.
const char* ExportDataName(TExportData Data) {
  switch (Data) {
    case TExportData::Notation: return "notation";
    case TExportData::Hex: return "hex";
    case TExportData::Base64: return "base64";
    case TExportData::None: break;
  }
  return "";
}

bool ExportList(const TInfoList& List, const TExportOptions& Options, std::string& Out,
                const std::function<void()>& Written, const TExportProgress& Progress) {
  // The source is a temporary that lives until Export() returns, which is as long as the
  // exporter's reference needs it.
  return Export(*SourceOf(List), Options, Out, Written, Progress);
}

bool ExportList(TInfoListImageReader& Image, const TExportOptions& Options, std::string& Out,
                const std::function<void()>& Written, const TExportProgress& Progress) {
  return Export(*SourceOf(Image), Options, Out, Written, Progress);
}

}  // namespace karometto
