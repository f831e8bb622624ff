// Loads the input as a TDataList image. An accepted image must give exactly its blocks and
// be saved again byte for byte as it was read; a refused one leaves the list as it was,
// the stream standing where ReadListImage's refusal rules say.
#include <cstdint>
#include <span>
#include <string>

#include "FuzzSupport.h"
#include "datalist/DataList.h"
#include "platform/MemoryStream.h"

using namespace karometto;
using namespace karometto::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::span<const uint8_t> in(Data, Size);
  TMemoryStream stream;
  Fill(stream, in);

  // Two blocks that a refused image must leave in place; with AllowOverlapping off, so that
  // an image holding duplicates has to switch it on.
  const std::string before[] = {"kept", std::string("\0as it was", 10)};
  TDataList list;
  for (const std::string& block : before) list.AddData(BlockOf(block));
  list.SetAllowOverlapping(false);
  TEventCount events;
  events.Watch(list);

  list.LoadFromStream(&stream);
  CheckStorage(list.Storage());
  Require(events.Change == events.Changed && events.Change <= 1, "at most one pair of events");
  Require(list.AllowOverlapping() || !list.HasDuplicates(),
          "a list without AllowOverlapping holds no duplicates");

  bool accepted = false;
  int64_t end = 0;
  if (Size >= kSmallestListImage) {
    const TImageLayout image = ReadLayout(in, 0, kDataListName, 0);
    accepted = image.Accepted;
    end = image.End;
    if (accepted) {
      Require(events.Change == 1, "loading an image fires one pair of events");
      Require(list.Count() == image.Count && list.Size() == image.Size,
              "an accepted image gives its count and size");
      for (int32_t i = 0; i < image.Count; ++i)
        Require(View(list.GetData(i)) == image.Block(in, i), "an accepted image gives its blocks");
    }
  }
  Require(stream.Position() == end, "the stream stands where the image or its refusal ends");

  if (!accepted) {
    Require(list.Count() == 2, "a refused image leaves the list as it was");
    for (int32_t i = 0; i < 2; ++i)
      Require(View(list.GetData(i)) == before[i], "a refused image leaves the blocks as they were");
    return 0;
  }

  TMemoryStream saved;
  list.SaveToStream(&saved);
  Require(Contents(saved) == View(in.first(static_cast<size_t>(end))),
          "a loaded image is saved again as it was read");
  return 0;
}
