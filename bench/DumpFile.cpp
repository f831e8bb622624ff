// bench_dump_file IN OUT [START]: writes the hexadecimal dump of a whole file, in one
// piece, as the library makes it. For comparisons with other dump programs.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "datalist/Dump.h"
#include "platform/Exceptions.h"
#include "platform/FileStream.h"
#include "platform/MemoryStream.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s IN OUT [START]\n", argv[0]);
    return 2;
  }
  try {
    karometto::TMemoryStream in;
    in.LoadFromFile(argv[1]);
    const int32_t start = argc > 3 ? std::atoi(argv[3]) : 0;
    const std::string dump = karometto::DataToDump(
        {in.Memory(), static_cast<int32_t>(in.Size())}, start);
    karometto::TFileStream out(argv[2], karometto::TFileMode::Create);
    out.WriteBuffer(dump.data(), static_cast<int64_t>(dump.size()));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
