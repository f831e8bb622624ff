// FileIo.h: the one layer through which the library and its programs reach files by
// descriptor: reads and writes at the position or at an offset that go on where the
// system stops short, syncs, truncation, advisory locks, second names (hard links), the
// real path of a name, and opening a file that the program makes beside another without
// following a link.
//
// Every function retries a call that a signal interrupted (EINTR) and raises the stream
// errors of Exceptions.h on any other failure, naming the file and the system's reason:
// EReadError for reads, EWriteError for writes, syncs and truncation, EFOpenError and
// EFCreateError for opening and creating.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace karometto {

// TFile owns an open descriptor and the name that messages give it; it closes the
// descriptor when it goes.
class TFile {
 public:
  TFile() = default;
  TFile(int Descriptor, std::filesystem::path Name) : Fd(Descriptor), FName(std::move(Name)) {}
  ~TFile() { Close(); }
  TFile(TFile&& Other) noexcept : Fd(Other.Release()), FName(std::move(Other.FName)) {}
  TFile& operator=(TFile&& Other) noexcept;
  TFile(const TFile&) = delete;
  TFile& operator=(const TFile&) = delete;

  int Descriptor() const { return Fd; }
  bool IsOpen() const { return Fd >= 0; }
  const std::filesystem::path& Name() const { return FName; }
  // Release() hands the descriptor to the caller, who closes it.
  int Release() {
    const int fd = Fd;
    Fd = -1;
    return fd;
  }
  void Close();

 private:
  int Fd = -1;
  std::filesystem::path FName;
};

// ---- Reading and writing; Name is the file the messages name ----

// ReadSome() reads up to Size bytes at the position with one successful read(2) and
// returns how many: 0 only at the end (or for Size 0). Raises EReadError with the message
// '<What> "<Name>": <reason>'.
size_t ReadSome(int Fd, void* Buffer, size_t Size, const std::filesystem::path& Name,
                const char* What = "Cannot read file");

// ReadUpTo() reads at the position until Size bytes came or the file ended, and returns
// how many came. Raises EReadError.
size_t ReadUpTo(int Fd, void* Buffer, size_t Size, const std::filesystem::path& Name);

// ReadAt() reads Size bytes at Offset without moving the position. Raises EReadError, also
// when the file ends before them ("the file ends early").
void ReadAt(int Fd, int64_t Offset, void* Buffer, size_t Size, const std::filesystem::path& Name);

// WriteAll() writes Size bytes at the position; WriteAt() at Offset, without moving the
// position. Raise EWriteError (ENOSPC when the system stored nothing and said no reason),
// WriteAll() with the message '<What> "<Name>": <reason>'.
void WriteAll(int Fd, const void* Data, size_t Size, const std::filesystem::path& Name,
              const char* What = "Cannot write file");
void WriteAt(int Fd, int64_t Offset, const void* Data, size_t Size,
             const std::filesystem::path& Name);

// SyncData() forces the file's bytes and size to the storage device (fdatasync), SyncFile()
// its other attributes as well (fsync). After a failed sync the state of the written bytes
// is unknown: the caller must not count on them. Raise EWriteError.
void SyncData(int Fd, const std::filesystem::path& Name);
void SyncFile(int Fd, const std::filesystem::path& Name);

// SyncFolder() forces the entries of Folder (a create, rename or unlink in it) to the
// storage device; an empty path is the current folder. Raises EWriteError naming it.
void SyncFolder(const std::filesystem::path& Folder);

// Truncate() sets the file's size to Size. Raises EWriteError.
void Truncate(int Fd, int64_t Size, const std::filesystem::path& Name);

// StatOf() gives what fstat(2) tells of an open file. Raises EReadError.
struct stat StatOf(int Fd, const std::filesystem::path& Name);

// ---- Locks (flock: held by the open file, dropped when its last descriptor closes) ----

