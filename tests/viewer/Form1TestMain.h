// Form1TestMain.h: the window test program also serves as the window that a test kills.
#pragma once

namespace karometto {

// Given as the first argument, the program runs TypeBlocksAndWait(second argument).
inline constexpr char kTypeBlocksAndWait[] = "--type-blocks-and-wait";

int TypeBlocksAndWait(const char* File);

}  // namespace karometto
