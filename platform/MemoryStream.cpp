/*
 * Keeps a stream's contents in the vector Bytes, with Pos as the place of the next read or write.
 * Reads stop at the end, writes grow the vector, and a seek may leave Pos beyond the end without
 * changing the size.
 */
#include "platform/MemoryStream.h"

#include <algorithm>
#include <cstring>

#include "platform/Exceptions.h"
#include "platform/FileStream.h"
#include "platform/SafeSave.h"

namespace karometto {

int64_t TMemoryStream::Read(void* Buffer, int64_t Count) {
  // Pos may lie past the end: size 10 and Pos 12 give 0 available, not -2.
  const int64_t available = std::max<int64_t>(0, Size() - Pos);
  const int64_t n = std::clamp<int64_t>(Count, 0, available);
  if (n > 0) std::memcpy(Buffer, Bytes.data() + Pos, static_cast<size_t>(n));
  Pos += n;
  return n;
}

int64_t TMemoryStream::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  const int64_t end = Pos + Count;
  // Growing fills any gap with zeros: at size 4 and Pos 6, writing 2 bytes gives size 8 with bytes
  // 4 and 5 zero.
  if (end > Size()) Bytes.resize(static_cast<size_t>(end));
  std::memcpy(Bytes.data() + Pos, Buffer, static_cast<size_t>(Count));
  Pos = end;
  return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  const int64_t base = Origin == TSeekOrigin::Beginning ? 0
                       : Origin == TSeekOrigin::Current ? Pos
                                                        : Size();
  if (base + Offset < 0) throw EStreamError("Cannot seek before the start of a memory stream");
  Pos = base + Offset;
  return Pos;
}

void TMemoryStream::SetSize(int64_t NewSize) {
  Bytes.resize(static_cast<size_t>(std::max<int64_t>(0, NewSize)));
  Pos = std::min(Pos, Size());
}

void TMemoryStream::Clear() {
  // The swap frees the memory, which clear() would keep as capacity.
  std::vector<uint8_t>().swap(Bytes);
  Pos = 0;
}

void TMemoryStream::LoadFromFile(const std::filesystem::path& FileName) {
  TFileStream file(FileName, TFileMode::OpenRead);
  std::vector<uint8_t> bytes(static_cast<size_t>(file.Size()));
  file.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  // Swapped in only after the whole file was read, so a failed load leaves the old contents and
  // Pos.
  Bytes.swap(bytes);
  Pos = 0;
}

void TMemoryStream::SaveToFile(const std::filesystem::path& FileName) {
  SaveFileSafely(FileName, [this](TStream& file) { file.WriteBuffer(Bytes.data(), Size()); });
}

}  // namespace karometto
