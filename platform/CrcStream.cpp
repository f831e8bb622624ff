/*
 * Forwards each call to Inner and hands the bytes that moved to Passed(), which keeps two offsets
 * from Start: the current position and the end of the checksummed run. Bytes moved beyond a gap do
 * not count until they pass again in order.
 */
#include "platform/CrcStream.h"

#include <algorithm>
#include <vector>

#include "platform/Crc32c.h"

namespace karometto {

TCrcStream::TCrcStream(TStream& Inner) : Inner(Inner), Start(Inner.Position()) {}

void TCrcStream::Passed(const void* Data, int64_t Count) {
  // Only the part that continues the bytes covered so far counts; a step back reads again.
  const int64_t end = FPosition + Count;
  // With 10 bytes covered, a read of 10 at position 4 ends at 14: skip is 6, and only the last 4
  // bytes extend the checksum.
  if (FPosition <= FCovered && end > FCovered) {
    const int64_t skip = FCovered - FPosition;
    FCrc = Crc32c(FCrc, static_cast<const char*>(Data) + skip, static_cast<size_t>(end - FCovered));
    FCovered = end;
  }
  FPosition = end;
}

int64_t TCrcStream::Read(void* Buffer, int64_t Count) {
  const int64_t got = Inner.Read(Buffer, Count);
  Passed(Buffer, got);
  return got;
}

int64_t TCrcStream::Write(const void* Buffer, int64_t Count) {
  const int64_t put = Inner.Write(Buffer, Count);
  Passed(Buffer, put);
  return put;
}

int64_t TCrcStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  const int64_t at = Origin == TSeekOrigin::Beginning ? Inner.Seek(Start + Offset, TSeekOrigin::Beginning)
                                                      : Inner.Seek(Offset, Origin);
  FPosition = at - Start;
  return FPosition;
}

void TCrcStream::ReadRest() {
  Seek(FCovered, TSeekOrigin::Beginning);
  std::vector<char> piece(1 << 20);
  while (Read(piece.data(), static_cast<int64_t>(piece.size())) > 0) {
  }
}

}  // namespace karometto
