/*
 * Works out what the processor can do and turns that, with the level named in the environment,
 * into a table of kernel paths, which it can also describe in words. The processor and the setting
 * are each worked out once, in function-local statics, and kept. ChooseKernelsOnce() combines the
 * two and publishes the table in gKernelsInUse, from where later calls load it. Relaxed order is
 * enough for that, because the table is a whole value that points to no other data.
 */
#include "platform/KernelTable.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/Exceptions.h"
#include "platform/Kernels.h"

#if KAROMETTO_X86_KERNELS
#include <cpuid.h>
#endif

namespace karometto {
namespace detail {

// Starts with Filled false, which is what sends the first Kernels() call to ChooseKernelsOnce().
std::atomic<TKernelTable> gKernelsInUse{TKernelTable{}};
static_assert(std::atomic<TKernelTable>::is_always_lock_free, "the table is read on every call");

namespace {

TProcessor DetectProcessor() {
  TProcessor p;
#if KAROMETTO_X86_KERNELS
  unsigned a = 0, b = 0, c = 0, d = 0;
  // __get_cpuid() returns 0 when the processor lacks the leaf; Make and Family then keep their
  // defaults.
  if (__get_cpuid(0, &a, &b, &c, &d)) {
    char vendor[12];
    // Leaf 0 spells the vendor's name in the order EBX, EDX, ECX, so d is copied before c. The
    // twelve characters have no terminator, hence memcmp.
    std::memcpy(vendor, &b, 4);
    std::memcpy(vendor + 4, &d, 4);
    std::memcpy(vendor + 8, &c, 4);
    const auto is = [&](const char* Name) { return std::memcmp(vendor, Name, 12) == 0; };
    p.Make = is("GenuineIntel")   ? TProcessor::TMake::Intel
             : is("AuthenticAMD") ? TProcessor::TMake::Amd
             : is("HygonGenuine") ? TProcessor::TMake::Hygon
                                  : TProcessor::TMake::Other;
  }
  if (__get_cpuid(1, &a, &b, &c, &d)) {
    const int base = static_cast<int>((a >> 8) & 0xF);
    // The extended family counts only when the base family is 0xF: base 0xF plus extended 0xA
    // gives 0x19, while base 6 stays 6.
    p.Family = base == 0xF ? base + static_cast<int>((a >> 20) & 0xFF) : base;
  }
  // The compiler's checks also ask the system whether it saves the AVX registers.
  __builtin_cpu_init();
  p.X86 = true;
  p.Sse2 = __builtin_cpu_supports("sse2");
  p.Ssse3 = __builtin_cpu_supports("ssse3");
  p.Popcnt = __builtin_cpu_supports("popcnt");
  p.Sse42 = __builtin_cpu_supports("sse4.2");
  p.Avx2 = __builtin_cpu_supports("avx2");
  p.Bmi2 = __builtin_cpu_supports("bmi2");
#endif
  return p;
}

}  // namespace

const char* KernelPathName(TKernelPath Path) {
  switch (Path) {
    case TKernelPath::Portable: return "portable";
    case TKernelPath::Sse2: return "sse2";
    case TKernelPath::Ssse3: return "ssse3";
    case TKernelPath::Sse42: return "sse4.2";
    case TKernelPath::Avx2: return "avx2";
    case TKernelPath::Bmi2: return "bmi2";
  }
  return "?";
}

const TProcessor& ThisProcessor() {
  static const TProcessor processor = DetectProcessor();
  return processor;
}

bool FastBitGathering(const TProcessor& Processor) {
  if (!Processor.Bmi2 || !Processor.Popcnt) return false;
  // An AMD processor of family 0x17 fails here and one of 0x19 passes; Hygon and Other fail
  // whatever their family.
  return Processor.Make == TProcessor::TMake::Intel ||
         (Processor.Make == TProcessor::TMake::Amd && Processor.Family >= 0x19);
}

TKernelTable ChooseKernels(const TProcessor& Processor, TKernelLevel Level) {
  TKernelTable t;
  // Set before the early returns: without it an all-portable table would equal the empty one, and
  // Kernels() would choose anew on every call.
  t.Filled = true;
  if (Level == TKernelLevel::Portable || !Processor.Sse2) return t;
  t.Typing = t.Masks = t.Search = TKernelPath::Sse2;
  if (Level == TKernelLevel::Sse2) return t;
  // Reached for Avx2 and Best. Best is never refused, so without AVX2 these three entries keep the
  // SSE2 paths set above.
  if (Processor.Avx2) t.Typing = t.Masks = t.Search = TKernelPath::Avx2;
  if (Processor.Sse42) t.Crc32c = TKernelPath::Sse42;
  // The byte shuffle packs bytes as fast as pext where pext is fast, and serves every
  // processor that has it; pext only stands in where the shuffle is missing.
  if (Processor.Ssse3) t.DumpHex = TKernelPath::Ssse3;
  // Both branches need POPCNT, so the second is taken only where SSSE3 is missing. Elsewhere Avx2
  // and Best give the same table.
  if (Processor.Ssse3 && Processor.Popcnt)
    t.RunForm = t.Compress = TKernelPath::Ssse3;
  else if (Level == TKernelLevel::Best && FastBitGathering(Processor))
    t.RunForm = t.Compress = TKernelPath::Bmi2;
  return t;
}

std::string KernelLevelError(const TProcessor& Processor, TKernelLevel Level) {
  if (Level == TKernelLevel::Sse2 && !Processor.Sse2) return "this processor has no SSE2";
  if (Level == TKernelLevel::Avx2 && !Processor.Avx2) return "this processor has no AVX2";
  return "";
}

TKernelSetting ParseKernelSetting(const char* Value, const TProcessor& Processor) {
  TKernelSetting setting;
  if (Value == nullptr || *Value == '\0') return setting;
  const std::string named = std::string("KAROMETTO_KERNELS \"") + Value + "\"";
  for (int level = 0; level < 4; ++level) {
    // The index into kLevelNames is also the value of the level. The comparison is exact, so
    // "AVX2" matches nothing and ends in the error below.
    if (std::strcmp(Value, kLevelNames[level]) != 0) continue;
    setting.Level = static_cast<TKernelLevel>(level);
    if (std::string why = KernelLevelError(Processor, setting.Level); !why.empty())
      setting.Error = named + ": " + why;
    return setting;
  }
  setting.Error = named + " is not one of portable, sse2, avx2, best";
  return setting;
}

const TKernelSetting& KernelSetting() {
  static const TKernelSetting setting = ParseKernelSetting(std::getenv("KAROMETTO_KERNELS"), ThisProcessor());
  return setting;
}

TKernelTable ChooseKernelsOnce() {
  const TKernelSetting& setting = KernelSetting();
  // Thrown before anything is stored, so the table stays empty and the next Kernels() call throws
  // again.
  if (!setting.Error.empty()) throw Exception(setting.Error);
  // Threads that come here at once all choose the same table.
  const TKernelTable table = ChooseKernels(ThisProcessor(), setting.Level);
  TKernelTable none;
  // Stores only while the table is still empty, so one that UseKernels() put there meanwhile
  // stays, and the load below returns it. The eight one-byte members leave no padding, so
  // comparing the raw bytes is exact.
  gKernelsInUse.compare_exchange_strong(none, table, std::memory_order_relaxed);
  return gKernelsInUse.load(std::memory_order_relaxed);
}

void UseKernels(const TKernelTable& Table) { gKernelsInUse.store(Table, std::memory_order_relaxed); }

std::vector<TNamedKernelTable> RunnableKernelTables() {
  const TProcessor& p = ThisProcessor();
  std::vector<TNamedKernelTable> tables;
  for (int level = 0; level < 4; ++level) {
    const auto l = static_cast<TKernelLevel>(level);
    if (!KernelLevelError(p, l).empty()) continue;
    const TKernelTable table = ChooseKernels(p, l);
    bool known = false;
    for (TNamedKernelTable& t : tables)
      if (t.Table == table) {
        // With SSSE3, POPCNT, SSE4.2 and AVX2 the list becomes "portable", "sse2" and "avx2=best",
        // three tables for four levels.
        t.Name += std::string("=") + kLevelNames[level];
        known = true;
      }
    if (!known) tables.push_back({kLevelNames[level], table});
  }
  // pext, where no level takes it here, still runs in the tests and benchmarks.
  if (p.Bmi2 && p.Popcnt && tables.back().Table.Compress != TKernelPath::Bmi2) {
    // The list is never empty here, since the portable level is never refused. The copy changes
    // two entries of the last table and is named after it, as "avx2=best+bmi2".
    TKernelTable bmi2 = tables.back().Table;
    bmi2.RunForm = bmi2.Compress = TKernelPath::Bmi2;
    tables.push_back({tables.back().Name + "+bmi2", bmi2});
  }
  return tables;
}

std::string DescribeKernels(const TKernelTable& Table) {
  const struct {
    const char* Name;
    TKernelPath Path;
  } kEntries[] = {{"typing", Table.Typing},     {"masks", Table.Masks},   {"run form", Table.RunForm},
                  {"compress", Table.Compress}, {"search", Table.Search}, {"crc32c", Table.Crc32c},
                  {"dump", Table.DumpHex}};
  std::string out;
  for (const auto& e : kEntries) out += std::string(out.empty() ? "" : ", ") + e.Name + " " + KernelPathName(e.Path);
  return out;
}

std::string DescribeProcessor(const TProcessor& Processor) {
  if (!Processor.X86) return "a processor without x86-64 kernels";
  const char* make = Processor.Make == TProcessor::TMake::Intel   ? "Intel"
                     : Processor.Make == TProcessor::TMake::Amd   ? "AMD"
                     : Processor.Make == TProcessor::TMake::Hygon ? "Hygon"
                                                                  : "x86-64";
  char family[16];
  // An unsigned of 32 bits takes at most eight hex digits, so with the "h" and the terminator it
  // fits in 16 characters; 0x19 gives "19h".
  std::snprintf(family, sizeof family, "%Xh", static_cast<unsigned>(Processor.Family));
  return std::string(make) + " family " + family;
}

}  // namespace detail

std::string KernelSettingError() { return detail::KernelSetting().Error; }

std::string KernelsInUse() {
  // Throws when the setting is refused and no table is in use yet. After UseKernels() the paths
  // are those of the new table, while the level is still the setting's.
  const detail::TKernelTable table = detail::Kernels();
  return std::string(detail::kLevelNames[static_cast<int>(detail::KernelSetting().Level)]) + " on " +
         detail::DescribeProcessor(detail::ThisProcessor()) + ": " + detail::DescribeKernels(table);
}

}  // namespace karometto
