// The text conversions on 8 MiB of random bytes, Shift-JIS text and the adversarial
// 88 9F block, next to a plain copy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <string>

#include "Inputs.h"
#include "datalist/ByteClasses.h"
#include "datalist/Dump.h"
#include "datalist/Notation.h"

namespace karometto::bench {
namespace {

// Times each conversion on the same three cached inputs, chosen by the benchmark argument.
// Conversions from data go through Run(), which takes the conversion as a callable and holds the
// timed loop. Decode() and Undump() go the other way, so they build their notation before their
// own loops and free the resulting block in each pass. Rates count kSize, 8 * 1048576 = 8388608
// bytes, per pass.
constexpr size_t kSize = 8 << 20;

// The first call builds all three inputs, and later calls return the same strings. Kind must be 0
// to 2, in the order of KindName().
const std::string& Input(int Kind) {
  static const std::string inputs[] = {RandomBytes(kSize), ShiftJisText(kSize),
                                       AdversarialPairs(kSize)};
  return inputs[Kind];
}

const char* KindName(int Kind) {
  static const char* const names[] = {"random", "sjis-text", "88-9F"};
  return names[Kind];
}

template <class F>
void Run(benchmark::State& State, F Convert) {
  const std::string& input = Input(static_cast<int>(State.range(0)));
  State.SetLabel(KindName(static_cast<int>(State.range(0))));
  for (auto _ : State) {
    // The result is destroyed at the end of each pass, so its release is timed too.
    auto result = Convert(BlockOf(input));
    benchmark::DoNotOptimize(result);
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * kSize);
}

void Copy(benchmark::State& State) {
  // The explicit length keeps zero bytes, which would otherwise end the copy early.
  Run(State, [](const TDataBlock& b) { return std::string(reinterpret_cast<char*>(b.Data), b.Size); });
}
void Text(benchmark::State& State) {
  Run(State, [](const TDataBlock& b) { return DataToText(b, false); });
}
void Plain(benchmark::State& State) { Run(State, [](const TDataBlock& b) { return DataToPlainText(b); }); }
void Dot(benchmark::State& State) { Run(State, [](const TDataBlock& b) { return DataToDotText(b); }); }
void Dump(benchmark::State& State) { Run(State, [](const TDataBlock& b) { return DataToDump(b, 0); }); }
void Binary(benchmark::State& State) {
  Run(State, [](const TDataBlock& b) { return ContainsBinary(b.Data, b.Size); });
}
void Decode(benchmark::State& State) {
  const std::string text = DataToText(BlockOf(Input(static_cast<int>(State.range(0)))), false);
  State.SetLabel(KindName(static_cast<int>(State.range(0))));
  for (auto _ : State) {
    TDataBlock block = TextToData(text, true);
    benchmark::DoNotOptimize(block.Data);
    // Freed inside the loop, so blocks don't pile up over the passes; the time includes it.
    FreeData(block);
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * kSize);
}
void Undump(benchmark::State& State) {
  const std::string dump = DataToDump(BlockOf(Input(static_cast<int>(State.range(0)))), 0);
  State.SetLabel(KindName(static_cast<int>(State.range(0))));
  for (auto _ : State) {
    TDataBlock block = DumpToData(dump);
    benchmark::DoNotOptimize(block.Data);
    FreeData(block);
  }
  // Counts the bytes the dump was made from, not the dump's own length, so the rate compares with
  // Dump().
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * kSize);
}

// DenseRange(0, 2) runs arguments 0, 1 and 2; a further input needs an entry in both arrays and a
// higher bound here.
BENCHMARK(Copy)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(Text)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(Plain)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(Dot)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(Dump)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(Binary)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(Decode)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(Undump)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace karometto::bench
