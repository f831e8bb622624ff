#include "cli/Arguments.h"

#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace karometto::cli {
namespace {

bool IsNegativeNumber(const char* Arg) { return Arg[0] == '-' && Arg[1] >= '0' && Arg[1] <= '9'; }

// What getopt_long() cannot take as an option: a positional.
bool IsPositional(const char* Arg) {
  return Arg[0] != '-' || Arg[1] == '\0' || IsNegativeNumber(Arg);
}

const TOption* ByShort(std::span<const TOption> Options, int Short) {
  for (const TOption& option : Options)
    if (option.Short == Short) return &option;
  return nullptr;
}

// UnknownLong() explains a long option that getopt_long() did not take.
std::string UnknownLong(const char* Arg, std::span<const TOption> Options) {
  std::string name = Arg;
  name.resize(std::min(name.find('='), name.size()));
  std::string matches;
  int count = 0;
  for (const TOption& option : Options)
    if (std::strncmp(option.Name, name.c_str(), name.size()) == 0) {
      matches += (count++ == 0 ? "" : ", ") + std::string(option.Name);
    }
  if (count > 1) return "option " + name + " is ambiguous (" + matches + ")";
  return "unknown option " + name;
}

}  // namespace

TArguments ParseArguments(int Argc, char** Argv, std::span<const TOption> Options) {
  std::vector<TOption> options(Options.begin(), Options.end());
  options.push_back(kHelpOption);
  std::vector<option> longs;
  std::string shorts = "+:";  // stop at positionals; ':' reports a missing value apart
  for (const TOption& o : options) {
    longs.push_back({o.Name + 2, o.Value != nullptr ? required_argument : no_argument, nullptr, o.Short});
    shorts += o.Short;
    if (o.Value != nullptr) shorts += ':';
  }
  longs.push_back({nullptr, 0, nullptr, 0});

  TArguments result;
  opterr = 0;
  optind = 0;  // starts getopt_long() afresh
  for (;;) {
    const int at = optind == 0 ? 1 : optind;
    if (at >= Argc) break;
    // A positional is taken here; the options around it are left to getopt_long().
    if (IsPositional(Argv[at])) {
      result.Positionals.push_back(Argv[at]);
      optind = at + 1;
      continue;
    }
    const int code = getopt_long(Argc, Argv, shorts.c_str(), longs.data(), nullptr);
    if (code == -1) {  // "--": the rest are positionals
      for (int i = optind; i < Argc; ++i) result.Positionals.push_back(Argv[i]);
      break;
    }
    const char* given = Argv[optind - 1];
    const bool longForm = std::strncmp(given, "--", 2) == 0;
    if (code == '?') {
      const TOption* known = ByShort(options, optopt);
      if (optopt != 0 && known != nullptr && longForm)
        throw EUsage("option " + std::string(known->Name) + " takes no value");
      if (optopt != 0) throw EUsage(std::string("unknown option -") + static_cast<char>(optopt));
      throw EUsage(UnknownLong(given, options));
    }
    if (code == ':') throw EUsage("option " + std::string(ByShort(options, optopt)->Name) + " needs a value");
    const TOption& option = *ByShort(options, code);
    if (option.Value == nullptr) {
      result.Flags.insert(option.Name);
    } else if (!result.Values.emplace(option.Name, optarg).second) {
      throw EUsage("option " + std::string(option.Name) + " given twice");
    }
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

uint64_t ParseCount(const std::string& Text, const char* What) {
  const char* digits = Text.c_str();
  int base = 10;
  if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits += 2;
  }
  char* end = nullptr;
  errno = 0;
  const bool digitFirst = std::isxdigit(static_cast<unsigned char>(*digits)) != 0;
  const unsigned long long value = digitFirst ? std::strtoull(digits, &end, base) : 0;
  if (!digitFirst || end == nullptr || *end != '\0' || errno != 0 || value > INT64_MAX)
    throw EUsage(std::string(What) + " must be a count of bytes from 0 to 2^63 - 1, not \"" + Text + "\"");
  return value;
}

}  // namespace karometto::cli
