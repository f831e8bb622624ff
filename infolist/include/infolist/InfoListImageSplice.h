// InfoListImageSplice.h: the image of a list edited from an image in a stream (a data
// file), written without loading either list.
//
// A splice leaves out Removed blocks from block At on and puts new blocks in their place.
// The image after it is written straight from the old one: the kept blocks are copied
// piece by piece, the new ones from a stream of their own, so that an edit of a huge data
// file takes memory only for the offset tables and the comments.
//
//   TImageSplice splice = InsertSplice(2, Input.Size(), "a comment", Input);
//   WriteSplicedImage(OldImage, splice, NewFile);
//   // NewFile holds what list.InsertData(2, {bytes, size, "a comment"}) then
//   // list.SaveToStream() would write, for the list that OldImage holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "infolist/InfoListImageReader.h"
#include "platform/Stream.h"

namespace karometto {

struct TImageSplice {
  int32_t At = 0;                     // the first block left out, where the new ones go
  int32_t Removed = 0;                // the number of blocks left out
  std::vector<int64_t> Sizes;         // the sizes of the new blocks, in order
  std::vector<std::string> Comments;  // their comments' bytes, one per new block
  TStream* Data = nullptr;            // their bytes back to back, from its position on
};

// InsertSplice() puts one block of Size bytes, read from Data, before block At.
TImageSplice InsertSplice(int32_t At, int64_t Size, std::string Comment, TStream& Data);

// RemoveSplice() leaves out block At.
TImageSplice RemoveSplice(int32_t At);

// ImportSplice() puts before block At the blocks that TInfoList::ImportFromStream(&Input,
// -1, Length) makes of Input: blocks of Length bytes, a cut moved on by a byte rather than
// part CR from what follows it or the bytes of a character, block k commented "k". It
// reads Input once from its start to find the cuts and leaves it at its start for the
// copy. A Length that the import refuses (not a multiple of 1024 from 1024 to 262144)
// gives no block. Raises EReadError.
TImageSplice ImportSplice(int32_t At, TStream& Input, int32_t Length);

// WriteSplicedImage() writes to Out the image of the list that Old holds with Splice
// applied: the bytes that TInfoList's SaveToStream writes after the same edit. Raises,
// before writing anything, ERangeError unless 0 <= At <= At + Removed <= Count and there
// is one comment per size, or when the blocks or comments would pass the lists' 32-bit
// limits ("The list cannot take ..."); then EReadError when Old's stream or Splice.Data
// falls short, EWriteError when Out cannot take the bytes.
void WriteSplicedImage(TInfoListImageReader& Old, const TImageSplice& Splice, TStream& Out);

}  // namespace karometto
