/*
 * Takes the viewer's own options out of Argv in one pass and closes the gaps, so that the
 * application sees only what is left. The help, the version and a usage error return at once with
 * Exit set, leaving Argc unchanged; the caller is then meant to print Output and end.
 */
#include "CommandLine.h"

#include <string_view>

#ifndef KAROMETTO_VERSION
#define KAROMETTO_VERSION "unknown"
#endif

namespace karometto {
namespace {

constexpr char kHelp[] =
    "Usage: karometto [--data-file FILE] [QT OPTION]...\n"
    "  or:  karometto --help | --version\n"
    "The window of karometto's block list: byte blocks with a comment each, shown as binary\n"
    "notation, dump, dotted and plain text, and kept in the data file \"Ormel.dat\".\n"
    "\n"
    "  -f, --data-file=FILE  keep the list in FILE instead of Ormel.dat in its usual place\n"
    "  -h, --help            show this help and exit\n"
    "  -V, --version         show the version and exit\n"
    "\n"
    "Ormel.dat lies beside the program when it runs from its build folder, or when an\n"
    "Ormel.dat is already there (a copy carried with the program); else in the user's data\n"
    "folder, ~/.local/share/karometto/. Qt's options (-platform, -style, ...) are passed on.\n";

TViewerArguments Usage(const std::string& Problem) {
  TViewerArguments arguments;
  arguments.Exit = true;
  arguments.Status = 2;
  arguments.Output = "karometto: " + Problem + "\nTry 'karometto --help'.\n";
  return arguments;
}

}  // namespace

TViewerArguments ParseViewerArguments(int& Argc, char** Argv) {
  TViewerArguments arguments;
  bool dataFileGiven = false;
  // Starts at 1 because the program's name stays. It never passes i, so writing to Argv[kept]
  // cannot overwrite an argument still to be read.
  int kept = 1;
  for (int i = 1; i < Argc; ++i) {
    const std::string_view argument = Argv[i];
    // The "--" is itself passed on, and a --data-file after it is not read here.
    if (argument == "--") {
      // The rest is Qt's.
      while (i < Argc) Argv[kept++] = Argv[i++];
      break;
    }
    if (argument == "-h" || argument == "--help") {
      arguments.Exit = true;
      arguments.Output = kHelp;
      return arguments;
    }
    if (argument == "-V" || argument == "--version") {
      arguments.Exit = true;
      arguments.Output = "karometto " KAROMETTO_VERSION "\n";
      return arguments;
    }
    std::string_view value;
    if (argument == "-f" || argument == "--data-file") {
      if (i + 1 == Argc) return Usage(std::string(argument) + " needs a file name");
      value = Argv[++i];
    } else if (argument.starts_with("--data-file=")) {
      // 12 is the length of "--data-file=". Nothing after it leaves an empty value, refused below.
      value = argument.substr(12);
    } else {
      Argv[kept++] = Argv[i];
      continue;
    }
    if (dataFileGiven) return Usage("--data-file given twice");
    if (value.empty()) return Usage("--data-file needs a file name");
    dataFileGiven = true;
    arguments.DataFile = std::string(value);
  }
  // With "karometto -f a.dat -style x", Argc goes from 5 to 3 and Argv keeps the name, "-style"
  // and "x". The null after the last argument is what readers of Argv expect.
  Argc = kept;
  Argv[Argc] = nullptr;
  return arguments;
}

}  // namespace karometto
