// ViewPlaces.h: where the bytes of a block stand in one of its views, so that find can
// select a match in the view box.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "infolist/ViewMode.h"

namespace karometto {

class TInfoList;

// ViewRange() is the stretch [first, end) of the bytes of the view Mode of block Index of
// List that shows the block's bytes [Offset, Offset + Length): in the dump, from the first
// byte's hexadecimal pair to the last one's; in the other views, the characters written for
// them as if they ended the block (so a run of the notation that they end is closed with
// its "~", a blank that stands for binary bytes just before them in the clean view comes
// first). Nothing when the stretch begins past the first Limit
// bytes of the view, which are all that is looked at. Raises ERangeError unless
// 0 <= Index < Count and the bytes lie in the block.
std::optional<std::pair<int64_t, int64_t>> ViewRange(TInfoList& List, int32_t Index,
                                                     TViewMode Mode, int64_t Offset,
                                                     int64_t Length, int64_t Limit);

}  // namespace karometto
