// EditScript.h: a random but repeatable series of edits of a data file, to be made through
// a TDataFile and, the same again, on a plain TInfoList that serves as the model.
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "infolist/DataFile.h"
#include "infolist/InfoList.h"

namespace karometto::testing {

struct TEdit {
  enum TKind { Insert, InsertText, Delete, SetComment, AllowOverlapping, BinaryOperation, Save };
  TKind Kind = Insert;
  int32_t Index = 0;
  std::string Bytes = {};  // the block, or the text for InsertText
  std::string Comment = {};
  bool Value = false;
};

// TEditScript picks each edit at random. What Next() returns comes from its random-number
// start and the list sizes passed to it alone, so a model list that makes the same edits
// sees the same series.
class TEditScript {
 public:
  // Blocks are mostly short; one in LargeEvery is LargeSize bytes.
  TEditScript(uint32_t Seed, int LargeEvery = 0, size_t LargeSize = 0)
      : Random(Seed), LargeEvery(LargeEvery), LargeSize(LargeSize) {}

  TEdit Next(int32_t Count, bool WithSaves) {
    TEdit edit{TEdit::Insert};
    const int roll = static_cast<int>(Random() % 100);
    if (WithSaves && roll < 5) {
      edit.Kind = TEdit::Save;
    } else if (Count > 0 && roll < 25) {
      edit.Kind = TEdit::Delete;
      edit.Index = static_cast<int32_t>(Random() % static_cast<uint32_t>(Count));
    } else if (Count > 0 && roll < 40) {
      edit.Kind = TEdit::SetComment;
      edit.Index = static_cast<int32_t>(Random() % static_cast<uint32_t>(Count));
      edit.Comment = Bytes(Random() % 12);
    } else if (roll < 46) {
      edit.Kind = TEdit::AllowOverlapping;
      edit.Value = Random() % 2 == 0;
    } else if (roll < 50) {
      edit.Kind = TEdit::BinaryOperation;
      edit.Value = Random() % 2 == 0;
    } else {
      edit.Kind = roll < 60 ? TEdit::InsertText : TEdit::Insert;
      edit.Index = static_cast<int32_t>(Random() % (static_cast<uint32_t>(Count) + 1));
      const bool large = LargeEvery > 0 && Random() % static_cast<uint32_t>(LargeEvery) == 0;
      // Few distinct short blocks, so that duplicates come up.
      edit.Bytes = large ? Bytes(LargeSize) : Bytes(Random() % 4);
      if (edit.Kind == TEdit::InsertText) edit.Bytes = "t~41~" + edit.Bytes.substr(0, 2);
      edit.Comment = Bytes(Random() % 8);
    }
    return edit;
  }

 private:
  std::string Bytes(size_t Length) {
    std::string bytes(Length, '\0');
    for (char& c : bytes) c = static_cast<char>(Random() % 4 == 0 ? Random() : 'a' + Random() % 3);
    return bytes;
  }

  std::mt19937 Random;
  int LargeEvery;
  size_t LargeSize;
};

// ApplyToModel() makes an edit on a plain list; a save changes nothing there.
inline void ApplyToModel(TInfoList& Model, const TEdit& Edit) {
  switch (Edit.Kind) {
    case TEdit::Insert:
      Model.InsertData(Edit.Index, {reinterpret_cast<uint8_t*>(const_cast<char*>(Edit.Bytes.data())),
                                    static_cast<int32_t>(Edit.Bytes.size()), Edit.Comment});
      break;
    case TEdit::InsertText: Model.Insert(Edit.Index, Edit.Bytes, Edit.Comment); break;
    case TEdit::Delete: Model.Delete(Edit.Index); break;
    case TEdit::SetComment: Model.SetComment(Edit.Index, Edit.Comment); break;
    case TEdit::AllowOverlapping: Model.SetAllowOverlapping(Edit.Value); break;
    case TEdit::BinaryOperation: Model.SetBinaryOperation(Edit.Value); break;
    case TEdit::Save: break;
  }
}

// ApplyToFile() makes the same edit through a data file.
inline void ApplyToFile(TDataFile& File, const TEdit& Edit, const TProgress& Progress = {}) {
  switch (Edit.Kind) {
    case TEdit::Insert:
      File.InsertData(Edit.Index, {reinterpret_cast<uint8_t*>(const_cast<char*>(Edit.Bytes.data())),
                                   static_cast<int32_t>(Edit.Bytes.size())},
                      Edit.Comment, Progress);
      break;
    case TEdit::InsertText: File.Insert(Edit.Index, Edit.Bytes, Edit.Comment); break;
    case TEdit::Delete: File.Delete(Edit.Index); break;
    case TEdit::SetComment: File.SetComment(Edit.Index, Edit.Comment); break;
    case TEdit::AllowOverlapping: File.SetAllowOverlapping(Edit.Value); break;
    case TEdit::BinaryOperation: File.SetBinaryOperation(Edit.Value); break;
    case TEdit::Save: File.Save(); break;
  }
}

}  // namespace karometto::testing
