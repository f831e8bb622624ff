// SpillHold.h: where the tool keeps the bytes that a conversion must hold until the rest
// of its input decides their output (TByteHold): small amounts in memory, the rest in an
// unnamed temporary file, so that memory stays small whatever the input's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "datalist/RunConverter.h"
#include "platform/FileStream.h"

namespace karometto::cli {

class TSpillHold : public TByteHold {
 public:
  // InputName names the input in messages. Written is called after each piece that
  // Replay() hands on, to write out the output it made.
  TSpillHold(std::string InputName, std::function<void()> Written)
      : InputName(std::move(InputName)), Written(std::move(Written)) {}

  // Append() keeps the bytes in memory while they fit in kInMemory bytes, in the temporary
  // file after that. Raises EFCreateError when the file cannot be made (no $TMPDIR),
  // EWriteError when it cannot be written.
  void Append(const uint8_t* Data, size_t Length) override;
  // Replay() raises EReadError when the temporary file cannot be read back.
  void Replay(const std::function<void(const uint8_t*, size_t)>& Each) override;

  static constexpr size_t kInMemory = 16 << 20;

 private:
  std::string InputName;
  std::function<void()> Written;
  std::string Memory;
  std::unique_ptr<TFileStream> File;  // the bytes past the first kInMemory
};

}  // namespace karometto::cli
