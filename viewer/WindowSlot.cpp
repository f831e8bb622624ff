/*
 * Tries numbered lock files from 0 upward and keeps the first it can lock; the descriptor held
 * open is the claim on the number that sets the window's offset.
 */
#include "WindowSlot.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace karometto {
namespace {

constexpr int kMaxSlots = 64;
constexpr int kStep = 24;      // pixels down and right per slot
constexpr int kCascade = 10;   // slots before the places start again

}  // namespace

TWindowSlot::TWindowSlot(const std::filesystem::path& Folder) {
  if (::mkdir(Folder.c_str(), 0700) != 0 && errno != EEXIST) return;
  // With all 64 taken, the number stays 0 and no lock is held.
  for (int n = 0; n < kMaxSlots; ++n) {
    const std::string file = (Folder / ("window-" + std::to_string(n) + ".lock")).string();
    // Without O_CLOEXEC a program started from here would inherit the descriptor and could keep
    // the slot locked after this one ends.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      FFd = fd;
      FNumber = n;
      return;
    }
    ::close(fd);
  }
}

TWindowSlot::~TWindowSlot() {
  if (FFd >= 0) ::close(FFd);
}

QPoint TWindowSlot::Place(QPoint First) const {
  // Slot 13 gives step 3, so 72 pixels each way.
  const int step = FNumber % kCascade;
  return First + QPoint(kStep * step, kStep * step);
}

}  // namespace karometto
