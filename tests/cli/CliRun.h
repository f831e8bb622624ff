// CliRun.h: runs karometto-cli as a user would, with arguments and standard input, and
// gives back what it wrote and its exit status.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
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

// Environment() is this process's environment with Changes applied: "NAME=value" sets a
// variable, "NAME" removes it.
inline std::vector<std::string> Environment(const std::vector<std::string>& Changes) {
  std::vector<std::string> all;
  auto nameOf = [](const std::string& Entry) { return Entry.substr(0, Entry.find('=')); };
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (std::none_of(Changes.begin(), Changes.end(),
                     [&](const std::string& c) { return nameOf(c) == nameOf(entry); }))
      all.push_back(entry);
  }
  for (const std::string& c : Changes)
    if (c.find('=') != std::string::npos) all.push_back(c);
  return all;
}

// Start() starts the tool with Args, the environment changed by Changes, and the given
// file actions and attributes.
inline pid_t Start(const std::vector<std::string>& Args, const posix_spawn_file_actions_t* Actions,
                   const posix_spawnattr_t* Attributes, const std::vector<std::string>& Changes = {}) {
  std::vector<std::string> all{KAROMETTO_CLI_PATH};
  all.insert(all.end(), Args.begin(), Args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = Environment(Changes);
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, KAROMETTO_CLI_PATH, Actions, Attributes, argv.data(), envp.data()) != 0)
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
// in Dir (so large outputs never block on a pipe). Environment changes the environment
// that the tool gets ("NAME=value", or "NAME" to remove it).
inline TCliResult RunCli(const std::filesystem::path& Dir, const std::vector<std::string>& Args,
                         const std::string& Input = {},
                         const std::vector<std::string>& Environment = {}) {
  const auto in = Dir / "cli-stdin";
  WriteFile(in, Input);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  cli_run::OutputsTo(&actions, Dir);
  const pid_t pid = cli_run::Start(Args, &actions, nullptr, Environment);
  posix_spawn_file_actions_destroy(&actions);
  return cli_run::Finish(pid, Dir);
}

// RunCliInto() runs the tool with its standard output opened on Output (say, /dev/full);
// TCliResult::Out is then empty.
inline TCliResult RunCliInto(const std::filesystem::path& Dir, const std::vector<std::string>& Args,
                             const std::filesystem::path& Output) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  cli_run::OutputsTo(&actions, Dir);
  posix_spawn_file_actions_addopen(&actions, 1, Output.c_str(), O_WRONLY, 0);
  const pid_t pid = cli_run::Start(Args, &actions, nullptr);
  posix_spawn_file_actions_destroy(&actions);
  TCliResult result = cli_run::Finish(pid, Dir);
  result.Out.clear();
  return result;
}

// RunCliOnTerminal() runs the tool with its standard output on a terminal (a pseudo
// terminal that passes the bytes on as they are), in the environment changed by
// Environment, and gives back what it wrote there.
inline TCliResult RunCliOnTerminal(const std::filesystem::path& Dir,
                                   const std::vector<std::string>& Args,
                                   const std::vector<std::string>& Environment) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
    throw std::runtime_error("cannot make a pseudo terminal");
  const std::string slaveName = ptsname(master);
  const int slave = ::open(slaveName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios raw{};
  tcgetattr(slave, &raw);
  cfmakeraw(&raw);
  tcsetattr(slave, TCSANOW, &raw);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  cli_run::OutputsTo(&actions, Dir);
  posix_spawn_file_actions_adddup2(&actions, slave, 1);
  const pid_t pid = cli_run::Start(Args, &actions, nullptr, Environment);
  posix_spawn_file_actions_destroy(&actions);
  ::close(slave);
  // The terminal's end gives EIO once the tool has closed its side.
  std::string shown;
  char piece[4096];
  for (;;) {
    const ssize_t got = ::read(master, piece, sizeof piece);
    if (got > 0) {
      shown.append(piece, static_cast<size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  ::close(master);
  TCliResult result = cli_run::Finish(pid, Dir);
  result.Out = shown;
  return result;
}

// RunCliPiped() is RunCli() with a pipe for standard input: the tool cannot seek it and
// reads it in whatever pieces the pipe gives. Input goes in with writes of at most
// WriteSize bytes while the tool runs; its output still goes through files in Dir, so
// neither side waits for the other. A tool that stops reading early ends the writing.
// Environment changes the tool's environment as for RunCli().
inline TCliResult RunCliPiped(const std::filesystem::path& Dir,
                              const std::vector<std::string>& Args, const std::string& Input,
                              size_t WriteSize = 65536,
                              const std::vector<std::string>& Environment = {}) {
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
  const pid_t pid = cli_run::Start(Args, &actions, &attributes, Environment);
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
