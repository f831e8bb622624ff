// HelperCommandLine.h: the command line that the metafile converters karometto-emf2svg and
// karometto-wmf2svg share: "[--] FILE" or "--help". Header only and plain C++, so that each
// converter links nothing more for it.
#pragma once

#include <cstdio>
#include <cstring>

namespace karometto::helpers {

// THelperUsage describes one converter for its help text and its usage errors.
struct THelperUsage {
  const char* Program;      // "karometto-wmf2svg"
  const char* Operand;      // "WMF-FILE"
  const char* Description;  // whole lines, each ending in "\n"
};

namespace detail {

inline void PrintUsageError(const THelperUsage& Usage, const char* Problem, const char* Argument) {
  std::fprintf(stderr, "%s: %s%s\nTry '%s --help'.\n", Usage.Program, Problem, Argument,
               Usage.Program);
}

}  // namespace detail

// ReadFileArgument() reads the converter's arguments (argv[1] to argv[Argc - 1]). For "-h" or
// "--help" it prints the usage on standard output and sets ExitCode to 0; for anything other
// than one file, after an optional "--", it says why on standard error and sets ExitCode to 2.
// Returns the file, or nullptr after either answer.
inline const char* ReadFileArgument(int Argc, char** Argv, const THelperUsage& Usage, int& ExitCode) {
  const char* file = nullptr;
  bool optionsEnded = false;
  for (int i = 1; i < Argc; ++i) {
    const char* argument = Argv[i];
    const bool isOption = !optionsEnded && argument[0] == '-' && argument[1] != '\0';
    if (isOption && std::strcmp(argument, "--") == 0) {
      optionsEnded = true;
    } else if (isOption && (std::strcmp(argument, "-h") == 0 || std::strcmp(argument, "--help") == 0)) {
      std::printf(
          "Usage: %s [--] %s\n"
          "%s"
          "\n"
          "  -h, --help  show this text and exit\n"
          "\n"
          "Exit status: 0 converted; 1 the file cannot be converted (the reason is one line on\n"
          "standard error); 2 bad usage.\n",
          Usage.Program, Usage.Operand, Usage.Description);
      ExitCode = std::fflush(stdout) == 0 ? 0 : 1;
      return nullptr;
    } else if (isOption) {
      detail::PrintUsageError(Usage, "unknown option ", argument);
      ExitCode = 2;
      return nullptr;
    } else if (file != nullptr) {
      detail::PrintUsageError(Usage, "one file only, not also ", argument);
      ExitCode = 2;
      return nullptr;
    } else {
      file = argument;
    }
  }
  if (file == nullptr) {
    detail::PrintUsageError(Usage, "missing ", Usage.Operand);
    ExitCode = 2;
  }
  return file;
}

}  // namespace karometto::helpers
