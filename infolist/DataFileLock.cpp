// TDataFileLock: the lock of a data file for a program that rewrites it by other means.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "infolist/DataFile.h"
#include "infolist/DataFileSupport.h"
#include "infolist/EditJournal.h"
#include "infolist/InfoList.h"
#include "platform/Exceptions.h"
#include "platform/FileIo.h"

namespace karometto {
namespace {

// Rounds of recovery before the lock gives up: each one leaves a journal without edits,
// unless other programs keep leaving new ones.
constexpr int kRecoveryRounds = 8;

void Merge(TOpenReport& Into, const TOpenReport& Round) {
  Into.RecoveredEdits += Round.RecoveredEdits;
  if (Round.TornTail) {
    Into.TornTail = true;
    Into.TornReason = Round.TornReason;
  }
  if (Round.UnreadEdits != 0) Into.UnreadEdits = Round.UnreadEdits;
  if (!Round.JournalProblem.empty()) Into.JournalProblem = Round.JournalProblem;
  if (!Round.SetAsideJournal.empty()) {
    Into.SetAsideJournal = Round.SetAsideJournal;
    Into.SetAsideReason = Round.SetAsideReason;
  }
}

}  // namespace

TDataFileLock::TDataFileLock(std::filesystem::path FileName, double WaitSeconds)
    : FFileName(std::move(FileName)), FRealName(RealPath(FFileName)) {
  using TClock = std::chrono::steady_clock;
  const TClock::time_point deadline =
      TClock::now() + std::chrono::duration_cast<TClock::duration>(std::chrono::duration<double>(WaitSeconds));
  for (int round = 0; round < kRecoveryRounds;) {
    struct stat info {};
    const bool exists = ::stat(FRealName.c_str(), &info) == 0;
    const int64_t owner = exists ? static_cast<int64_t>(info.st_uid) : -1;
    std::unique_ptr<TEditJournal> journal = TEditJournal::Open(TDataFile::JournalNameFor(FRealName), owner);
    const double left = std::max(0.0, std::chrono::duration<double>(deadline - TClock::now()).count());
    if (!journal->Lock(true, left))
      throw EFCreateError(RefusalText(FFileName, journal->HolderText()), {FFileName, EWOULDBLOCK});
    if (!journal->StillNamed()) {
      // The program that held it removed or replaced it on leaving: the lock is now the file
      // of that name. Other writers may take it first; the wait goes on until its end.
      if (TClock::now() < deadline) continue;
      throw EFCreateError(RefusalText(FFileName, "other programs kept it in use"), {FFileName, EWOULDBLOCK});
    }
    if (exists) {
      const int32_t others = OtherNames(FRealName, info);
      if (others > 0) throw EFCreateError(RefusalText(FFileName, OtherNamesText(others)), {FFileName, EMLINK});
    }
    const TJournalScan scan = journal->Scan({});
    if (scan.Size == 0 || (scan.Condition == TJournalCondition::Empty) ||
        (scan.Condition == TJournalCondition::Whole && !scan.HoldsEdits)) {
      // No edit in it: it is the lock, and goes with it.
      RemoveLeftovers(FRealName, owner);
      FJournal = std::move(journal);
      return;
    }
    // Edits left behind, or a journal to set aside: through a data file that takes the lock
    // itself.
    journal.reset();
    TInfoList list;
    TDataFile data(list, FFileName);
    data.SetLockWait(WaitSeconds);
    const TOpenReport report = data.Open(TDataFileAccess::Edit);
    Merge(FRecovery, report);
    if (!data.Editable())
      throw EFCreateError(report.ReadOnlyReason, {FFileName, report.InUse ? EWOULDBLOCK : EPERM});
    if (report.Damaged)
      throw EFCreateError(RefusalText(FFileName, "it is not a whole data file image, and its journal holds "
                                                 "edits for it; it was left as it is"),
                          {FFileName, EINVAL});
    if (data.Unsaved()) data.Save();
    ++round;
  }
  throw EFCreateError(RefusalText(FFileName, "other programs keep leaving edits in its journal"),
                      {FFileName, EWOULDBLOCK});
}

TDataFileLock::~TDataFileLock() {
  if (FJournal != nullptr) FJournal->Remove();
}

}  // namespace karometto
