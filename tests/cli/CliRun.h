// CliRun.h: runs karometto-cli as a user would, with arguments and standard input, and
// gives back what it wrote and its exit status.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace karometto::testing {

struct TCliResult {
  int Status = -1;  // the exit status, or -1 when the tool did not exit normally
  std::string Out;
  std::string Err;
};

inline std::string ReadWholeFile(const std::filesystem::path& Path) {
  std::ifstream in(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteWholeFile(const std::filesystem::path& Path, const std::string& Bytes) {
  std::ofstream out(Path, std::ios::binary | std::ios::trunc);
  out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
}

// RunCli() runs the tool with Args; Input is its standard input. Output goes through files
// in Dir (so large outputs never block on a pipe).
inline TCliResult RunCli(const std::filesystem::path& Dir, const std::vector<std::string>& Args,
                         const std::string& Input = {}) {
  const auto in = Dir / "cli-stdin", out = Dir / "cli-stdout", err = Dir / "cli-stderr";
  WriteWholeFile(in, Input);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> all{KAROMETTO_CLI_PATH};
  all.insert(all.end(), Args.begin(), Args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int error = posix_spawn(&pid, KAROMETTO_CLI_PATH, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("cannot start " KAROMETTO_CLI_PATH);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  TCliResult result;
  result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.Out = ReadWholeFile(out);
  result.Err = ReadWholeFile(err);
  return result;
}

}  // namespace karometto::testing
