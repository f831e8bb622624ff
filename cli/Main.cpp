// karometto-cli: the notations of the block lists as filters, and the viewer's data file
// from the command line.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "cli/Commands.h"

namespace karometto::cli {
namespace {

constexpr TOption kNone[] = {{"--help", false}};
constexpr TOption kDumpOptions[] = {{"--help", false}, {"--address", true}};
constexpr TOption kTextOptions[] = {{"--help", false}, {"--option", false}};
constexpr TOption kShowOptions[] = {{"--help", false}, {"--raw", false}, {"--utf8", false}};
constexpr TOption kViewOptions[] = {
    {"--help", false}, {"--raw", false}, {"--utf8", false}, {"--mode", true}};
constexpr TOption kAddOptions[] = {{"--help", false}, {"--comment", true}, {"--at", true}};
constexpr TOption kImportOptions[] = {{"--help", false}, {"--chunk", true}};

constexpr TCommand kCommands[] = {
    {"dump", "[--address N] [INPUT]", "hexadecimal dump of the bytes, 16 to a line", kDumpOptions,
     0, 1, RunDump},
    {"undump", "[INPUT]", "the bytes back from a dump", kNone, 0, 1, RunUndump},
    {"text", "[--option] [INPUT]",
     "binary notation: binary bytes as ~HEX~ (--option: bytes below 0x20 too)", kTextOptions, 0,
     1, RunText},
    {"untext", "[INPUT]", "the bytes back from binary notation", kNone, 0, 1, RunUntext},
    {"dot", "[INPUT]", "dotted text: every binary byte as \".\"", kNone, 0, 1, RunDot},
    {"plain", "[INPUT]", "plain text: binary runs between text as one blank", kNone, 0, 1,
     RunPlain},
    {"ls", "[--raw|--utf8] FILE",
     "index, size and comment of every block, tab-separated, one line each\n"
     "      (in comments \\\\, \\t, \\n and \\r stand for backslash, tab, LF and CR)",
     kShowOptions, 1, 1, RunLs},
    {"cat", "FILE INDEX", "the bytes of one block", kNone, 2, 2, RunCat},
    {"view", "[--raw|--utf8] --mode text|dump|binary|crystal FILE INDEX",
     "a view of a block (INDEX -1: the file image; INDEX = count: all blocks);\n"
     "      as UTF-8 it ends with a line break, raw it is the view's bytes alone",
     kViewOptions, 2, 2, RunView},
    {"add", "[--comment C] [--at INDEX] FILE [INPUT]",
     "add the input as a block (at the end, or before INDEX) and print its index;\n"
     "      FILE is created when missing",
     kAddOptions, 1, 2, RunAdd},
    {"rm", "FILE INDEX", "remove a block", kNone, 2, 2, RunRm},
    {"export", "FILE INDEX OUT", "write the bytes of a block to the file OUT", kNone, 3, 3,
     RunExport},
    {"import", "--chunk N FILE INPUT",
     "add the input cut into blocks of N bytes (N a multiple of 1024, at most 262144;\n"
     "      a block keeps a CR with the next byte and a character whole); INPUT - is\n"
     "      standard input",
     kImportOptions, 2, 2, RunImport},
};

void PrintHelp() {
  std::string text =
      "Usage: karometto-cli COMMAND [OPTIONS] [ARGUMENTS]\n"
      "\n"
      "Filters (INPUT is a file, or standard input when absent or \"-\"; output goes to\n"
      "standard output):\n";
  auto line = [&](const TCommand& c) {
    text += "  " + std::string(c.Name) + " " + c.Synopsis + "\n      " + c.Summary + "\n";
  };
  for (int i = 0; i < 6; ++i) line(kCommands[i]);
  text +=
      "\n"
      "Data files (the viewer's list image, \"Ormel.dat\"); edits replace the file safely:\n";
  for (size_t i = 6; i < std::size(kCommands); ++i) line(kCommands[i]);
  text +=
      "\n"
      "Comments and views go out as UTF-8 when standard output is a terminal and as the\n"
      "bytes of the code page otherwise; --utf8 and --raw force either. The filters\n"
      "always write bytes. The code page is 932 (Shift-JIS) unless KAROMETTO_CODEPAGE says\n"
      "otherwise.\n"
      "Exit status: 0 success, 1 bad input or a file error (one line on standard error),\n"
      "2 bad usage.\n";
  std::fputs(text.c_str(), stdout);
}

[[noreturn]] void UsageError(const std::string& Message) {
  std::fprintf(stderr, "karometto-cli: %s\nTry 'karometto-cli --help'.\n", Message.c_str());
  std::exit(2);
}

int Run(int argc, char** argv) {
  if (argc < 2) UsageError("no command given");
  const std::string name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") {
    PrintHelp();
    return 0;
  }
  const TCommand* command = nullptr;
  for (const TCommand& c : kCommands)
    if (name == c.Name) command = &c;
  if (command == nullptr) UsageError("unknown command \"" + name + "\"");
  TArguments args;
  try {
    args = ParseArguments(std::span<char* const>(argv + 2, static_cast<size_t>(argc - 2)),
                          command->Options);
    if (args.Has("--help")) {
      std::printf("Usage: karometto-cli %s %s\n  %s\n", command->Name, command->Synopsis,
                  command->Summary);
      return 0;
    }
    if (args.Positionals.size() < command->MinPositionals)
      throw EUsage("too few arguments");
    if (args.Positionals.size() > command->MaxPositionals)
      throw EUsage("too many arguments");
    TOutput out;
    command->Run(args, out);
    out.Flush();
  } catch (const EUsage& e) {
    std::fprintf(stderr, "karometto-cli %s: %s\nUsage: karometto-cli %s %s\n", command->Name,
                 e.what(), command->Name, command->Synopsis);
    return 2;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "karometto-cli %s: out of memory\n", command->Name);
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "karometto-cli %s: %s\n", command->Name, e.what());
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace karometto::cli

int main(int argc, char** argv) { return karometto::cli::Run(argc, argv); }
