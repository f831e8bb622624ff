// TInfoList: the file image (its own image followed by its comment list's), raw exports
// and the numbered chunked import.
//
//   image := list-image("TInfoList") comment-image("TDataList")
#include <string>

#include "datalist/ListAlgorithms.h"
#include "datalist/ListImageFormat.h"
#include "infolist/InfoList.h"
#include "infolist/InfoListImageReader.h"
#include "platform/FileStream.h"
#include "platform/SafeSave.h"

namespace karometto {

// Two headers with one offset each: the image of an empty list without comments.
constexpr int kSmallestInfoListImage = 2 * kSmallestListImage;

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

void TInfoList::SaveToFile(const std::filesystem::path& FileName) {
  SaveFileSafely(FileName, [this](TStream& File) { SaveToStream(&File); });
}

void TInfoList::FitComments() {
  while (FComments->Count() > Count()) FComments->Delete(FComments->Count() - 1);
  while (FComments->Count() < Count()) FComments->Add(std::string());
}

void TInfoList::LoadFromStream(TStream* Stream) {
  if (Stream->Size() - Stream->Position() < kSmallestInfoListImage) return;
  DoChange();
  TBlockStore blocks;
  if (ReadListImage(*Stream, kInfoListName, kSmallestListImage, blocks)) {
    // The comments are read before the blocks are taken over, so that a read error in
    // either leaves the list as it was. A refused comment image keeps the comments there
    // were; either way there is one comment per block afterwards.
    FComments->LoadFromStream(Stream);
    Store.Swap(blocks);
    FitComments();
  }
  if (!FAllowOverlapping && HasDuplicates()) FAllowOverlapping = true;
  DoChanged();
}

void TInfoList::LoadFromFile(const std::filesystem::path& FileName) {
  TFileStream file(FileName, TFileMode::OpenRead);
  LoadFromStream(&file);
}

void TInfoList::WriteDataToStream(TStream* Stream) { Stream->WriteBuffer(Store.Data(), Size()); }

void TInfoList::WriteDataToFile(const std::filesystem::path& FileName) {
  SaveFileSafely(FileName, [this](TStream& File) { WriteDataToStream(&File); });
}

void TInfoList::SaveDataToFile(int32_t Index, const std::filesystem::path& FileName) {
  const TInfoBlock block = GetBlock(Index);
  SaveFileSafely(FileName, [&](TStream& File) { File.WriteBuffer(block.Data, block.Size); });
}

void TInfoList::ImportFromStream(TStream* Stream, int32_t Count, int32_t Length) {
  TListAlgorithms::Import(*this, Stream, Count, Length,
                          [this](int64_t Number, uint8_t* Data, int32_t Size) {
                            AddData({Data, Size, std::to_string(Number)});
                          });
}

void TInfoList::ImportFromFile(const std::filesystem::path& FileName, int32_t Count,
                               int32_t Length) {
  TFileStream file(FileName, TFileMode::OpenRead);
  ImportFromStream(&file, Count, Length);
}

}  // namespace karometto
