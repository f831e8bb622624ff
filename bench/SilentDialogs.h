// SilentDialogs.h: boxes and dialogs that answer at once, for benchmarks of the window.
#pragma once

#include <memory>
#include <optional>

#include "Dialogs.h"

namespace karometto::bench {

class TNoWork : public TWork {
 public:
  void Progress(int64_t, int64_t) override {}
};

// Messages vanish, questions are answered No, dialogs and choices are cancelled.
class TSilentDialogs : public TDialogs {
 public:
  void ShowMessage(const QString&) override {}
  bool Confirm(const QString&, TAnswer) override { return false; }
  void ShowError(const QString&) override {}
  std::optional<QString> OpenFile(const QString&) override { return std::nullopt; }
  std::optional<QString> SaveFile(const QString&) override { return std::nullopt; }
  std::unique_ptr<TWork> StartWork(const QString&) override { return std::make_unique<TNoWork>(); }
  std::unique_ptr<TWork> StartCancellableWork(const QString&) override {
    return std::make_unique<TNoWork>();
  }
  TSaveFailedAnswer AskAfterFailedSave(const QString&) override {
    return TSaveFailedAnswer::KeepOpen;
  }
  std::optional<QString> AskText(const QString&, const QString&) override { return std::nullopt; }
  std::optional<int> Choose(const QString&, const QStringList&, int) override {
    return std::nullopt;
  }
};

}  // namespace karometto::bench
