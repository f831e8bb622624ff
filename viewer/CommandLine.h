// CommandLine.h: the viewer's own options, read before the application starts, so that
// --help and --version answer on a terminal without a display.
#pragma once

#include <filesystem>
#include <string>

namespace karometto {

// What the command line asks of the viewer.
struct TViewerArguments {
  // The data file that --data-file names; empty for the usual place (DataFilePlace.h).
  std::filesystem::path DataFile;
  // When set, the program writes Output (to standard output for status 0, else to
  // standard error) and ends with Status instead of opening its window.
  bool Exit = false;
  int Status = 0;
  std::string Output;
};

// ParseViewerArguments() reads the viewer's options out of Argv and removes them, leaving
// the rest (Qt's own options, -platform, -style, ...) for the application:
//   -f FILE, --data-file FILE, --data-file=FILE   keep the list in FILE
//   -h, --help                                    the help (Exit, status 0)
//   -V, --version                                 the version (Exit, status 0)
// An option without its value, or given twice, is a usage error (Exit, status 2).
TViewerArguments ParseViewerArguments(int& Argc, char** Argv);

}  // namespace karometto
