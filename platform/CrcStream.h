// CrcStream.h: TCrcStream, a stream that passes everything on to another one and keeps the
// CRC-32C of its bytes as they go through in order, so that a file read or written whole
// is known by its content without a second pass.
#pragma once

#include <cstdint>

#include "platform/Stream.h"

namespace karometto {

class TCrcStream : public TStream {
 public:
  // The stream reads and writes Inner (which must outlive it) from Inner's position, which
  // counts as the start of the bytes checksummed.
  explicit TCrcStream(TStream& Inner);

  const char* ClassName() const override { return "TCrcStream"; }
  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Size() override { return Inner.Size() - Start; }

  // Covered() is how many bytes from the start went through in order.
  int64_t Covered() const { return FCovered; }
  // Crc() is the CRC-32C of those bytes.
  uint32_t Crc() const { return FCrc; }
  // ReadRest() reads the bytes that were not read in order up to the end of Inner, so that
  // Crc() covers them all; the position is then at the end. Raises EReadError.
  void ReadRest();

 private:
  void Passed(const void* Data, int64_t Count);

  TStream& Inner;
  int64_t Start;         // Inner's position where the checksummed bytes begin
  int64_t FPosition = 0;  // relative to Origin
  int64_t FCovered = 0;
  uint32_t FCrc = 0;
};

}  // namespace karometto
