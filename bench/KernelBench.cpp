// bench_kernels: every kernel path that the processor at hand can run, side by side.
//
// Each operation runs over each input once under every kernel table of the processor
// (detail::RunnableKernelTables: "portable" first, then SSE2 alone, the AVX2 level, the
// table that "best" chooses, and pext where no level takes it), in turn, RUNS rounds; each
// round starts with another table, so that all of them meet the same load. A line gives,
// per table, the median speed in MiB/s of block bytes (processor time of this thread) and
// the median over the rounds of its time's ratio to the portable path's time in the same
// round; "spread" is the largest interquartile range of those ratios over their median,
// a measure of how noisy the line was.
//
// The conversions go as karometto-cli runs them: the streamed writers and readers, fed in
// pieces of 256 KiB, the output taken away after each piece.
//
//   bench_kernels [--size MIB] [--runs N] [OPERATION...]
//   OPERATION: text plain dot dump undump typing search crc32c (default: all)
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Inputs.h"
#include "datalist/ByteSearch.h"
#include "datalist/ByteTyper.h"
#include "datalist/Dump.h"
#include "datalist/DumpFormats.h"
#include "datalist/Notation.h"
#include "platform/Crc32c.h"
#include "platform/KernelTable.h"

namespace karometto::bench {
namespace {

constexpr size_t kPiece = 256 << 10;

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Streamed() feeds Input to a new converter in pieces and returns how many bytes came out.
template <class Converter, class... Args>
size_t Streamed(const std::string& Input, std::string& Out, Args... Arguments) {
  Converter converter(Arguments...);
  size_t written = 0;
  for (size_t at = 0; at < Input.size(); at += kPiece) {
    converter.Write(reinterpret_cast<const uint8_t*>(Input.data()) + at,
                    std::min(kPiece, Input.size() - at), Out);
    written += Out.size();
    Out.clear();
  }
  converter.Finish(Out);
  written += Out.size();
  Out.clear();
  return written;
}

struct TInput {
  const char* Name;
  std::string Bytes;
  std::string Dump;  // the dump of Bytes, for undump
};

struct TOperation {
  const char* Name;
  std::function<size_t(const TInput&, std::string&)> Run;  // returns something of the result
};

const std::vector<TOperation>& Operations() {
  static const std::vector<TOperation> operations = {
      {"text", [](const TInput& In, std::string& Out) { return Streamed<TTextWriter>(In.Bytes, Out, false, true); }},
      {"plain", [](const TInput& In, std::string& Out) { return Streamed<TPlainTextWriter>(In.Bytes, Out); }},
      {"dot", [](const TInput& In, std::string& Out) { return Streamed<TDotTextWriter>(In.Bytes, Out); }},
      {"dump", [](const TInput& In, std::string& Out) { return Streamed<TDumpWriter>(In.Bytes, Out, 0); }},
      {"undump", [](const TInput& In, std::string& Out) { return Streamed<TDumpLineReader>(In.Dump, Out); }},
      {"typing",
       [](const TInput& In, std::string&) {
         detail::TByteTyper typer;
         size_t binary = 0;
         detail::TypeRun(typer, reinterpret_cast<const uint8_t*>(In.Bytes.data()), In.Bytes.size(), -1,
                         [&](const detail::TTypeMasks& Masks, size_t, int) {
                           binary += static_cast<size_t>(__builtin_popcountll(Masks.Binary ^ Masks.Lead));
                           return true;
                         });
         return binary;
       }},
      {"search",
       [](const TInput& In, std::string&) {
         TPatternSearch search("Ormel");  // found in none of the inputs: the whole is searched
         return static_cast<size_t>(search.Search(In.Bytes, [](int64_t) { return true; }));
       }},
      {"crc32c",
       [](const TInput& In, std::string&) { return size_t{Crc32c(0, In.Bytes.data(), In.Bytes.size())}; }},
  };
  return operations;
}

double Median(std::vector<double> Values) {
  std::sort(Values.begin(), Values.end());
  const size_t n = Values.size();
  return n % 2 == 1 ? Values[n / 2] : (Values[n / 2 - 1] + Values[n / 2]) / 2;
}

double Quantile(std::vector<double> Values, double Q) {
  std::sort(Values.begin(), Values.end());
  return Values[static_cast<size_t>(Q * static_cast<double>(Values.size() - 1) + 0.5)];
}

int Main(int argc, char** argv) {
  size_t mib = 8;
  int runs = 9;
  std::vector<std::string> wanted;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
      mib = std::strtoull(argv[++i], nullptr, 10);
    } else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::atoi(argv[++i]);
    } else if (argv[i][0] != '-') {
      wanted.emplace_back(argv[i]);
    } else {
      std::fprintf(stderr, "usage: bench_kernels [--size MIB] [--runs N] [OPERATION...]\n");
      return 2;
    }
  }
  if (mib == 0 || runs < 1) return 2;
  const size_t size = mib << 20;
  std::vector<TInput> inputs = {{"random", RandomBytes(size), {}},
                                {"sjis", ShiftJisText(size), {}},
                                {"ascii", AsciiText(size), {}}};
  for (TInput& in : inputs) in.Dump = DataToDump(BlockOf(in.Bytes), 0);
  const std::vector<detail::TNamedKernelTable> tables = detail::RunnableKernelTables();
  const size_t n = tables.size();

  std::printf("kernel paths on %s, %zu MiB per input, %d rounds: median MiB/s (ratio to portable)\n",
              detail::DescribeProcessor(detail::ThisProcessor()).c_str(), mib, runs);
  for (const auto& t : tables) std::printf("  %-16s %s\n", t.Name.c_str(), detail::DescribeKernels(t.Table).c_str());
  std::printf("%-8s %-7s", "", "");
  for (const auto& t : tables) std::printf(" %20s", t.Name.c_str());
  std::printf("  spread\n");

  std::string out;
  for (const TOperation& op : Operations()) {
    if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), op.Name) == wanted.end()) continue;
    for (const TInput& in : inputs) {
      std::vector<std::vector<double>> seconds(n);
      std::vector<size_t> results(n);
      for (int round = 0; round < runs; ++round)
        for (size_t k = 0; k < n; ++k) {
          const size_t t = (k + static_cast<size_t>(round)) % n;
          detail::TUsingKernels use(tables[t].Table);
          const double start = ThreadSeconds();
          results[t] = op.Run(in, out);
          seconds[t].push_back(ThreadSeconds() - start);
        }
      std::printf("%-8s %-7s", op.Name, in.Name);
      double spread = 0;
      for (size_t t = 0; t < n; ++t) {
        if (results[t] != results[0]) {
          std::fprintf(stderr, "%s on %s: the %s path gives another result\n", op.Name, in.Name, tables[t].Name.c_str());
          return 1;
        }
        std::vector<double> ratios;
        for (int r = 0; r < runs; ++r) ratios.push_back(seconds[0][static_cast<size_t>(r)] / seconds[t][static_cast<size_t>(r)]);
        const double ratio = Median(ratios);
        spread = std::max(spread, (Quantile(ratios, 0.75) - Quantile(ratios, 0.25)) / ratio);
        char cell[32];
        std::snprintf(cell, sizeof cell, "%.0f (%.2fx)", static_cast<double>(mib) / Median(seconds[t]), ratio);
        std::printf(" %20s", cell);
      }
      std::printf("  %5.1f%%\n", 100 * spread);
      std::fflush(stdout);
    }
  }
  return 0;
}

}  // namespace
}  // namespace karometto::bench

int main(int argc, char** argv) { return karometto::bench::Main(argc, argv); }
