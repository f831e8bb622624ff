// The costs of the lists themselves, each next to the line it is to be read against:
//
//   Append/N        N blocks of 16 bytes appended one by one (AddData) to an empty
//                   TDataList. Compare N = 200000 with N = 100000: a list whose appends
//                   cost O(N) together takes about 2x as long for twice the blocks; 4x
//                   would mean every append copies the whole list.
//   InsertFront/N   the same blocks each inserted at index 0. Every insert moves all
//                   bytes and offsets already there, so the total grows as N^2: expect
//                   about 4x for twice the blocks.
//   Image/kind      a TDataList of 1 000 000 blocks of 16 bytes through SaveToFile and
//                   LoadFromFile (save+load in one step, and each alone), in a temporary
//                   folder.
//   Copy/kind       the saved image file, of the same size, copied: by
//                   std::filesystem::copy_file, by reading it whole and writing it out,
//                   and by the same followed by fsync (SaveToFile syncs the file and its
//                   folder, so that line is the one with the same duty). The ratio
//                   Image save+load / Copy is the price of the list's own work.
//   Duplicates/list/kind
//                   a TDataList (list 0) and a TInfoList with a comment per block (list 1)
//                   of 1 000 000 blocks of 16 bytes of which the last 100 000 repeat
//                   earlier ones, in random order: HasDuplicates (kind 0), which reads
//                   the 900 000 distinct blocks before it meets the first repeat, and
//                   RemoveDuplicates (kind 1), which reads them all and takes the repeats
//                   out. Kind 2 is RemoveDuplicates with the repeats scattered through
//                   the list. Read RemoveDuplicates against HasDuplicates of the same
//                   list: both hash every block once, so the goal is at most 3x; a
//                   comparison of every pair would take hours here.
//   View/MiB/index/mode
//                   a TInfoList view with the viewer's limit of 256 000 characters, at
//                   index -1 (the file image) and index Count (all data), of a list of
//                   1 MiB and one of 100 MiB (1 MiB random blocks, each with a comment).
//                   With the limit, a view should cost about the same on both lists:
//                   compare each 100 MiB line with its 1 MiB line.
//
// Times are in milliseconds; quote ratios between lines of one run, not the times.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "Inputs.h"
#include "datalist/DataList.h"
#include "infolist/InfoList.h"

namespace karometto::bench {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kBlockSize = 16;

// A 16-byte block that carries its number, so that the blocks differ.
struct TSmallBlock {
  uint8_t Bytes[kBlockSize] = {'b', 'l', 'o', 'c', 'k', '-'};
  TDataBlock Of(int32_t Number) {
    std::memcpy(Bytes + kBlockSize - sizeof Number, &Number, sizeof Number);
    return {Bytes, kBlockSize};
  }
};

// ---- Appending and inserting at the front ----

// Puts N blocks into an empty list one by one, each by Put(list, block).
template <class F>
void Fill(benchmark::State& State, F Put) {
  const int32_t n = static_cast<int32_t>(State.range(0));
  TSmallBlock block;
  for (auto _ : State) {
    TDataList list;
    for (int32_t i = 0; i < n; ++i) Put(list, block.Of(i));
    if (list.Count() != n || list.Size() != n * kBlockSize) {
      State.SkipWithError("the list does not hold every block");
      break;
    }
    benchmark::DoNotOptimize(list.Storage().Data());
  }
  State.SetItemsProcessed(static_cast<int64_t>(State.iterations()) * n);
}

void Append(benchmark::State& State) {
  Fill(State, [](TDataList& List, const TDataBlock& Block) { List.AddData(Block); });
}

void InsertFront(benchmark::State& State) {
  Fill(State, [](TDataList& List, const TDataBlock& Block) { List.InsertData(0, Block); });
}

BENCHMARK(Append)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(InsertFront)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- Saving and loading against a plain copy ----

// A temporary folder that goes away with the program.
class TScratch {
 public:
  TScratch() : Folder(fs::temp_directory_path() / ("karometto-bench-" + std::to_string(::getpid()))) {
    fs::create_directories(Folder);
  }
  ~TScratch() {
    std::error_code ignored;
    fs::remove_all(Folder, ignored);
  }
  fs::path File(const char* Name) const { return Folder / Name; }

