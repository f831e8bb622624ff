// TForm1's export of the list as CSV or JSON (ListExport.h), from the window and from the
// block list.
#include <QString>

#include <filesystem>
#include <memory>

#include "Dialogs.h"
#include "Form1.h"
#include "Messages.h"
#include "QtText.h"
#include "infolist/DataFile.h"
#include "infolist/InfoList.h"
#include "infolist/ListExport.h"
#include "platform/SafeSave.h"
#include "platform/Stream.h"

namespace karometto {
namespace {

// Raised inside the save when the user stops the export: the file is left as it was.
struct TExportStopped {};

}  // namespace

void TForm1::ExportBlockList() {
  const std::optional<int> format = FDialogs.Choose(ExportFormatQuestion(), ExportFormatNames(), 0);
  if (!format) return;
  const std::optional<int> data = FDialogs.Choose(ExportDataQuestion(), ExportDataNames(), 0);
  if (!data) return;
  TExportOptions options;
  options.Format = *format == 2 ? TExportFormat::Json : TExportFormat::Csv;
  options.CodePageText = *format == 1;
  options.Data = static_cast<TExportData>(*data);

  // The data file's name with the format's extension, in the data file's folder.
  std::filesystem::path preset = FData->FileName();
  preset.replace_extension(options.Format == TExportFormat::Json ? ".json" : ".csv");
  const std::optional<QString> chosen = ChooseFileToWrite(PathText(preset));
  if (!chosen) return;

  try {
    const std::unique_ptr<TWork> work = FDialogs.StartCancellableWork(ExportingText());
    SaveFileSafely(ToPath(*chosen), [&](TStream& File) {
      std::string out;
      const bool whole = ExportList(
          *InfoList1, options, out,
          [&] {
            File.WriteBuffer(out.data(), static_cast<int64_t>(out.size()));
            out.clear();
          },
          [&](int64_t Done, int64_t Total) {
            work->Progress(Done, Total);
            return !work->Cancelled();
          });
      if (!whole) throw TExportStopped();
    }, WindowSaveOptions());
  } catch (const TExportStopped&) {
    FDialogs.ShowMessage(ExportStoppedText(*chosen));
    return;
  }
  FDialogs.ShowMessage(ExportedText(InfoList1->Count(), *chosen));
}

}  // namespace karometto
