/*
 * Takes a snapshot of a file's device, inode, size and modification time, by name or by
 * descriptor, and compares two snapshots. FromStat() leaves the checksum fields alone, so
 * SameContent() needs them filled in on both sides.
 */
#include "platform/FileIdentity.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/Exceptions.h"

namespace karometto {
namespace {

int64_t Nanoseconds(const struct timespec& Time) {
  // Widened before the multiplication: 2 s and 5 ns give 2000000005.
  return static_cast<int64_t>(Time.tv_sec) * 1000000000 + Time.tv_nsec;
}

TFileIdentity FromStat(const struct stat& Info) {
  TFileIdentity identity;
  identity.Exists = true;
  identity.Device = static_cast<uint64_t>(Info.st_dev);
  identity.Inode = static_cast<uint64_t>(Info.st_ino);
  identity.Size = static_cast<int64_t>(Info.st_size);
  identity.ModifiedNs = Nanoseconds(Info.st_mtim);
  return identity;
}

}  // namespace

bool SameFile(const TFileIdentity& A, const TFileIdentity& B) {
  // Two missing files count as the same; a missing and an existing one do not.
  if (!A.Exists || !B.Exists) return A.Exists == B.Exists;
  return A.Device == B.Device && A.Inode == B.Inode && A.Size == B.Size &&
         A.ModifiedNs == B.ModifiedNs;
}

bool SameContent(const TFileIdentity& A, const TFileIdentity& B) {
  if (!A.Exists || !B.Exists) return A.Exists == B.Exists;
  // Equal sizes with a checksum unknown on either side give false.
  return A.Size == B.Size && A.CrcKnown && B.CrcKnown && A.Crc == B.Crc;
}

TFileIdentity IdentityOf(const std::filesystem::path& FileName) {
  struct stat info {};
  if (::stat(FileName.c_str(), &info) == 0) return FromStat(info);
  // A missing name is an answer here, not an error.
  if (errno == ENOENT) return {};
  throw EFOpenError("Cannot open file", FileName, errno);
}

TFileIdentity IdentityOf(int Descriptor) {
  struct stat info {};
  if (::fstat(Descriptor, &info) != 0)
    throw EStreamError(std::string("Cannot read the state of an open file: ") +
                       std::strerror(errno));
  return FromStat(info);
}

}  // namespace karometto
