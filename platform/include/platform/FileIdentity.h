// FileIdentity.h: which file a path names at one moment, to notice later that the file was
// replaced (a new inode) or rewritten in place (another size or modification time).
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

  friend bool operator==(const TFileIdentity&, const TFileIdentity&) = default;
};

// IdentityOf() gives the identity of the file FileName names now (following symbolic
// links); a missing file gives {Exists = false}. Raises EFOpenError naming the path and
// the reason when it cannot be told (a folder on the way that cannot be searched).
TFileIdentity IdentityOf(const std::filesystem::path& FileName);

// IdentityOf() gives the identity of an open file. Raises EStreamError.
TFileIdentity IdentityOf(int Descriptor);

}  // namespace karometto
