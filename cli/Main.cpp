// karometto-cli: the notations of the block lists as filters, and the viewer's data file
// from the command line.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <span>
#include <string>
#include <string_view>

#include "cli/Commands.h"
#include "cli/DataFileAccess.h"
#include "cli/Terminal.h"
#include "platform/CodePageText.h"
#include "platform/Kernels.h"

#ifndef KAROMETTO_VERSION
// A build that sets its own version must define it as a string literal, since Version() joins it
// to the texts around it by placing them side by side.
#define KAROMETTO_VERSION "unknown"
#endif

namespace karometto::cli {
namespace {

// These four are copied into the option tables below, so one change here reaches the help of every
// command that lists them.
constexpr TOption kSkip = {"--skip", 's', "N", "start at byte N of the input"};
constexpr TOption kLength = {"--length", 'n', "N", "read at most N bytes from there"};
constexpr TOption kRaw = {"--raw", 'r', nullptr, "comments and views as the code page's bytes"};
constexpr TOption kUtf8 = {"--utf8", 'u', nullptr, "comments and views as UTF-8"};

// Shared by untext, dot and plain; text has a table of its own because it alone of the filters
// takes --list-form.
constexpr TOption kFilterOptions[] = {kSkip, kLength};
constexpr TOption kUndumpOptions[] = {
    {"--from", 'f', "FORMAT",
     "the dump's format: karometto (this tool's, the default), xxd, hexdump (or hd: the\n"
     "dump of hexdump -C), od (od -t x1), od-x (od -A x -t x1z), hex (hexadecimal pairs,\n"
     "as xxd -p writes them; or xxd-p), or auto: told from the first lines"},
    {"--seek", 'S', nullptr,
     "place the bytes by their addresses: a gap between lines is filled with zero bytes"},
    {"--verbose", 'v', nullptr, "with --from auto, say which format was taken"},
    kSkip, kLength};
constexpr TOption kDumpOptions[] = {
    {"--address", 'a', "N", "the address of the first byte shown (default: the skip, or 0)"},
    kSkip, kLength};
// The further lines of a help text carry no indent of their own: AppendOptions() puts it in after
// each line break. kViewOptions spells out its own --list-form, as its help there differs.
constexpr TOption kListForm = {
    "--list-form", 'l', nullptr,
    "the lists' own form (DataToText): input without a binary byte as it is, \"~\" not\n"
    "doubled, even where untext then reads other bytes"};
constexpr TOption kTextOptions[] = {
    {"--option", 'o', nullptr, "spell out the bytes below 0x20 as well (TAB, LF, CR, ...)"},
    kListForm, kSkip, kLength};
constexpr TOption kLsOptions[] = {
    {"--format", 'f', "FORMAT",
     "csv or json: a header line (CSV) or an array of objects (JSON) with the index,\n"
     "size and comment of each block, in UTF-8 (CSV with --raw: the code page's bytes)"},
    {"--data", 'd', "FORM",
     "with --format, also each block's bytes: notation (binary notation that untext\n"
     "reads back), hex (hexadecimal pairs) or base64"},
    kRaw, kUtf8};
constexpr TOption kViewOptions[] = {
    {"--mode", 'm', "MODE", "text, dump, binary (or dot) or crystal (or plain)"},
    {"--list-form", 'l', nullptr,
     "with --mode text, the list's own text view, which may not read back"},
    kRaw, kUtf8};
constexpr TOption kAddOptions[] = {
    {"--comment", 'c', "TEXT", "the block's comment (default: none)"},
    {"--at", 'a', "INDEX", "put the block before block INDEX (default: at the end)"},
    kWaitOption};
// Also the table of comment and mv, so an option added here for rm would be accepted and shown for
// those two as well.
constexpr TOption kRmOptions[] = {kWaitOption};
constexpr TOption kImportOptions[] = {
    {"--chunk", 'c', "N", "the length of the blocks: a multiple of 1024, at most 262144"},
    kWaitOption};
constexpr TOption kDiffOptions[] = {
    {"--dump", 'd', nullptr,
     "write the dump lines that differ instead, A's and B's side by side"},
    kRaw, kUtf8};
constexpr TOption kFindOptions[] = {
    {"--count", 'c', nullptr, "write the number of matches instead"},
    {"--first", 'f', nullptr, "stop at the first match"},
    {"--comment", 'C', nullptr, "search the comments instead of the blocks"}};

// MainHelp() puts its second heading before entry 6, which is ls, and CommandHelp() adds the note
// on INPUT to entries 0 to 5. A new filter must therefore go in before ls, and this number must
// grow with it.
constexpr size_t kFilters = 6;  // the first commands below

// The two numbers before each function are the fewest and the most positional arguments that Run()
// lets through: diff takes 3 or 4, since FILE2 may be left out. A true after the function is
// handed to ParseArguments() as Indexes. The last number, given for diff alone, is the status for
// trouble, because its status 1 already means that the blocks differ. Summaries start in lower
// case, which CommandHelp() changes for its own use, and end without a line break.
constexpr TCommand kCommands[] = {
    {"dump", "[OPTION]... [INPUT]", "hexadecimal dump of the bytes, 16 to a line", kDumpOptions,
     0, 1, RunDump},
    {"undump", "[OPTION]... [INPUT]",
     "the bytes back from a dump (lines ending in CR LF or LF), each line at the address\n"
     "where the line before ended; a line that is not, or is no line of the dump's\n"
     "format, stops it with status 1, the bytes before it written",
     kUndumpOptions, 0, 1, RunUndump},
    {"text", "[OPTION]... [INPUT]",
     "binary notation: binary bytes as ~HEX~, and \"~\" as \"~~\" wherever untext would\n"
     "otherwise read other bytes, so that untext gives the very input back",
     kTextOptions, 0, 1, RunText},
    {"untext", "[OPTION]... [INPUT]",
     "the bytes back from binary notation; input that is no notation comes back as it is,\n"
     "notation cut short inside a ~HEX~ run ends with status 1, the bytes before written",
     kFilterOptions, 0, 1, RunUntext},
    {"dot", "[OPTION]... [INPUT]", "dotted text: every binary byte as \".\"", kFilterOptions,
     0, 1, RunDot},
    {"plain", "[OPTION]... [INPUT]", "plain text: binary runs between text as one blank",
     kFilterOptions, 0, 1, RunPlain},
    {"ls", "[OPTION]... FILE",
     "index, size and comment of every block, tab-separated, one line each\n"
     "(in comments \\\\, \\t, \\n and \\r stand for backslash, tab, LF and CR), or a table\n"
     "for other programs in CSV or JSON",
     kLsOptions, 1, 1, RunLs},
    {"cat", "FILE INDEX", "the bytes of one block", {}, 2, 2, RunCat, true},
    {"view", "--mode MODE [OPTION]... FILE INDEX",
     "a view of a block (INDEX -1: the file image; INDEX = count: all blocks); in the\n"
     "locale's characters it ends with a line break, raw it is the view's bytes alone",
     kViewOptions, 2, 2, RunView, true},
    {"find", "[OPTION]... FILE PATTERN",
     "INDEX TAB OFFSET of every match of PATTERN (binary notation: ~89504E47~, text, or\n"
     "both) in the blocks; matches do not overlap and never start on the second byte of a\n"
     "double-byte character",
     kFindOptions, 2, 2, RunFind},
    {"add", "[OPTION]... FILE [INPUT]",
     "add the input as a block and print its index; FILE is created when missing",
     kAddOptions, 1, 2, RunAdd},
    {"rm", "[OPTION]... FILE INDEX", "remove a block", kRmOptions, 2, 2, RunRm, true},
    {"export", "FILE INDEX OUT",
     "write the bytes of a block to the file OUT, or to standard output when OUT is \"-\"",
     {}, 3, 3, RunExport, true},
    {"import", "--chunk N [OPTION]... FILE INPUT",
     "add the input cut into blocks of N bytes, block k commented \"k\"; a block keeps a\n"
     "CR with the next byte and a character whole; INPUT - is standard input",
     kImportOptions, 2, 2, RunImport},
    {"comment", "[OPTION]... FILE INDEX TEXT",
     "make TEXT the comment of block INDEX (\"\" for none)", kRmOptions, 3, 3, RunComment, true},
    {"mv", "[OPTION]... FILE FROM TO",
     "move block FROM to index TO; the blocks between move by one", kRmOptions, 3, 3, RunMove,
     true},
    {"diff", "[OPTION]... FILE A [FILE2] B",
     "compare block A with block B (of FILE2 when given): OFFSET TAB LENGTH for every\n"
     "stretch of bytes that differ, then OFFSET TAB LENGTH TAB A (or B) for the bytes that\n"
     "only the longer block has; status 0 when they are equal, 1 when they differ, 2 on\n"
     "trouble, as cmp",
     kDiffOptions, 3, 4, RunDiff, true, 2},
};

// Only MainHelp() shows these notes. CommandHelp() has a shorter wording of the first paragraph
// for the filters, so a change to how INPUT or N is read belongs in both places.
const char* const kNotes =
    "INPUT is a file, or standard input when absent or \"-\"; so is FILE \"-\" for the\n"
    "commands that only read a data file (ls, cat, view, export, find, diff). Output goes\n"
    "to standard output. N is decimal, or hexadecimal after 0x, and may end in K (1024),\n"
    "M, G, T, ... or KB (1000), MB, GB, ..., as head -c takes it. Every command takes -h,\n"
    "--help.\n"
    "\n"
    "Comments and views go out in the locale's character set, into a pipe as on a\n"
    "terminal: as UTF-8 under a UTF-8 locale, through iconv under another (EUC-JP, say);\n"
    "-r, --raw writes the code page's bytes instead, as the C locale does, and -u, --utf8\n"
    "UTF-8. The filters always write bytes. Text given on the command line (--comment,\n"
    "TEXT, PATTERN) is taken in the locale's character set, as UTF-8 under the C locale.\n"
    "\n"
    "Exit status: 0 on success, 1 for bad input or a file error (one line on standard\n"
    "error), 2 for bad usage; diff: 0 when the blocks are equal, 1 when they differ, 2 on\n"
    "trouble.\n"
    "\n"
    "Environment:\n"
    "  KAROMETTO_CODEPAGE  the code page of the bytes: 932 (Shift-JIS, the default), 936,\n"
    "                      949, 950, or a single-byte one such as 1252; one that the\n"
    "                      system cannot convert is refused (status 2)\n"
    "  KAROMETTO_KERNELS   the processor instructions of the inner loops: portable, sse2,\n"
    "                      avx2 or best (the default); one that is unknown or that the\n"
    "                      processor lacks is refused (status 2); --version names the\n"
    "                      paths in use\n"
    "  LC_ALL              the locale (else LC_CTYPE, else LANG), whose character set\n"
    "                      comments and views are shown in\n"
    "  TMPDIR              where the unnamed temporary files go (default /tmp)\n";

// Summary lines continue with the same indent.
std::string Indented(const char* Summary, const std::string& Indent) {
  std::string out = Indent;
  for (const char* c = Summary; *c != '\0'; ++c) {
    out += *c;
    // The indent follows every line break, even a last one, so a Summary that ended in a line
    // break would leave a line of blanks behind it.
    if (*c == '\n') out += Indent;
  }
  return out + "\n";
}

// An option's help follows its names; its further lines start under its first.
void AppendOptions(std::string& Text, std::span<const TOption> Options, const char* Indent) {
  for (const TOption& option : Options) {
    // A null Help keeps an option out of the listing.
    if (option.Help == nullptr) continue;
    std::string name = std::string("-") + option.Short + ", " + option.Name;
    if (option.Value != nullptr) name += std::string("=") + option.Value;
    // The name is padded to 22 columns, or by two blanks when it is longer than 20. "-s, --skip=N"
    // has 12 characters and gets 10 blanks; a name of 25 characters would get 2, and its help
    // would start further right than that of its neighbours.
    name.resize(std::max<size_t>(name.size() + 2, 22), ' ');
    // Every line of the help is first indented by the width of Indent and the padded name
    // together, 8 + 22 = 30 blanks in the main help and 2 + 22 = 24 in a command's own. The next
    // statement then cuts that indent off the first line, where the name itself stands.
    const std::string help = Indented(option.Help, std::string(std::strlen(Indent) + name.size(), ' '));
    Text += Indent + name + help.substr(std::strlen(Indent) + name.size());
  }
}

std::string MainHelp() {
  std::string text =
      "Usage: karometto-cli COMMAND [OPTION]... [ARGUMENT]...\n"
      "  or:  karometto-cli help [COMMAND]\n"
      "  or:  karometto-cli --help | --version\n"
      "Show bytes in the notations of karometto's block lists, and read and edit the data\n"
      "file of its viewer.\n"
      "\n"
      "Options:\n"
      "  -h, --help            show this help and exit\n"
      "  -V, --version         show the version and the processor paths in use, and exit\n"
      "\n"
      "Filters:\n";
  for (size_t i = 0; i < std::size(kCommands); ++i) {
    // The heading goes in ahead of the entry it introduces, so this test has to come before the
    // command's own text is added.
    if (i == kFilters)
      text +=
          "\n"
          "Data files (the viewer's list image, Ormel.dat); edits replace the file safely:\n";
    const TCommand& c = kCommands[i];
    // The indents nest: 2 columns for the command, 6 for its summary and 8 for its options.
    text += "  " + std::string(c.Name) + " " + c.Synopsis + "\n" + Indented(c.Summary, "      ");
    AppendOptions(text, c.Options, "        ");
  }
  return text + "\n" + kNotes;
}

std::string CommandHelp(const TCommand& Command) {
  // An empty indent leaves the lines as they are and only adds the line break at the end, so the
  // string holds at least one character for the next statement to change.
  std::string summary = Indented(Command.Summary, "");
  // toupper() is defined only for EOF and the values of unsigned char, hence the inner cast where
  // char is signed.
  summary[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(summary[0])));
  std::string text = "Usage: karometto-cli " + std::string(Command.Name) + " " +
                     Command.Synopsis + "\n" + summary + "\n";
  AppendOptions(text, Command.Options, "  ");
  // The help option is in none of the tables above, so it is added here as a span of one element.
  AppendOptions(text, {&kHelpOption, 1}, "  ");
  // The place in the table is worked out from the address, so Command must be a reference to an
  // element of kCommands itself, as CommandNamed() gives; with a copy the subtraction would be
  // undefined.
  if (&Command - kCommands < static_cast<ptrdiff_t>(kFilters))
    text += "\nINPUT is a file, or standard input when absent or \"-\". N is decimal, or\n"
            "hexadecimal after 0x.\n";
  return text;
}

// Print() writes Text to standard output; a failed write is an error (status 1).
int Print(const std::string& Text) {
  // Flush() is called inside the try block so that an error which shows only when the buffered
  // text goes out still gives a message and status 1.
  try {
    TOutput out;
    out.Write(Text);
    out.Flush();
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "karometto-cli: %s\n", e.what());
    return 1;
  }
}

