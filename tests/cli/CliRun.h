// CliRun.h: runs karometto-cli as a user would, with arguments and standard input, and
// gives back what it wrote and its exit status.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/TempDir.h"

extern char** environ;

namespace karometto::testing {

struct TCliResult {
  int Status = -1;  // the exit status, or -1 when the tool did not exit normally
  std::string Out;
  std::string Err;
};

namespace cli_run {

// Start() starts the tool with Args and the given file actions and attributes.
inline pid_t Start(const std::vector<std::string>& Args, const posix_spawn_file_actions_t* Actions,
                   const posix_spawnattr_t* Attributes) {
  std::vector<std::string> all{KAROMETTO_CLI_PATH};
  all.insert(all.end(), Args.begin(), Args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, KAROMETTO_CLI_PATH, Actions, Attributes, argv.data(), environ) != 0)
    return -1;
  return pid;
}

// OutputsTo() sends the tool's standard output and error to files in Dir.
inline void OutputsTo(posix_spawn_file_actions_t* Actions, const std::filesystem::path& Dir) {
  posix_spawn_file_actions_addopen(Actions, 1, (Dir / "cli-stdout").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(Actions, 2, (Dir / "cli-stderr").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
}

// Finish() waits for the tool and collects what it wrote to the files in Dir.
inline TCliResult Finish(pid_t Pid, const std::filesystem::path& Dir) {
  if (Pid < 0) throw std::runtime_error("cannot start " KAROMETTO_CLI_PATH);
  int status = 0;
  while (waitpid(Pid, &status, 0) < 0 && errno == EINTR) {
  }
  TCliResult result;
  result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.Out = ReadFile(Dir / "cli-stdout");
  result.Err = ReadFile(Dir / "cli-stderr");
  return result;
}

}  // namespace cli_run

// RunCli() runs the tool with Args; Input is its standard input. Output goes through files
// in Dir (so large outputs never block on a pipe).
inline TCliResult RunCli(const std::filesystem::path& Dir, const std::vector<std::string>& Args,
                         const std::string& Input = {}) {
  const auto in = Dir / "cli-stdin";
  WriteFile(in, Input);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  cli_run::OutputsTo(&actions, Dir);
  const pid_t pid = cli_run::Start(Args, &actions, nullptr);
  posix_spawn_file_actions_destroy(&actions);
  return cli_run::Finish(pid, Dir);
}

// RunCliPiped() is RunCli() with a pipe for standard input: the tool cannot seek it and
// reads it in whatever pieces the pipe gives. Input goes in with writes of at most
// WriteSize bytes while the tool runs; its output still goes through files in Dir, so
// neither side waits for the other. A tool that stops reading early ends the writing.
inline TCliResult RunCliPiped(const std::filesystem::path& Dir,
                              const std::vector<std::string>& Args, const std::string& Input,
                              size_t WriteSize = 65536) {
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], 0);
  cli_run::OutputsTo(&actions, Dir);
  // This process ignores SIGPIPE while it writes (a write to a closed pipe then fails with
  // EPIPE instead); the tool gets the default action back.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &pipeSignal);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  struct sigaction ignore = {}, previous = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &previous);
  const pid_t pid = cli_run::Start(Args, &actions, &attributes);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(pipeEnds[0]);
  bool written = pid >= 0;
  for (size_t at = 0; written && at < Input.size();) {
    const ssize_t put =
        ::write(pipeEnds[1], Input.data() + at, std::min(WriteSize, Input.size() - at));
    if (put > 0)
      at += static_cast<size_t>(put);
    else if (put < 0 && errno != EINTR)
      written = false;  // EPIPE: the tool is gone or closed its input
  }
  ::close(pipeEnds[1]);
  sigaction(SIGPIPE, &previous, nullptr);
  return cli_run::Finish(pid, Dir);
}

}  // namespace karometto::testing
