// FileIdentity.h: which file a path names at one moment, to notice later that the file was
// replaced (a new inode) or rewritten in place (another size or modification time), and,
// where its bytes were read or written whole, what it holds (their CRC-32C).
#pragma once

#include <cstdint>
#include <filesystem>

namespace karometto {

struct TFileIdentity {
  bool Exists = false;   // the other fields are 0 for a missing file
  uint64_t Device = 0;
  uint64_t Inode = 0;
  int64_t Size = 0;
  int64_t ModifiedNs = 0;  // modification time in nanoseconds since 1970
  bool CrcKnown = false;   // Crc holds the CRC-32C of the file's Size bytes
  uint32_t Crc = 0;
};

// SameFile() tells whether two identities were taken of one file left as it was: the same
// device and inode, size and modification time. A rewrite within one tick of the file system's clock
// that keeps the size is not seen; SameContent() sees it where the CRCs are known.
bool SameFile(const TFileIdentity& A, const TFileIdentity& B);

// SameContent() tells whether two identities name the same bytes: both missing, or both
// there with the same size and known, equal CRCs (wherever the files lie).
bool SameContent(const TFileIdentity& A, const TFileIdentity& B);

// IdentityOf() gives the identity of the file FileName names now (following symbolic
// links), its CRC unknown; a missing file gives {Exists = false}. Raises EFOpenError naming
// the path and the reason when it cannot be told (a folder on the way that cannot be
// searched).
TFileIdentity IdentityOf(const std::filesystem::path& FileName);

// IdentityOf() gives the identity of an open file. Raises EStreamError.
TFileIdentity IdentityOf(int Descriptor);

}  // namespace karometto
