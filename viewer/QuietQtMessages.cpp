#include "PictureDecoders.h"

#include <QtGlobal>

#include <cstdio>
#include <mutex>

namespace karometto::pictures {
namespace {

thread_local int tQuietDepth = 0;
QtMessageHandler gPreviousHandler = nullptr;

void FilterMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (tQuietDepth > 0 && type != QtCriticalMsg && type != QtFatalMsg) return;
  if (gPreviousHandler != nullptr) {
    gPreviousHandler(type, context, message);
  } else {
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
  }
}

}  // namespace

QuietQtMessages::QuietQtMessages() {
  // Installed once and chained, so handlers installed before the first picture still see
  // every message that is not dropped.
  static std::once_flag installed;
  std::call_once(installed, [] { gPreviousHandler = qInstallMessageHandler(FilterMessage); });
  ++tQuietDepth;
}

QuietQtMessages::~QuietQtMessages() { --tQuietDepth; }

}  // namespace karometto::pictures