 private:
  fs::path Folder;
};

struct TImageFixture {
  static constexpr int32_t kBlocks = 1000000;
  TScratch Scratch;
  TDataList List;
  fs::path Image = Scratch.File("list.dat");
  fs::path CopyTarget = Scratch.File("copy.dat");
  uint64_t ImageBytes = 0;

  TImageFixture() {
    TSmallBlock block;
    for (int32_t i = 0; i < kBlocks; ++i) List.AddData(block.Of(i));
    List.SaveToFile(Image);
    ImageBytes = fs::file_size(Image);
  }
};

TImageFixture& ImageFixture() {
  static TImageFixture fixture;
  return fixture;
}

void SetFileCounters(benchmark::State& State, uint64_t Bytes) {
  State.counters["MiB"] = static_cast<double>(Bytes) / (1 << 20);
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * Bytes));
}

// Image/0: save then load, Image/1: save only, Image/2: load only.
void Image(benchmark::State& State) {
  static const char* const kKinds[] = {"save+load", "save", "load"};
  const int kind = static_cast<int>(State.range(0));
  TImageFixture& fixture = ImageFixture();
  State.SetLabel(kKinds[kind]);
  TDataList loaded;
  for (auto _ : State) {
    if (kind != 2) fixture.List.SaveToFile(fixture.Image);
    if (kind != 1) {
      loaded.Clear();
      loaded.LoadFromFile(fixture.Image);
      if (loaded.Count() != fixture.List.Count() || loaded.Size() != fixture.List.Size()) {
        State.SkipWithError("the loaded list differs from the saved one");
        break;
      }
    }
  }
  SetFileCounters(State, fixture.ImageBytes);
}

// Reads Source whole into memory and writes it to Target; with Sync, flushes Target to
// the disk before closing it.
bool ReadWrite(const fs::path& Source, const fs::path& Target, bool Sync) {
  std::unique_ptr<FILE, int (*)(FILE*)> in(std::fopen(Source.c_str(), "rb"), &std::fclose);
  if (!in) return false;
  std::vector<char> bytes(fs::file_size(Source));
  if (std::fread(bytes.data(), 1, bytes.size(), in.get()) != bytes.size()) return false;
  std::unique_ptr<FILE, int (*)(FILE*)> out(std::fopen(Target.c_str(), "wb"), &std::fclose);
  if (!out) return false;
  if (std::fwrite(bytes.data(), 1, bytes.size(), out.get()) != bytes.size()) return false;
  if (std::fflush(out.get()) != 0) return false;
  return !Sync || ::fsync(::fileno(out.get())) == 0;
}

// Copy/0: copy_file, Copy/1: read whole + write, Copy/2: read whole + write + fsync.
void Copy(benchmark::State& State) {
  static const char* const kKinds[] = {"copy_file", "read+write", "read+write+fsync"};
  const int kind = static_cast<int>(State.range(0));
  TImageFixture& fixture = ImageFixture();
  State.SetLabel(kKinds[kind]);
  for (auto _ : State) {
    const bool copied =
        kind == 0 ? fs::copy_file(fixture.Image, fixture.CopyTarget,
                                  fs::copy_options::overwrite_existing)
                  : ReadWrite(fixture.Image, fixture.CopyTarget, kind == 2);
    if (!copied || fs::file_size(fixture.CopyTarget) != fixture.ImageBytes) {
      State.SkipWithError("the copy failed");
      break;
    }
  }
  SetFileCounters(State, fixture.ImageBytes);
}

BENCHMARK(Image)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Copy)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(5);

// ---- Finding and removing duplicates ----

constexpr int32_t kDuplicateListBlocks = 1000000;
constexpr int32_t kRepeats = kDuplicateListBlocks / 10;

// The numbers of the blocks of a list with repeats: 0 .. N - R - 1 once each, then R of
// them again, at the end or scattered through the list.
std::vector<int32_t> NumbersWithRepeats(bool Scattered) {
  std::mt19937 random(5);
  std::vector<int32_t> numbers(kDuplicateListBlocks - kRepeats);
  for (int32_t i = 0; i < static_cast<int32_t>(numbers.size()); ++i) numbers[i] = i;
  std::uniform_int_distribution<int32_t> earlier(0, kDuplicateListBlocks - kRepeats - 1);
  for (int32_t i = 0; i < kRepeats; ++i) numbers.push_back(earlier(random));
  if (Scattered) std::shuffle(numbers.begin(), numbers.end(), random);
  return numbers;
}

