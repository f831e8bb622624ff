// The edit journal's reader and replay, beside a small data file (JournalFuzzFile()): the
// journal is opened for reading, opened for editing, the list saved and opened again. The
// three must give the same list, and nothing may crash, hang or read out of bounds.
//
//   input := mode:uint8 rest
//   mode even: rest is the journal's bytes as they are;
//   mode odd:  rest drives the journal's own writer (records with right checksums, groups,
//              saved records, indexes in and out of range), then the file is cut where the
//              input says, and perhaps one byte flipped.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "FuzzSupport.h"
#include "infolist/DataFile.h"
#include "infolist/EditJournal.h"
#include "infolist/InfoList.h"
#include "platform/Crc32c.h"
#include "platform/Exceptions.h"
#include "platform/MemoryStream.h"
#include "platform/TemporaryFile.h"

using namespace karometto;
using namespace karometto::fuzz;
namespace fs = std::filesystem;

namespace {

std::string ImageOf(TInfoList& List) {
  TMemoryStream stream;
  List.SaveToStream(&stream);
  return std::string(Contents(stream));
}

void WriteBytes(const fs::path& Path, const std::string& Bytes) {
  std::ofstream out(Path, std::ios::binary | std::ios::trunc);
  out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
}

// A folder of its own per input, in memory where the system has one: the journal syncs.
class TFolder {
 public:
  TFolder() {
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : TemporaryFolder();
    std::string pattern = (base / "karometto-journal-fuzz-XXXXXX").string();
    Require(::mkdtemp(pattern.data()) != nullptr, "a temporary folder can be made");
    Path = pattern;
  }
  ~TFolder() {
    std::error_code ignored;
    fs::remove_all(Path, ignored);
  }
  fs::path Path;
};

// WriteJournal() makes a journal with the real writer, driven by the input.
void WriteJournal(const fs::path& Journal, const TFileIdentity& File, FuzzedDataProvider& In) {
  auto journal = TEditJournal::Open(Journal);
  journal->Lock(true);
  TFileIdentity other = File;
  other.Crc ^= 1;
  journal->Start(In.ConsumeBool() ? File : other);
  bool group = false;
  for (int records = 0; records < 64 && In.remaining_bytes() > 0; ++records) {
    const auto index = static_cast<int32_t>(In.ConsumeIntegralInRange<int16_t>(-2, 40));
    switch (In.ConsumeIntegralInRange(0, 8)) {
      case 0: {
        const std::string data = In.ConsumeRandomLengthString(300);
        const std::string comment = In.ConsumeRandomLengthString(20);
        journal->AppendInsert(index, {reinterpret_cast<uint8_t*>(const_cast<char*>(data.data())),
                                      static_cast<int32_t>(data.size())},
                              comment);
        break;
      }
      case 1: journal->AppendDelete(index); break;
      case 2: journal->AppendComment(index, In.ConsumeRandomLengthString(20)); break;
      case 3: journal->AppendOption(TJournalKind::AllowOverlapping, In.ConsumeBool()); break;
      case 4: journal->AppendOption(TJournalKind::BinaryOperation, In.ConsumeBool()); break;
      case 5: journal->AppendSaved(In.ConsumeBool() ? File : other); break;
      case 6:
        if (!group) journal->BeginGroup();
        group = true;
        break;
      case 7:
        if (group) journal->EndGroup();
        group = false;
        break;
      default: return;
    }
  }
  if (group) journal->EndGroup();
}

// CutAndFlip() cuts the journal where the input says and perhaps flips one byte.
void CutAndFlip(const fs::path& Journal, FuzzedDataProvider& In) {
  const auto size = static_cast<int64_t>(fs::file_size(Journal));
  const int64_t keep = In.ConsumeBool() ? size : In.ConsumeIntegralInRange<int64_t>(0, size);
  fs::resize_file(Journal, static_cast<uintmax_t>(keep));
  if (keep > 0 && In.ConsumeBool()) {
    std::fstream file(Journal, std::ios::binary | std::ios::in | std::ios::out);
    const int64_t at = In.ConsumeIntegralInRange<int64_t>(0, keep - 1);
    file.seekg(at);
    char byte = 0;
    file.get(byte);
    file.seekp(at);
    file.put(static_cast<char>(byte ^ (1 << In.ConsumeIntegralInRange(0, 7))));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size == 0) return 0;
  TFolder folder;
  const fs::path file = folder.Path / "Ormel.dat";
  const fs::path journal = folder.Path / "Ormel.dat.journal";
  const std::string stored = JournalFuzzFile();
  WriteBytes(file, stored);
  FuzzedDataProvider in(Data + 1, Size - 1);
  if (Data[0] % 2 == 0) {
    WriteBytes(journal, std::string(reinterpret_cast<const char*>(Data + 1), Size - 1));
  } else {
    TFileIdentity identity = IdentityOf(file);
    identity.Crc = Crc32c(0, stored.data(), stored.size());
    identity.CrcKnown = true;
    WriteJournal(journal, identity, in);
    CutAndFlip(journal, in);
  }

  TInfoList read;
  TDataFile reader(read, file);
  const TOpenReport readReport = reader.Open(TDataFileAccess::Read);
  TInfoList edited;
  std::string image;
  {
    TDataFile editor(edited, file);
    const TOpenReport editReport = editor.Open(TDataFileAccess::Edit);
    Require(editor.Editable(), "the data file opens for editing");
    image = ImageOf(edited);
    Require(ImageOf(read) == image, "reading and editing replay the same edits");
    Require(readReport.RecoveredEdits == editReport.RecoveredEdits, "both count the same edits");
    Require(readReport.TornTail == editReport.TornTail, "both see the same torn tail");
    Require(readReport.UnreadEdits == editReport.UnreadEdits, "both count the same unread edits");
    editor.Save();
  }
  TInfoList again;
  TDataFile last(again, file);
  const TOpenReport lastReport = last.Open(TDataFileAccess::Read);
  Require(ImageOf(again) == image, "the saved file holds what was shown");
  Require(lastReport.RecoveredEdits == 0 && !lastReport.TornTail && lastReport.UnreadEdits == 0,
          "nothing is left to recover after a save");
  return 0;
}
