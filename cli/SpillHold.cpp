/*
 * Bytes collect in Memory until a piece no longer fits, and from then on go to File; Replay()
 * hands them on in their first order and leaves the object empty.
 */
#include "cli/SpillHold.h"

#include <algorithm>
#include <vector>

#include "cli/Io.h"

namespace karometto::cli {
namespace {

constexpr size_t kPieceSize = 1 << 20;

}  // namespace

void TSpillHold::Append(const uint8_t* Data, size_t Length) {
  // Once File exists, even a piece that would fit in Memory goes there, or Replay() would hand it
  // on too early.
  if (File == nullptr && Memory.size() + Length <= kInMemory) {
    Memory.append(reinterpret_cast<const char*>(Data), Length);
    return;
  }
  if (File == nullptr)
    File = std::make_unique<TFileStream>(OpenSpool(), "a temporary copy of " + InputName);
  File->WriteBuffer(Data, static_cast<int64_t>(Length));
}

void TSpillHold::Replay(const std::function<void(const uint8_t*, size_t)>& Each) {
  const auto* memory = reinterpret_cast<const uint8_t*>(Memory.data());
  for (size_t at = 0; at < Memory.size(); at += kPieceSize) {
    Each(memory + at, std::min(kPieceSize, Memory.size() - at));
    Written();
  }
  // Swapping frees the buffer, which clear() would keep.
  std::string().swap(Memory);
  if (File == nullptr) return;
  // Writing left the position at the end.
  File->SetPosition(0);
  std::vector<uint8_t> piece(kPieceSize);
  while (const int64_t got = File->Read(piece.data(), static_cast<int64_t>(piece.size()))) {
    Each(piece.data(), static_cast<size_t>(got));
    Written();
  }
  File.reset();
}

}  // namespace karometto::cli
