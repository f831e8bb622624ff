// ViewMode.h: the four views in which a TInfoList shows an index, the same for the list
// (TInfoList::GetView) and for its image in a stream (TInfoListImageReader::WriteView).
#pragma once

namespace karometto {

// TViewMode names a view:
//   Text     the binary notation ("abc~00~")
//   Dump     the hexadecimal dump without its last line break
//   Binary   the dotted text, binary bytes as dots ("abc.")
//   Crystal  the clean text, binary bytes left out
enum class TViewMode { Text, Dump, Binary, Crystal };

}  // namespace karometto
