// karometto-edit-session: the edit-and-save session of a window, for the power-cut test.
//
//   karometto-edit-session run FILE     opens FILE for editing, makes the session's steps,
//                                       and writes "ack K" to standard output (unbuffered)
//                                       as step K returns; a step that fails is said on
//                                       standard error and tried once more, as a user would,
//                                       and the session ends (status 3) when it fails again
//   karometto-edit-session check FILE K opens FILE as the next program would and exits 0
//                                       when it is whole and holds the list after K or K + 1
//                                       steps, 1 otherwise (saying why on standard error)
//   karometto-edit-session make FILE    writes the file that the session starts from
//
// The steps are fixed: inserts small and large (several pieces), a comment, a deletion,
// duplicates removed, a group of two inserts, saves between, and a close that saves.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "infolist/DataFile.h"
#include "infolist/InfoList.h"
#include "platform/MemoryStream.h"

using namespace karometto;

namespace {

// A step does the same to a data file and to a plain list, the model.
struct TStep {
  const char* Name;
  std::function<void(TDataFile*, TInfoList&)> Do;
};

TDataBlock BlockOf(const std::string& Bytes) {
  return {reinterpret_cast<uint8_t*>(const_cast<char*>(Bytes.data())), static_cast<int32_t>(Bytes.size())};
}

void Insert(TDataFile* File, TInfoList& List, int32_t Index, const std::string& Bytes, const std::string& Comment) {
  if (File != nullptr)
    File->InsertData(Index, BlockOf(Bytes), Comment);
  else
    List.InsertData(Index, {BlockOf(Bytes).Data, BlockOf(Bytes).Size, Comment});
}

const std::string kLarge = [] {
  std::string bytes(3 << 20, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 4096);
  return bytes;
}();

std::vector<TStep> Steps() {
  return {
      {"insert", [](TDataFile* F, TInfoList& L) { Insert(F, L, 0, "first typed", "c1"); }},
      {"insert a large block", [](TDataFile* F, TInfoList& L) { Insert(F, L, 1, kLarge, "large.bin"); }},
      {"comment", [](TDataFile* F, TInfoList& L) { F ? (void)F->SetComment(0, "changed") : L.SetComment(0, "changed"); }},
      {"insert a duplicate", [](TDataFile* F, TInfoList& L) { Insert(F, L, 2, "stored one", "dup"); }},
      {"delete", [](TDataFile* F, TInfoList& L) { F ? (void)F->Delete(4) : L.Delete(4); }},
      {"remove duplicates",
       [](TDataFile* F, TInfoList& L) { F ? (void)F->SetAllowOverlapping(false) : L.SetAllowOverlapping(false); }},
      {"a group of two inserts",
       [](TDataFile* F, TInfoList& L) {
         if (F == nullptr) {
           Insert(F, L, 0, "grouped 1", "");
           Insert(F, L, 1, "grouped 2", "");
           return;
         }
         TEditGroup group(*F);
         Insert(F, L, 0, "grouped 1", "");
         Insert(F, L, 1, "grouped 2", "");
         group.Commit();
       }},
      {"save", [](TDataFile* F, TInfoList&) { if (F != nullptr) F->Save(); }},
      {"insert after the save", [](TDataFile* F, TInfoList& L) { Insert(F, L, 2, "after save", "c2"); }},
      {"binary operation", [](TDataFile* F, TInfoList& L) { F ? (void)F->SetBinaryOperation(true) : L.SetBinaryOperation(true); }},
      {"save again", [](TDataFile* F, TInfoList&) { if (F != nullptr) F->Save(); }},
      {"insert last", [](TDataFile* F, TInfoList& L) { Insert(F, L, 0, "last", "c3"); }},
      {"save at close", [](TDataFile* F, TInfoList&) { if (F != nullptr) F->Save(); }},
  };
}

void Start(TInfoList& List) {
  List.SetAllowOverlapping(true);
  List.Add("stored one", "s1");
  List.Add("stored two", "s2");
}

std::string ImageOf(TInfoList& List) {
  TMemoryStream stream;
  List.SaveToStream(&stream);
  return {reinterpret_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size())};
}

std::string ModelAfter(size_t Steps) {
  TInfoList model;
  Start(model);
  const std::vector<TStep> steps = ::Steps();
  for (size_t i = 0; i < Steps && i < steps.size(); ++i) steps[i].Do(nullptr, model);
  return ImageOf(model);
}

int Run(const std::string& File) {
  TInfoList list;
  TDataFile data(list, File);
  data.Open(TDataFileAccess::Edit);
  const std::vector<TStep> steps = Steps();
  for (size_t i = 0; i < steps.size(); ++i) {
    for (int attempt = 1;; ++attempt) {
      try {
        steps[i].Do(&data, list);
        break;
      } catch (const std::exception& e) {
        std::fprintf(stderr, "karometto-edit-session: step %zu (%s) failed: %s\n", i + 1, steps[i].Name, e.what());
        if (attempt == 2) return 3;
      }
    }
    const std::string ack = "ack " + std::to_string(i + 1) + "\n";
    if (::write(STDOUT_FILENO, ack.data(), ack.size()) != static_cast<ssize_t>(ack.size())) return 1;
  }
  return 0;
}

int Check(const std::string& File, size_t Acked) {
  TInfoList list;
  TDataFile data(list, File);
  const TOpenReport report = data.Open(TDataFileAccess::Read);
  const std::string image = ImageOf(list);
  std::string problem;
  if (report.Damaged) problem = "the file is not a whole image";
  else if (report.UnreadEdits != 0) problem = "edits of the journal could not be read: " + report.JournalProblem;
  else if (report.SetAsideReason != TSetAsideReason::None) problem = "the journal does not belong to the file";
  else if (image != ModelAfter(Acked) && image != ModelAfter(Acked + 1))
    problem = "the list is not the one after " + std::to_string(Acked) + " or " + std::to_string(Acked + 1) + " steps";
  if (problem.empty()) return 0;
  std::fprintf(stderr, "karometto-edit-session: %s\n", problem.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::string mode = argc > 2 ? argv[1] : "";
    if (mode == "run" && argc == 3) return Run(argv[2]);
    if (mode == "check" && argc == 4) return Check(argv[2], std::strtoul(argv[3], nullptr, 10));
    if (mode == "make" && argc == 3) {
      TInfoList list;
      Start(list);
      list.SaveToFile(argv[2]);
      return 0;
    }
    std::fprintf(stderr, "usage: %s run FILE | check FILE STEPS | make FILE\n", argv[0]);
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "karometto-edit-session: %s\n", e.what());
    return 1;
  }
}
