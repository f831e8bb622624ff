// TemporaryFile.h: new files with unique names, for bytes that are written first and then
// take another file's place, are shown by another program, or are kept aside for a while.
#pragma once

#include <filesystem>
#include <string>

namespace karometto {

// TemporaryFolder() is the folder for temporary files: $TMPDIR when it is set and not
// empty, else /tmp.
std::filesystem::path TemporaryFolder();

// TTemporaryFile creates a new file Folder / (Prefix + six random characters + Suffix)
// with owner-only permissions, open for reading and writing (close-on-exec). The object
// owns the name and the descriptor: when it goes, it closes the descriptor it still holds
// and removes the file, unless Keep() was called.
//   TTemporaryFile preview(TemporaryFolder(), "preview-", ".bmp");
//   preview.Close();                // another program writes and reads it by name
//   Show(preview.Path());           // removed when preview goes
class TTemporaryFile {
 public:
  // Raises EFCreateError naming the path (with XXXXXX for the random part) and the reason.
  TTemporaryFile(const std::filesystem::path& Folder, const std::string& Prefix,
                 const std::string& Suffix = {});
  ~TTemporaryFile();
  TTemporaryFile(const TTemporaryFile&) = delete;
  TTemporaryFile& operator=(const TTemporaryFile&) = delete;

  const std::filesystem::path& Path() const { return FPath; }
  // Descriptor() is the open file; -1 once it was taken or closed.
  int Descriptor() const { return FDescriptor; }
  // TakeDescriptor() hands the descriptor over to the caller, who closes it.
  int TakeDescriptor();
  // Close() closes the descriptor: the file stays, to be opened by name.
  void Close();
  // Unlink() removes the name at once (Path() is empty then); the file lives on while its
  // descriptor is open.
  void Unlink();
  // Keep() leaves the file alone when the object goes: it was renamed or handed on.
  void Keep() { FRemove = false; }

 private:
  std::filesystem::path FPath;
  int FDescriptor = -1;
  bool FRemove = true;
};

}  // namespace karometto
