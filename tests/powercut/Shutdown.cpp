// karometto-fs-shutdown FOLDER: stops the ext4 file system that holds FOLDER at once, as a
// power cut would: nothing that is not on disk yet reaches it, not even its own journal
// (EXT4_IOC_SHUTDOWN with EXT4_GOING_FLAGS_NOLOGFLUSH).
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr unsigned long kShutdown = _IOR('X', 125, uint32_t);  // EXT4_IOC_SHUTDOWN
constexpr uint32_t kNoLogFlush = 2;                             // EXT4_GOING_FLAGS_NOLOGFLUSH

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const int fd = ::open(argv[1], O_RDONLY | O_DIRECTORY);
  uint32_t flags = kNoLogFlush;
  if (fd < 0 || ::ioctl(fd, kShutdown, &flags) != 0) {
    std::fprintf(stderr, "%s: cannot shut down the file system of %s: %s\n", argv[0], argv[1], std::strerror(errno));
    return 1;
  }
  ::close(fd);
  return 0;
}
