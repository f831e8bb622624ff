/*
 * Turns a command line into flags, values and positionals, reads the numbers among them, and
 * escapes text for messages. ParseArguments() walks Argv itself and calls getopt_long() for the
 * options alone; both move the same global optind, so two parses must not run at once. The number
 * readers work on the strings it stored and raise EUsage with the text passed through Quoted().
 * Quoted() and Printable() share Escape() and tell it which characters to keep and how long the
 * result may grow.
 */
#include "cli/Arguments.h"

#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace karometto::cli {
namespace {

// One digit after the minus is enough, so "-5x" counts too; ParseInteger() refuses it once it is
// read as an index.
bool IsNegativeNumber(const char* Arg) { return Arg[0] == '-' && Arg[1] >= '0' && Arg[1] <= '9'; }

// What getopt_long() cannot take as an option: a positional ("-1" where an index may go).
bool IsPositional(const char* Arg, bool NegativeNumbers) {
  // An empty argument is a positional as well, since its first byte is not '-'.
  return Arg[0] != '-' || Arg[1] == '\0' || (NegativeNumbers && IsNegativeNumber(Arg));
}

// The multipliers that a count of bytes may end in, as head -c and dd take them.
struct TMultiplier {
  const char* Suffix;
  uint64_t Factor;
};
// ParseCount() compares a suffix whole and with its case, so the order here does not matter and
// "k" is refused.
constexpr TMultiplier kMultipliers[] = {
    {"b", 512},           {"K", 1ULL << 10},   {"KiB", 1ULL << 10}, {"kB", 1000},
    {"KB", 1000},         {"M", 1ULL << 20},   {"MiB", 1ULL << 20}, {"MB", 1000000},
    {"G", 1ULL << 30},    {"GiB", 1ULL << 30}, {"GB", 1000000000},  {"T", 1ULL << 40},
    {"TiB", 1ULL << 40},  {"TB", 1000000000000ULL}, {"P", 1ULL << 50}, {"PiB", 1ULL << 50},
    {"PB", 1000000000000000ULL}, {"E", 1ULL << 60}, {"EiB", 1ULL << 60},
    {"EB", 1000000000000000000ULL}};

// Utf8CharacterAt() tells how many bytes of Text, from At, make one valid UTF-8
// character; 0 for none.
size_t Utf8CharacterAt(std::string_view Text, size_t At) {
  const auto lead = static_cast<unsigned char>(Text[At]);
  // The lead byte gives the length: 0xC3 means 2 bytes, 0xE2 means 3. 0x80 to 0xBF only continue a
  // character, and 0xC0 and 0xC1 could only begin overlong forms, so they give 0.
  const size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3
                        : lead >= 0xF0 && lead < 0xF5 ? 4 : 0;
  // A character cut off by the end of Text counts as none, which also keeps the loop below inside
  // Text.
  if (length == 0 || At + length > Text.size()) return 0;
  for (size_t k = 1; k < length; ++k)
    if ((static_cast<unsigned char>(Text[At + k]) & 0xC0) != 0x80) return 0;
  return length;
}

// Short is an int because it takes what getopt_long() returns or leaves in optopt.
const TOption* ByShort(std::span<const TOption> Options, int Short) {
  for (const TOption& option : Options)
    if (option.Short == Short) return &option;
  return nullptr;
}

// UnknownLong() explains a long option that getopt_long() did not take.
std::string UnknownLong(const char* Arg, std::span<const TOption> Options) {
  std::string name = Arg;
  // Without a '=' find() gives npos, and the minimum keeps the whole name; "--addr=5" becomes
  // "--addr".
  name.resize(std::min(name.find('='), name.size()));
  std::string matches;
  int count = 0;
  for (const TOption& option : Options)
    if (std::strncmp(option.Name, name.c_str(), name.size()) == 0) {
      matches += (count++ == 0 ? "" : ", ") + std::string(option.Name);
    }
  // Two or more options that begin with the name make it ambiguous. The list includes --help, as
  // ParseArguments() passes its own copy.
  if (count > 1) return "option " + name + " is ambiguous (" + matches + ")";
  return "unknown option " + Quoted(name);
}

}  // namespace

