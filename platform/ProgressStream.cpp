/*
 * Passes reads and writes on to Inner in pieces of at most kPiece bytes and calls Report after
 * each, so that a long transfer shows its progress. Moved adds up both directions.
 */
#include "platform/ProgressStream.h"

#include <algorithm>

namespace karometto {

int64_t TProgressStream::Read(void* Buffer, int64_t Count) {
  auto* out = static_cast<char*>(Buffer);
  int64_t done = 0;
  while (done < Count) {
    const int64_t got = Inner.Read(out + done, std::min(Count - done, kPiece));
    done += got;
    Moved += got;
    if (Report) Report(Moved, Total);
    // A short piece does not end the loop; only an empty one does, after being reported.
    if (got == 0) break;
  }
  return done;
}

int64_t TProgressStream::Write(const void* Buffer, int64_t Count) {
  const auto* in = static_cast<const char*>(Buffer);
  int64_t done = 0;
  while (done < Count) {
    const int64_t put = Inner.Write(in + done, std::min(Count - done, kPiece));
    done += put;
    Moved += put;
    if (Report) Report(Moved, Total);
    if (put == 0) break;
  }
  return done;
}

}  // namespace karometto
