// Find in the window against karometto-cli's find on the same 512 MiB data file, in one
// run, alternately: the lines give each time and the median of the ratios.
//
// The data file: 512 blocks of 1 MiB of random bytes, and 1 000 matches of the pattern:
// 999 in block 0, the last at the end of the last block. The window stands at block 1 and
// F3 finds the last match: it goes through all the data behind the first block, as
// `karometto-cli find --count` goes through all of it, and then shows the match (the index
// moves, the view is made, the match is looked for in it). Also measured, for what each
// match costs beside the search: F3 from the start through all 1 000 matches of a file
// whose matches are spread one per block.
//
//   bench_find [CLI [RUNS]]     (default: karometto-cli beside this program's folder, 5)
#include <QApplication>
#include <QLineEdit>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Dialogs.h"
#include "FindDialog.h"
#include "Form1.h"
#include "Inputs.h"
#include "SilentDialogs.h"
#include "UpDown.h"
#include "infolist/InfoList.h"

namespace karometto::bench {
namespace {

namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;

constexpr char kPattern[] = "needle-7d1f";
constexpr int kBlocks = 512;
constexpr size_t kBlockBytes = 1 << 20;
constexpr int kMatches = 1000;

double Seconds(TClock::duration D) { return std::chrono::duration<double>(D).count(); }

// Silent boxes, and the window's real progress dialog for the search (its cost counts).
class TBenchDialogs : public TSilentDialogs {
 public:
  std::unique_ptr<TWork> StartCancellableWork(const QString& What) override {
    return Real.StartCancellableWork(What);
  }

 private:
  TQtDialogs Real;
};

// MakeDataFile() writes the data file: Spread puts one match in each of the first 1 000
// halves of blocks; else 999 in block 0 and the last at the end of the last block.
void MakeDataFile(const fs::path& File, bool Spread) {
  TInfoList list;
  const std::string random = RandomBytes(kBlockBytes);
  const std::string pattern = kPattern;
  for (int b = 0; b < kBlocks; ++b) {
    std::string block = random;
    block[0] = static_cast<char>(b);  // no two blocks alike
    if (Spread) {
      for (int m = 2 * b; m < std::min(2 * b + 2, kMatches); ++m)
        block.replace((m % 2) * (kBlockBytes / 2) + 1000, pattern.size(), pattern);
    } else if (b == 0) {
      for (int m = 0; m < kMatches - 1; ++m) block.replace(1000 + 64 * m, pattern.size(), pattern);
    } else if (b == kBlocks - 1) {
      block.replace(kBlockBytes - pattern.size() - 1, pattern.size(), pattern);
    }
    list.Add(block, "block " + std::to_string(b));
  }
  list.SaveToFile(File);
}

// CliSeconds() runs `CLI find --count File pattern` and gives its wall time.
double CliSeconds(const std::string& Cli, const fs::path& File) {
  const auto start = TClock::now();
  // What this program has printed but not yet written would be written again by the child.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null < 0 || dup2(null, STDOUT_FILENO) < 0) _exit(126);
    execl(Cli.c_str(), Cli.c_str(), "find", "--count", File.c_str(), kPattern, nullptr);
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "bench_find: %s ended with status %d\n", Cli.c_str(), status);
    std::exit(2);
  }
  return Seconds(TClock::now() - start);
}

double Median(std::vector<double> Values) {
  std::sort(Values.begin(), Values.end());
  return Values[Values.size() / 2];
}

// Compare() times the window's search (Search, after Prepare has put the window where it
// starts, untimed) against the tool, alternately, and prints the figures.
void Compare(const char* What, const std::function<void()>& Prepare,
             const std::function<void()>& Search, const std::string& Cli, const fs::path& File,
             int Runs) {
  std::vector<double> window, cli, ratios;
  for (int r = 0; r < Runs; ++r) {
    Prepare();
    const auto start = TClock::now();
    Search();
    window.push_back(Seconds(TClock::now() - start));
    cli.push_back(CliSeconds(Cli, File));
    ratios.push_back(window.back() / cli.back());
  }
  std::printf("%s\n  window %.3f s, karometto-cli find --count %.3f s (medians); "
              "median ratio window / tool %.2f\n",
              What, Median(window), Median(cli), Median(ratios));
}

int Run(const std::string& Cli, int Runs, int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const fs::path dir = fs::temp_directory_path() / ("karometto-bench-find-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::printf("find in the window against karometto-cli, %d alternating runs\n", Runs);
  for (const bool spread : {false, true}) {
    const fs::path file = dir / (spread ? "spread.dat" : "last.dat");
    MakeDataFile(file, spread);
    TBenchDialogs dialogs;
    TForm1 form(dialogs, file);
    form.FormShow();
    form.ShowFind();
    form.FindWindow()->Pattern->setText(QString::fromLatin1(kPattern));
    if (!spread) {
      Compare("the last of 1 000 matches, F3 from block 1 through 511 MiB to the end:",
              [&] {
                form.UpDown1->SetPosition(1);
                form.RefreshDisplay();
              },
              [&] {
                form.FindNext();
                if (form.UpDown1->Position() != kBlocks - 1) {
                  std::fprintf(stderr, "bench_find: the match was not found\n");
                  std::exit(3);
                }
              },
              Cli, file, Runs);
    } else {
      Compare("all 1 000 matches one by one, F3 from the start (a match in each half block):",
              [&] {
                form.UpDown1->SetPosition(0);
                form.RefreshDisplay();
              },
              [&] {
                for (int m = 0; m < kMatches; ++m) form.FindNext();
                if (form.UpDown1->Position() != kMatches / 2 - 1) {
                  std::fprintf(stderr, "bench_find: the last match was not reached\n");
                  std::exit(3);
                }
              },
              Cli, file, std::min(Runs, 3));
    }
  }
  fs::remove_all(dir);
  return 0;
}

}  // namespace
}  // namespace karometto::bench

int main(int argc, char** argv) {
  const std::string cli = argc > 1 ? argv[1]
                                   : (std::filesystem::path(argv[0]).parent_path() / ".." / "bin" /
                                      "karometto-cli").string();
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  return karometto::bench::Run(cli, runs, argc, argv);
}
