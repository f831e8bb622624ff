// A separate program because libemf2svg is under GPL-2.0-only: the viewer only runs it.
//
// karometto-emf2svg [--] FILE: converts the enhanced metafile FILE to SVG on standard output
// and exits 0; on any error it writes one line to standard error and exits 1; bad usage exits
// 2 (HelperCommandLine.h).
//
// header := type:u32(1) size:u32 bounds:rect frame:rect signature:u32(" EMF") ...  (88 bytes)
// record := type:u32 size:u32 fields[size - 8]       (size a multiple of 4, at least 8)
// create-pen := type:u32(38) size:u32(28) handle:u32 style:u32 width:i32 height:i32 colour:u32
#include "HelperCommandLine.h"

#include <emf2svg.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/LittleEndian.h"

namespace karometto {
namespace {

constexpr size_t kHeaderSize = 88;
constexpr size_t kSignatureOffset = 40;
constexpr std::uint32_t kHeaderRecordType = 1;
constexpr char kSignature[] = " EMF";
// The library reads a record's header before checking that it fits and runs on past the
// last byte when the end record is missing; zeros behind the data stop it harmlessly.
constexpr size_t kZeroPadding = 4096;

std::uint32_t GetUInt32LE(const char* p) {
  return karometto::GetUInt32LE(reinterpret_cast<const std::uint8_t*>(p));
}

constexpr std::uint32_t kEndRecordType = 14;
constexpr std::uint32_t kCreatePenType = 38;
constexpr size_t kPenStyleAt = 12;
constexpr size_t kPenWidthAt = 16;
constexpr std::uint32_t kPenTypeMask = 0x000F0000;
constexpr std::uint32_t kGeometricPen = 0x00010000;

void PutUInt32LE(char* p, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>(value >> (8 * i));
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return 1;
}

// CheckHeader() returns why `data` cannot be an enhanced metafile, or "" when it may be.
std::string CheckHeader(const std::vector<char>& data) {
  if (data.size() < kHeaderSize) {
    return "the file has " + std::to_string(data.size()) + " bytes, fewer than a metafile header";
  }
  if (GetUInt32LE(data.data()) != kHeaderRecordType ||
      std::memcmp(data.data() + kSignatureOffset, kSignature, 4) != 0) {
    return "not an enhanced metafile";
  }
  const std::uint32_t headerSize = GetUInt32LE(data.data() + 4);
  if (headerSize < kHeaderSize || headerSize > data.size()) {
    return "the metafile header's size " + std::to_string(headerSize) + " is damaged";
  }
  return {};
}

// MarkWidePens() marks every pen that a create-pen record makes wider than 1 as geometric,
// in place. Such a pen is drawn as wide as it says, but the converter draws any pen not
// marked geometric 1 unit wide. It stops at the end record or at a record whose size is
// damaged (the converter then refuses the file).
void MarkWidePens(std::vector<char>& data, size_t length) {
  size_t at = 0;
  while (at + 8 <= length) {
    const std::uint32_t type = GetUInt32LE(data.data() + at);
    const std::uint32_t size = GetUInt32LE(data.data() + at + 4);
    if (size < 8 || size % 4 != 0 || size > length - at) return;
    if (type == kEndRecordType) return;
    if (type == kCreatePenType && size >= kPenWidthAt + 4) {
      char* record = data.data() + at;
      const std::uint32_t style = GetUInt32LE(record + kPenStyleAt);
      const auto width = static_cast<std::int32_t>(GetUInt32LE(record + kPenWidthAt));
      if (width > 1 && (style & kPenTypeMask) == 0) PutUInt32LE(record + kPenStyleAt, style | kGeometricPen);
    }
    at += size;
  }
}

int Convert(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail(std::string("cannot open ") + path + ": " + std::strerror(errno));
  std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return Fail(std::string("cannot read ") + path);
  if (const std::string problem = CheckHeader(data); !problem.empty()) return Fail(problem);

  const size_t length = data.size();
  MarkWidePens(data, length);
  data.resize(length + kZeroPadding, '\0');
  generatorOptions options{};
  options.nameSpace = nullptr;  // a namespace prefix makes the library leak
  options.verbose = false;      // verbose output goes to standard output, into the SVG
  options.emfplus = false;
  options.svgDelimiter = true;
  char* svg = nullptr;
  size_t svgLength = 0;
  const int converted = emf2svg(data.data(), length, &svg, &svgLength, &options);
  const bool written = converted == 1 && svg != nullptr &&
                       std::fwrite(svg, 1, svgLength, stdout) == svgLength && std::fflush(stdout) == 0;
  std::free(svg);
  if (converted != 1) return Fail("the metafile is damaged or uses records the converter cannot read");
  if (!written) return Fail("cannot write the SVG to standard output");
  return 0;
}

}  // namespace
}  // namespace karometto

int main(int argc, char** argv) {
  constexpr karometto::helpers::THelperUsage kUsage{
      "karometto-emf2svg", "EMF-FILE",
      "Converts the enhanced metafile EMF-FILE to SVG on standard output. The viewer karometto\n"
      "runs this program to preview enhanced metafiles, under a time and a memory limit.\n"};
  int exitCode = 0;
  const char* file = karometto::helpers::ReadFileArgument(argc, argv, kUsage, exitCode);
  if (file == nullptr) return exitCode;
  return karometto::Convert(file);
}
