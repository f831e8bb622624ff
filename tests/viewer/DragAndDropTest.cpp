// Drag and drop: what is dropped on the window becomes blocks at the current index, and a
// block dragged out becomes a file named after its comment.
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <sys/stat.h>

#include "BlockDrag.h"
#include "ClipboardForms.h"
#include "QtText.h"
#include "WindowFixture.h"
#include "infolist/DataFile.h"

namespace karometto::testing {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

using DragAndDrop = WindowCommands;

// Files go in at the current index, one block each, in the order dropped, named by their
// comments; a folder and a file that cannot be read are named in the one message and
// nothing of them goes in. The index moves past the new blocks.
TEST_F(DragAndDrop, DroppedFilesBecomeBlocksInTheirOrder) {
  OpenWith({{"first", "1"}, {"last", "2"}});
  WriteFile(Dir / "b.txt", "bee");
  WriteFile(Dir / "a.bin", "a\0"s);
  fs::create_directory(Dir / "folder");
  WriteFile(Dir / "secret", "no");
  fs::permissions(Dir / "secret", fs::perms::none);
  const bool root = ::geteuid() == 0;  // root reads the file all the same
  GoTo(1);
  Dialogs.Events.clear();
  ASSERT_TRUE(Drop(Files({PathOf("b.txt"), PathOf("folder"), PathOf("missing"), PathOf("secret"),
                          PathOf("a.bin")})));
  TEntries expected{{"first", "1"}, {"bee", "b.txt"}, {"a\0"s, "a.bin"}, {"last", "2"}};
  if (root) expected.insert(expected.begin() + 2, {"no", "secret"});
  EXPECT_EQ(Entries(), expected);
  EXPECT_EQ(Form->UpDown1->Position(), root ? 4 : 3);
  QString message = QStringLiteral("インデックス番号 1 の位置から、次のファイル ") +
                    QString::number(root ? 3 : 2) + QStringLiteral(" 個のデータを順に追加しました。\r\n\r\n") +
                    PathOf("b.txt") + QStringLiteral("\r\n") +
                    (root ? PathOf("secret") + QStringLiteral("\r\n") : QString()) + PathOf("a.bin") +
                    QStringLiteral("\r\n\r\n次のファイルは追加しませんでした。\r\n\r\n") + PathOf("folder") +
                    QStringLiteral(" (フォルダーです)\r\n") + PathOf("missing") +
                    QStringLiteral(" (ファイルまたはフォルダーがありません)");
  if (!root) message += QStringLiteral("\r\n") + PathOf("secret") + QStringLiteral(" (アクセスが許可されていません)");
  EXPECT_EQ(Dialogs.Events, std::vector<TDialogEvent>{Message(message)});

  // One file alone is told as the file button tells it.
  WriteFile(Dir / "c.txt", "sea");
  Dialogs.Events.clear();
  ASSERT_TRUE(Drop(Files({PathOf("c.txt")})));
  EXPECT_EQ(Dialogs.Events, std::vector<TDialogEvent>{Message(
                                QStringLiteral("インデックス番号 ") + QString::number(root ? 4 : 3) +
                                QStringLiteral(" の位置にファイル\r\n\r\n") + PathOf("c.txt") +
                                QStringLiteral("\r\n\r\nのデータを追加しました。"))});
}

// Text dropped on the data field is a block, as pasted text is, never typed text; so are
// raw bytes and pictures. No field takes a drop of its own.
TEST_F(DragAndDrop, DroppedTextBytesAndPicturesBecomeBlocks) {
  OpenWith({});
  for (QWidget* field : {static_cast<QWidget*>(Form->Edit1), static_cast<QWidget*>(Form->Edit2),
                         static_cast<QWidget*>(Form->Edit3), static_cast<QWidget*>(Form->RichEdit1)})
    EXPECT_FALSE(field->acceptDrops()) << field->objectName().toStdString();
  auto* text = new QMimeData;
  text->setText(QStringLiteral("dropped あ"));
  ASSERT_TRUE(Drop(text));
  EXPECT_EQ(Form->Edit1->text(), QString()) << "nothing typed into the field";
  EXPECT_EQ(Entries(), (TEntries{{"dropped \x82\xA0", ""}}));
  EXPECT_EQ(Dialogs.Events.back(),
            Message(QStringLiteral("インデックス番号 0 の位置にドロップされたデータを追加しました。")));

  ASSERT_TRUE(Drop(BlockMimeData(BlockOf("\x01\x02"), "two.bin", QString())));
  QImage picture(2, 2, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  auto* image = new QMimeData;
  image->setImageData(picture);
  ASSERT_TRUE(Drop(image));
  ASSERT_EQ(Entries().size(), 3u);
  EXPECT_EQ(Entries()[1], TEntry("\x01\x02", "two.bin"));
  EXPECT_EQ(Entries()[2].first.substr(1, 3), "PNG");
}

TEST_F(DragAndDrop, AWindowThatOnlyReadsItsFileTakesNoDrop) {
  OpenWith({{"x", "1"}});
  TScriptedDialogs readerDialogs;
  TForm1 reader(readerDialogs, DataFile());
  reader.FormShow();
  ASSERT_TRUE(reader.ReadOnly());
  QMimeData mime;
  mime.setText(QStringLiteral("text"));
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&reader, &enter);
  EXPECT_FALSE(enter.isAccepted());
}

// A block dragged out is a file named after its comment, written when the program that
// takes the drop asks for it, in a folder of the window's own.
TEST_F(DragAndDrop, ABlockDraggedOutIsAFileNamedAfterItsComment) {
  OpenWith({{"abc\0"s, "memo.txt"}, {"second", "memo.txt"}, {"x", "../up/\x82\xBB\x82\xC6.bin"}, {"y", ""}});
  TBlockFiles files;
  TBlockDragData drag(*Form->InfoList1, {0, 1, 2, 3}, files, QStringLiteral("selected"));
  EXPECT_EQ(drag.formats(), (QStringList{QStringLiteral("text/uri-list"), QStringLiteral("text/plain")}));
  EXPECT_EQ(drag.text(), QStringLiteral("selected"));
  const QList<QUrl> urls = drag.urls();
  ASSERT_EQ(urls.size(), 4);
  const struct {
    QString name;
    std::string bytes;
  } kFiles[] = {{QStringLiteral("memo.txt"), "abc\0"s},
                {QStringLiteral("memo (2).txt"), "second"},
                {QStringLiteral(".._up_そと.bin"), "x"},
                {QStringLiteral("ブロック 3.bin"), "y"}};
  for (int i = 0; i < 4; ++i) {
    const QString path = urls[i].toLocalFile();
    EXPECT_EQ(QFileInfo(path).fileName(), kFiles[i].name);
    EXPECT_EQ(ReadFile(ToPath(path)), kFiles[i].bytes);
  }
  const QFileInfo folder(QFileInfo(urls[0].toLocalFile()).absolutePath());
  EXPECT_EQ(folder.dir().path().startsWith(QDir::tempPath()), true);
  EXPECT_EQ(QFileInfo(folder.dir().path()).permissions() & (QFile::ReadGroup | QFile::ReadOther),
            QFile::Permissions()) << "the drag folder is the owner's alone";
  EXPECT_EQ(drag.urls(), urls) << "written once";
  EXPECT_FALSE(drag.Failure());
  // A long comment keeps its extension within the file system's 255 bytes.
  const QString name = BlockFileName(0, std::string(300, 'n') + ".jpg");
  EXPECT_TRUE(name.endsWith(QStringLiteral(".jpg")));
  EXPECT_LE(QFile::encodeName(name).size(), 255);
}

}  // namespace
}  // namespace karometto::testing
