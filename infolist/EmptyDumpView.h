// EmptyDumpView.h: the dump view of no bytes, shared by the list's views and the image
// reader's streamed ones.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace karometto {

// EmptyDumpView() is what a dump view shows for no bytes: the first line's address
// followed by seven blanks, without a line break.
inline std::string EmptyDumpView(int32_t StartAddress) {
  char text[16];
  std::snprintf(text, sizeof text, "%8.8X       ", static_cast<uint32_t>(StartAddress));
  return text;
}

}  // namespace karometto
