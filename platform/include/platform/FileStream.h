// FileStream.h: TFileStream, a stream over a file of the file system.
//
// A file opened for reading holds a shared advisory lock (flock) for as long as the
// stream lives: other karometto writers cannot replace it meanwhile, other readers can
// read it. A file created for writing holds an exclusive lock. The file is closed when
// the stream is destroyed.
#pragma once

#include <filesystem>

#include "platform/Stream.h"

namespace karometto {

// OpenForReading() opens FileName for reading and returns its descriptor, which the caller
// closes. Raises EFOpenError naming the path and the reason, also for a folder.
int OpenForReading(const std::filesystem::path& FileName);

enum class TFileMode {
  OpenRead,  // open an existing file for reading; other writers denied
  Create,    // create the file, or empty an existing one, for writing
};

class TFileStream : public TStream {
 public:
  // Opens or creates FileName. Raises EFOpenError (OpenRead) or EFCreateError (Create)
  // naming the path and the reason, also when another process holds a conflicting lock.
  TFileStream(const std::filesystem::path& FileName, TFileMode Mode);

  // Takes over an open file descriptor, which the stream closes.
  TFileStream(int Descriptor, std::filesystem::path FileName);

  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  const char* ClassName() const override { return "TFileStream"; }

  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Size() override;

  // Flush() forces the written bytes to the storage device (fsync); raises EWriteError.
  void Flush();

  int Descriptor() const { return Fd; }
  const std::filesystem::path& FileName() const { return Path; }

 private:
  int Fd = -1;
  std::filesystem::path Path;
};

}  // namespace karometto