// SettingError() is what the environment's settings are refused for, or "".
std::string SettingError() {
  // The code page is checked first, and when both settings are bad only its message is shown.
  if (std::string error = CodePageSettingError(); !error.empty()) return error;
  return KernelSettingError();
}

// Version() names the version and, for a bug report, the kernels in use.
int Version() {
  // Only the kernel setting is checked, because the output names the kernels but no code page: a
  // bad KAROMETTO_CODEPAGE does not keep --version from answering.
  if (const std::string error = KernelSettingError(); !error.empty()) {
    std::fprintf(stderr, "karometto-cli: %s\n", error.c_str());
    return 2;
  }
  return Print("karometto-cli " KAROMETTO_VERSION "\nkernels: " + KernelsInUse() + "\n");
}

// For errors found before a command is chosen. std::exit() does not destroy the caller's local
// objects, so Run() calls this only before it creates its TOutput. As the function never returns,
// CommandNamed() needs no return after it.
[[noreturn]] void UsageError(const std::string& Message) {
  std::fprintf(stderr, "karometto-cli: %s\nTry 'karometto-cli --help'.\n", Message.c_str());
  std::exit(2);
}

// The name must match in full; commands have no short forms as the long options do. The pointer
// leads into the static table and stays valid for the whole run.
const TCommand* CommandNamed(const std::string& Name) {
  for (const TCommand& c : kCommands)
    if (Name == c.Name) return &c;
  UsageError("unknown command " + Quoted(Name));
}

