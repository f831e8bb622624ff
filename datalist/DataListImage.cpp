// TDataList: the list image, raw exports and the chunked import.
#include "datalist/DataList.h"
#include "datalist/ListAlgorithms.h"
#include "datalist/ListImageFormat.h"
#include "platform/FileStream.h"
#include "platform/SafeSave.h"

namespace karometto {

void TDataList::SaveToStream(TStream* Stream) { WriteListImage(*Stream, kDataListName, Store); }

void TDataList::SaveToFile(const std::filesystem::path& FileName) {
  SaveFileSafely(FileName, [this](TStream& File) { SaveToStream(&File); });
}

void TDataList::LoadFromStream(TStream* Stream) {
  // Only the bytes left from the current position count, not the whole stream. When they are too
  // few for the smallest image, the return comes before DoChange(), so the list stays as it was
  // and no handler runs.
  if (Stream->Size() - Stream->Position() < kSmallestListImage) return;
  DoChange();
  ReadListImage(*Stream, kDataListName, 0, Store);
  // A list without duplicates cannot be promised for an image that holds them: keep the
  // blocks and allow duplicates instead.
  if (!FAllowOverlapping && HasDuplicates()) FAllowOverlapping = true;
  // Comes after FAllowOverlapping is settled, so a handler sees the list and its option in their
  // final state.
  DoChanged();
}

void TDataList::LoadFromFile(const std::filesystem::path& FileName) {
  TFileStream file(FileName, TFileMode::OpenRead);
  LoadFromStream(&file);
}

// Block bounds are not written: the blocks "ab" and "c" give just the three bytes abc.
void TDataList::WriteDataToStream(TStream* Stream) { Stream->WriteBuffer(Store.Data(), Size()); }

void TDataList::WriteDataToFile(const std::filesystem::path& FileName) {
  SaveFileSafely(FileName, [this](TStream& File) { WriteDataToStream(&File); });
}

void TDataList::SaveDataToFile(int32_t Index, const std::filesystem::path& FileName) {
  // Fetched before the save starts, so an index outside 0..Count() - 1 fails before
  // SaveFileSafely() is called.
  const TDataBlock block = GetData(Index);
  SaveFileSafely(FileName, [&](TStream& File) { File.WriteBuffer(block.Data, block.Size); });
}

void TDataList::ImportFromStream(TStream* Stream, int32_t Count, int32_t Length) {
  // Chunks enter through AddData(), so with FAllowOverlapping off a chunk equal to a block already
  // in the list is dropped.
  TListAlgorithms::Import(*this, Stream, Count, Length,
                          [this](int64_t, uint8_t* Data, int32_t Size) { AddData({Data, Size}); });
}

void TDataList::ImportFromFile(const std::filesystem::path& FileName, int32_t Count,
                               int32_t Length) {
  TFileStream file(FileName, TFileMode::OpenRead);
  ImportFromStream(&file, Count, Length);
}

}  // namespace karometto
