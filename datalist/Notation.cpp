#include "datalist/Notation.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "datalist/ByteWalker.h"

namespace karometto {
namespace {

using detail::TByteInfo;
using detail::TByteWalker;

constexpr char kHexDigits[] = "0123456789ABCDEF";

bool Empty(const TDataBlock& Block) { return Block.Data == nullptr || Block.Size <= 0; }

// Sinks for the notation writer: one pass counts, the next writes into place.
struct TCountingSink {
  size_t Count = 0;
  size_t Limit;
  bool Full() const { return Count >= Limit; }
  void Put(uint8_t) { ++Count; }
};

struct TWritingSink {
  char* At;
  char* End;
  bool Full() const { return At == End; }
  void Put(uint8_t Byte) {
    if (At != End) *At++ = static_cast<char>(Byte);
  }
};

template <class Sink>
void WriteNotation(const uint8_t* d, int32_t n, bool Control, Sink& Out) {
  const auto& classes = detail::ByteClassTable();
  TByteWalker walker(d, n);
  bool inRun = false;
  for (int32_t j = 0; j < n && !Out.Full(); ++j) {
    const TByteInfo info = walker.Info(j);
    const uint8_t b = d[j];
    if (info.Binary || (Control && (classes[b] & detail::kClassControl))) {
      if (!inRun) Out.Put('~');
      inRun = true;
      Out.Put(kHexDigits[b >> 4]);
      Out.Put(kHexDigits[b & 15]);
      continue;
    }
    if (inRun) Out.Put('~');
    inRun = false;
    Out.Put(b);
    if (info.Type == kLeadByte) {
      walker.Info(++j);
      Out.Put(d[j]);
    } else if (b == '~') {
      Out.Put('~');
    }
  }
  if (inRun) Out.Put('~');
}

// Appends at most Limit bytes to Out; returns where the appended part starts.
char* Grow(std::string& Out, size_t Length) {
  const size_t old = Out.size();
  Out.resize(old + Length);
  return Out.data() + old;
}

void AppendText(std::string& Out, const TDataBlock& Block, bool Control, size_t Limit) {
  if (Empty(Block) || Limit == 0) return;
  const uint8_t* d = Block.Data;
  const int32_t n = Block.Size;
  if (!ContainsBinaryOrControl(d, n, Control)) {
    const size_t length = std::min<size_t>(n, Limit);
    std::memcpy(Grow(Out, length), d, length);
    return;
  }
  TCountingSink counter{0, Limit};
  WriteNotation(d, n, Control, counter);
  const size_t length = std::min(counter.Count, Limit);
  char* at = Grow(Out, length);
  TWritingSink writer{at, at + length};
  WriteNotation(d, n, Control, writer);
}

void AppendPlainText(std::string& Out, const TDataBlock& Block, size_t Limit) {
  if (Empty(Block) || Limit == 0) return;
  const uint8_t* d = Block.Data;
  const int32_t n = Block.Size;
  const size_t start = Out.size();
  char* const begin = Grow(Out, std::min<size_t>(n, Limit));
  char* at = begin;
  char* const end = begin + std::min<size_t>(n, Limit);
  TByteWalker walker(d, n);
  TByteInfo current = walker.Info(0);
  for (int32_t j = 0; j < n && at != end; ++j) {
    const TByteInfo next = j + 1 < n ? walker.Info(j + 1) : TByteInfo{kSingleByte, false};
    if (!current.Binary)
      *at++ = static_cast<char>(d[j]);
    else if (at != begin && j < n - 1 && !next.Binary)
      *at++ = ' ';
    current = next;
  }
  Out.resize(start + static_cast<size_t>(at - begin));
}

void AppendDotText(std::string& Out, const TDataBlock& Block, size_t Limit) {
  if (Empty(Block) || Limit == 0) return;
  const uint8_t* d = Block.Data;
  const auto n = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(Block.Size), Limit));
  char* at = Grow(Out, static_cast<size_t>(n));
  TByteWalker walker(d, Block.Size);
  for (int32_t j = 0; j < n; ++j)
    at[j] = (walker.Step(j) & detail::kStepBinary) ? '.' : static_cast<char>(d[j]);
}

int HexValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Decodes binary notation into Out (room for n bytes); returns the number of bytes
// written, or -1 when the text is not well-formed.
int32_t DecodeNotation(const uint8_t* d, int32_t n, uint8_t* Out) {
  TByteWalker walker(d, n);
  int32_t walked = 0;  // next position to type
  auto nextMark = [&]() -> int32_t {
    for (; walked < n; ++walked) {
      const TByteInfo info = walker.Info(walked);
      if (d[walked] == '~' && info.Type == kSingleByte) return walked++;
    }
    return -1;
  };
  int32_t written = 0;
  int32_t current = 0;
  while (current < n) {
    const int32_t open = nextMark();
    if (open < 0) break;
    const int32_t close = nextMark();
    if (close < 0 || (close - open - 1) % 2 != 0) return -1;
    std::memcpy(Out + written, d + current, static_cast<size_t>(open - current));
    written += open - current;
    if (close == open + 1) Out[written++] = '~';
    for (int32_t k = open + 1; k < close; k += 2) {
      const int high = HexValue(d[k]);
      const int low = HexValue(d[k + 1]);
      if (high < 0 || low < 0) return -1;
      Out[written++] = static_cast<uint8_t>(high << 4 | low);
    }
    current = close + 1;
  }
  if (current < n) {
    std::memcpy(Out + written, d + current, static_cast<size_t>(n - current));
    written += n - current;
  }
  return written;
}

}  // namespace

std::string DataToText(const TDataBlock& Block, bool DataOption, size_t Limit) {
  std::string out;
  AppendText(out, Block, DataOption, Limit);
  return out;
}

TDataBlock TextToData(const std::string& Text, bool BinaryOperation) {
  const auto n = static_cast<int32_t>(Text.size());
  if (n == 0) return {};
  auto* out = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(n)));
  if (out == nullptr) throw std::bad_alloc();
  const auto* d = reinterpret_cast<const uint8_t*>(Text.data());
  int32_t written = BinaryOperation ? DecodeNotation(d, n, out) : -1;
  if (written < 0) {
    std::memcpy(out, d, static_cast<size_t>(n));
    written = n;
  }
  if (written == 0) {
    std::free(out);
    return {};
  }
  if (written < n) {
    if (auto* shrunk = static_cast<uint8_t*>(std::realloc(out, static_cast<size_t>(written))))
      out = shrunk;
  }
  return {out, written};
}

std::string DataToPlainText(const TDataBlock& Block, size_t Limit) {
  std::string out;
  AppendPlainText(out, Block, Limit);
  return out;
}

std::string DataToDotText(const TDataBlock& Block, size_t Limit) {
  std::string out;
  AppendDotText(out, Block, Limit);
  return out;
}

std::string DataArrayToText(std::span<const TDataBlock> Blocks, bool DataOption, size_t Limit) {
  std::string out;
  for (const TDataBlock& block : Blocks) AppendText(out, block, DataOption, Limit - out.size());
  return out;
}

std::string DataArrayToPlainText(std::span<const TDataBlock> Blocks, size_t Limit) {
  std::string out;
  for (const TDataBlock& block : Blocks) AppendPlainText(out, block, Limit - out.size());
  return out;
}

std::string DataArrayToDotText(std::span<const TDataBlock> Blocks, size_t Limit) {
  std::string out;
  for (const TDataBlock& block : Blocks) AppendDotText(out, block, Limit - out.size());
  return out;
}

}  // namespace karometto
