// one_shot: converts a whole file at once with the library's block functions and writes
// the result, so that scripts can check the streaming tool against them (text: the
// lossless form, which karometto-cli text writes).
//   one_shot dump|text|plain|dot FILE
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "datalist/Dump.h"
#include "datalist/Notation.h"

int main(int argc, char** argv) {
  using namespace karometto;
  if (argc != 3) {
    std::fprintf(stderr, "usage: one_shot dump|text|plain|dot FILE\n");
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in.eof() && in.fail()) return 1;
  const TDataBlock block = BlockOf(bytes);
  std::string out;
  if (std::strcmp(argv[1], "dump") == 0)
    out = DataToDump(block, 0);
  else if (std::strcmp(argv[1], "text") == 0)
    out = DataToLosslessText(block, false);
  else if (std::strcmp(argv[1], "plain") == 0)
    out = DataToPlainText(block);
  else if (std::strcmp(argv[1], "dot") == 0)
    out = DataToDotText(block);
  else
    return 2;
  return std::fwrite(out.data(), 1, out.size(), stdout) == out.size() ? 0 : 1;
}
