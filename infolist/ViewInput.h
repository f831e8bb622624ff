// ViewInput.h (internal): the bytes that the view of an index shows, read where they lie.
//
// The view of index -1 shows the six pieces of the file image, that of a block the block,
// that of Count all data: each a part, in the order of the view. Positions count the view's
// bytes from 0 across the parts. A TInfoList's parts lie in its memory (the comment list's
// image is made once, here); an image reader's are read from its stream when asked for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "infolist/InfoListImageReader.h"
#include "platform/MemoryStream.h"

namespace karometto {

class TInfoList;
class TListImageFields;

struct TViewPart {
  int64_t Start = 0;                 // the view position of its first byte
  int64_t Length = 0;                // never 0: empty parts show nothing and are left out
  const uint8_t* Memory = nullptr;   // its bytes in memory, or
  TImageRange Range;                 // where they lie in the reader's stream
  int32_t Index = -1;                // the list's index whose view it is alone (a block, Count)
};

class TViewInput {
 public:
  // The parts of index Index (-1..Count) of List or of Image, which must outlive this.
  TViewInput(const TInfoList& List, int32_t Index);
  TViewInput(TInfoListImageReader& Image, int32_t Index);
  ~TViewInput();
  TViewInput(const TViewInput&) = delete;
  TViewInput& operator=(const TViewInput&) = delete;

  int64_t Size() const { return FSize; }
  const std::vector<TViewPart>& Parts() const { return FParts; }
  // PartOf() is the part that holds Position; Size() (or no parts) gives Parts().size().
  size_t PartOf(int64_t Position) const;
  int64_t PartEnd(size_t Part) const { return FParts[Part].Start + FParts[Part].Length; }

  // Bytes() gives Size bytes from Position on, which must lie in one part: in the list's
  // memory, or in a buffer of the input's own, valid until the next call (a stream is read
  // in windows of 256 KiB). Raises EReadError when a stream falls short.
  const uint8_t* Bytes(int64_t Position, size_t Size);

  // HoldsRunByte() tells whether the binary notation spells a byte of Part out (with
  // DataOption, the bytes below 0x20 too): the form of the part's text view. Found once
  // by reading the part from its start up to the first such byte; Progress(Done, Total)
  // may stop that, which raises EAbort.
  bool HoldsRunByte(size_t Part, bool DataOption,
                    const std::function<bool(int64_t Done, int64_t Total)>& Progress);
  // KnownRunByte() is HoldsRunByte()'s answer when it was found before, by this input or
  // (for a block or Count of a list) by an earlier view of the unchanged list: 1 or 0,
  // else -1.
  int KnownRunByte(size_t Part, bool DataOption);

 private:
  void Add(const uint8_t* Memory, TImageRange Range, int64_t Length, int32_t Index = -1);

  const TInfoList* List = nullptr;
  TInfoListImageReader* Image = nullptr;
  std::unique_ptr<TListImageFields> Fields;  // the list's image fields, for index -1
  TMemoryStream CommentImage;                // the comment list's image, for index -1
  std::vector<TViewPart> FParts;
  std::vector<signed char> Forms;  // per part and DataOption: -1 unknown, else the answer
  int64_t FSize = 0;
  std::vector<uint8_t> Cache;  // view bytes from CacheStart on, read from the stream
  int64_t CacheStart = -1;
};

}  // namespace karometto
