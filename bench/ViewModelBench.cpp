// bench_view_model: what a scrolling view box asks of TViewModel, on a block of 1 MiB and
// one of 1 GiB (or the MiB given as the first argument), in each view, side by side.
//
//   first     a new model and its first screen (60 lines): the time that the box takes to
//             show a block. Read the big block's line against the small one's: the goal
//             is at most 1.5x. The list keeps the form of a block's text view once a model
//             found it, so the rounds show a block viewed before; "first view ever" is the
//             one before them, which finds the form (a block without binary bytes is read
//             whole for it). The window reads large blocks ahead in idle time: "idle
//             reading" is how long that takes, and the first view after it.
//   end       Ctrl+End on a new model: the last screen by the line count known, asked
//             again while the count firms up. Goal: 100 ms.
//   middle    a drag of the scroll bar to the middle, on a new model.
//   page      the worst of 20 pages scrolled down one after another, from the top and from
//             the middle. Goal: 16 ms (one frame).
//   index     the whole view read from the start in pieces of 64 MiB (IndexSome, what the
//             box does in idle time so that the line numbers become exact), in seconds.
//   peak      the most memory that the process held above the lists while the views ran
//             (VmRSS once the lists were made and the peak reset, VmHWM at the end). Goal:
//             64 MiB.
//
//   bench_view_model [MiB = 1024] [ROUNDS = 5] [mixed|ascii]
//
// Two blocks: "mixed" is Shift-JIS text with a burst of binary bytes every 4 KiB or so, so
// that each view has runs, characters and line breaks throughout; "ascii" is text with a
// "~" now and then and no binary byte, whose text view must read the block whole to know
// its form before it can show its first "~" (the worst case of the text view). Each line is the median of ROUNDS
// rounds (the second argument, 5 by default), the two sizes measured in turn in every round.
// The machine is shared: read the ratios of one run, and the absolute times as rough.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Inputs.h"
#include "infolist/InfoList.h"
#include "infolist/ViewModel.h"

using namespace karometto;

namespace {

constexpr int64_t kScreen = 60;

double Ms(const std::function<void()>& Work) {
  const auto start = std::chrono::steady_clock::now();
  Work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> Values) {
  std::sort(Values.begin(), Values.end());
  return Values[Values.size() / 2];
}

// A kernel's figure of this process from /proc/self/status, in KiB.
int64_t StatusKiB(const char* Name) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(Name, 0) == 0) return std::atoll(line.c_str() + std::strlen(Name));
  return -1;
}

// The block: a pattern of 16 MiB repeated.
void FillBlock(uint8_t* Into, int64_t Size, bool Mixed) {
  std::string pattern = Mixed ? bench::ShiftJisText(16 << 20) : bench::AsciiText(16 << 20);
  const std::string noise = bench::RandomBytes(1 << 20, 5);
  for (size_t at = 4000, n = 0; Mixed && at + 64 < pattern.size(); at += 4096 + (n * 37) % 500, ++n)
    pattern.replace(at, 24, noise, (n * 24) % (noise.size() - 24), 24);
  for (int64_t at = 0; at < Size; at += static_cast<int64_t>(pattern.size()))
    std::memcpy(Into + at, pattern.data(), static_cast<size_t>(std::min<int64_t>(Size - at, pattern.size())));
}

struct TFigures {
  std::vector<double> First, End, Middle, Page;
};

// One round of every measure on a view of List's block 0.
void Round(const TInfoList& List, TViewMode Mode, TFigures& Out) {
  Out.First.push_back(Ms([&] {
    TViewModel model(List, Mode, 0);
    model.Lines(0, kScreen);
  }));
  double worstPage = 0;
  {
    TViewModel model(List, Mode, 0);
    for (int64_t first = 0; first < 20 * kScreen; first += kScreen)
      worstPage = std::max(worstPage, Ms([&] { model.Lines(first, first + kScreen); }));
  }
  Out.End.push_back(Ms([&] {
    TViewModel model(List, Mode, 0);
    for (int ask = 0; ask < 4; ++ask) {
      const int64_t count = model.LineCount();
      model.Lines(count - kScreen, count);
      if (model.LineCount() == count) break;
    }
  }));
  TViewModel model(List, Mode, 0);
  const int64_t middle = model.LineCount() / 2;
  Out.Middle.push_back(Ms([&] { model.Lines(middle, middle + kScreen); }));
  for (int64_t first = middle + kScreen; first < middle + 21 * kScreen; first += kScreen)
    worstPage = std::max(worstPage, Ms([&] { model.Lines(first, first + kScreen); }));
  Out.Page.push_back(worstPage);
}

}  // namespace

