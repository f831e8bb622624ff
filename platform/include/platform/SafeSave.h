// SafeSave.h: replacing a file only once its new content is complete.
#pragma once

#include <filesystem>
#include <functional>

#include "platform/FileIdentity.h"
#include "platform/Stream.h"

namespace karometto {

// SaveFileSafely() creates a temporary file with a unique name and owner-only permissions
// in the folder of FileName, lets Write fill it, forces it to disk and renames it over
// FileName. The file then has the permissions of the file it replaced (or the usual ones
// for a new file). When anything fails, the temporary file is removed and FileName is left
// as it was, byte for byte.
// Raises EFCreateError (naming FileName and the reason) when the temporary file cannot be
// made or FileName cannot be replaced, also while another process reads FileName through
// a TFileStream; passes on whatever Write raises (EWriteError for a full disk).
// BeforeReplace, when given, is called once the new content is complete and on disk, just
// before it replaces FileName, with the identity that FileName will then have; whatever it
// raises cancels the save, FileName left as it was.
void SaveFileSafely(const std::filesystem::path& FileName,
                    const std::function<void(TStream& File)>& Write,
                    const std::function<void(const TFileIdentity& NewFile)>& BeforeReplace = {});

}  // namespace karometto
