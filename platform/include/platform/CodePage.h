// CodePage.h: the system code page that byte strings are written in.
//
// Byte strings are Shift-JIS (code page 932) unless the environment variable
// KAROMETTO_CODEPAGE names another code page. It is read once, at the first call of any
// function here, and never again: set it before the first list is used.
//   932, 936, 949, 950   double-byte code pages, with their lead bytes
//   any other number     a single-byte code page: no lead bytes
// A value that is not a number is ignored (932 stays).
#pragma once

#include "platform/ByteSet.h"

namespace karometto {

// SystemCodePage() returns the number of the code page in use (932 by default).
int SystemCodePage();

// SystemLeadBytes() returns the lead bytes (first bytes of double-byte characters) of the
// code page in use: 0x81-0x9F and 0xE0-0xFC for 932, 0x81-0xFE for 936, 949 and 950,
// and the empty set for a single-byte code page.
const TByteSet& SystemLeadBytes();

// LeadBytesOfCodePage() returns the lead-byte set of any code page number, as above.
TByteSet LeadBytesOfCodePage(int CodePage);

}  // namespace karometto
