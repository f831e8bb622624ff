// cpu_time: runs a command with its standard output to /dev/null and prints the processor
// time, user and system, that it and the children it waited for took, in nanoseconds.
// On a shared machine this is fairer than the wall time, which counts the time that other
// processes held the processor. Exits with the command's status when that is not 0.
//   cpu_time COMMAND [ARGUMENT...]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: cpu_time COMMAND [ARGUMENT...]\n");
    return 2;
  }
  const pid_t pid = fork();
  if (pid < 0) return 1;
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null < 0 || dup2(null, 1) < 0) _exit(127);
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return 1;
  const auto nanoseconds = [](const timeval& t) { return t.tv_sec * 1000000000LL + t.tv_usec * 1000LL; };
  std::printf("%lld\n", nanoseconds(usage.ru_utime) + nanoseconds(usage.ru_stime));
  if (!WIFEXITED(status)) return 1;
  return WEXITSTATUS(status);
}
