// MemoryStream.h: TMemoryStream, a stream held in memory that grows as it is written.
#pragma once

#include <filesystem>
#include <vector>

#include "platform/Stream.h"

namespace karometto {

class TMemoryStream : public TStream {
 public:
  const char* ClassName() const override { return "TMemoryStream"; }

  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Size() override { return static_cast<int64_t>(Bytes.size()); }

  // SetSize() cuts or extends (with zero bytes) the stream; the position stays unless it
  // would stand past the new end.
  void SetSize(int64_t NewSize);

  // Memory() returns the stream's bytes, valid until the stream next changes size.
  uint8_t* Memory() { return Bytes.data(); }
  const uint8_t* Memory() const { return Bytes.data(); }

  // Clear() empties the stream.
  void Clear();

  // LoadFromFile() replaces the stream's content by the whole file and sets the position
  // to 0. Raises EFOpenError or EReadError; the stream is unchanged then.
  void LoadFromFile(const std::filesystem::path& FileName);

  // SaveToFile() writes the whole stream to FileName, replacing it only once every byte is
  // written (see SafeSave.h). Raises EFCreateError or EWriteError.
  void SaveToFile(const std::filesystem::path& FileName);

 private:
  std::vector<uint8_t> Bytes;
  int64_t Pos = 0;
};

}  // namespace karometto
