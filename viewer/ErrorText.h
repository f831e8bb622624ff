// ErrorText.h: the window's words, in Japanese, for an error that ended a command. The
// library's exceptions speak English; what they carry besides (a path and the system's
// reason, a character and a code page, the numbers of a range) is worded here, and the
// path, the character or the decoder's reason is always kept.
#pragma once

#include <QString>

#include <exception>

namespace karometto {

// ErrorText() words the error Error for the user.
//   ErrorText(std::make_exception_ptr(EFOpenError("Cannot open file", "/a/b", ENOENT)))
//     == "ファイル\r\n\r\n/a/b\r\n\r\nを開けません: ファイルまたはフォルダーがありません。"
QString ErrorText(const std::exception_ptr& Error);

// ReasonText() words Error short, for a list that names the file itself: a file error by
// its system reason alone ("フォルダーです"), another error as ErrorText() does.
QString ReasonText(const std::exception_ptr& Error);

}  // namespace karometto
