// WmfCheck.h: what a Windows metafile must pass before libwmf is given it. Plain C++ without
// Qt or libwmf; karometto-wmf2svg runs it before it plays a file.
#pragma once

#include <string>
#include <string_view>

namespace karometto::pictures {

// CheckWmf() returns why libwmf must not play the Windows metafile `bytes`, or "" when it
// may:
// - the header's largest record is longer than the file after the header (libwmf allocates
//   a buffer of that size before it reads a record);
// - a bitmap record holds a bitmap header libwmf cannot read (it would loop forever on it);
// - a bitmap's colour table is longer than its record can hold (libwmf allocates the table
//   the header claims).
// Headers too short to reach these fields are left for libwmf to refuse.
//   EXPECT_EQ(CheckWmf(""), "");
std::string CheckWmf(std::string_view bytes);

}  // namespace karometto::pictures
