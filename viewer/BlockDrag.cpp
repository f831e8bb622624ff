#include "BlockDrag.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include "QtText.h"
#include "infolist/InfoList.h"
#include "platform/Exceptions.h"

namespace karometto {
namespace {

constexpr qsizetype kMaxNameBytes = 255;  // of one name in the file systems in use
constexpr qsizetype kMaxExtension = 16;   // longer "extensions" are part of the name

const QString kUriList = QStringLiteral("text/uri-list");
const QString kPlainText = QStringLiteral("text/plain");

qsizetype NameBytes(const QString& Name) { return QFile::encodeName(Name).size(); }

// Name cut at its end, before the extension, to fit the file system.
QString Fitted(const QString& Name) {
  if (NameBytes(Name) <= kMaxNameBytes) return Name;
  const qsizetype dot = Name.lastIndexOf(QLatin1Char('.'));
  const QString extension =
      dot > 0 && Name.size() - dot <= kMaxExtension ? Name.mid(dot) : QString();
  QString base = Name.left(Name.size() - extension.size());
  while (!base.isEmpty() && NameBytes(base + extension) > kMaxNameBytes) {
    base.chop(1);
    if (!base.isEmpty() && base.back().isHighSurrogate()) base.chop(1);
  }
  return base + extension;
}

// A name in Folder that no file has yet: Name, else "name (2).ext" and so on.
QString FreeName(const QDir& Folder, const QString& Name) {
  if (!Folder.exists(Name)) return Name;
  const qsizetype dot = Name.lastIndexOf(QLatin1Char('.'));
  const QString extension = dot > 0 ? Name.mid(dot) : QString();
  const QString base = Name.left(Name.size() - extension.size());
  for (int n = 2;; ++n) {
    const QString candidate = Fitted(base + QStringLiteral(" (%1)").arg(n) + extension);
    if (!Folder.exists(candidate)) return candidate;
  }
}

}  // namespace

TBlockFiles::TBlockFiles() : FRoot(QDir(QDir::tempPath()).filePath(QStringLiteral("karometto-drag-XXXXXX"))) {}

QString TBlockFiles::NewFolder() {
  const QString folder = FRoot.isValid() ? FRoot.filePath(QString::number(++FDrags)) : QString();
  if (folder.isEmpty() || !QDir().mkdir(folder))
    throw EFCreateError("Cannot create folder", ToPath(folder.isEmpty() ? FRoot.path() : folder),
                        folder.isEmpty() ? EACCES : errno);
  return folder;
}

QString BlockFileName(int32_t Index, const std::string& Comment) {
  QString name = ToQString(Comment);
  for (QChar& c : name)
    if (c == QLatin1Char('/') || c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char('_');
  if (name.trimmed().isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
    name = QStringLiteral("ブロック %1.bin").arg(Index);
  return Fitted(name);
}

TBlockDragData::TBlockDragData(TInfoList& List, std::vector<int32_t> Indexes, TBlockFiles& Files,
                               QString Text)
    : FList(List), FIndexes(std::move(Indexes)), FFiles(Files), FText(std::move(Text)) {}

QStringList TBlockDragData::formats() const {
  QStringList formats{kUriList};
  if (!FText.isNull()) formats << kPlainText;
  return formats;
}

QVariant TBlockDragData::retrieveData(const QString& MimeType, QMetaType Type) const {
  if (MimeType == kPlainText) return FText;
  if (MimeType != kUriList) return {};
  WriteFiles();
  if (Type.id() == QMetaType::QByteArray) {
    QByteArray list;
    for (const QUrl& url : FUrls) list += url.toEncoded() + "\r\n";
    return list;
  }
  QVariantList urls;
  for (const QUrl& url : FUrls) urls << url;
  return urls;
}

// Runs inside the event delivery of the drop, where nothing may raise: a failure is kept
// for the window to show once the drag has ended.
void TBlockDragData::WriteFiles() const {
  if (!FUrls.isEmpty() || FFailure) return;
  try {
    const QDir folder(FFiles.NewFolder());
    QList<QUrl> urls;
    for (const int32_t i : FIndexes) {
      if (i < 0 || i >= FList.Count()) continue;
      const QString path = folder.filePath(FreeName(folder, BlockFileName(i, FList.GetBlock(i).Comment)));
      FList.SaveDataToFile(i, ToPath(path));
      urls << QUrl::fromLocalFile(path);
    }
    FUrls = urls;
  } catch (...) {
    FFailure = std::current_exception();
  }
}

}  // namespace karometto
