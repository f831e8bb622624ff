#include "platform/FileIdentity.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/Exceptions.h"

namespace karometto {
namespace {

TFileIdentity FromStat(const struct stat& Info) {
  return {true, static_cast<uint64_t>(Info.st_dev), static_cast<uint64_t>(Info.st_ino),
          static_cast<int64_t>(Info.st_size),
          static_cast<int64_t>(Info.st_mtim.tv_sec) * 1000000000 + Info.st_mtim.tv_nsec};
}

}  // namespace

TFileIdentity IdentityOf(const std::filesystem::path& FileName) {
  struct stat info {};
  if (::stat(FileName.c_str(), &info) == 0) return FromStat(info);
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
