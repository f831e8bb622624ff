// SafeSave.h: replacing a file only once its new content is complete and on disk.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include "platform/FileIdentity.h"
#include "platform/Stream.h"

namespace karometto {

// How SaveFileSafely() treats the file it replaces.
struct TSaveOptions {
  // Called once the new content is complete and on disk, just before it replaces the file,
  // with the identity that the file will then have (its CRC known when Write wrote in
  // order); whatever it raises cancels the save, the file left as it was.
  std::function<void(const TFileIdentity& NewFile)> BeforeReplace;
  // The file that the save may replace: when the name leads to another file now (or to
  // none), nothing is replaced and EFCreateError raised.
  std::optional<TFileIdentity> Replaces;
  // Keep the replaced file under the first free name of FileName.bak, FileName.1.bak, ...
  // (a second name where the file system has hard links, else a synced copy), synced before
  // the new file takes its place.
  bool KeepReplaced = false;
  // How long to wait for readers of the replaced file to let go.
  double WaitSeconds = 0;
  // Whether writing into a FIFO that no process reads waits until one does, as a shell's
  // redirection does; false raises EFCreateError (ENXIO) at once instead, for a caller
  // that must not hang (a window).
  bool WaitForReader = true;
};

// What SaveFileSafely() did.
struct TSaveResult {
  TFileIdentity NewFile;            // the file written, as it was when it took the name
  std::filesystem::path KeptFile;   // where the replaced file was kept, when it was
  bool InPlace = false;             // a special file was written in place
};

// SaveFileSafely() lets Write fill a new file and makes it FileName's file:
//
//   - A regular file (or a name not taken yet) is replaced whole: the new content goes
//     into a temporary file with a unique name and owner-only permissions in the folder of
//     the file that FileName leads to (a symbolic link is followed, and stays), which takes
//     the owner, group and mode of the file it replaces (as far as this process may give
//     them; the usual mode for a new file), is synced and then renamed over it, and the
//     folder is synced. When anything fails before the rename, the temporary file is
//     removed and the file is left as it was, byte for byte.
//   - A FIFO, a device or another special file, and standard output named as /dev/stdout
//     or /dev/fd/1, is written in place: opened for writing, never replaced. Opening a
//     FIFO waits for a reader unless Options.WaitForReader is false.
//
// Raises EFCreateError (naming FileName and the reason) when the temporary file cannot be
// made or FileName cannot be replaced: also while another process reads the file through a
// TFileStream for longer than Options.WaitSeconds ("it is in use by a reader"), and when it
// is not the file of Options.Replaces. Passes on what Write raises: EWriteError naming
// FileName (never the temporary file) for a full disk. Raises EWriteError naming the
// folder when the rename took place but the folder could not be synced: the new file is
// there, but may not survive a power cut.
TSaveResult SaveFileSafely(const std::filesystem::path& FileName,
                           const std::function<void(TStream& File)>& Write,
                           const TSaveOptions& Options = {});

// BackupName() is FileName.bak for N 0, FileName.<N>.bak otherwise: the names under which
// files are kept before they are replaced.
std::filesystem::path BackupName(const std::filesystem::path& FileName, int N);

}  // namespace karometto
