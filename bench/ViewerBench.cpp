// The window on a data file whose one block is small or huge: how long the start takes,
// how long a refresh takes at index -1, 0 and Count in each view mode, how long a comment
// change takes (the first one reads the whole list for the undo history; a later one
// does not) and its undo, and the peak memory of the process against the size of the data. Each size runs in a process of its own, so
// that its peak is its own; the lines to compare are printed side by side, with the ratio
// of the huge block's refresh to the small one's.
//
//   bench_viewer [SMALL_MIB [HUGE_MIB]]        (default 1 and 1024)
#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "Form1.h"
#include "Inputs.h"
#include "SilentDialogs.h"
#include "UndoHistory.h"
#include "UpDown.h"
#include "infolist/InfoList.h"

namespace karometto::bench {
namespace {

namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;

long PeakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

double Seconds(TClock::duration D) { return std::chrono::duration<double>(D).count(); }

// The figures of one size, as one line: load seconds, peak MiB above the start, data MiB,
// then the median refresh in milliseconds for (index, mode) in order.
struct TFigures {
  double Load = 0;
  double PeakMiB = 0;
  double DataMiB = 0;
  std::vector<double> RefreshMs;
  double FirstEditMs = 0, EditMs = 0, UndoMs = 0;
};

void MakeDataFile(const fs::path& File, size_t Bytes) {
  const pid_t child = fork();
  if (child == 0) {
    TInfoList list;
    const std::string block = RandomBytes(Bytes);
    list.Add(block, "a block of random bytes");
    list.SaveToFile(File);
    _exit(0);
  }
  waitpid(child, nullptr, 0);
}

TFigures Measure(const fs::path& File, int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  TSilentDialogs dialogs;
  TFigures figures;
  const long before = PeakKiB();
  TForm1 form(dialogs, File);
  const auto start = TClock::now();
  form.FormShow();
  figures.Load = Seconds(TClock::now() - start);
  QRadioButton* modes[] = {form.RadioButton1, form.RadioButton2, form.RadioButton3,
                           form.RadioButton4};
  for (const int32_t index : {-1, 0, 1}) {
    for (QRadioButton* mode : modes) {
      mode->setChecked(true);
      form.UpDown1->SetPosition(index);
      std::vector<double> runs;
      for (int i = 0; i < 5; ++i) {
        const auto t = TClock::now();
        form.RefreshDisplay();
        runs.push_back(Seconds(TClock::now() - t) * 1000);
      }
      std::sort(runs.begin(), runs.end());
      figures.RefreshMs.push_back(runs[runs.size() / 2]);
    }
  }
  // Comments changed at block 0 by Enter, then the last change undone.
  form.UpDown1->SetPosition(0);
  form.RefreshDisplay();
  auto comment = [&](const char* Text) {
    form.Edit2->setText(QString::fromLatin1(Text));
    char enter = '\r';
    const auto t = TClock::now();
    form.Edit2KeyPress(enter);
    return Seconds(TClock::now() - t) * 1000;
  };
  figures.FirstEditMs = comment("first");
  figures.EditMs = comment("second");
  const auto undo = TClock::now();
  form.UndoEdit();
  figures.UndoMs = Seconds(TClock::now() - undo) * 1000;
  if (form.History().Position() != 1) throw std::runtime_error("the undo did not happen");
  figures.PeakMiB = static_cast<double>(PeakKiB() - before) / 1024;
  figures.DataMiB = static_cast<double>(fs::file_size(File)) / (1 << 20);
  return figures;
}

// RunSize() measures one size in a child process and reads its figures back.
TFigures RunSize(size_t MiB, int argc, char** argv) {
  const fs::path dir = fs::temp_directory_path() / ("karometto-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path file = dir / "Ormel.dat";
  MakeDataFile(file, MiB << 20);
  int pipeFds[2];
  if (pipe(pipeFds) != 0) std::exit(2);
  const pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    TFigures f;
    try {
      f = Measure(file, argc, argv);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "bench_viewer: %s\n", e.what());
      _exit(4);
    }
    std::string line = std::to_string(f.Load) + " " + std::to_string(f.PeakMiB) + " " +
                       std::to_string(f.DataMiB);
    for (double ms : f.RefreshMs) line += " " + std::to_string(ms);
    for (double ms : {f.FirstEditMs, f.EditMs, f.UndoMs}) line += " " + std::to_string(ms);
    line += "\n";
    if (write(pipeFds[1], line.data(), line.size()) < 0) _exit(3);
    _exit(0);
  }
  close(pipeFds[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<size_t>(got));
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    std::fprintf(stderr, "bench_viewer: the measuring process ended with status %d\n", status);
  fs::remove_all(dir);
  TFigures f;
  char* at = text.data();
  f.Load = std::strtod(at, &at);
  f.PeakMiB = std::strtod(at, &at);
  f.DataMiB = std::strtod(at, &at);
  for (int i = 0; i < 12; ++i) f.RefreshMs.push_back(std::strtod(at, &at));
  f.FirstEditMs = std::strtod(at, &at);
  f.EditMs = std::strtod(at, &at);
  f.UndoMs = std::strtod(at, &at);
  return f;
}

}  // namespace
}  // namespace karometto::bench

int main(int argc, char** argv) {
  using namespace karometto::bench;
  if (argc == 3 && std::string(argv[1]) == "--measure") {
    const TFigures f = Measure(argv[2], argc, argv);
    std::printf("%f %f %f\n", f.Load, f.PeakMiB, f.DataMiB);
    return 0;
  }
  const size_t small = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1;
  const size_t huge = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1024;
  const TFigures a = RunSize(small, argc, argv);
  const TFigures b = RunSize(huge, argc, argv);
  std::printf("one block of %zu MiB against one of %zu MiB\n", small, huge);
  std::printf("start (load and first refresh): %.2f s against %.2f s\n", a.Load, b.Load);
  std::printf("peak memory above the start: %.0f MiB for %.0f MiB of data; %.0f MiB for %.0f MiB"
              " (data + %.0f MiB)\n",
              a.PeakMiB, a.DataMiB, b.PeakMiB, b.DataMiB, b.PeakMiB - b.DataMiB);
  std::printf("%-8s %-8s %10s %10s %7s\n", "index", "view", "small ms", "huge ms", "ratio");
  static const char* const kIndexes[] = {"-1", "0", "Count"};
  static const char* const kModes[] = {"text", "dump", "binary", "crystal"};
  double worst = 0;
  for (int i = 0; i < 12; ++i) {
    const double ratio = b.RefreshMs[i] / std::max(a.RefreshMs[i], 1e-6);
    worst = std::max(worst, ratio);
    std::printf("%-8s %-8s %10.2f %10.2f %7.2f\n", kIndexes[i / 4], kModes[i % 4], a.RefreshMs[i],
                b.RefreshMs[i], ratio);
  }
  std::printf("largest ratio: %.2f\n", worst);
  std::printf("%-17s %10s %10s %7s\n", "comment at 0", "small ms", "huge ms", "ratio");
  const double edits[][2] = {{a.FirstEditMs, b.FirstEditMs}, {a.EditMs, b.EditMs}, {a.UndoMs, b.UndoMs}};
  static const char* const kEdits[] = {"first change", "second change", "its undo"};
  for (int i = 0; i < 3; ++i)
    std::printf("%-17s %10.2f %10.2f %7.2f\n", kEdits[i], edits[i][0], edits[i][1],
                edits[i][1] / std::max(edits[i][0], 1e-6));
  return 0;
}
