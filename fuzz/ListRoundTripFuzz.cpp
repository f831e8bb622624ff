// Builds a TInfoList from the input (options, then a run of edits), checks it against a
// reference model, saves it, and loads the image into a new list: blocks and comments
// must come back exactly. The options are not part of the image.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "FuzzSupport.h"
#include "datalist/ByteClasses.h"
#include "datalist/Notation.h"
#include "infolist/InfoList.h"
#include "platform/MemoryStream.h"

using namespace karometto;
using namespace karometto::fuzz;

namespace {

// A comment as GetBlock gives it: its binary notation when it holds a binary byte.
std::string AsGiven(const std::string& Comment) {
  const karometto::TDataBlock bytes = karometto::BlockOf(Comment);
  return karometto::ContainsBinary(bytes.Data, bytes.Size) ? karometto::DataToText(bytes, false)
                                                           : Comment;
}


struct TEntry {
  std::string Block;
  std::string Comment;
};
using TModel = std::vector<TEntry>;

constexpr size_t kMostBlocks = 64;

std::string Decoded(const std::string& Text, bool BinaryOperation) {
  TDataBlock block = TextToData(Text, BinaryOperation);
  std::string bytes = BytesOf(block);
  FreeData(block);
  return bytes;
}

bool Holds(const TModel& Model, const std::string& Block) {
  return std::any_of(Model.begin(), Model.end(), [&](const TEntry& e) { return e.Block == Block; });
}

void CheckAgainst(const TInfoList& List, const TModel& Model, const char* What) {
  CheckStorage(List.Storage());
  CheckStorage(List.Comments().Storage());
  Require(List.Count() == static_cast<int32_t>(Model.size()), What);
  Require(List.Comments().Count() == List.Count(), "one comment per block");
  for (int32_t i = 0; i < List.Count(); ++i) {
    Require(View(List.GetBlock(i)) == Model[static_cast<size_t>(i)].Block, What);
    Require(View(List.Comments().GetData(i)) == Model[static_cast<size_t>(i)].Comment, What);
  }
}

// Applies one edit taken from the input to the list and to the model.
void Edit(FuzzedDataProvider& In, TInfoList& List, TModel& Model) {
  const auto count = static_cast<int32_t>(Model.size());
  const bool unique = !List.AllowOverlapping();
  switch (In.ConsumeIntegralInRange(0, 6)) {
    case 0:
    case 1: {  // insert bytes as they are
      const std::string block = In.ConsumeRandomLengthString(64);
      const std::string comment = In.ConsumeRandomLengthString(32);
      const int32_t at = In.ConsumeIntegralInRange(0, count);
      const TDataBlock bytes = BlockOf(block);
      List.InsertData(at, {bytes.Data, bytes.Size, comment});
      if (!unique || !Holds(Model, block)) Model.insert(Model.begin() + at, {block, comment});
      break;
    }
    case 2: {  // insert a text, decoded when BinaryOperation is on
      const std::string text = In.ConsumeRandomLengthString(64);
      const std::string comment = In.ConsumeRandomLengthString(32);
      const int32_t at = In.ConsumeIntegralInRange(0, count);
      List.Insert(at, text, comment);
      const std::string block = Decoded(text, List.BinaryOperation());
      if (!unique || !Holds(Model, block)) Model.insert(Model.begin() + at, {block, comment});
      break;
    }
    case 3:
      if (count > 0) {
        const int32_t at = In.ConsumeIntegralInRange(0, count - 1);
        List.Delete(at);
        Model.erase(Model.begin() + at);
      }
      break;
    case 4:
      if (count > 0) {
        const int32_t from = In.ConsumeIntegralInRange(0, count - 1);
        const int32_t to = In.ConsumeIntegralInRange(0, count - 1);
        List.Move(from, to);
        TEntry moved = Model[static_cast<size_t>(from)];
        if (from != to) moved.Comment = AsGiven(moved.Comment);
        Model.erase(Model.begin() + from);
        Model.insert(Model.begin() + to, std::move(moved));
      }
      break;
    case 5:
      if (count > 0) {
        const int32_t a = In.ConsumeIntegralInRange(0, count - 1);
        const int32_t b = In.ConsumeIntegralInRange(0, count - 1);
        List.Exchange(a, b);
        if (a != b) {
          // Exchange moves the block from a to b, then, unless they are neighbours, the
          // block from b back to a; a moved block is inserted with its comment as GetBlock
          // gives it.
          Model[static_cast<size_t>(a)].Comment = AsGiven(Model[static_cast<size_t>(a)].Comment);
          if (a < b - 1 || a > b + 1)
            Model[static_cast<size_t>(b)].Comment = AsGiven(Model[static_cast<size_t>(b)].Comment);
        }
        std::swap(Model[static_cast<size_t>(a)], Model[static_cast<size_t>(b)]);
      }
      break;
    case 6:
      if (count > 0) {
        const int32_t at = In.ConsumeIntegralInRange(0, count - 1);
        std::string comment = In.ConsumeRandomLengthString(32);
        List.SetComment(at, comment);
        Model[static_cast<size_t>(at)].Comment = std::move(comment);
      }
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  FuzzedDataProvider in(Data, Size);
  TInfoList list;
  list.SetBinaryOperation(in.ConsumeBool());
  list.SetDataOption(in.ConsumeBool());
  list.SetBlockOption(in.ConsumeBool());
  list.SetAllowOverlapping(in.ConsumeBool());
  list.SetTagStr(in.ConsumeRandomLengthString(16));

  TModel model;
  while (in.remaining_bytes() > 0 && model.size() < kMostBlocks) Edit(in, list, model);
  CheckAgainst(list, model, "the list holds the blocks and comments of the model");

  TMemoryStream saved;
  list.SaveToStream(&saved);
  Require(saved.Size() == list.ImageSize(), "ImageSize() is the length of the saved image");
  saved.SetPosition(0);

  TInfoList loaded;
  loaded.LoadFromStream(&saved);
  Require(saved.Position() == saved.Size(), "loading reads the whole image");
  CheckAgainst(loaded, model, "a saved list loads with its blocks and comments");

  TMemoryStream again;
  loaded.SaveToStream(&again);
  Require(Contents(again) == Contents(saved), "a loaded list saves the same image");
  return 0;
}
