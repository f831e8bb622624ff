/*
 * Builds the size and the all-or-nothing transfers on a stream's own Read, Write and Seek.
 */
#include "platform/Stream.h"

#include "platform/Exceptions.h"

namespace karometto {

int64_t TStream::Size() {
  const int64_t position = Seek(0, TSeekOrigin::Current);
  const int64_t size = Seek(0, TSeekOrigin::End);
  // Measuring moved the position to the end; this puts it back.
  Seek(position, TSeekOrigin::Beginning);
  return size;
}

void TStream::ReadBuffer(void* Buffer, int64_t Count) {
  // A short count is not retried: it raises the error.
  if (Count > 0 && Read(Buffer, Count) != Count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count) {
  if (Count > 0 && Write(Buffer, Count) != Count) throw EWriteError("Stream write error");
}

}  // namespace karometto