// TryLock() takes a shared or an exclusive lock without waiting; false when another open
// file holds one that conflicts. Raises EFOpenError for other failures.
bool TryLock(int Fd, bool Exclusive, const std::filesystem::path& Name);

// LockWithin() takes the lock, waiting up to Seconds for another holder to let go (0: not
// at all); false when it could not. Raises EFOpenError as TryLock().
bool LockWithin(int Fd, bool Exclusive, double Seconds, const std::filesystem::path& Name);

// Unlock() drops the lock this open file holds; raises nothing.
void Unlock(int Fd);

// ExclusiveHolder() gives the process that holds an exclusive flock on the file of Fd as
// the system lists its locks (/proc/locks), when that process is alive; 0 when there is
// none or it cannot be told.
int64_t ExclusiveHolder(int Fd);

// ---- Names ----

// RealPath() gives FileName with every symbolic link on the way resolved and no "." or
// ".." left, absolute. A last name that does not exist stays as it is; a link that leads
// nowhere (its target missing) gives the path of its target, so that a file created
// there is the file the link names. Raises EFOpenError for a folder on the way that is
// missing or cannot be searched, and for a loop of links.
std::filesystem::path RealPath(const std::filesystem::path& FileName);

// LinkFile() gives the file that From names the second name To (following a symbolic link
// at From). Returns false when To exists or the file system has no hard links (EPERM,
// EOPNOTSUPP, EXDEV, EMLINK); raises EFCreateError naming To for other failures.
bool LinkFile(const std::filesystem::path& From, const std::filesystem::path& To);

// RenameFile() gives the file From the name To, replacing what To named. Raises
// EFCreateError naming To.
void RenameFile(const std::filesystem::path& From, const std::filesystem::path& To);

// RenameIfFree() gives the file From the name To when To is free; false when it is taken.
// Where the file system cannot rename so, a second name and the removal of the first do
// the same. Raises EFCreateError naming To.
bool RenameIfFree(const std::filesystem::path& From, const std::filesystem::path& To);

// ExchangeNames() swaps the files that A and B name, in one step; false where the file
// system cannot (then nothing changed). Raises EFCreateError naming B.
bool ExchangeNames(const std::filesystem::path& A, const std::filesystem::path& B);

// CopyToNewFile() copies the Size bytes of the open file From (named FromName) into a new
// file To (which must not exist; mode 0600), synced. Raises EReadError, or EFCreateError
// and EWriteError naming To; a copy cut short is removed again.
void CopyToNewFile(int From, const std::filesystem::path& FromName, int64_t Size,
                   const std::filesystem::path& To);

// RemoveFile() removes the name FileName; true when it was there. Raises EFCreateError for
// other failures than a missing name.
bool RemoveFile(const std::filesystem::path& FileName);

// ---- Files that the program makes beside another one ----

// What OpenOwnFile() does when the name is free.
enum class TCreate { No, IfMissing, New };

// OpenOwnFile() opens FileName for reading and writing without following a symbolic link
// and without waiting on a FIFO, and returns it only when it is a regular file with one
// name, owned by this process's user or by Owner (the user of the file it belongs to; -1
// for none). OpenRegularFile() opens it for reading only, without following a link or
// waiting, and returns it when it is a regular file, whoever owns it. TCreate::IfMissing creates a missing file, TCreate::New only a new one (the
// name must be free), with mode Mode (less the umask). Returns an unopened TFile when the
// file is missing and not to be created. Raises EFCreateError naming the file: for a link,
// a FIFO, a device, a folder ("not a regular file"), a second name of a file ("a file with
// more than one name"), a file of another user ("owned by another user"), or the system's
// reason.
TFile OpenOwnFile(const std::filesystem::path& FileName, TCreate Create, mode_t Mode = 0600,
                  int64_t Owner = -1);
TFile OpenRegularFile(const std::filesystem::path& FileName);

}  // namespace karometto
