// The window's refresh at index Count (all data) on lists of 1 MiB and 100 MiB, in each
// view mode: the box makes only the lines in sight, so both should cost about the same;
// the refresh at one large text block; and a page down in the view box.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QRadioButton>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "Form1.h"
#include "Inputs.h"
#include "SilentDialogs.h"
#include "UpDown.h"
#include "ViewBox.h"
#include "infolist/InfoList.h"

namespace karometto::bench {
namespace {

// Inserts a block of Size bytes, Pattern over and over, at index 0.
void InsertRepeated(TForm1& Form, int32_t Size, const std::string& Pattern, const std::string& Comment) {
  Form.InfoList1->InsertFilled(0, Size, Comment, [&](uint8_t* Into) {
    for (int32_t at = 0; at < Size; at += static_cast<int32_t>(Pattern.size()))
      std::memcpy(Into + at, Pattern.data(), std::min<size_t>(Pattern.size(), static_cast<size_t>(Size - at)));
  });
}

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

// The refresh at one block of text with a "~" now and then and no binary byte, of 1 MiB
// and of 1 GiB, after idle time read it (TBlockStore::ScanSome(), as the window does): its
// data field and its text view need the form of the whole block, which the store then
// knows. Read the two lines side by side.
void RefreshAtATextBlock(benchmark::State& State) {
  const int64_t mebibytes = State.range(0);
  TSilentDialogs dialogs;
  TForm1 form(dialogs, std::filesystem::temp_directory_path() / "karometto-bench-unused.dat");
  InsertRepeated(form, static_cast<int32_t>(mebibytes << 20), AsciiText(16 << 20), "text");
  while (!form.InfoList1->Storage().ScanSome(64 << 20)) {
  }
  form.RadioButton1->setChecked(true);
  form.UpDown1->SetPosition(0);
  State.SetLabel(std::to_string(mebibytes) + " MiB");
  for (auto _ : State) form.RefreshDisplay();
}

BENCHMARK(RefreshAtATextBlock)->Arg(1)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(5);

// A page down in the view box, painted, in a block of random bytes of 1 MiB and of 1 GiB:
// in the text view its lines of binary notation are some KiB long and wrap onto many rows
// of the box; the dump's lines fit it. A page should take less than a frame (16 ms).
void PageDownInTheBox(benchmark::State& State) {
  const int64_t mebibytes = State.range(0);
  const int mode = static_cast<int>(State.range(1));
  TSilentDialogs dialogs;
  TForm1 form(dialogs, std::filesystem::temp_directory_path() / "karometto-bench-unused.dat");
  InsertRepeated(form, static_cast<int32_t>(mebibytes << 20), RandomBytes(16 << 20), "random");
  (mode == 0 ? form.RadioButton1 : form.RadioButton2)->setChecked(true);
  form.UpDown1->SetPosition(0);
  form.RefreshDisplay();
  form.RichEdit1->grab();
  State.SetLabel(std::to_string(mebibytes) + " MiB, " + (mode == 0 ? "text" : "dump"));
  for (auto _ : State) {
    QKeyEvent pageDown(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QApplication::sendEvent(form.RichEdit1, &pageDown);
    form.RichEdit1->grab();
  }
}

BENCHMARK(PageDownInTheBox)
    ->ArgsProduct({{1, 1024}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50);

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