// IsOption() tells whether Given is Option, or a beginning of it as getopt_long() takes
// one ("--hel").
bool IsOption(const std::string& Given, const char* Option) {
  // Three characters are the least, so "--" alone is no option, while "--h" is taken as --help and
  // "--v" as --version. Text beyond the full name, as in "--help=x", does not match.
  return Given.size() >= 3 && std::string_view(Option).starts_with(Given);
}

// help is handled by Run() and has no entry in kCommands, so CommandHelp() cannot describe it.
const char* const kHelpHelp =
    "Usage: karometto-cli help [COMMAND]\n"
    "Show the help of COMMAND, or of every command.\n";

int Run(int argc, char** argv) {
  // This must come before anything asks for the locale's character set; until then a C program
  // runs in the C locale, whatever the environment says.
  UseLocale();
  if (argc < 2) UsageError("no command given");
  const std::string name = argv[1];
  // Help and version are answered ahead of SettingError(), so the help that explains the
  // environment variables can be read even while one of them is refused.
  if (name == "-h" || IsOption(name, "--help")) return Print(MainHelp());
  if (name == "-V" || IsOption(name, "--version")) return Version();
  if (name == "help") {
    if (argc > 3) UsageError("help takes one command at most");
    if (argc == 3 && std::string(argv[2]) == "help") return Print(kHelpHelp);
    // An unknown name ends the program inside CommandNamed(), so the pointer is never null here.
    return Print(argc == 3 ? CommandHelp(*CommandNamed(argv[2])) : MainHelp());
  }
  // Only the options tested above may stand before the command; a command's own options have to
  // follow its name.
  if (name.starts_with("-")) UsageError("unknown option " + Quoted(name));
  const TCommand& command = *CommandNamed(name);
  // Declared outside the try block, so that the handler for TExitStatus can still write out what
  // the command produced.
  TOutput out;
  try {
    // Shifting by one puts the command's name where a program's name would be, in element 0, with
    // its arguments from element 1 on.
    const TArguments args = ParseArguments(argc - 1, argv + 1, command.Options, command.Indexes);
    // Tested before the arguments are counted, so that "rm --help" works without FILE and INDEX.
    if (args.Has("--help")) return Print(CommandHelp(command));
    // Both count errors are thrown, not printed here, so that the EUsage handler below adds the
    // command's synopsis to them.
    if (args.Positionals.size() < command.MinPositionals) throw EUsage("too few arguments");
    if (args.Positionals.size() > command.MaxPositionals) throw EUsage("too many arguments");
    if (const std::string error = SettingError(); !error.empty()) {
      std::fprintf(stderr, "karometto-cli %s: %s\n", command.Name, error.c_str());
      return 2;
    }
    command.Run(args, out);
    // Flushed inside the try block, so that a write failing only now is reported and does not end
    // in status 0.
    out.Flush();
  } catch (const TExitStatus& e) {
    try {
      // A command may end early with a status and still have valid output, as undump does with the
      // bytes before a bad line, so that output goes out first.
      out.Flush();
    } catch (const std::exception& failed) {
      std::fprintf(stderr, "karometto-cli %s: %s\n", command.Name, Printable(failed.what()).c_str());
      // Output that could not be written outweighs the command's own status: for diff, the 1 of
      // blocks that differ turns into 2.
      return command.Trouble;
    }
    return e.Status;
  } catch (const EUsage& e) {
    std::fprintf(stderr, "karometto-cli %s: %s\nUsage: karometto-cli %s %s\n", command.Name,
                 Printable(e.what()).c_str(), command.Name, command.Synopsis);
    return 2;
  } catch (const std::bad_alloc&) {
    // This handler has to stand before the one for std::exception, the base class of
    // std::bad_alloc. It prints fixed text and builds no string, since memory has just run out.
    std::fprintf(stderr, "karometto-cli %s: out of memory\n", command.Name);
    return command.Trouble;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "karometto-cli %s: %s\n", command.Name, Printable(e.what()).c_str());
    // Trouble and not a plain 1, so that a script never takes a file error in diff for a
    // difference between the blocks.
    return command.Trouble;
  }
  return 0;
}

}  // namespace
}  // namespace karometto::cli

int main(int argc, char** argv) { return karometto::cli::Run(argc, argv); }
