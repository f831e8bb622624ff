// WindowSlot.h: where a window of the program opens among those open at once, so that a
// second window does not lie exactly over the first.
//
// Each running window holds one numbered slot: a lock (flock) on the file "window-<n>.lock"
// in a folder of the user's own (the runtime folder), taken at start and released by the
// system when the program ends, however it ends. A new window takes the lowest free number
// and opens that many steps down and to the right of the first window's place.
#pragma once

#include <QPoint>

#include <filesystem>

namespace karometto {

class TWindowSlot {
 public:
  // The lowest slot free in Folder (made, owner-only, when missing). Slot 0 without a
  // lock when the folder cannot be used: the window then opens at the first place.
  explicit TWindowSlot(const std::filesystem::path& Folder);
  ~TWindowSlot();
  TWindowSlot(const TWindowSlot&) = delete;
  TWindowSlot& operator=(const TWindowSlot&) = delete;

  int Number() const { return FNumber; }
  // Place() is where the window of this slot opens, given the first window's place First:
  // 24 pixels down and right per slot, starting again after every tenth.
  QPoint Place(QPoint First) const;

 private:
  int FNumber = 0;
  int FFd = -1;
};

}  // namespace karometto
