// TInfoList: the file image, its own image followed by its comment list's.
//
//   image := list-image("TInfoList") comment-image("TDataList")
#include <string>

#include "datalist/BlockListImpl.h"
#include "datalist/ListImageFormat.h"
#include "infolist/InfoList.h"
#include "infolist/InfoListImageReader.h"

namespace karometto {

int64_t TInfoList::ImageSize() const {
  return karometto::ImageSize(Count(), Size()) +
         karometto::ImageSize(FComments->Count(), FComments->Size());
}

bool TInfoList::IsWholeImage(TStream* Stream) {
  const int64_t start = Stream->Position();
  struct TRewind {
    TStream* Stream;
    int64_t Position;
    ~TRewind() { Stream->SetPosition(Position); }
  } rewind{Stream, start};
  TInfoListImageReader image;
  return image.Read(*Stream);
}

void TInfoList::SaveToStream(TStream* Stream) {
  WriteListImage(*Stream, kInfoListName, Store);
  FComments->SaveToStream(Stream);
}

void TInfoList::FitComments() {
  while (FComments->Count() > Count()) FComments->Delete(FComments->Count() - 1);
  while (FComments->Count() < Count()) FComments->Add(std::string());
}

void TInfoList::LoadFromStream(TStream* Stream) {
  LoadImage(Stream, kSmallestInfoListImage, [&] {
    TBlockStore blocks;
    if (!ReadListImage(*Stream, kInfoListName, kSmallestListImage, blocks)) return;
    // The comments are read before the blocks are taken over, so that a read error in
    // either leaves the list as it was. A refused comment image keeps the comments there
    // were; either way there is one comment per block afterwards.
    FComments->LoadFromStream(Stream);
    Store.Swap(blocks);
    FitComments();
  });
}

}  // namespace karometto
