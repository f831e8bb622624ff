#include "datalist/BlockStore.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "datalist/BinaryScans.h"
#include "platform/Exceptions.h"
#include "platform/FileStream.h"

namespace karometto {
namespace {

constexpr int64_t kMaxSize = std::numeric_limits<int32_t>::max();

template <class T>
T* Allocate(size_t Count) {
  void* p = std::malloc(Count * sizeof(T));
  if (p == nullptr) throw std::bad_alloc();
  return static_cast<T*>(p);
}

template <class T>
T* Resize(T* Buffer, size_t Count) {
  void* p = std::realloc(Buffer, Count * sizeof(T));
  if (p == nullptr) throw std::bad_alloc();
  return static_cast<T*>(p);
}

struct TFree {
  void operator()(void* p) const { std::free(p); }
};

}  // namespace

TBlockStore::TBlockStore()
    : FScans(std::make_unique<detail::TBinaryScans>()),
      FData(Allocate<uint8_t>(2)), FOffsets(static_cast<int32_t*>(std::malloc(sizeof(int32_t)))) {
  if (FOffsets == nullptr) {
    std::free(FData);
    throw std::bad_alloc();
  }
  FData[0] = FData[1] = 0;
  FOffsets[0] = 0;
}

TBlockStore::~TBlockStore() {
  std::free(FOffsets);
  std::free(FData);
}

void TBlockStore::CheckRoom(int64_t Bytes) const {
  if (FSize + Bytes > kMaxSize) RaiseCapacityError(FSize, Bytes);
  if (FCount + int64_t{1} >= kMaxSize) RaiseCapacityError(FCount, 1);
}

void TBlockStore::Insert(int32_t Index, const uint8_t* Data, int32_t Size) {
  CheckRoom(Size);
  const int32_t n = Size > 0 ? Size : 0;
  // The bytes may lie in this very buffer, which the resize below may move: copy first.
  std::unique_ptr<uint8_t, TFree> copy;
  if (n > 0) {
    copy.reset(Allocate<uint8_t>(static_cast<size_t>(n)));
    std::memcpy(copy.get(), Data, static_cast<size_t>(n));
  }
  int32_t* offsets = Resize(FOffsets, static_cast<size_t>(FCount) + 2);
  FOffsets = offsets;  // one spare entry until the count follows; nothing reads it
  if (n > 0) {
    FData = Resize(FData, static_cast<size_t>(FSize) + n + 2);
    const int32_t at = FOffsets[Index];
    std::memmove(FData + at + n, FData + at, static_cast<size_t>(FSize - at));
    std::memcpy(FData + at, copy.get(), static_cast<size_t>(n));
    FData[FSize + n] = 0;
    FData[FSize + n + 1] = 0;
  }
  ++FCount;
  FSize += n;
  for (int32_t i = FCount; i > Index; --i) FOffsets[i] = FOffsets[i - 1] + n;
  FScans->Inserted(Index);
}

void TBlockStore::InsertFilled(int32_t Index, int32_t Size, const std::function<void(uint8_t* Into)>& Fill) {
  CheckRoom(Size);
  const int32_t n = Size > 0 ? Size : 0;
  FOffsets = Resize(FOffsets, static_cast<size_t>(FCount) + 2);  // a spare entry, as in Insert
  FData = Resize(FData, static_cast<size_t>(FSize) + n + 2);
  const int32_t at = FOffsets[Index];
  std::memmove(FData + at + n, FData + at, static_cast<size_t>(FSize - at));
  try {
    Fill(FData + at);
  } catch (...) {
    std::memmove(FData + at, FData + at + n, static_cast<size_t>(FSize - at));
    FData[FSize] = 0;
    FData[FSize + 1] = 0;
    if (void* p = std::realloc(FData, static_cast<size_t>(FSize) + 2)) FData = static_cast<uint8_t*>(p);
    throw;
  }
  FData[FSize + n] = 0;
  FData[FSize + n + 1] = 0;
  ++FCount;
  FSize += n;
  for (int32_t i = FCount; i > Index; --i) FOffsets[i] = FOffsets[i - 1] + n;
  FScans->Inserted(Index);
}

void TBlockStore::Delete(int32_t Index) { Remove({&Index, 1}); }

void TBlockStore::SetOffset(int32_t Index, int32_t Value) {
  FOffsets[Index] = Value;
  FScans->Forget();
}

void TBlockStore::Clear() {
  FScans->Forget();
  if (void* p = std::realloc(FData, 2)) FData = static_cast<uint8_t*>(p);
  if (void* p = std::realloc(FOffsets, sizeof(int32_t))) FOffsets = static_cast<int32_t*>(p);
  FData[0] = FData[1] = 0;
  FOffsets[0] = 0;
  FCount = 0;
  FSize = 0;
}

void TBlockStore::CopyFrom(const TBlockStore& Source) {
  if (&Source == this) return;
  std::unique_ptr<int32_t, TFree> offsets(Allocate<int32_t>(static_cast<size_t>(Source.FCount) + 1));
  std::unique_ptr<uint8_t, TFree> data(Allocate<uint8_t>(static_cast<size_t>(Source.FSize) + 2));
  std::memcpy(offsets.get(), Source.FOffsets, (static_cast<size_t>(Source.FCount) + 1) * sizeof(int32_t));
  std::memcpy(data.get(), Source.FData, static_cast<size_t>(Source.FSize));
  Adopt(Source.FCount, Source.FSize, offsets.release(), data.release());
}

void TBlockStore::Adopt(int32_t Count, int32_t Size, int32_t* Offsets, uint8_t* Data) {
  FScans->Forget();
  std::free(FOffsets);
  std::free(FData);
  FCount = Count;
  FSize = Size;
  FOffsets = Offsets;
  FData = Data;
  FData[Size] = 0;
  FData[Size + 1] = 0;
}

void TBlockStore::Swap(TBlockStore& Other) noexcept {
  std::swap(FCount, Other.FCount);
  std::swap(FData, Other.FData);
  std::swap(FSize, Other.FSize);
  std::swap(FOffsets, Other.FOffsets);
  FScans->Swap(*Other.FScans);
}

int32_t TBlockStore::IndexOf(const uint8_t* Data, int32_t Size) const {
  const int32_t n = Data != nullptr && Size > 0 ? Size : 0;
  for (int32_t i = 0; i < FCount; ++i) {
    if (BlockSize(i) != n) continue;
    if (n == 0 || std::memcmp(FData + FOffsets[i], Data, static_cast<size_t>(n)) == 0) return i;
  }
  return -1;
}

bool TBlockStore::Equal(int32_t A, int32_t B) const {
  const int32_t n = BlockSize(A);
  return n == BlockSize(B) &&
         (n == 0 || std::memcmp(FData + FOffsets[A], FData + FOffsets[B], static_cast<size_t>(n)) == 0);
}

// One pass with a hash table instead of a comparison of every pair: a list of many blocks
// is checked in time linear in its size.
template <class F>
void TBlockStore::EachDuplicate(F Found) const {
  // Only blocks of one size can be equal: a block whose size no other block has is never
  // hashed, which spares reading a huge block through.
  std::unordered_map<int32_t, int32_t> sizes;
  for (int32_t i = 0; i < FCount; ++i) ++sizes[BlockSize(i)];
  size_t candidates = 0;
  for (const auto& [size, count] : sizes)
    if (count > 1) candidates += static_cast<size_t>(count);
  if (candidates == 0) return;
  // The blocks seen so far, by open addressing in one table at most half full. A slot
  // keeps part of the block's hash, so that bytes are compared only when that agrees.
  struct TSlot {
    uint32_t Tag = 0;
    int32_t Index = -1;
  };
  std::vector<TSlot> slots(std::bit_ceil(2 * candidates));
  const size_t mask = slots.size() - 1;
  for (int32_t i = 0; i < FCount; ++i) {
    if (sizes.find(BlockSize(i))->second < 2) continue;
    const std::string_view bytes(reinterpret_cast<const char*>(FData + FOffsets[i]),
                                 static_cast<size_t>(BlockSize(i)));
    const uint64_t hash = std::hash<std::string_view>{}(bytes);
    const auto tag = static_cast<uint32_t>(hash >> 32) ^ static_cast<uint32_t>(hash);
    for (size_t at = static_cast<size_t>(hash) & mask;; at = (at + 1) & mask) {
      TSlot& slot = slots[at];
      if (slot.Index < 0) {
        slot = {tag, i};
        break;
      }
      if (slot.Tag == tag && Equal(slot.Index, i)) {
        if (!Found(i)) return;
        break;
      }
    }
  }
}

bool TBlockStore::HasDuplicates() const {
  bool found = false;
  EachDuplicate([&](int32_t) {
    found = true;
    return false;
  });
  return found;
}

std::vector<int32_t> TBlockStore::Duplicates() const {
  std::vector<int32_t> found;
  EachDuplicate([&](int32_t Index) {
    found.push_back(Index);
    return true;
  });
  return found;
}

void TBlockStore::Remove(std::span<const int32_t> Indexes) noexcept {
  if (Indexes.empty()) return;
  FScans->Removed(Indexes);
  // The kept blocks between two removed ones move down as one run, by the bytes removed so
  // far; the table is rewritten as it goes, each entry below the ones still to be read.
  int32_t count = Indexes.front();  // the table entries before it stay as they are
  int32_t removed = 0;              // bytes
  for (size_t k = 0; k < Indexes.size(); ++k) {
    const int32_t gone = Indexes[k];
    const int32_t next = k + 1 < Indexes.size() ? Indexes[k + 1] : FCount;
    removed += BlockSize(gone);
    const int32_t from = FOffsets[gone + 1];
    if (removed > 0)  // else the run is where it belongs
      std::memmove(FData + from - removed, FData + from, static_cast<size_t>(FOffsets[next] - from));
    for (int32_t i = gone + 1; i < next; ++i) FOffsets[count++] = FOffsets[i] - removed;
  }
  const int32_t size = FSize - removed;
  FOffsets[count] = size;
  // Shrinking cannot fail in practice; should it, the larger buffers stay.
  if (void* p = std::realloc(FData, static_cast<size_t>(size) + 2))
    FData = static_cast<uint8_t*>(p);
  if (void* p = std::realloc(FOffsets, (static_cast<size_t>(count) + 1) * sizeof(int32_t)))
    FOffsets = static_cast<int32_t*>(p);
  FData[size] = 0;
  FData[size + 1] = 0;
  FCount = count;
  FSize = size;
}

std::optional<bool> TBlockStore::HoldsRunByte(
    int32_t Index, bool Control, const std::function<bool(int64_t, int64_t)>& Progress) const {
  return FScans->HoldsRunByte(Index, Block(Index), Control, Progress);
}

std::optional<bool> TBlockStore::KnownRunByte(int32_t Index, bool Control) const {
  return FScans->Known(Index, Control);
}

std::optional<bool> TBlockStore::LosslessRunForm(
    int32_t Index, bool Control, const std::function<bool(int64_t, int64_t)>& Progress) const {
  return FScans->LosslessRunForm(Index, Block(Index), Control, Progress);
}

bool TBlockStore::ScanSome(int64_t Bytes) const {
  return FScans->ScanSome(FCount, [this](int32_t Index) { return Block(Index); }, Bytes);
}

std::string TBlockStore::ReadBlockFile(const std::filesystem::path& FileName) const {
  TFileStream file(FileName, TFileMode::OpenRead);
  const int64_t size = file.Size();
  CheckRoom(size);
  std::string bytes(static_cast<size_t>(size), '\0');
  file.ReadBuffer(bytes.data(), size);
  return bytes;
}

}  // namespace karometto
