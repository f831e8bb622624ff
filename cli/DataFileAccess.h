// DataFileAccess.h: where the commands of karometto-cli open the data file and save it.
//
// A command that reads a data file opens it with OpenDataFile(); one that edits it opens
// it with OpenDataFileForEdit() and writes the new image with SaveDataFile(). Nothing else
// opens or writes a data file. The image is read for what is shown of it
// (TInfoListImageReader): the headers, tables and comments, the bytes of blocks only when
// they are asked for. A file that is there but is not one whole image is refused by every
// command and never saved over: a save would lose what could not be read.
//
// The file is known by its real path (links resolved), as the viewer knows it. The edit
// journal of a viewer window (DataFile.h) is honoured: a file whose journal holds edits is
// read with them (the list loaded and the edits applied, kept in an unnamed temporary
// file); an edit takes the file's lock, waiting for another karometto-cli to let it go, so
// it is refused while a window holds the file, and edits that a window left unsaved are
// applied and saved before it. What was recovered, left out or set aside is said on
// standard error.
#pragma once

#include <filesystem>
#include <memory>

#include "cli/Arguments.h"
#include "infolist/DataFile.h"
#include "infolist/InfoListImageReader.h"
#include "infolist/InfoListImageSplice.h"
#include "platform/FileIdentity.h"
#include "platform/FileStream.h"

namespace karometto::cli {

// How long an edit waits for the lock by default, in seconds (--wait).
inline constexpr double kDefaultWait = 5;

// The option that sets it, for the commands that edit.
inline constexpr TOption kWaitOption = {
    "--wait", 'w', "SECONDS",
    "wait this long for another program to let the file go (default 5; 0: not at all)"};

// WaitOf() reads --wait: seconds, decimal, with a fraction if wanted. Raises EUsage.
double WaitOf(const TArguments& Args);

// TOpenedFile is an opened data file: its path and its image.
class TOpenedFile {
 public:
  // Reads the image from Stream (none: an empty list), raising the refusal of
  // OpenDataFile(); ForEdit adds "; left unchanged" to it. Lock, when given, is held for
  // as long as the object lives. Identity is the file read (not there, for none).
  TOpenedFile(std::filesystem::path Path, std::unique_ptr<TStream> Stream, bool ForEdit,
              std::unique_ptr<TDataFileLock> Lock = nullptr, TFileIdentity Identity = {},
              double WaitSeconds = 0);
  TOpenedFile(const TOpenedFile&) = delete;
  TOpenedFile& operator=(const TOpenedFile&) = delete;

  const std::filesystem::path& Path() const { return FPath; }
  // Name() is the file as messages name it: its path, or "standard input" for "-".
  std::string Name() const { return FPath == "-" ? "standard input" : FPath.string(); }
  // The image; an empty list for a file that does not exist yet (see OpenDataFileForEdit).
  TInfoListImageReader& Image() { return FImage; }
  // The file that was read, which a save may replace.
  const TFileIdentity& Identity() const { return FIdentity; }
  double WaitSeconds() const { return FWaitSeconds; }

 private:
  std::unique_ptr<TDataFileLock> Lock;  // for an edit
  std::filesystem::path FPath;
  std::unique_ptr<TStream> Stream;  // none for a missing file
  TInfoListImageReader FImage;
  TFileIdentity FIdentity;
  double FWaitSeconds;
};

// OpenDataFile() opens File for reading ("-": standard input, kept in an unnamed temporary
// file when it is no regular file), other writers denied while it is open, and reads
// the frame of its image. Raises EFOpenError naming the path and the reason, or
// EStreamError 'Cannot load data file "<path>": it is not a whole data file image ...'.
std::unique_ptr<TOpenedFile> OpenDataFile(const std::filesystem::path& File);

// OpenDataFileForEdit() takes File's lock (waiting up to WaitSeconds for another program
// to let it go), then opens File as OpenDataFile() does, for SaveDataFile() to replace; the
// refusal of a damaged file adds "; left unchanged". With CreateMissing a file that does
// not exist is an empty list (every other failure, a folder or no permission, still
// raises). Raises EFCreateError 'Cannot change file "<path>": it is being edited by another
// program (process <n>)' (or "it is in use by a reader") while another program holds it,
// and "...: it has 1 other name (hard links)..." for a file with a second name.
std::unique_ptr<TOpenedFile> OpenDataFileForEdit(const std::filesystem::path& File,
                                                 bool CreateMissing, double WaitSeconds);

// SaveDataFile() replaces the file of File by its image with Splice applied, through a
// temporary file that takes its place only when complete (SaveFileSafely), with its owner,
// group and mode, and only while it is still the file that was read. Raises what
// WriteSplicedImage() and SaveFileSafely() raise; the file is then left as it was.
void SaveDataFile(TOpenedFile& File, const TImageSplice& Splice);

}  // namespace karometto::cli
