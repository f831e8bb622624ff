// The window's refresh at index Count (all data) on lists of 1 MiB and 100 MiB, in each
// view mode: the box shows at most 256 000 characters, so both should cost about the same.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QRadioButton>

#include <filesystem>
#include <memory>

#include "Form1.h"
#include "Inputs.h"
#include "SilentDialogs.h"
#include "UpDown.h"
#include "infolist/InfoList.h"

namespace karometto::bench {
namespace {

void Refresh(benchmark::State& State) {
  const int mebibytes = static_cast<int>(State.range(0));
  const int mode = static_cast<int>(State.range(1));
  TSilentDialogs dialogs;
  TForm1 form(dialogs, std::filesystem::temp_directory_path() / "karometto-bench-unused.dat");
  const std::string block = RandomBytes(1 << 20);
  for (int i = 0; i < mebibytes; ++i) form.InfoList1->Add(block + std::to_string(i), "block");
  QRadioButton* modes[] = {form.RadioButton1, form.RadioButton2, form.RadioButton3,
                           form.RadioButton4};
  modes[mode]->setChecked(true);
  form.UpDown1->SetPosition(form.InfoList1->Count());
  static const char* const kModes[] = {"text", "dump", "binary", "crystal"};
  State.SetLabel(std::to_string(mebibytes) + " MiB, " + kModes[mode]);
  for (auto _ : State) form.RefreshDisplay();
}

BENCHMARK(Refresh)
    ->ArgsProduct({{1, 100}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
}  // namespace karometto::bench

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
