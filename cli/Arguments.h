// Arguments.h: the command line of karometto-cli, parsed against each command's options.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace karometto::cli {

// EUsage is a command line that the tool does not understand (exit status 2).
class EUsage : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One option a command accepts: "--address" with a value, "--option" without.
struct TOption {
  const char* Name;
  bool TakesValue;
};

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

// ParseArguments() sorts Args into options and positionals. Raises EUsage for an option
// that is not in Options, an option without its value, or one given twice. "--" ends the
// options; "--name=value" is accepted as well as "--name value".
TArguments ParseArguments(std::span<char* const> Args, std::span<const TOption> Options);

// ParseInteger() reads a decimal integer (an optional "-", or "0x" then hexadecimal digits)
// that fits into 32 bits. Raises EUsage naming What otherwise.
int32_t ParseInteger(const std::string& Text, const char* What);

}  // namespace karometto::cli
