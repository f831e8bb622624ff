// Windows open at once take the lowest free slot, and a slot is free again when its window
// has gone.
#include <gtest/gtest.h>

#include <QPoint>

#include <memory>
#include <optional>

#include "WindowSlot.h"
#include "support/TempDir.h"

namespace karometto::testing {
namespace {

TEST(WindowSlot, WindowsOpenAtOnceTakeTheLowestFreePlace) {
  TTempDir dir;
  const auto folder = dir / "slots";
  std::optional<TWindowSlot> first(std::in_place, folder);
  TWindowSlot second(folder);
  EXPECT_EQ(first->Number(), 0);
  EXPECT_EQ(second.Number(), 1);
  EXPECT_EQ(first->Place(QPoint(196, 114)), QPoint(196, 114));
  EXPECT_EQ(second.Place(QPoint(196, 114)), QPoint(220, 138)) << "down and right of the first";
  first.reset();
  TWindowSlot third(folder);
  EXPECT_EQ(third.Number(), 0) << "the first window's place is free again";

  // Ten windows later the places start again from the first.
  std::vector<std::unique_ptr<TWindowSlot>> more;
  while (more.empty() || more.back()->Number() < 10) more.push_back(std::make_unique<TWindowSlot>(folder));
  EXPECT_EQ(more.back()->Place(QPoint(196, 114)), QPoint(196, 114));
}

TEST(WindowSlot, AFolderThatCannotBeMadeGivesTheFirstPlace) {
  TTempDir dir;
  WriteFile(dir / "file", "not a folder");
  const TWindowSlot slot(dir / "file" / "slots");
  EXPECT_EQ(slot.Number(), 0);
  EXPECT_EQ(slot.Place(QPoint(5, 6)), QPoint(5, 6));
}

}  // namespace
}  // namespace karometto::testing
