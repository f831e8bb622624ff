// BlockDrag.h: blocks dragged out of the window to a file manager, as files named after
// their comments.
//
// A drag offers the blocks as a list of files (text/uri-list), and text for programs that
// take text. The files are written when the program that takes the drop asks for them,
// not when the drag starts, so that a drag given up writes nothing; they lie in a folder
// of the window's own (TBlockFiles), which stays until the window closes, because a file
// manager may copy them after the drop has ended.
#pragma once

#include <QList>
#include <QMimeData>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariant>

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace karometto {

class TInfoList;

// TBlockFiles is the folder of the files of blocks dragged out of one window: owner-only,
// in the folder for temporary files, removed with the object.
class TBlockFiles {
 public:
  TBlockFiles();
  // NewFolder() makes a folder for the files of one drag, so that its names never meet
  // those of an earlier drag. Raises EFCreateError when it cannot.
  QString NewFolder();

 private:
  QTemporaryDir FRoot;
  int FDrags = 0;
};

// BlockFileName() is the name of the file that block Index with Comment becomes: the
// comment, each "/" and control character as "_"; "ブロック <Index>.bin" when that leaves
// no name (an empty comment, "." or ".."); cut to 255 bytes of the file system, keeping
// the extension.
QString BlockFileName(int32_t Index, const std::string& Comment);

// TBlockDragData is what a drag of the blocks Indexes of List offers: the files, written
// into a new folder of Files at the first request, and Text unless it is null. List and
// Files must outlive it.
class TBlockDragData : public QMimeData {
  Q_OBJECT

 public:
  TBlockDragData(TInfoList& List, std::vector<int32_t> Indexes, TBlockFiles& Files,
                 QString Text);

  QStringList formats() const override;
  // Failure() is the error that kept the files from being written, if one did.
  std::exception_ptr Failure() const { return FFailure; }

 protected:
  QVariant retrieveData(const QString& MimeType, QMetaType Type) const override;

 private:
  void WriteFiles() const;

  TInfoList& FList;
  std::vector<int32_t> FIndexes;
  TBlockFiles& FFiles;
  QString FText;
  mutable QList<QUrl> FUrls;  // the files, once written
  mutable std::exception_ptr FFailure;
};

}  // namespace karometto
