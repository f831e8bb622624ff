// Form1.h: TForm1, the viewer's main window over one TInfoList, InfoList1.
//
// The window holds its controls, named as the Qt object names say, and one handler per
// command. Handlers may raise; the window runs them under the application's error guard
// (ErrorGuard.h), which shows the error and goes on. Tests call the handlers directly.
//
// Commands are QActions (AddCommand()): each has a caption, its shortcuts and a place in
// the context menu of the window and of RichEdit1, runs under the error guard, and is
// offered only where it can act (a command that edits the list, not while the data file
// is only read). The push buttons "削除", "ファイル" and "保存" trigger their actions.
//
// The list lives in a data file (DataFile.h): loaded when the window is first shown, every
// edit recorded in the file's journal before its handler reports it, saved when the window
// is asked to close. While the window is open it holds the file's lock; a window that finds
// the file held by another program shows it for reading only, and saves nothing.
#pragma once

#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "infolist/DataFile.h"
#include "infolist/ViewMode.h"
#include "platform/Component.h"

class QAction;
class QCheckBox;
class QKeySequence;
class QLabel;
class QMenu;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;

namespace karometto {

class TDialogs;
class TInfoList;
class TUpDown;

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  TForm1(TDialogs& Dialogs, std::filesystem::path DataFile, QWidget* Parent = nullptr);
  ~TForm1() override;

  // The most characters that RichEdit1 shows.
  static constexpr int kRichEditMaxLength = 256000;
  // The most characters of a block that Edit1 shows; a longer view is shortened, and the
  // field is read-only meanwhile.
  static constexpr int kEdit1MaxLength = 32767;

  // ---- Handlers ----
  void FormShow();
  // FormCloseQuery() saves the data file. When that fails it asks whether to try again,
  // to save the list elsewhere or to close without saving; it keeps the window open only
  // when the user says so.
  void FormCloseQuery(bool& CanClose);
  void Edit1KeyPress(char& Key);
  void Edit2KeyPress(char& Key);
  void Button4Click();
  void Button8Click();
  void Button1Click();
  void CheckBox1Click();
  void CheckBox2Click();
  void RadioButton1Click();
  void RadioButton2Click();
  void RadioButton3Click();
  void RadioButton4Click();
  void UpDown1MouseUp();
  // RefreshDisplay() rebuilds everything the window shows about the current index.
  void RefreshDisplay();

  // ---- Controls ----
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label5;
  QLabel* Label6;
  QLabel* Label4;
  QLabel* Label7;
  QLineEdit* Edit1;
  QLineEdit* Edit2;
  QPlainTextEdit* RichEdit1;
  QCheckBox* CheckBox1;
  QRadioButton* RadioButton1;
  QRadioButton* RadioButton2;
  QLineEdit* Edit3;
  TUpDown* UpDown1;
  QPushButton* Button4;
  QPushButton* Button8;
  QRadioButton* RadioButton3;
  QRadioButton* RadioButton4;
  QCheckBox* CheckBox2;
  QScrollArea* ScrollBox1;
  QLabel* Image1;
  QPushButton* Button1;
  TInfoList* InfoList1;

  // ---- Commands ----
  QAction* DeleteAction;      // "削除" (Button4): Delete
  QAction* InsertFileAction;  // "ファイル" (Button8): Ctrl+O
  QAction* SaveBlockAction;   // "保存" (Button1): Ctrl+S

  // ContextMenu() makes the menu that a right click on Over shows: what Over offers of
  // its own (RichEdit1: copying its text), then the window's commands. The caller owns it.
  QMenu* ContextMenu(QWidget* Over);

  const std::filesystem::path& DataFile() const;
  // Data() is the data file that keeps InfoList1.
  TDataFile& Data() { return *FData; }

  // KeptDataFile() names the copy of a data file that a save kept before replacing it (a
  // damaged file, or one that another program put there): the data file's name followed
  // by ".bak", or ".1.bak", ".2.bak", ... when that name is taken.
  const std::filesystem::path& KeptDataFile() const { return FKeptDataFile; }

  // Edit1Shortened() tells whether Edit1 shows only the beginning of the current block.
  bool Edit1Shortened() const { return FEdit1Shortened; }
  // ReadOnly() tells whether the window only reads its data file: it offers no edit.
  bool ReadOnly() const { return FReadOnly; }

 protected:
  void showEvent(QShowEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  // Whether a command changes the list: such commands are not offered while the data
  // file is only read.
  enum class TCommandKind { Reads, Edits };
  struct TCommand {
    QAction* Action;
    TCommandKind Kind;
    std::function<bool()> CanAct;  // whether it can act at the current index
  };

  void CreateControls();
  void CreateCommands();
  // AddCommand() makes the action Name with its Caption and Keys, which runs Handler as a
  // command (RunCommand()) and is enabled while CanAct() says so (always, without one).
  QAction* AddCommand(const char* Name, const QString& Caption, const QList<QKeySequence>& Keys,
                      TCommandKind Kind, void (TForm1::*Handler)(),
                      std::function<bool()> CanAct = {});
  // UpdateCommands() enables the commands that can act now.
  void UpdateCommands();
  // RunCommand() runs Handler under the error guard. When it fails before the display
  // was refreshed, the display is refreshed all the same: the list may have changed.
  void RunCommand(const std::function<void()>& Handler);
  // Finish() ends a command that changed the list: the display shows it, then Message.
  void Finish(const QString& Message);
  // CheckEditable() is the one check before an edit: false, after saying why, while the
  // data file is only read.
  bool CheckEditable();
  void Guarded(const std::function<void()>& Handler);
  int32_t CurrentIndex() const;
  // CurrentViewMode() is the view that the checked radio button chooses.
  TViewMode CurrentViewMode() const;
  void SetRichEditText(TViewMode Mode, const std::string& View);
  int64_t DisplaySize() const;
  void PreviewPicture(int32_t Index);
  void ShowBlockInEdit1(int32_t Index);
  void FitIndexRow();
  TOpenReport OpenDataFile();
  void ShowReadOnly();
  void ApplyRecoveredOptions(const TOpenReport& Report);
  bool SaveDataFile();
  bool SaveElsewhere();

  TDialogs& FDialogs;
  std::vector<TCommand> FCommands;
  int64_t FRefreshes = 0;  // the refreshes begun so far
  TComponent FComponents{nullptr};  // owns InfoList1
  std::unique_ptr<TDataFile> FData;
  bool FShown = false;
  bool FEdit1Shortened = false;
  bool FReadOnly = false;  // the data file is another program's: no edits
  QString FIncompleteNoted;  // the block whose picture the user was told is incomplete
  std::filesystem::path FKeptDataFile;
};

}  // namespace karometto