TArguments ParseArguments(int Argc, char** Argv, std::span<const TOption> Options,
                          bool NegativeNumbers) {
  std::vector<TOption> options(Options.begin(), Options.end());
  options.push_back(kHelpOption);
  std::vector<option> longs;
  std::string shorts = "+:";  // stop at positionals; ':' reports a missing value apart
  for (const TOption& o : options) {
    // The long name goes in without its "--", and its code is the short letter. Both forms
    // therefore return the same code, and ByShort() finds the option again only if each letter is
    // used once.
    longs.push_back({o.Name + 2, o.Value != nullptr ? required_argument : no_argument, nullptr, o.Short});
    shorts += o.Short;
    if (o.Value != nullptr) shorts += ':';
  }
  longs.push_back({nullptr, 0, nullptr, 0});

  TArguments result;
  opterr = 0;
  optind = 0;  // starts getopt_long() afresh
  for (;;) {
    // optind is 0 only before the first step, where Argv[0], the command's name, has to be
    // skipped.
    const int at = optind == 0 ? 1 : optind;
    if (at >= Argc) break;
    // A positional is taken here; the options around it are left to getopt_long().
    if (IsPositional(Argv[at], NegativeNumbers)) {
      result.Positionals.push_back(Argv[at]);
      // Moving optind past the positional makes getopt_long() go on behind it; otherwise "+" would
      // stop it there for good.
      optind = at + 1;
      continue;
    }
    // A value in the next argument is consumed here, so in "-a -1" the "-1" never reaches
    // IsPositional(). In a cluster such as "-ru" optind stays put until the last letter is read.
    const int code = getopt_long(Argc, Argv, shorts.c_str(), longs.data(), nullptr);
    if (code == -1) {  // "--": the rest are positionals
      for (int i = optind; i < Argc; ++i) result.Positionals.push_back(Argv[i]);
      break;
    }
    const char* given = Argv[optind - 1];
    const bool longForm = std::strncmp(given, "--", 2) == 0;
    if (code == '?') {
      // optopt holds the option's letter when a long option was given a value it does not take,
      // the letter itself when a short one is unknown, and 0 when a long name is unknown or
      // ambiguous.
      const TOption* known = ByShort(options, optopt);
      if (optopt != 0 && known != nullptr && longForm)
        throw EUsage("option " + std::string(known->Name) + " takes no value");
      if (optopt != 0)
        throw EUsage("unknown option " + Quoted(std::string("-") + static_cast<char>(optopt)));
      throw EUsage(UnknownLong(given, options));
    }
    if (code == ':') throw EUsage("option " + std::string(ByShort(options, optopt)->Name) + " needs a value");
    const TOption& option = *ByShort(options, code);
    if (option.Value == nullptr) {
      // A repeated flag is harmless in a set; a repeated value is refused below, since emplace()
      // does not overwrite the first.
      result.Flags.insert(option.Name);
    } else if (!result.Values.emplace(option.Name, optarg).second) {
      throw EUsage("option " + std::string(option.Name) + " given twice");
    }
  }
  return result;
}

// The sign is taken off first and the magnitude read in 64 bits, so "-2147483648" fits while
// "2147483648" does not, and "-0x10" gives -16. The base is never guessed: "010" is 10, not octal.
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
  // strtoll() would itself skip a blank or take a second sign, as in "--5". In these cases it is
  // not called, and end stays null, which the check below refuses.
  const long long value = *digits == '\0' || *digits == '-' || *digits == '+' || *digits == ' '
                              ? 0
                              : std::strtoll(digits, &end, base);
  if (end == nullptr || *end != '\0' || errno != 0 || value > (negative ? 2147483648LL : INT32_MAX))
    throw EUsage(std::string(What) + " must be a 32-bit integer, not " + Quoted(Text));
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
  // strtoull() accepts a minus sign and wraps the value around, so the first character has to be a
  // digit before it is called.
  const bool digitFirst = std::isxdigit(static_cast<unsigned char>(*digits)) != 0;
  unsigned long long value = digitFirst ? std::strtoull(digits, &end, base) : 0;
  bool fits = digitFirst && end != nullptr && errno == 0;
  // What follows the digits must be a multiplier. In hexadecimal, b and E are digits themselves:
  // "0x1b" is 27, not 1 times 512.
  if (fits && *end != '\0') {
    const auto multiplier = std::find_if(std::begin(kMultipliers), std::end(kMultipliers),
                                         [&](const TMultiplier& m) { return std::strcmp(end, m.Suffix) == 0; });
    // Dividing the limit avoids an overflow in the product: for E the quotient is 7, so "7E"
    // passes and "8E" is refused.
    fits = multiplier != std::end(kMultipliers) && value <= INT64_MAX / multiplier->Factor;
    if (fits) value *= multiplier->Factor;
  }
  if (!fits || value > INT64_MAX)
    throw EUsage(std::string(What) + " must be a count of bytes from 0 to 2^63 - 1 (a suffix " +
                 "K, M, G, ... multiplies by 1024, KB, MB, GB, ... by 1000), not " + Quoted(Text));
  return value;
}

namespace {

// Escape() appends Text to Out, the bytes that Keep refuses as \xNN, until Out passes
// Longest bytes; it returns how many bytes of Text it took.
template <class F>
size_t Escape(std::string_view Text, std::string& Out, size_t Longest, F Keep) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  size_t at = 0;
  // Longest is tested before each step, so the last character or escape may run a few bytes over
  // it but is never split.
  while (at < Text.size() && Out.size() < Longest) {
    const size_t length = Utf8CharacterAt(Text, at);
    if (length > 0 && Keep(Text.substr(at, length))) {
      Out.append(Text.substr(at, length));
      at += length;
      continue;
    }
    // Only one byte is escaped per turn, and the next turn tries for a character again right
    // behind it. Byte 0x1B becomes \x1B.
    const auto c = static_cast<unsigned char>(Text[at]);
    if (c == '"' || c == '\\') {
      Out += '\\';
      Out += static_cast<char>(c);
    } else {
      Out += "\\x";
      Out += kDigits[c >> 4];
      Out += kDigits[c & 15];
    }
    ++at;
  }
  return at;
}

bool IsControl(std::string_view Character) {
  const auto c = static_cast<unsigned char>(Character[0]);
  return Character.size() == 1 && (c < 0x20 || c == 0x7F);
}

}  // namespace

std::string Quoted(std::string_view Text) {
  std::string out = "\"";
  // The limit of 60 counts the opening quote already in out. Refusing the quote and the backslash
  // makes Escape() put a backslash before them, so the closing quote stays unmistakable.
  const size_t taken = Escape(Text, out, 60, [](std::string_view Character) {
    return !IsControl(Character) && Character != "\"" && Character != "\\";
  });
  if (taken < Text.size()) out += "...";
  return out + "\"";
}

std::string Printable(std::string_view Text) {
  std::string out;
  Escape(Text, out, SIZE_MAX, [](std::string_view Character) { return !IsControl(Character); });
  return out;
}

}  // namespace karometto::cli
