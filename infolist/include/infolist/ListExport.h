// ListExport.h: the list of blocks as a table for other programs, in CSV (RFC 4180) or
// JSON (RFC 8259): a row per block with its index, its size and its comment, and, when
// asked, its bytes in a chosen form. For a TInfoList in memory and for a list image in a
// stream (TInfoListImageReader) alike; blocks are read piece by piece, so memory stays
// small whatever their size.
//
// CSV: a header line, then a line per block; lines end in CR LF; the comment and the data
// always stand between double quotes, a double quote inside written twice:
//   index,size,comment,hex
//   0,3,"a ""b""","61 62 63"
// JSON: an array with an object per block, an object per line:
//   [
//   {"index":0,"size":3,"comment":"a \"b\"","hex":"61 62 63"},
//   {"index":1,"size":0,"comment":"","hex":""}
//   ]
// The data's column (CSV) or member (JSON) is named after its form: "notation", "hex" or
// "base64"; without data there is none.
//
// Text: JSON is UTF-8, and so is CSV unless asked for the code page's bytes. In UTF-8 the
// comments and the notation are decoded from the code page, a byte that does not decode
// becoming a private character (CodePageText.h), and JSON escapes the quote, the backslash
// and the characters below U+0020. As the code page's bytes, text goes out unchanged: the
// double quote is no trail byte of any double-byte code page, so doubling it never touches
// a character.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace karometto {

class TInfoList;
class TInfoListImageReader;

enum class TExportFormat { Csv, Json };

// The form of the blocks' bytes in an export.
enum class TExportData {
  None,      // no data column
  Notation,  // the binary notation that reads back to the bytes (DataToLosslessText)
  Hex,       // hexadecimal pairs, "61 62 00" (DataToHexPairs)
  Base64,    // Base64 with padding (DataToBase64)
};

struct TExportOptions {
  TExportFormat Format = TExportFormat::Csv;
  TExportData Data = TExportData::None;
  bool CodePageText = false;  // CSV only: comments and notation as the code page's bytes
};

// ExportFormatNamed() reads "csv" or "json"; ExportDataNamed() reads "none", "notation"
// (or "text"), "hex" or "base64"; nothing for another name. ExportDataName() is the name of
// the data's column ("" for None).
std::optional<TExportFormat> ExportFormatNamed(std::string_view Name);
std::optional<TExportData> ExportDataNamed(std::string_view Name);
const char* ExportDataName(TExportData Data);

// Progress(Done, Total): Done bytes of at most Total read so far (comments, and data when
// it is exported); false stops the export.
using TExportProgress = std::function<bool(int64_t Done, int64_t Total)>;

// ExportList() appends the export of List to Out and calls Written after each row and
// each piece of a block's data, when Out may be taken away (written out and cleared).
// Progress, when given, is called about every megabyte and every thousand rows. Returns
// false when Progress stopped the export (Out then ends inside it), true when it is
// whole. Raises EReadError when an image's stream falls short, and what Written and
// Progress raise.
//   std::string out;
//   ExportList(list, {TExportFormat::Json}, out, [] {});
//   // list of one block "ab" commented "x": out == "[\n{\"index\":0,\"size\":2,\"comment\":\"x\"}\n]\n"
bool ExportList(const TInfoList& List, const TExportOptions& Options, std::string& Out,
                const std::function<void()>& Written, const TExportProgress& Progress = {});
bool ExportList(TInfoListImageReader& Image, const TExportOptions& Options, std::string& Out,
                const std::function<void()>& Written, const TExportProgress& Progress = {});

}  // namespace karometto
