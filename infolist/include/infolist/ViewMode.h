// ViewMode.h: the four views in which a TInfoList shows an index, the same for the list
// (TInfoList::GetView), for its image in a stream (TInfoListImageReader::WriteView), for the
// view model (ViewModel.h) and for the programs that name them.
#pragma once

#include <optional>
#include <string_view>

namespace karometto {

// TViewMode names a view:
//   Text     the binary notation ("abc~00~")
//   Dump     the hexadecimal dump without its last line break
//   Binary   the dotted text, binary bytes as dots ("abc.")
//   Crystal  the clean text, binary bytes left out
enum class TViewMode { Text, Dump, Binary, Crystal };

// The views in the order in which the window offers them.
inline constexpr TViewMode kViewModes[] = {TViewMode::Text, TViewMode::Dump, TViewMode::Binary,
                                           TViewMode::Crystal};

// The options of a list that the views read.
struct TViewOptions {
  bool DataOption = false;   // the text view spells bytes below 0x20 out too
  bool BlockOption = false;  // a block's dump is addressed from its place in the data
};

// ViewModeName() is the view's name: "text", "dump", "binary" or "crystal".
std::string_view ViewModeName(TViewMode Mode);

// ViewModeNamed() reads a view's name, or the name of the filter that writes the same
// ("dot" for binary, "plain" for crystal); nothing for any other name.
//   EXPECT_EQ(ViewModeNamed("dot"), TViewMode::Binary);
std::optional<TViewMode> ViewModeNamed(std::string_view Name);

}  // namespace karometto
