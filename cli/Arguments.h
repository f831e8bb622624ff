// Arguments.h: the command line of karometto-cli, parsed against each command's options
// with getopt_long().
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace karometto::cli {

// EUsage is a command line that the tool does not understand (exit status 2).
class EUsage : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One option a command accepts: "--address N" (-a) with a value, "--raw" (-r) without.
struct TOption {
  const char* Name;   // "--address"
  char Short;         // 'a'
  const char* Value;  // what the value is called in the help ("N"), nullptr for none
  const char* Help;   // one line for the help
};

// Every command also takes this one.
inline constexpr TOption kHelpOption = {"--help", 'h', nullptr, "show this help and exit"};

struct TArguments {
  std::vector<std::string> Positionals;     // in order; "-" stands for standard input
  std::map<std::string, std::string> Values;  // "--at" -> "3"
  std::set<std::string> Flags;              // "--raw"

  bool Has(const std::string& Flag) const { return Flags.count(Flag) != 0; }
  const std::string* Value(const std::string& Name) const {
    const auto found = Values.find(Name);
    return found == Values.end() ? nullptr : &found->second;
  }
};

// ParseArguments() sorts the arguments Argv[1..Argc) of a command (Argv[0] is its name)
// into options and positionals, the options known by their long or short names, before,
// between or after the positionals: "--address=N", "--address N", "--addr N", "-aN",
// "-a N", "-ru". "--" ends the options, "-" is a positional, and so are negative numbers
// ("-1") where NegativeNumbers is set (a command that takes an index); elsewhere "-5" is
// an option. Raises EUsage for an option that is not in Options (nor --help), an option
// without its value or with a value it does not take, and a value given twice.
TArguments ParseArguments(int Argc, char** Argv, std::span<const TOption> Options,
                          bool NegativeNumbers = false);

// ParseInteger() reads a decimal integer (an optional "-", or "0x" then hexadecimal digits)
// that fits into 32 bits. Raises EUsage naming What otherwise.
int32_t ParseInteger(const std::string& Text, const char* What);

// ParseCount() reads a count of bytes: a decimal or 0x hexadecimal integer from 0 to
// 2^63 - 1, with a multiplier as head -c and dd take them: b (512), K or KiB (1024), kB or
// KB (1000), M or MiB, MB, G or GiB, GB, and so on to E and EB ("64K", "1M"). Raises
// EUsage naming What otherwise.
uint64_t ParseCount(const std::string& Text, const char* What);

// Quoted() gives text from the command line for a message: between double quotes, a
// control byte, a quote, a backslash and a byte that is no UTF-8 written as \xNN, \" or
// \\, and more than about 60 bytes cut with "...".
std::string Quoted(std::string_view Text);

// Printable() gives a message with its control bytes (but for none) and the bytes that are
// no UTF-8 written as \xNN, so that a name in it cannot move the terminal's cursor.
std::string Printable(std::string_view Text);

}  // namespace karometto::cli
