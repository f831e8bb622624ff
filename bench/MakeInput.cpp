// make_input: writes one of the benchmark inputs to standard output, for the scripts
// that compare karometto-cli with other tools.
//   make_input random|sjis|ascii|pairs SIZE_IN_MIB
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Inputs.h"

int main(int argc, char** argv) {
  using namespace karometto::bench;
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_input random|sjis|ascii|pairs SIZE_IN_MIB\n");
    return 2;
  }
  const size_t size = std::strtoull(argv[2], nullptr, 10) << 20;
  std::string bytes;
  if (std::strcmp(argv[1], "random") == 0)
    bytes = RandomBytes(size);
  else if (std::strcmp(argv[1], "sjis") == 0)
    bytes = ShiftJisText(size);
  else if (std::strcmp(argv[1], "ascii") == 0)
    bytes = AsciiText(size);
  else if (std::strcmp(argv[1], "pairs") == 0)
    bytes = AdversarialPairs(size);
  else
    return 2;
  return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() ? 0 : 1;
}