template <class List>
List& ListWithRepeats(bool Scattered) {
  static std::unique_ptr<List> lists[2];
  std::unique_ptr<List>& list = lists[Scattered ? 1 : 0];
  if (!list) {
    list = std::make_unique<List>();
    TSmallBlock block;
    for (const int32_t number : NumbersWithRepeats(Scattered)) {
      const TDataBlock bytes = block.Of(number);
      if constexpr (std::is_same_v<List, TInfoList>)
        list->AddData({bytes.Data, bytes.Size, "block " + std::to_string(number)});
      else
        list->AddData(bytes);
    }
  }
  return *list;
}

template <class List>
void DuplicatesOf(benchmark::State& State, int Kind) {
  static const char* const kKinds[] = {"HasDuplicates", "RemoveDuplicates",
                                       "RemoveDuplicates, repeats scattered"};
  List& source = ListWithRepeats<List>(Kind == 2);
  State.SetLabel(std::string(std::is_same_v<List, TInfoList> ? "TInfoList" : "TDataList") +
                 ", " + kKinds[Kind]);
  List list;
  for (auto _ : State) {
    if (Kind == 0) {
      if (!source.HasDuplicates()) {
        State.SkipWithError("the repeats were not found");
        break;
      }
      continue;
    }
    State.PauseTiming();
    list.Assign(&source);
    State.ResumeTiming();
    if (list.RemoveDuplicates() != kRepeats || list.Count() != kDuplicateListBlocks - kRepeats) {
      State.SkipWithError("RemoveDuplicates left the wrong blocks");
      break;
    }
  }
}

void Duplicates(benchmark::State& State) {
  if (State.range(0) == 0)
    DuplicatesOf<TDataList>(State, static_cast<int>(State.range(1)));
  else
    DuplicatesOf<TInfoList>(State, static_cast<int>(State.range(1)));
}

BENCHMARK(Duplicates)
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// ---- Views of index -1 and index Count ----

constexpr size_t kViewLimit = 256000;

// A list of Mebibytes blocks of 1 MiB random bytes, each with its own comment.
TInfoList& ViewList(int Mebibytes) {
  static std::unique_ptr<TInfoList> lists[2];
  std::unique_ptr<TInfoList>& list = lists[Mebibytes == 1 ? 0 : 1];
  if (!list) {
    list = std::make_unique<TInfoList>(nullptr);
    for (int i = 0; i < Mebibytes; ++i) {
      const std::string bytes = RandomBytes(1 << 20, static_cast<unsigned>(i + 1));
      list->AddData({reinterpret_cast<uint8_t*>(const_cast<char*>(bytes.data())),
                     static_cast<int32_t>(bytes.size()), "block " + std::to_string(i) + ".bin"});
    }
  }
  return *list;
}

// View/MiB/index/mode: index 0 is -1, 1 is Count; mode 0..3 text, dump, binary, crystal.
void View(benchmark::State& State) {
  static const struct {
    TViewMode Mode;
    const char* Name;
  } kModes[] = {{TViewMode::Text, "text"},
                {TViewMode::Dump, "dump"},
                {TViewMode::Binary, "binary"},
                {TViewMode::Crystal, "crystal"}};
  const int mebibytes = static_cast<int>(State.range(0));
  TInfoList& list = ViewList(mebibytes);
  const int32_t index = State.range(1) == 0 ? -1 : list.Count();
  const int mode = static_cast<int>(State.range(2));
  State.SetLabel(std::to_string(mebibytes) + " MiB, index " +
                 (index == -1 ? std::string("-1") : "Count") + ", " + kModes[mode].Name);
  size_t length = 0;
  for (auto _ : State) {
    const std::string view = list.GetView(kModes[mode].Mode, index, kViewLimit);
    length = view.size();
    if (view.empty() || length > kViewLimit) {
      State.SkipWithError("the view is empty or longer than its limit");
      break;
    }
    benchmark::DoNotOptimize(view.data());
  }
  State.counters["chars"] = static_cast<double>(length);
}

BENCHMARK(View)
    ->ArgsProduct({{1, 100}, {0, 1}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50);

}  // namespace
}  // namespace karometto::bench
