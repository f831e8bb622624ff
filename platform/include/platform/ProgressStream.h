// ProgressStream.h: TProgressStream, a stream that passes everything on to another one and
// reports how far a long read or write has come, so that a window can show it.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/Stream.h"

namespace karometto {

// TProgress is told the bytes done so far and the bytes expected in all.
using TProgress = std::function<void(int64_t Done, int64_t Total)>;

class TProgressStream : public TStream {
 public:
  // The stream reads and writes Inner, which must outlive it. Total is what the work is
  // expected to move; Report is called after every piece of at most kPiece bytes.
  TProgressStream(TStream& Inner, int64_t Total, TProgress Report)
      : Inner(Inner), Total(Total), Report(std::move(Report)) {}

  static constexpr int64_t kPiece = int64_t{8} << 20;

  const char* ClassName() const override { return "TProgressStream"; }
  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override { return Inner.Seek(Offset, Origin); }
  int64_t Size() override { return Inner.Size(); }

  int64_t Done() const { return Moved; }

 private:
  TStream& Inner;
  int64_t Total;
  TProgress Report;
  int64_t Moved = 0;
};

}  // namespace karometto
