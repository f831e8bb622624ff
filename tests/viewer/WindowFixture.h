// WindowFixture.h: a shown window over a data file of the test's own, with its boxes
// answered by a script, for the tests of the window's commands.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QList>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Form1.h"
#include "HistoryFile.h"
#include "ScriptedDialogs.h"
#include "UpDown.h"
#include "ViewBoxText.h"
#include "infolist/InfoList.h"
#include "support/TempDir.h"

namespace karometto::testing {

using TEntry = std::pair<std::string, std::string>;  // bytes, comment
using TEntries = std::vector<TEntry>;

inline TEntries EntriesOf(const TInfoList& List) {
  TEntries out;
  for (int32_t i = 0; i < List.Count(); ++i) {
    const TInfoBlock block = List.GetBlock(i);
    out.emplace_back(BytesOf({block.Data, block.Size}), block.Comment);
  }
  return out;
}

class WindowCommands : public ::testing::Test {
 protected:
  TTempDir Dir;
  TScriptedDialogs Dialogs;
  std::unique_ptr<TForm1> Form;

  std::filesystem::path DataFile() const { return Dir / "Ormel.dat"; }

  // OpenWith() shows a window over a data file holding Entries (duplicates too), after
  // its first refresh; no box is expected.
  void OpenWith(const TEntries& Entries) {
    Form.reset();
    TInfoList list;
    for (const auto& [bytes, comment] : Entries) {
      const TDataBlock data = BlockOf(bytes);
      list.AddData({data.Data, data.Size, comment});
    }
    list.SaveToFile(DataFile());
    // A new data file: the undo history of an earlier one would not fit it.
    std::filesystem::remove(THistoryFile::HistoryNameFor(DataFile()));
    Dialogs = TScriptedDialogs();
    Form = std::make_unique<TForm1>(Dialogs, DataFile());
    Form->show();
    ASSERT_TRUE(QTest::qWaitFor([this] { return Form->Label3->text() != QStringLiteral("データ"); },
                                5000));
    ASSERT_EQ(Dialogs.Events, std::vector<TDialogEvent>{});
  }

  // GoTo() makes Index the current index and shows it, as the arrows would.
  void GoTo(int32_t Index) {
    Form->UpDown1->SetPosition(Index);
    Form->UpDown1MouseUp();
  }

  // Focus() puts the keyboard focus on Widget in the active window.
  void Focus(QWidget* Widget) {
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    Widget->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([Widget] { return Widget->hasFocus(); }, 2000));
  }

  TEntries Entries() const { return EntriesOf(*Form->InfoList1); }

  // Drop() drops Mime (which it takes) on the window, as another program's drag would,
  // and waits for the blocks to go in; it returns whether the window took the drag.
  bool Drop(QMimeData* Mime) {
    const std::unique_ptr<QMimeData> owned(Mime);
    const QPoint at(300, 40);  // over the data field
    QDragEnterEvent enter(at, Qt::CopyAction, Mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Form.get(), &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, Mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Form.get(), &drop);
    const size_t events = Dialogs.Events.size();
    return QTest::qWaitFor([&] { return Dialogs.Events.size() > events; }, 5000);
  }

  QString PathOf(const std::string& Name) const { return QString::fromStdString((Dir / Name).string()); }

  QMimeData* Files(const QStringList& Paths) const {
    auto* mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : Paths) urls << QUrl::fromLocalFile(path);
    mime->setUrls(urls);
    return mime;
  }
};

}  // namespace karometto::testing
