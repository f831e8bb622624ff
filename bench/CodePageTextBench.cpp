// The lossless text layer between the code page's bytes and UTF-8, both ways, on 1 MiB of
// Shift-JIS text, of plain ASCII and of random bytes, next to a plain copy of the same bytes.
#include <benchmark/benchmark.h>

#include <string>

#include "Inputs.h"
#include "platform/CodePageText.h"

namespace karometto::bench {
namespace {

constexpr size_t kSize = 1 << 20;

std::string AsciiText(size_t Size) {
  std::string out = ShiftJisText(Size);
  for (char& c : out) {
    if (static_cast<unsigned char>(c) >= 0x80) c = 'x';
  }
  return out;
}

const std::string& Input(int Kind) {
  static const std::string inputs[] = {ShiftJisText(kSize), AsciiText(kSize), RandomBytes(kSize)};
  return inputs[Kind];
}

const char* KindName(int Kind) {
  static const char* const names[] = {"sjis-text", "ascii", "random"};
  return names[Kind];
}

template <class F>
void Run(benchmark::State& State, const std::string& Text, F Convert) {
  State.SetLabel(KindName(static_cast<int>(State.range(0))));
  for (auto _ : State) {
    std::string result = Convert(Text);
    benchmark::DoNotOptimize(result);
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * kSize);
}

void Copy(benchmark::State& State) {
  Run(State, Input(static_cast<int>(State.range(0))), [](const std::string& s) { return std::string(s); });
}
void ToUtf8(benchmark::State& State) {
  Run(State, Input(static_cast<int>(State.range(0))), [](const std::string& s) { return CodePageToUtf8(s); });
}
void FromUtf8(benchmark::State& State) {
  const std::string utf8 = CodePageToUtf8(Input(static_cast<int>(State.range(0))));
  Run(State, utf8, [](const std::string& s) { return Utf8ToCodePage(s); });
}

BENCHMARK(Copy)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(ToUtf8)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(FromUtf8)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace karometto::bench
