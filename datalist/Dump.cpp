#include "datalist/Dump.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "datalist/ByteWalker.h"

namespace karometto {
namespace {

constexpr int kBytesPerLine = 16;
constexpr int kHexColumn = 10;    // 0-based place of column 1's high digit
constexpr int kSeparator = 33;    // 0-based place of the "-" between columns 8 and 9
constexpr int kCharColumn = 59;   // 0-based place of column 1's character
constexpr int kTail = 75;         // 0-based place after column 16's character

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Every byte value as two upper-case hexadecimal digits.
constexpr auto kHexPairs = [] {
  std::array<char, 512> pairs{};
  for (int b = 0; b < 256; ++b) {
    pairs[2 * b] = kHexDigits[b >> 4];
    pairs[2 * b + 1] = kHexDigits[b & 15];
  }
  return pairs;
}();

void WriteAddress(char* At, uint32_t Address) {
  for (int i = 3; i >= 0; --i, Address >>= 8) std::memcpy(At + 2 * i, &kHexPairs[2 * (Address & 255)], 2);
}

// Writes Lines dump lines of the bytes d[0..n) into Out (room for Lines * 78 bytes);
// the first byte stands in column First (0-based) of the first line.
void WriteLines(const uint8_t* d, int32_t n, uint32_t FirstAddress, int First, int64_t Lines,
                char* Out) {
  static const auto kBlankLine = [] {
    std::array<char, kDumpLineLength> line;
    line.fill(' ');
    line[76] = '\r';
    line[77] = '\n';
    return line;
  }();
  detail::TByteWalker walker(d, n);
  int32_t i = 0;  // next byte of the block
  for (int64_t k = 0; k < Lines; ++k) {
    char* line = Out + k * kDumpLineLength;
    std::memcpy(line, kBlankLine.data(), kDumpLineLength);
    WriteAddress(line, FirstAddress + static_cast<uint32_t>(k * kBytesPerLine));
    const int from = k == 0 ? First : 0;
    const int to = static_cast<int>(std::min<int64_t>(kBytesPerLine, from + int64_t{n} - i));
    if (from <= 8 && to > 8) line[kSeparator] = '-';
    char* hex = line + kHexColumn;
    char* chars = line + kCharColumn;
    for (int c = from; c < to; ++c, ++i) {
      const uint8_t b = d[i];
      const uint8_t step = walker.Step(i);
      std::memcpy(hex + 3 * c, &kHexPairs[2 * b], 2);
      chars[c] = (step & detail::kStepDot) ? '.' : static_cast<char>(b);
      if ((step & 3) != kSingleByte && (c == 0 || c == kBytesPerLine - 1)) {
        // A character split by the line end stands whole at the end of the first line.
        if ((step & 3) == kTrailByte && c == 0) chars[c] = ' ';
        if ((step & 3) == kLeadByte && c == kBytesPerLine - 1) line[kTail] = static_cast<char>(d[i + 1]);
      }
    }
  }
}

// Dumps the first bytes of a run, as many as Limit asks for.
std::string DumpRun(const uint8_t* d, int32_t n, int32_t StartAddress, size_t Limit) {
  if (d == nullptr || n <= 0 || Limit == 0) return {};
  const auto start = static_cast<uint32_t>(StartAddress);
  const int first = static_cast<int>(start % kBytesPerLine);
  const int64_t allLines = (first + int64_t{n} + kBytesPerLine - 1) / kBytesPerLine;
  const size_t limitLines = Limit / kDumpLineLength + (Limit % kDumpLineLength != 0);
  const int64_t lines = static_cast<int64_t>(std::min<size_t>(allLines, limitLines));
  std::string out(static_cast<size_t>(lines * kDumpLineLength), '\0');
  WriteLines(d, n, start - static_cast<uint32_t>(first), first, lines, out.data());
  if (out.size() > Limit) out.resize(Limit);
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string DataToDump(const TDataBlock& Block, int32_t StartAddress, size_t Limit) {
  return DumpRun(Block.Data, Block.Size, StartAddress, Limit);
}

std::string DataArrayToDump(std::span<const TDataBlock> Blocks, int32_t StartAddress,
                            size_t Limit) {
  // Only as many bytes as the limited dump can show need joining.
  const size_t lines = Limit == kNoLimit ? SIZE_MAX : Limit / kDumpLineLength + 2;
  const size_t wanted = lines > SIZE_MAX / kBytesPerLine ? SIZE_MAX : lines * kBytesPerLine;
  size_t total = 0;
  for (const TDataBlock& block : Blocks)
    if (block.Data != nullptr && block.Size > 0) total += static_cast<size_t>(block.Size);
  total = std::min(total, wanted);
  if (total > INT32_MAX) total = INT32_MAX;
  std::vector<uint8_t> joined;
  joined.reserve(total);
  for (const TDataBlock& block : Blocks) {
    if (block.Data == nullptr || block.Size <= 0 || joined.size() >= total) continue;
    const size_t take = std::min<size_t>(block.Size, total - joined.size());
    joined.insert(joined.end(), block.Data, block.Data + take);
  }
  return DumpRun(joined.data(), static_cast<int32_t>(joined.size()), StartAddress, Limit);
}

TDataBlock DumpToData(const std::string& Text) {
  const size_t length = Text.size();
  if (length == 0) return {};
  const char* t = Text.data();
  // Every byte takes three characters but the last of an area, and every area is followed
  // by two blanks: a third of the text is always room enough.
  auto* out = static_cast<uint8_t*>(std::malloc(length / 3 + 1));
  if (out == nullptr) throw std::bad_alloc();
  size_t written = 0;

  auto findBlanks = [&](size_t From) -> size_t {
    for (size_t p = From; p + 1 < length; ++p)
      if (t[p] == ' ' && t[p + 1] == ' ') return p;
    return std::string::npos;
  };
  size_t line = 0;
  for (;;) {
    const size_t blanks = findBlanks(line);
    if (blanks == std::string::npos) break;
    size_t start = blanks + 2;
    while (start < length && (t[start] == ' ' || t[start] == '-')) ++start;
    if (start >= length) break;
    const size_t end = findBlanks(start);
    if (end == std::string::npos) break;
    bool bad = false;
    for (size_t k = start; k + 1 < end; k += 3) {
      const int high = HexValue(t[k]);
      const int low = HexValue(t[k + 1]);
      if (high < 0 || low < 0) {
        bad = true;
        break;
      }
      out[written++] = static_cast<uint8_t>(high << 4 | low);
    }
    if (bad) break;
    const size_t crlf = Text.find("\r\n", end + 2);
    if (crlf == std::string::npos) break;
    line = crlf + 2;
    if (line >= length) break;
  }
  if (written == 0) {
    std::free(out);
    return {};
  }
  if (auto* shrunk = static_cast<uint8_t*>(std::realloc(out, written))) out = shrunk;
  if (written > INT32_MAX) written = INT32_MAX;  // a dump text never holds that many
  return {out, static_cast<int32_t>(written)};
}

}  // namespace karometto
