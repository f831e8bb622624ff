#include "QtText.h"

#include <QFile>

namespace karometto {

std::filesystem::path ToPath(const QString& FileName) {
  return std::filesystem::path(QFile::encodeName(FileName).toStdString());
}

}  // namespace karometto
