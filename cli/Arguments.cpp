#include "cli/Arguments.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace karometto::cli {

TArguments ParseArguments(std::span<char* const> Args, std::span<const TOption> Options) {
  TArguments result;
  bool optionsEnded = false;
  for (size_t i = 0; i < Args.size(); ++i) {
    std::string arg = Args[i];
    if (optionsEnded || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
      result.Positionals.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    std::string value;
    bool hasValue = false;
    if (const size_t equals = arg.find('='); equals != std::string::npos) {
      value = arg.substr(equals + 1);
      arg.resize(equals);
      hasValue = true;
    }
    const TOption* known = nullptr;
    for (const TOption& option : Options)
      if (arg == option.Name) known = &option;
    if (known == nullptr) throw EUsage("unknown option " + arg);
    if (!known->TakesValue) {
      if (hasValue) throw EUsage("option " + arg + " takes no value");
      result.Flags.insert(arg);
      continue;
    }
    if (!hasValue) {
      if (i + 1 >= Args.size()) throw EUsage("option " + arg + " needs a value");
      value = Args[++i];
    }
    if (!result.Values.emplace(arg, value).second) throw EUsage("option " + arg + " given twice");
  }
  return result;
}

int32_t ParseInteger(const std::string& Text, const char* What) {
  const char* begin = Text.c_str();
  const bool negative = *begin == '-';
  const char* digits = negative ? begin + 1 : begin;
  int base = 10;
  if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits += 2;
  }
  char* end = nullptr;
  errno = 0;
  const long long value = *digits == '\0' || *digits == '-' || *digits == '+' || *digits == ' '
                              ? 0
                              : std::strtoll(digits, &end, base);
  if (end == nullptr || *end != '\0' || errno != 0 || value > (negative ? 2147483648LL : INT32_MAX))
    throw EUsage(std::string(What) + " must be a 32-bit integer, not \"" + Text + "\"");
  return static_cast<int32_t>(negative ? -value : value);
}

}  // namespace karometto::cli
