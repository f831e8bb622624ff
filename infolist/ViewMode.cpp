#include "infolist/ViewMode.h"

namespace karometto {
namespace {

struct TViewName {
  std::string_view Name;
  TViewMode Mode;
};

// The views by their names, then by the names of the filters that write the same.
constexpr TViewName kViewNames[] = {
    {"text", TViewMode::Text},     {"dump", TViewMode::Dump}, {"binary", TViewMode::Binary},
    {"crystal", TViewMode::Crystal}, {"dot", TViewMode::Binary}, {"plain", TViewMode::Crystal},
};

}  // namespace

std::string_view ViewModeName(TViewMode Mode) {
  for (const TViewName& view : kViewNames)
    if (view.Mode == Mode) return view.Name;
  return {};
}

std::optional<TViewMode> ViewModeNamed(std::string_view Name) {
  for (const TViewName& view : kViewNames)
    if (view.Name == Name) return view.Mode;
  return std::nullopt;
}

}  // namespace karometto
