// Stream.h: TStream, a seekable byte stream with a size and a 64-bit position.
//
// Read() and Write() move as many bytes as they can and say how many; ReadBuffer() and
// WriteBuffer() move exactly the bytes asked for or raise EReadError / EWriteError.
#pragma once

#include <cstdint>

#include "platform/Object.h"

namespace karometto {

enum class TSeekOrigin { Beginning, Current, End };

class TStream : public TObject {
 public:
  const char* ClassName() const override { return "TStream"; }

  // Read() copies up to Count bytes from the position into Buffer and advances the
  // position by the number copied, which it returns (less than Count only at the end of
  // the stream). Raises EReadError when the medium fails.
  virtual int64_t Read(void* Buffer, int64_t Count) = 0;

  // Write() stores up to Count bytes from Buffer at the position, advances the position
  // and returns the number stored. Raises EWriteError when the medium fails.
  virtual int64_t Write(const void* Buffer, int64_t Count) = 0;

  // Seek() moves the position to Offset from Origin and returns the new position.
  // Raises EStreamError for a position before the start.
  virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;

  // Size() returns the number of bytes in the stream.
  virtual int64_t Size();

  int64_t Position() { return Seek(0, TSeekOrigin::Current); }
  void SetPosition(int64_t Value) { Seek(Value, TSeekOrigin::Beginning); }

  // ReadBuffer() reads exactly Count bytes or raises EReadError ("Stream read error");
  // the position then stands behind the bytes that could be read.
  void ReadBuffer(void* Buffer, int64_t Count);

  // WriteBuffer() writes exactly Count bytes or raises EWriteError.
  void WriteBuffer(const void* Buffer, int64_t Count);
};

}  // namespace karometto
