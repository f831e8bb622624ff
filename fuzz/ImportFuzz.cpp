// Cuts the input into blocks with ImportFromStream, in a TDataList and a TInfoList.
//
// input := mode:1 parameters content
//   mode bit 0 clear: parameters := count:u16le length:u8, mapped into the accepted ranges
//                     (count -1..1024, length 1024 * (1 + length))
//   mode bit 0 set:   parameters := count:int32le length:int32le, taken as they are
// The blocks must join to the content (a prefix of it when count limits them); every block
// but the last has the chunk length, or one byte more when its last byte is a CR or a lead
// byte that the next byte completes. Since those extra bytes move the cuts, the last blocks
// may hold less than a chunk, or nothing at all, once the content is used up.
#include <cstdint>
#include <span>
#include <string>

#include "FuzzSupport.h"
#include "datalist/ByteClasses.h"
#include "datalist/DataList.h"
#include "infolist/InfoList.h"
#include "platform/MemoryStream.h"

using namespace karometto;
using namespace karometto::fuzz;

namespace {

struct TParameters {
  int32_t Count = 0;
  int32_t Length = 0;
  std::span<const uint8_t> Content;
};

bool ReadParameters(std::span<const uint8_t> In, TParameters& Out) {
  if (In.empty()) return false;
  if ((In[0] & 1) == 0) {
    if (In.size() < 4) return false;
    Out.Count = static_cast<int32_t>((In[1] | In[2] << 8) % 1026) - 1;
    Out.Length = 1024 * (1 + In[3]);
    Out.Content = In.subspan(4);
  } else {
    if (In.size() < 9) return false;
    Out.Count = Int32At(In, 1);
    Out.Length = Int32At(In, 5);
    Out.Content = In.subspan(9);
  }
  return true;
}

bool Accepted(const TParameters& P) {
  return P.Count >= -1 && P.Count <= 1024 && P.Length >= 1024 && P.Length <= 262144 &&
         P.Length % 1024 == 0;
}

// Checks the blocks of a list against the content they were cut from.
template <class L>
void CheckCut(L& List, const TParameters& P) {
  CheckStorage(List.Storage());
  const std::string_view content = View(P.Content);
  if (P.Count > 0) Require(List.Count() <= P.Count, "at most Count blocks");
  if (P.Count == 0) Require(List.Count() == (content.empty() ? 0 : 1), "Count 0 makes one block");
  size_t at = 0;
  for (int32_t i = 0; i < List.Count(); ++i) {
    const TDataBlock block = List.Storage().Block(i);
    Require(View(block) == content.substr(at, static_cast<size_t>(block.Size)),
            "the blocks follow the content");
    const size_t start = at;
    at += static_cast<size_t>(block.Size);
    if (P.Count == 0 || i == List.Count() - 1) continue;
    if (content.size() - start < static_cast<size_t>(P.Length)) {
      Require(at == content.size(), "a block that meets the end holds the rest, maybe nothing");
      continue;
    }
    Require(block.Size == P.Length || block.Size == P.Length + 1, "blocks have the chunk length");
    const int32_t last = P.Length - 1;
    const bool more = start + static_cast<size_t>(P.Length) < content.size();
    const bool extend = more && (block.Data[last] == '\r' || SystemByteType(block.Data, last) == kLeadByte);
    Require((block.Size == P.Length + 1) == extend,
            "a chunk takes one more byte exactly after a CR or a lead byte");
  }
  if (P.Count <= 0) Require(at == content.size(), "the blocks hold the whole content");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TParameters p;
  if (!ReadParameters({Data, Size}, p)) return 0;
  TMemoryStream stream;
  Fill(stream, p.Content);

  TDataList data;
  data.Add("kept");
  TInfoList info;
  info.Add("kept", "before");

  stream.SetPosition(static_cast<int64_t>(p.Content.size()) / 2);  // the import starts at 0
  data.ImportFromStream(&stream, p.Count, p.Length);
  stream.SetPosition(0);
  info.ImportFromStream(&stream, p.Count, p.Length);

  if (!Accepted(p)) {
    Require(data.Count() == 1 && View(data.GetData(0)) == "kept",
            "parameters out of range leave the list as it was");
    Require(info.Count() == 1 && View(info.GetBlock(0)) == "kept" &&
                View(info.Comments().GetData(0)) == "before",
            "parameters out of range leave the info list as it was");
    return 0;
  }
  CheckCut(data, p);
  CheckCut(info, p);
  Require(info.Count() == data.Count(), "both lists cut alike");
  Require(info.Comments().Count() == info.Count(), "one comment per block");
  for (int32_t i = 0; i < data.Count(); ++i) {
    Require(View(info.GetBlock(i)) == View(data.GetData(i)), "both lists cut alike");
    Require(View(info.Comments().GetData(i)) == std::to_string(i), "block k has the comment k");
  }
  return 0;
}
