#include "datalist/RunConverter.h"

#include <algorithm>

namespace karometto {

void TRunConverter::Write(const uint8_t* Data, size_t Length, std::string& Out) {
  while (Length > 0 && !Held.empty()) {
    // Join the held bytes with as much of the piece again (at least a little), so that
    // Convert() gets past them without copying the whole piece.
    const size_t old = Held.size();
    const size_t take = std::min(Length, std::max<size_t>(old, 256));
    Held.append(reinterpret_cast<const char*>(Data), take);
    const size_t done = Convert(reinterpret_cast<const uint8_t*>(Held.data()), Held.size(), false, Out);
    if (done < old) {
      Held.erase(0, done);
      Data += take;
      Length -= take;
    } else {
      Held.clear();
      Data += done - old;
      Length -= done - old;
    }
  }
  if (Length == 0) return;
  const size_t done = Convert(Data, Length, false, Out);
  Held.assign(reinterpret_cast<const char*>(Data + done), Length - done);
}

void TRunConverter::Finish(std::string& Out) {
  Convert(reinterpret_cast<const uint8_t*>(Held.data()), Held.size(), true, Out);
  Held.clear();
}

void TMemoryHold::Replay(const std::function<void(const uint8_t* Data, size_t Length)>& Each) {
  constexpr size_t kPiece = 1 << 20;
  const auto* data = reinterpret_cast<const uint8_t*>(Bytes.data());
  for (size_t at = 0; at < Bytes.size(); at += kPiece)
    Each(data + at, std::min(kPiece, Bytes.size() - at));
  std::string().swap(Bytes);
}

void ConvertBlocks(TRunConverter& Converter, std::span<const TDataBlock> Blocks, size_t Limit,
                   std::string& Out) {
  constexpr size_t kPiece = 64 << 10;
  const size_t base = Out.size();
  auto full = [&] { return Limit != kNoLimit && Out.size() - base >= Limit; };
  for (const TDataBlock& block : Blocks) {
    if (block.Data == nullptr || block.Size <= 0) continue;
    const auto size = static_cast<size_t>(block.Size);
    // Without a limit a block goes in whole; with one, in pieces until enough came out.
    const size_t piece = Limit == kNoLimit ? size : kPiece;
    for (size_t at = 0; at < size && !full(); at += piece)
      Converter.Write(block.Data + at, std::min(piece, size - at), Out);
    if (full()) break;
  }
  if (!full()) Converter.Finish(Out);
  if (full()) Out.resize(base + Limit);
}

}  // namespace karometto
