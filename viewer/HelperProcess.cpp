#include "HelperProcess.h"

#include "PictureDecoders.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <sys/resource.h>

#include <string>

namespace karometto::pictures {
namespace {

constexpr int kTimeLimitMs = 5000;
constexpr rlim_t kAddressSpaceLimit = rlim_t{1} << 30;
constexpr qsizetype kMaxOutputBytes = qsizetype{256} * 1024 * 1024;

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer reserves terabytes of address space at start: a limit would stop the
// sanitised helper before it runs.
constexpr bool kLimitAddressSpace = false;
#else
constexpr bool kLimitAddressSpace = true;
#endif

// Runs in the child between fork and exec: async-signal-safe calls only.
void LimitChild() {
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  if (kLimitAddressSpace) {
    const rlimit memory{kAddressSpaceLimit, kAddressSpaceLimit};
    setrlimit(RLIMIT_AS, &memory);
  }
}

std::string FirstLine(const QByteArray& text) {
  const QByteArray line = text.left(text.indexOf('\n')).trimmed();
  return QString::fromLocal8Bit(line.left(300)).toStdString();
}

void Stop(QProcess& process) {
  process.kill();
  process.waitForFinished(1000);
}

}  // namespace

QString HelperPath(const char* overrideVariable, const QString& programName) {
  const QByteArray overridden = qgetenv(overrideVariable);
  if (!overridden.isEmpty()) return QFile::decodeName(overridden);
  return FindHelper(QCoreApplication::applicationDirPath(), programName);
}

QString FindHelper(const QString& programFolder, const QString& programName) {
  const QDir folder(programFolder);
  // The installed place comes first, so that a helper an older version left in bin/ is
  // not taken for the current one.
  const QString installed =
      QDir::cleanPath(folder.filePath(QStringLiteral(KAROMETTO_HELPER_DIR "/") + programName));
  const QString beside = folder.filePath(programName);
  for (const QString& candidate : {installed, beside}) {
    const QFileInfo info(candidate);
    if (info.isFile() && info.isExecutable()) return candidate;
  }
  return installed;
}

QByteArray RunHelper(const QString& helper, const std::filesystem::path& file) {
  QProcess process;
  process.setProgram(helper);
  // "--" keeps a file whose name begins with "-" from being read as an option.
  process.setArguments({QStringLiteral("--"), QFile::decodeName(QByteArray(file.c_str()))});
  process.setStandardInputFile(QProcess::nullDevice());
  process.setChildProcessModifier(LimitChild);
  process.start();
  if (!process.waitForStarted(kTimeLimitMs)) {
    throw DecodeFailure("the converter " + helper.toStdString() +
                        " could not be started: " + process.errorString().toStdString());
  }

  const QDeadlineTimer deadline(kTimeLimitMs);
  QByteArray output;
  while (process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
    // False once the output is closed; then only the exit remains to wait for.
    if (!process.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
      process.waitForFinished(static_cast<int>(deadline.remainingTime()));
    }
    output += process.readAllStandardOutput();
    if (output.size() > kMaxOutputBytes) {
      Stop(process);
      throw DecodeFailure("the converter wrote more than " + std::to_string(kMaxOutputBytes) + " bytes");
    }
  }
  if (process.state() != QProcess::NotRunning) {
    Stop(process);
    throw DecodeFailure("the converter took longer than " + std::to_string(kTimeLimitMs / 1000) +
                        " seconds and was stopped");
  }
  output += process.readAllStandardOutput();

  if (process.exitStatus() == QProcess::CrashExit) throw DecodeFailure("the converter crashed");
  if (process.exitCode() != 0) {
    std::string reason = FirstLine(process.readAllStandardError());
    if (reason.empty()) reason = "the converter failed with exit code " + std::to_string(process.exitCode());
    throw DecodeFailure(reason);
  }
  if (output.isEmpty()) throw DecodeFailure("the converter produced no picture");
  return output;
}

}  // namespace karometto::pictures
