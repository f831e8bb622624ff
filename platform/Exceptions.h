// Exceptions.h: the exception classes that the library raises.
//
//   Exception           base of all, a std::runtime_error
//   ERangeError         an index, value or size outside its valid range
//   EConvertError       an assignment between incompatible objects
//   EStreamError        a stream or file failure; its kinds:
//     EFOpenError       a file that cannot be opened (message names the path and the reason)
//     EFCreateError     a file that cannot be created (same)
//     EReadError        a read that could not deliver every byte asked for
//     EWriteError       a write that could not store every byte given
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace karometto {

class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ERangeError : public Exception {
 public:
  using Exception::Exception;
};

class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

class EStreamError : public Exception {
 public:
  using Exception::Exception;
};

class EFOpenError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

class EFCreateError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

class EReadError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

class EWriteError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

// RaiseRangeError() raises ERangeError with "<Value> is not within the valid range of
// <Low>..<High>".
//   "5 is not within the valid range of 0..2"
[[noreturn]] void RaiseRangeError(int64_t Value, int64_t Low, int64_t High);

// CheckRange() raises the range error above unless Low <= Value <= High.
inline void CheckRange(int64_t Value, int64_t Low, int64_t High) {
  if (Value < Low || Value > High) RaiseRangeError(Value, Low, High);
}

// RaiseDataSizeError() raises ERangeError with "Illegal data size <Size>".
[[noreturn]] void RaiseDataSizeError(int64_t Size);

// RaiseCapacityError() raises ERangeError when a list would grow past its 32-bit limits:
// "The list cannot take <Adding> more bytes: <Size> + <Adding> exceeds 2147483647".
[[noreturn]] void RaiseCapacityError(int64_t Size, int64_t Adding);

// FileErrorText() gives '<What> "<Path>": <reason of errno Error>'.
std::string FileErrorText(const char* What, const std::filesystem::path& Path, int Error);

}  // namespace karometto
