// datafile_tool: the data-file cases that bench/journal.sh measures, one per run, so that a
// run's peak memory and time are those of the case alone.
//
//   datafile_tool make FILE                 writes a data file of two small blocks
//   datafile_tool journal-big FILE SIZE     leaves beside FILE a journal whose one record
//                                           inserts SIZE bytes (as a killed window would)
//   datafile_tool journal-many FILE COUNT   leaves a journal of COUNT small inserts
//   datafile_tool insert FILE INPUT         opens FILE for editing, inserts the file INPUT
//                                           as a window does, and closes it as a window
//                                           does (saving only what is unsaved)
//   datafile_tool open FILE                 opens FILE for editing and closes it, no edit
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "infolist/DataFile.h"
#include "infolist/EditJournal.h"
#include "infolist/InfoList.h"
#include "platform/Crc32c.h"
#include "platform/FileIo.h"
#include "platform/FileStream.h"

using namespace karometto;

namespace {

// ContentOf() is FILE's identity with the CRC of its bytes, as a journal names its base.
TFileIdentity ContentOf(const std::string& File) {
  TFileStream stream(File, TFileMode::OpenRead);
  TFileIdentity identity = IdentityOf(stream.Descriptor());
  std::string bytes(static_cast<size_t>(identity.Size), '\0');
  stream.ReadBuffer(bytes.data(), identity.Size);
  identity.Crc = Crc32c(0, bytes.data(), bytes.size());
  identity.CrcKnown = true;
  return identity;
}

// A journal made by the journal's own writer, its records in one group (one sync).
std::unique_ptr<TEditJournal> NewJournal(const std::string& File) {
  auto journal = TEditJournal::Open(TDataFile::JournalNameFor(RealPath(File)));
  journal->Lock(true);
  journal->Start(ContentOf(File));
  return journal;
}

int Run(int argc, char** argv) {
  const std::string mode = argc > 2 ? argv[1] : "";
  const std::string file = argc > 2 ? argv[2] : "";
  if (mode == "make") {
    TInfoList list;
    list.Add("one", "1");
    list.Add("two", "2");
    list.SaveToFile(file);
    return 0;
  }
  if (mode == "journal-big" && argc == 4) {
    const std::string block(std::strtoull(argv[3], nullptr, 10), 'b');
    NewJournal(file)->AppendInsert(0, {reinterpret_cast<uint8_t*>(const_cast<char*>(block.data())),
                                       static_cast<int32_t>(block.size())},
                                   "big");
    return 0;
  }
  if (mode == "journal-many" && argc == 4) {
    auto journal = NewJournal(file);
    journal->BeginGroup();
    const long count = std::strtol(argv[3], nullptr, 10);
    const std::string block = "a small block";
    for (long i = 0; i < count; ++i)
      journal->AppendInsert(static_cast<int32_t>(i + 2),
                            {reinterpret_cast<uint8_t*>(const_cast<char*>(block.data())),
                             static_cast<int32_t>(block.size())},
                            "c");
    journal->EndGroup();
    return 0;
  }
  if ((mode == "insert" && argc == 4) || (mode == "open" && argc == 3)) {
    TInfoList list;
    TDataFile data(list, file);
    data.Open(TDataFileAccess::Edit);
    if (mode == "insert") data.InsertFile(0, argv[3], "inserted");
    if (data.NeedsSave()) data.Save();
    return 0;
  }
  std::fprintf(stderr, "usage: %s make|journal-big|journal-many|insert|open FILE [ARGUMENT]\n", argv[0]);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "datafile_tool: %s\n", e.what());
    return 1;
  }
}
