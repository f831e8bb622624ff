// KernelTable.h (internal): which path each inner loop of the library takes, chosen once.
//
// The conversions, the search and the checksum each have a portable kernel in plain C++
// and, on x86-64, faster ones built on the processor's vector and bit instructions. One
// table says which runs: it is filled once, at the first use of any kernel, from the
// processor's features and make (ChooseKernels) and the level that KAROMETTO_KERNELS
// names (Kernels.h). Each kernel's dispatcher reads its entry of the table on every call,
// so that tests and benchmarks can switch the whole table (UseKernels) and run every path.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// The x86-64 kernels are built with GCC's and Clang's per-function targets.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KAROMETTO_X86_KERNELS 1
#else
#define KAROMETTO_X86_KERNELS 0
#endif

namespace karometto::detail {

// The instructions that one path of a kernel needs beyond plain C++.
enum class TKernelPath : uint8_t {
  Portable,  // plain C++
  Sse2,      // SSE2, which every x86-64 processor has
  Ssse3,     // SSSE3's byte shuffle (pshufb) and POPCNT
  Sse42,     // SSE4.2's crc32
  Avx2,      // AVX2's 32-byte vectors
  Bmi2,      // BMI2's bit gathering (pext), with POPCNT
};

// KernelPathName() names a path as the level names do: "portable", "sse2", "ssse3",
// "sse4.2", "avx2", "bmi2".
const char* KernelPathName(TKernelPath Path);

// The levels that KAROMETTO_KERNELS names, in kLevelNames' order.
enum class TKernelLevel : uint8_t {
  Portable,  // plain C++ everywhere
  Sse2,      // SSE2 at most, the instructions of every x86-64 processor
  Avx2,      // the vector instructions up to AVX2, without BMI2's bit gathering
  Best,      // what is fastest on the processor at hand (the default)
};

inline constexpr const char* kLevelNames[] = {"portable", "sse2", "avx2", "best"};

// The table: one path per kernel. Eight bytes, so that it is read and replaced whole.
struct alignas(8) TKernelTable {
  TKernelPath Typing = TKernelPath::Portable;    // byte classes of 64 bytes (ByteTyper.cpp)
  TKernelPath Masks = TKernelPath::Portable;     // masked copies, byte masks (TextOutput.h)
  TKernelPath RunForm = TKernelPath::Portable;   // the binary notation's runs (TextKernels.cpp)
  TKernelPath Compress = TKernelPath::Portable;  // packing kept bytes together (TextKernels.cpp)
  TKernelPath Search = TKernelPath::Portable;    // the pattern search (ByteSearch.cpp)
  TKernelPath Crc32c = TKernelPath::Portable;    // the checksum (Crc32c.cpp)
  TKernelPath DumpHex = TKernelPath::Portable;   // the digits of dump lines (TextKernels.cpp)
  bool Filled = false;  // false only in the empty table of a process that has not chosen yet
  bool operator==(const TKernelTable&) const = default;
};

// What the choice rests on: the processor's make and family, and its features (each one
// also usable by the operating system, as AVX2 needs).
struct TProcessor {
  enum class TMake : uint8_t { Other, Intel, Amd, Hygon };
  bool X86 = false;  // an x86-64 processor, with this build's kernels for it
  TMake Make = TMake::Other;
  int Family = 0;  // base family plus extended family, as cpuid reports them: 0x17 is Zen 2
  bool Sse2 = false, Ssse3 = false, Popcnt = false, Sse42 = false, Avx2 = false, Bmi2 = false;
};

// ThisProcessor() returns what the processor at hand is and has (all false on processors
// other than x86-64).
const TProcessor& ThisProcessor();

// FastBitGathering() tells whether pdep and pext take a few cycles on Processor: on Intel
// processors with BMI2, and on AMD's from family 19h (Zen 3) on. AMD's families 15h to 18h
// (Zen 1, Zen+, Zen 2 and Hygon's) run them in microcode, tens to hundreds of cycles each.
bool FastBitGathering(const TProcessor& Processor);

// ChooseKernels() returns the table for Level on Processor, which must be able to run it
// (KernelLevelError() is empty).
TKernelTable ChooseKernels(const TProcessor& Processor, TKernelLevel Level);

// KernelLevelError() returns "" when Processor can run Level, else why not, as
// "this processor has no AVX2".
std::string KernelLevelError(const TProcessor& Processor, TKernelLevel Level);

// ParseKernelSetting() reads a value of KAROMETTO_KERNELS (nullptr: unset) for Processor:
// the level it names, "best" when unset or empty, or Error naming the value:
//   KAROMETTO_KERNELS "fast" is not one of portable, sse2, avx2, best
//   KAROMETTO_KERNELS "avx2": this processor has no AVX2
struct TKernelSetting {
  TKernelLevel Level = TKernelLevel::Best;
  std::string Error;  // "" when the value is usable
};
TKernelSetting ParseKernelSetting(const char* Value, const TProcessor& Processor);

// KernelSetting() is ParseKernelSetting() of the environment for this processor, read at
// its first call and kept.
const TKernelSetting& KernelSetting();

// Kernels() returns the table in use: at the first call, the one that KernelSetting()
// chooses for this processor. Raises Exception with KernelSetting().Error while the
// setting is refused.
extern std::atomic<TKernelTable> gKernelsInUse;
TKernelTable ChooseKernelsOnce();
inline TKernelTable Kernels() {
  const TKernelTable table = gKernelsInUse.load(std::memory_order_relaxed);
  return table.Filled ? table : ChooseKernelsOnce();
}

// UseKernels() makes Table the table in use, for tests and benchmarks that run every
// path; every path in it must be one that this processor can run (RunnableKernelTables).
// Not for use while other threads convert.
void UseKernels(const TKernelTable& Table);

// RunnableKernelTables() returns every distinct table that this processor can run, each
// with a name: the tables of the levels it can run ("portable", "sse2", "avx2", "best"),
// then the table of each path that no level chooses here (as "avx2+bmi2"), so that
// looping over them runs every kernel the processor has. The first is "portable".
struct TNamedKernelTable {
  std::string Name;
  TKernelTable Table;
};
std::vector<TNamedKernelTable> RunnableKernelTables();

// TUsingKernels makes a table the one in use for its lifetime (UseKernels), then puts the
// one before it back.
class TUsingKernels {
 public:
  explicit TUsingKernels(const TKernelTable& Table) : Before(Kernels()) { UseKernels(Table); }
  ~TUsingKernels() { UseKernels(Before); }
  TUsingKernels(const TUsingKernels&) = delete;
  TUsingKernels& operator=(const TUsingKernels&) = delete;

 private:
  TKernelTable Before;
};

// ForEachKernelTable() calls Run(Name) once under each table of RunnableKernelTables().
template <class F>
void ForEachKernelTable(F&& Run) {
  for (const TNamedKernelTable& table : RunnableKernelTables()) {
    TUsingKernels use(table.Table);
    Run(table.Name);
  }
}

// DescribeKernels() names the path of every entry:
//   "typing avx2, masks avx2, run form ssse3, compress ssse3, search avx2, crc32c sse4.2,
//    dump ssse3"
std::string DescribeKernels(const TKernelTable& Table);

// DescribeProcessor() names the make and family: "AMD family 17h", "Intel family 6h",
// "other processor".
std::string DescribeProcessor(const TProcessor& Processor);

}  // namespace karometto::detail
