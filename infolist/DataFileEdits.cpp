// TDataFile: the edits, each journalled before it returns and handing back what undoing it
// needs; groups of edits; the save, and the fold of a long journal into the file.
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <utility>

#include "infolist/DataFile.h"
#include "infolist/DataFileSupport.h"
#include "infolist/EditJournal.h"
#include "infolist/InfoList.h"
#include "platform/Exceptions.h"
#include "platform/FileStream.h"
#include "platform/SafeSave.h"

namespace karometto {
namespace {

namespace fs = std::filesystem;

std::string Bytes(const TDataBlock& Block) {
  return {reinterpret_cast<const char*>(Block.Data), static_cast<size_t>(Block.Size)};
}

std::string RawComment(const TInfoList& List, int32_t Index) { return Bytes(List.Comments().GetData(Index)); }

TRemovedBlock Removed(const TInfoList& List, int32_t Index) {
  return {Index, Bytes(List.Storage().Block(Index)), RawComment(List, Index)};
}

}  // namespace

TDataFile::TDataFile(TInfoList& List, fs::path FileName)
    : List(List), FFileName(std::move(FileName)), FRealName(FFileName) {}

TDataFile::~TDataFile() {
  if (FGroupOpen) {
    try {
      CancelGroup();
    } catch (...) {
      // The group's records were never ended: a replay leaves them out all the same.
    }
  }
  if (FJournal != nullptr && FEditable && !FUnsaved) FJournal->Remove();
}

void TDataFile::CheckEditable() const {
  // Before Open() the list is the program's own: its edits have no file to go to yet.
  if (FOpened && !FEditable) throw EFCreateError(FReadOnlyReason, {FFileName, FReadOnlyError});
}

// PrepareJournal() makes sure that the journal takes the next record: it writes the header
// of a journal that has none yet, and makes a broken one anew, after saving the list when
// the broken one held edits that the file lacks. When that fails the edit is refused.
void TDataFile::PrepareJournal() {
  if (FJournal == nullptr) return;
  try {
    if (!FJournal->Broken().empty()) {
      if (FUnsaved) {
        Save();  // which makes the journal anew
      } else {
        FJournal = FJournal->Replace(FLoaded, 0, 0, {}, FOwner, FGroup);
      }
    } else if (!FJournal->Started()) {
      if (StatOf(FJournal->Descriptor(), FJournal->FileName()).st_size == 0)
        FJournal->Start(FLoaded);
      else
        FJournal = FJournal->Replace(FLoaded, 0, 0, {}, FOwner, FGroup);  // another file's, without edits
    }
    if (!FJournal->Broken().empty()) throw EWriteError(FJournal->Broken(), {FJournal->FileName(), EIO});
  } catch (const EStreamError& Error) {
    FJournalProblem = Error.what();
    throw EWriteError(RefusalText(FFileName, "its journal cannot be written, so the edit would not be "
                                             "protected: " + FJournalProblem),
                      {FFileName, Error.ErrorCode() != 0 ? Error.ErrorCode() : EIO});
  }
  FJournalProblem.clear();
}

// Record() journals an edit that was just made in the list, undoing it when the journal
// fails; inside a group, Undo is kept for CancelGroup().
void TDataFile::Record(const std::function<void()>& Append, std::function<void()> Undo) {
  ++FEditCount;  // the list has changed, even when the undo below changes it back
  if (FJournal != nullptr) {
    try {
      Append();
    } catch (...) {
      Undo();
      if (!FJournal->Broken().empty()) FJournalProblem = FJournal->Broken();
      throw;
    }
  }
  FUnsaved = true;
  if (FGroupOpen)
    FGroupUndo.push_back(std::move(Undo));
  else
    Fold();
}

// Fold() saves the list when the journal has grown past its bounds, so that the next
// opener replays little.
void TDataFile::Fold() {
  if (FJournal == nullptr || FGroupOpen) return;
  if (FJournal->Length() < kFoldBytes && FJournal->Records() < kFoldRecords) return;
  TFoldReport report;
  try {
    report.Save = Save();
  } catch (const std::exception& Error) {
    // Every edit is still in the journal; the fold is tried again after the next edit.
    report.Error = Error.what();
  }
  FFoldReport = std::move(report);
}

std::optional<TFoldReport> TDataFile::TakeFoldReport() { return std::exchange(FFoldReport, std::nullopt); }

// InsertAlways() puts a block back where it was, also where the list refuses duplicates
// (it was there beside the others before).
void TDataFile::InsertAlways(int32_t Index, const std::string& Data, const std::string& Comment) {
  const bool allowOverlapping = List.AllowOverlapping();
  List.SetAllowOverlapping(true);
  List.InsertData(Index, {reinterpret_cast<uint8_t*>(const_cast<char*>(Data.data())),
                          static_cast<int32_t>(Data.size()), Comment});
  if (!allowOverlapping) List.SetAllowOverlapping(false);
}

int32_t TDataFile::Insert(int32_t Index, const std::string& Text, const std::string& Comment) {
  CheckEditable();
  PrepareJournal();
  const int32_t before = List.Count();
  List.Insert(Index, Text, Comment);
  if (List.Count() == before) return List.IndexOf(Text);
  Record([&] { FJournal->AppendInsert(Index, List.Storage().Block(Index), RawComment(List, Index)); },
         [this, Index] { List.Delete(Index); });
  return -1;
}

int32_t TDataFile::InsertData(int32_t Index, const TDataBlock& Data, const std::string& Comment,
                              const TProgress& Progress) {
  CheckEditable();
  PrepareJournal();
  const int32_t before = List.Count();
  List.InsertData(Index, {Data.Data, Data.Size, Comment});
  if (List.Count() == before) return List.IndexOfData({Data.Data, Data.Size, {}});
  Record([&] {
    FJournal->AppendInsert(Index, List.Storage().Block(Index), RawComment(List, Index), Progress);
  }, [this, Index] { List.Delete(Index); });
  return -1;
}

int32_t TDataFile::InsertFile(int32_t Index, const fs::path& FileName, const std::string& Comment,
                              const TProgress& Progress) {
  CheckEditable();
  CheckRange(Index, 0, List.Count());  // before a long read, not after it
  // The block takes the file's size before it is read: a FIFO or a device has none (it
  // would give an empty block), and opening a FIFO waits for a writer.
  std::error_code error;
  const fs::file_status status = fs::status(FileName, error);
  if (!error && !fs::is_regular_file(status) && !fs::is_directory(status))
    throw EFOpenError("Cannot open file", FileName, EINVAL);
  TFileStream file(FileName, TFileMode::OpenRead);
  const int64_t size = file.Size();
  List.Storage().CheckRoom(size);
  PrepareJournal();
  // Reading is the first half of the work, journalling the second.
  TProgressStream stream(file, 2 * size, Progress);
  const int32_t equal = List.InsertFilled(Index, static_cast<int32_t>(size), Comment,
                                          [&](uint8_t* Into) { stream.ReadBuffer(Into, size); });
  if (equal >= 0) return equal;
  const TProgress second = Progress ? TProgress([&](int64_t Done, int64_t Total) {
    Progress(size + (Total > 0 ? size * Done / Total : size), 2 * size);
  }) : TProgress();
  Record([&] {
    FJournal->AppendInsert(Index, List.Storage().Block(Index), RawComment(List, Index), second);
  }, [this, Index] { List.Delete(Index); });
  return -1;
}

TRemovedBlock TDataFile::Delete(int32_t Index) {
  CheckEditable();
  CheckRange(Index, 0, List.Count() - 1);
  PrepareJournal();
  // Shared with the undo, so that a huge block is not copied twice.
  auto removed = std::make_shared<TRemovedBlock>(Removed(List, Index));
  List.Delete(Index);
  Record([&] { FJournal->AppendDelete(Index); },
         [this, removed] { InsertAlways(removed->Index, removed->Data, removed->Comment); });
  return FGroupOpen ? *removed : std::move(*removed);
}

std::string TDataFile::SetComment(int32_t Index, const std::string& Comment) {
  CheckEditable();
  CheckRange(Index, 0, List.Count() - 1);
  PrepareJournal();
  std::string old = RawComment(List, Index);
  List.SetComment(Index, Comment);
  Record([&] { FJournal->AppendComment(Index, Comment); }, [this, Index, old] { List.SetComment(Index, old); });
  return old;
}

std::vector<TRemovedBlock> TDataFile::SetAllowOverlapping(bool Value) {
  CheckEditable();
  PrepareJournal();
  const bool old = List.AllowOverlapping();
  auto removed = std::make_shared<std::vector<TRemovedBlock>>();
  // Switching it off removes exactly these, the later copies of equal blocks.
  if (!Value)
    for (const int32_t index : List.Storage().Duplicates()) removed->push_back(Removed(List, index));
  List.SetAllowOverlapping(Value);
  Record([&] { FJournal->AppendOption(TJournalKind::AllowOverlapping, Value); },
         [this, old, removed] {
           List.SetAllowOverlapping(true);
           for (const TRemovedBlock& block : *removed) InsertAlways(block.Index, block.Data, block.Comment);
           if (!old) List.SetAllowOverlapping(false);
         });
  return FGroupOpen ? *removed : std::move(*removed);
}

bool TDataFile::SetBinaryOperation(bool Value) {
  CheckEditable();
  PrepareJournal();
  const bool old = List.BinaryOperation();
  List.SetBinaryOperation(Value);
  Record([&] { FJournal->AppendOption(TJournalKind::BinaryOperation, Value); },
         [this, old] { List.SetBinaryOperation(old); });
  return old;
}

void TDataFile::BeginGroup() {
  CheckEditable();
  if (FGroupOpen) throw Exception("A group of edits is open already: groups do not nest");
  PrepareJournal();
  if (FJournal != nullptr) FJournal->BeginGroup();
  FGroupOpen = true;
  FGroupUndo.clear();
}

void TDataFile::EndGroup() {
  if (!FGroupOpen) return;
  try {
    if (FJournal != nullptr) FJournal->EndGroup();
  } catch (...) {
    if (!FJournal->Broken().empty()) FJournalProblem = FJournal->Broken();
    CancelGroup();
    throw;
  }
  FGroupOpen = false;
  FGroupUndo.clear();
  Fold();
}

void TDataFile::CancelGroup() {
  if (!FGroupOpen) return;
  FGroupOpen = false;
  std::vector<std::function<void()>> undo = std::move(FGroupUndo);
  FGroupUndo.clear();
  for (auto step = undo.rbegin(); step != undo.rend(); ++step) (*step)();
  if (!undo.empty()) ++FEditCount;
  if (FJournal != nullptr) FJournal->CancelGroup();
}

TSaveReport TDataFile::Save(const TProgress& Progress) {
  // Saving a file that was never read could replace what it holds.
  if (!FOpened)
    throw EFCreateError("Cannot save file \"" + FFileName.string() + "\": it was not opened",
                        {FFileName, EPERM});
  CheckEditable();
  if (FGroupOpen)
    throw EFCreateError(RefusalText(FFileName, "a group of edits is still open"), {FFileName, EBUSY});
  struct stat info {};
  if (::stat(FRealName.c_str(), &info) == 0) {
    const int32_t others = OtherNames(FRealName, info);
    if (others > 0) throw EFCreateError(RefusalText(FFileName, OtherNamesText(others)), {FFileName, EMLINK});
  }
  TSaveReport report;
  const TFileIdentity found = IdentityOf(FRealName);
  report.Replaced = found.Exists && !SameFile(found, FLoaded);
  const bool journalled = FJournal != nullptr && FJournal->Broken().empty() && FJournal->Started();
  TSaveOptions options;
  options.KeepReplaced = found.Exists && (FKeepBeforeSave || report.Replaced);
  options.WaitSeconds = FLockWait;
  TFileIdentity newFile;
  options.BeforeReplace = [&](const TFileIdentity& NewFile) {
    // Should the program die between the rename and the fresh journal, this tells the next
    // opener that the journal's edits are in the file already.
    if (journalled) FJournal->AppendSaved(NewFile);
    newFile = NewFile;
  };
  const auto write = [&](TStream& File) {
    TProgressStream stream(File, List.ImageSize(), Progress);
    List.SaveToStream(&stream);
  };
  TSaveResult saved;
  try {
    saved = SaveFileSafely(FRealName, write, options);
  } catch (const EWriteError&) {
    // The new file may have taken the name before its folder failed to sync: then it is
    // the file the list is in, though perhaps not for good.
    if (newFile.Exists && SameFile(IdentityOf(FRealName), newFile)) {
      FLoaded = newFile;
      FKeepBeforeSave = false;
    }
    throw;
  }
  FLoaded = saved.NewFile;
  FUnsaved = false;
  FKeepBeforeSave = false;
  report.KeptFile = saved.KeptFile;
  if (FJournal != nullptr && (FJournal->Started() || !FJournal->Broken().empty())) {
    try {
      FJournal = FJournal->Replace(FLoaded, 0, 0, {}, FOwner, FGroup);
      FJournalProblem.clear();
    } catch (const EStreamError& Error) {
      // The old journal goes on behind its saved record, which says that the file holds its
      // edits; a broken one is made anew at the next edit.
      report.JournalRestartError = Error.what();
    }
  }
  return report;
}

}  // namespace karometto
