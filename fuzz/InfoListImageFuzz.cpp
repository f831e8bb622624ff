// Loads the input as a TInfoList image: the block image, then the comment list's image.
// Accepted blocks must come out exactly, with one comment per block whatever the comment
// image holds; a refused block image leaves blocks and comments as they were. An image
// whose comment list fits its blocks is saved again byte for byte as it was read.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

#include "FuzzSupport.h"
#include "infolist/InfoList.h"
#include "infolist/InfoListImageReader.h"
#include "platform/MemoryStream.h"

using namespace karometto;
using namespace karometto::fuzz;

namespace {

// What the list holds before the load, kept apart from it so that a refused image can be checked
// byte for byte.
struct TBefore {
  std::string Block;
  std::string Comment;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::span<const uint8_t> in(Data, Size);
  TMemoryStream stream;
  Fill(stream, in);

  // Two strings hold a zero byte and need the explicit length: built from a plain literal, the
  // second block would be empty instead of 10 bytes long and the last comment would shrink to one
  // byte.
  const TBefore before[] = {{"kept", "first"}, {std::string("\0as it was", 10), ""},
                            {"third", std::string("\x81\x00", 2)}};
  TInfoList list;
  for (const TBefore& b : before) {
    const TDataBlock bytes = BlockOf(b.Block);
    list.AddData({bytes.Data, bytes.Size, b.Comment});
  }
  list.SetAllowOverlapping(false);
  // Watching starts after the three additions and the option change, so the counts cover the load
  // alone.
  TEventCount events;
  events.Watch(list);

  list.LoadFromStream(&stream);
  CheckStorage(list.Storage());
  CheckStorage(list.Comments().Storage());
  Require(list.Comments().Count() == list.Count(), "one comment per block");
  Require(events.Change == events.Changed && events.Change <= 1, "at most one pair of events");
  Require(list.AllowOverlapping() || !list.HasDuplicates(),
          "a list without AllowOverlapping holds no duplicates");

  TImageLayout blocks, comments;
  int64_t end = 0;
  // Shorter input must leave the stream at 0: end keeps that value for the position check below.
  if (Size >= kSmallestInfoListImage) {
    Require(events.Change == 1, "loading an image fires one pair of events");
    blocks = ReadLayout(in, 0, kInfoListName, kSmallestListImage);
    // Taken before Accepted is tested, because a refusal has a stopping place too.
    end = blocks.End;
    if (blocks.Accepted) {
      // The reserve keeps room for at least an empty comment image behind the blocks.
      comments = ReadLayout(in, blocks.End, kDataListName, 0);
      end = comments.End;
    }
  }
  Require(stream.Position() == end, "the stream stands where the image or its refusal ends");

  // The reader accepts the whole images alone, and shows what the loaded list shows.
  TMemoryStream image;
  Fill(image, in);
  TInfoListImageReader reader;
  // This is stricter than what the list loads: three blocks with one comment, or a good image with
  // a byte behind it, load into the list but must be refused by the reader.
  const bool whole = blocks.Accepted && comments.Accepted && comments.Count == blocks.Count &&
                     end == static_cast<int64_t>(Size);
  Require(reader.Read(image) == whole, "the reader takes exactly the whole images");
  if (whole) {
    Require(reader.Count() == list.Count() && reader.Size() == list.Size(),
            "the reader gives the count and size");
    for (int32_t i = 0; i < list.Count(); ++i)
      Require(reader.Comment(i) == View(list.Comments().GetData(i)), "the reader gives the comments");
    // Both -1 and Count() lie outside the list, and there too the two must show the same; in an
    // empty list 0 is outside as well.
    for (const int32_t index : {-1, 0, list.Count()}) {
      if (index >= list.Count() && index != list.Count()) continue;
      std::string shown;
      reader.WriteView(TViewMode::Dump, index, {}, shown, [] {});
      Require(shown == list.GetDumpView(index), "the reader's dump view is the list's");
      shown.clear();
      reader.WriteView(TViewMode::Text, index, {}, shown, [] {});
      Require(shown == list.GetTextView(index), "the reader's text view is the list's");
    }
  }

  if (!blocks.Accepted) {
    Require(list.Count() == 3, "a refused image leaves the list as it was");
    for (int32_t i = 0; i < 3; ++i) {
      Require(View(list.GetBlock(i)) == before[i].Block, "a refused image leaves the blocks");
      Require(View(list.Comments().GetData(i)) == before[i].Comment,
              "a refused image leaves the comments");
    }
    return 0;
  }

  Require(list.Count() == blocks.Count && list.Size() == blocks.Size,
          "an accepted image gives its count and size");
  for (int32_t i = 0; i < blocks.Count; ++i)
    Require(View(list.GetBlock(i)) == blocks.Block(in, i), "an accepted image gives its blocks");
  // The comments of a refused comment image are not compared; the count check above still asks for
  // one per block.
  if (comments.Accepted) {
    // With three blocks and one comment, given is 1: block 0 has that comment, blocks 1 and 2 have
    // empty ones. With five comments it is 3, and the last two are dropped.
    const int32_t given = std::min(comments.Count, blocks.Count);
    for (int32_t i = 0; i < blocks.Count; ++i) {
      const std::string_view expected = i < given ? comments.Block(in, i) : std::string_view();
      Require(View(list.Comments().GetData(i)) == expected,
              "comments come from the comment image, fitted to the blocks");
    }
  }

  TMemoryStream saved;
  list.SaveToStream(&saved);
  Require(saved.Size() == list.ImageSize(), "ImageSize() is the length of the saved image");
  const std::string_view again = Contents(saved);
  Require(again.substr(0, static_cast<size_t>(blocks.End)) == View(in.first(static_cast<size_t>(blocks.End))),
          "the blocks of a loaded image are saved again as they were read");
  // Where the counts differ, the saved image has one comment per block and cannot match the input.
  // Bytes behind comments.End do not belong to the image and are left out.
  if (comments.Accepted && comments.Count == blocks.Count)
    Require(again == View(in.first(static_cast<size_t>(comments.End))),
            "a loaded image whose comments fit is saved again as it was read");
  return 0;
}