int main(int argc, char** argv) {
  const int64_t bigMiB = argc > 1 ? std::atoll(argv[1]) : 1024;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const bool mixed = argc <= 3 || std::strcmp(argv[3], "ascii") != 0;
  auto makeList = [&](int64_t Size) {
    auto list = std::make_unique<TInfoList>();
    list->InsertFilled(0, static_cast<int32_t>(Size), "block", [&](uint8_t* Into) { FillBlock(Into, Size, mixed); });
    return list;
  };
  const auto small = makeList(1 << 20);
  const auto big = makeList(bigMiB << 20);
  // Idle time in the window reads the large blocks ahead (TBlockStore::ScanSome), so that
  // the first view of one need not: how long that takes, in the window's steps.
  {
    const auto fresh = makeList(bigMiB << 20);
    std::vector<double> steps;
    while (steps.empty() || !fresh->Storage().KnownRunByte(0, false))
      steps.push_back(Ms([&] { fresh->Storage().ScanSome(8 << 20); }));
    double total = 0;
    for (const double step : steps) total += step;
    const double firstAfter = Ms([&] {
      TViewModel model(*fresh, TViewMode::Text, 0);
      model.Lines(0, kScreen);
    });
    std::printf("idle reading ahead of the %lld MiB block: %.0f ms in %zu steps of 8 MiB, longest %.2f ms; "
                "then its first text view ever %.2f ms\n",
                static_cast<long long>(bigMiB), total, steps.size(), *std::max_element(steps.begin(), steps.end()),
                firstAfter);
  }
  // From here on the peak counts from what the process holds now: the lists.
  std::ofstream("/proc/self/clear_refs") << "5";
  const int64_t listKiB = StatusKiB("VmRSS:");

  std::printf("%s block; view, block, first ms, end ms, middle ms, page ms (median of %d rounds)\n",
              mixed ? "mixed" : "ascii", rounds);
  for (const TViewMode mode : kViewModes) {
    auto firstScreen = [&](const TInfoList& List) {
      return Ms([&] {
        TViewModel model(List, mode, 0);
        model.Lines(0, kScreen);
      });
    };
    const double everSmall = firstScreen(*small), everBig = firstScreen(*big);
    std::printf("%-8s  first view ever: 1 MiB %.2f ms, %lld MiB %.2f ms\n", std::string(ViewModeName(mode)).c_str(),
                everSmall, static_cast<long long>(bigMiB), everBig);
    TFigures smallFigures, bigFigures;
    for (int round = 0; round < rounds; ++round) {
      Round(*small, mode, smallFigures);
      Round(*big, mode, bigFigures);
    }
    const double firstSmall = Median(smallFigures.First), firstBig = Median(bigFigures.First);
    std::printf("%-8s  1 MiB     %8.2f %8.2f %10.2f %8.2f\n", std::string(ViewModeName(mode)).c_str(),
                firstSmall, Median(smallFigures.End), Median(smallFigures.Middle), Median(smallFigures.Page));
    std::printf("%-8s  %4lld MiB  %8.2f %8.2f %10.2f %8.2f   first screen %.2fx the 1 MiB one\n",
                std::string(ViewModeName(mode)).c_str(), static_cast<long long>(bigMiB), firstBig,
                Median(bigFigures.End), Median(bigFigures.Middle), Median(bigFigures.Page), firstBig / firstSmall);
    const double indexMs = Ms([&] {
      TViewModel model(*big, mode, 0);
      while (!model.IndexSome(64 << 20)) {
      }
    });
    std::printf("%-8s  %4lld MiB  whole view indexed in %.1f s\n", std::string(ViewModeName(mode)).c_str(),
                static_cast<long long>(bigMiB), indexMs / 1000);
  }
  std::printf("peak above the lists: %.1f MiB (lists %.1f MiB)\n",
              static_cast<double>(StatusKiB("VmHWM:") - listKiB) / 1024, static_cast<double>(listKiB) / 1024);
  return 0;
}
