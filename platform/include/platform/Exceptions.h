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
//   EAbort              a long operation that its caller stopped (its progress callback
//                       returned false); nothing went wrong
//
// Besides its English message, an exception carries what it is about, so that a program
// can word it in its user's language: the number and range of a range error, the character
// and code page of a conversion error, the path and system reason of a file error.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>

namespace karometto {

class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ERangeError : public Exception {
 public:
  enum class TKind {
    Other,     // the message says it all
    Range,     // Value is not within Low..High
    DataSize,  // Value is no valid block size
    Capacity,  // adding Value bytes to Low bytes would pass High
  };
  using Exception::Exception;
  ERangeError(const std::string& Message, TKind Kind, int64_t Value, int64_t Low, int64_t High)
      : Exception(Message), FKind(Kind), FValue(Value), FLow(Low), FHigh(High) {}

  TKind Kind() const { return FKind; }
  int64_t Value() const { return FValue; }
  int64_t Low() const { return FLow; }
  int64_t High() const { return FHigh; }

 private:
  TKind FKind = TKind::Other;
  int64_t FValue = 0, FLow = 0, FHigh = 0;
};

class EConvertError : public Exception {
 public:
  using Exception::Exception;
  // A character that the code page cannot hold.
  EConvertError(const std::string& Message, char32_t Character, int CodePage)
      : Exception(Message), FCharacter(Character), FCodePage(CodePage) {}

  // Character() is the character that could not be converted, 0 when the error is of
  // another kind; CodePage() the code page it was to be written in.
  char32_t Character() const { return FCharacter; }
  int CodePage() const { return FCodePage; }

 private:
  char32_t FCharacter = 0;
  int FCodePage = 0;
};

class EStreamError : public Exception {
 public:
  using Exception::Exception;
  // A failure of the file Path for the system reason Error (an errno value), with the
  // message '<What> "<Path>": <reason>' (FileErrorText).
  EStreamError(const char* What, const std::filesystem::path& Path, int Error);
  // The same with a message of the caller's own.
  struct TAbout {
    std::filesystem::path Path;
    int Error;
  };
  EStreamError(const std::string& Message, TAbout About)
      : Exception(Message), FPath(std::move(About.Path)), FErrorCode(About.Error) {}

  // Path() names the file concerned, empty when the error is not about a file;
  // ErrorCode() is the system's reason (errno), 0 when there is none. EWOULDBLOCK says
  // that another program holds the file.
  const std::filesystem::path& Path() const { return FPath; }
  int ErrorCode() const { return FErrorCode; }

 private:
  std::filesystem::path FPath;
  int FErrorCode = 0;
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

class EAbort : public Exception {
 public:
  EAbort() : Exception("Operation aborted") {}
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

// FileErrorText() gives '<What> "<Path>": <reason of errno Error>'; for EWOULDBLOCK the
// reason is "the file is in use by another process".
std::string FileErrorText(const char* What, const std::filesystem::path& Path, int Error);

}  // namespace karometto
