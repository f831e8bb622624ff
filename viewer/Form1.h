// Form1.h: TForm1, the viewer's main window over one TInfoList, InfoList1.
//
// The window holds its controls, named as the Qt object names say, and one handler per
// command. Handlers may raise; the window runs them under the application's error guard
// (ErrorGuard.h), which shows the error and goes on. Tests call the handlers directly.
//
// Commands are QActions (AddCommand()): each has a caption, its shortcuts and a place in
// the context menu of the window and of RichEdit1, runs under the error guard, and is
// offered only where it can act (a command that edits the list, not while the data file
// is only read). The push buttons "削除", "ファイル" and "保存" trigger their actions. The
// clipboard (ClipboardCommands.cpp), drops on the window and drags out of the view box
// (DragAndDrop.cpp) and the keys that move the index (IndexCommands.cpp) are commands too.
//
// The list lives in a data file (DataFile.h): loaded when the window is first shown, every
// edit recorded in the file's journal before its handler reports it, saved when the window
// is asked to close. While the window is open it holds the file's lock; a window that finds
// the file held by another program shows it for reading only, and saves nothing.
#pragma once

#include <QPoint>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ClipboardForms.h"
#include "EditSteps.h"
#include "infolist/DataFile.h"
#include "infolist/ListSearch.h"
#include "infolist/ViewMode.h"
#include "platform/Component.h"
#include "platform/SafeSave.h"

class QAction;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QCheckBox;
class QKeySequence;
class QLabel;
class QMenu;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTimer;

namespace karometto {

class TBlockFiles;
class TBlockListDialog;
class TFindDialog;
class TDialogs;
class TFormLayout;
class TInfoList;
class TWork;
class TUndoHistory;
class TPictureFit;
class TUpDown;
class TViewBox;

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  TForm1(TDialogs& Dialogs, std::filesystem::path DataFile, QWidget* Parent = nullptr);
  ~TForm1() override;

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
  QLabel* Label8;  // under the picture: what the preview could not show
  QLabel* Label9;  // under the data field: that it shows only the beginning of a long block
  QLineEdit* Edit1;
  QLineEdit* Edit2;
  TViewBox* RichEdit1;  // the whole view of the current index (ViewBox.h)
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
  QCheckBox* CheckBox3;  // "等倍表示": a picture larger than its area at 100 %
  QPushButton* Button1;
  TInfoList* InfoList1;

  // ---- Commands ----
  QAction* DeleteAction;      // "削除" (Button4): Delete
  QAction* InsertFileAction;  // "ファイル" (Button8): Ctrl+O
  QAction* SaveBlockAction;   // "保存" (Button1): Ctrl+S

  QAction* CopyAction;        // "コピー": Ctrl+C outside the text fields
  QAction* CopyAsAction;      // "コピー形式...": Ctrl+Shift+C
  QAction* PasteAction;       // "貼り付け": Ctrl+V outside the text fields
  QAction* PasteAsAction;     // "形式を選択して貼り付け...": Ctrl+Shift+V
  QAction* PageUpAction;      // PageUp: a page of blocks back
  QAction* PageDownAction;    // PageDown: a page of blocks on
  QAction* HomeAction;        // Home: to -1, the file image
  QAction* EndAction;         // End: to Count, all data
  QAction* GoToAction;        // Ctrl+G: to an index the user types
  QAction* UndoAction;        // "元に戻す": Ctrl+Z
  QAction* RedoAction;        // "やり直し": Ctrl+Y, Ctrl+Shift+Z

  // ---- Undo and redo (Edits.cpp) ----
  // UndoEdit() takes the last step of the undo history back, RedoEdit() makes the step
  // taken back last again; each is an edit of the data file like any other. In a text
  // field, Ctrl+Z and Ctrl+Y undo and redo the field's typing first.
  void UndoEdit();
  void RedoEdit();
  // History() is the undo history of the list (UndoHistory.h).
  TUndoHistory& History() { return *FHistory; }
  QAction* BlockListAction;   // Ctrl+L: the list of blocks
  QAction* ExportListAction;  // Ctrl+E: the list as CSV or JSON
  QAction* FindAction;        // Ctrl+F: the find window
  QAction* FindNextAction;    // F3: the next match
  QAction* FindPreviousAction;  // Shift+F3: the match before

  // ---- The clipboard (ClipboardCommands.cpp) ----
  // CopyBlock() puts the current block on the clipboard: its bytes, its comment and its
  // text in the form of the view mode (ClipboardForms.h). CopyBlockAs() asks for the
  // text's form first.
  void CopyBlock();
  void CopyBlockAs();
  // PasteBlock() inserts at the current index what the clipboard holds: files as blocks,
  // raw bytes, a picture as PNG, or text in the code page. PasteBlockAs() asks how to read
  // the clipboard's text first (code page, binary notation, hexadecimal pairs, Base64).
  void PasteBlock();
  void PasteBlockAs();

  // ---- The index (IndexCommands.cpp) ----
  // PageUp() and PageDown() move the index by PageSize() blocks, Home() to -1, End() to
  // Count, GoToIndex() to an index that the user types.
  void PageUp();
  void PageDown();
  void Home();
  void End();
  void GoToIndex();
  // PageSize() is how far PageUp and PageDown move: the rows that the block list shows
  // while it is open, else ten blocks.
  int32_t PageSize() const;

  // Layout() places the controls as the window grows; a control added to the window says
  // there how it follows (FormLayout.h). Not added, it keeps its place.
  TFormLayout& Layout() { return *FLayout; }

  // ---- Find (FindCommands.cpp) ----
  // ShowFind() opens the find window, or brings it to the front, its pattern selected.
  void ShowFind();
  // FindNext() and FindPrevious() find the pattern of the find window from the current
  // index (after the last match found there) on, or back, going on from the other end of
  // the list with a note; a match moves the index to its block and selects it in the view
  // box (or in the comment field). Without a pattern they open the find window.
  void FindNext();
  void FindPrevious();
  // FindWindow() is the find window, null until it was first opened.
  TFindDialog* FindWindow() const { return FFind; }

  // ---- The block list (BlockListCommands.cpp) ----
  // ShowBlockList() opens the list of blocks beside the window, or brings it to the front.
  void ShowBlockList();
  // BlockList() is the list of blocks, null until it was first opened.
  TBlockListDialog* BlockList() const { return FBlockList; }
  // ExportBlockList() writes the list as CSV or JSON to a file the user chooses, with the
  // blocks' bytes in a form chosen too (ListExportCommand.cpp).
  void ExportBlockList();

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
  // Files, text, bytes and pictures dropped anywhere on the window become blocks at the
  // current index (DragAndDrop.cpp); text is never typed into a field by a drop.
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dragMoveEvent(QDragMoveEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;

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
  void CreateLayout();
  void CreateCommands();
  void CreateClipboardCommands();
  void CreateUndoCommands();
  void CreateIndexCommands();
  // BeginCommandGroup() starts a group of commands, set apart in the context menu.
  void BeginCommandGroup() { FGroupStarts.push_back(FCommands.size()); }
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
  // CopyCurrentBlock() copies the current block with its text in Form.
  void CopyCurrentBlock(TCopyForm Form);
  // Paste() inserts the clipboard's contents at the current index, its text read in Form
  // (only its text, with TextOnly).
  void Paste(TPasteForm Form, bool TextOnly);
  // InsertIncoming() inserts at Index what a paste or a drop brought in; DoneText tells the
  // user of a block inserted.
  void InsertIncoming(int32_t Index, const TIncoming& In, const QString& DoneText);
  // InsertFiles() inserts the files Files at Index on, one block each in their order, each
  // with its name as comment; a folder, a file that is not a regular file, one that cannot
  // be read and a duplicate refused are named in the one message that ends the command.
  void InsertFiles(int32_t Index, const QStringList& Files);
  // MoveIndex() makes To, held within -1..Count, the current index and shows it.
  void MoveIndex(int64_t To);
  // StartBlockDrag() drags block Index out of the window, as a file named after its
  // comment, with Text for programs that take text.
  void StartBlockDrag(int32_t Index, const QString& Text);
  bool FilterViewBoxDrag(QEvent* Event);
  // ---- Edits (Edits.cpp): every change of the list goes through these. Each is made
  // through the data file (journalled) and recorded as a step of the undo history, or as
  // part of the step that a TStepScope holds open. They raise what the data file raises.
  // The inserts return -1 when they added the block, else the index of the equal block
  // that refused it (nothing changed).
  int32_t InsertText(int32_t Index, const std::string& Text, const std::string& Comment);
  int32_t InsertBytes(int32_t Index, const TDataBlock& Bytes, const std::string& Comment,
                      const TProgress& Progress = {});
  int32_t InsertFileAt(int32_t Index, const std::filesystem::path& FileName,
                       const std::string& Comment, const TProgress& Progress = {});
  void DeleteBlock(int32_t Index);
  void ChangeComment(int32_t Index, const std::string& Comment);
  void SwitchBinaryOperation(bool Value);
  // SwitchAllowOverlapping() returns the indexes of the blocks that switching it off
  // removed, as they were before.
  std::vector<int32_t> SwitchAllowOverlapping(bool Value);

  // TStepScope makes the edits of its life one step of the undo history, named Caption
  // and showing index Focus: it begins one, unless one is open already (then they join
  // that one), and records it when it goes.
  class TStepScope {
   public:
    TStepScope(TForm1& Form, const QString& Caption, int32_t Focus);
    ~TStepScope();
    TStepScope(const TStepScope&) = delete;
    TStepScope& operator=(const TStepScope&) = delete;

   private:
    TForm1& Form;
    bool Opened;
  };
  bool BeginStep(const QString& Caption, int32_t Focus);
  void EndStep();
  void Recorded(TEditAction Action);
  void RecordInsert(int32_t Index);
  void MoveInHistory(bool Back);
  TProgress WorkOnBigList(std::unique_ptr<TWork>& Work);

  void CreateBlockListCommands();
  void CreateFindCommands();
  void Find(TSearchDirection Direction);
  // FindStart() is where a search in Direction begins: behind (before) the last match when
  // the index still shows it and nothing was edited since, else at the current index.
  TSearchPlace FindStart(TSearchDirection Direction, const std::string& Pattern,
                         TSearchIn Where) const;
  // ShowMatch() selects Length bytes at Place, in the view box or the comment field.
  void ShowMatch(const TSearchPlace& Place, int64_t Length);
  // NoticeEdits() tells the block list when the list was edited since it last looked.
  void NoticeEdits();
  // MatchBlocks() tells, for each block, whether Pattern is in its data or its comment;
  // nothing when the user stopped the search.
  std::optional<std::vector<bool>> MatchBlocks(const std::string& Pattern);
  // EditComment() gives block Index the comment Text, as typed in the block list.
  void EditComment(int32_t Index, const QString& Text);
  // Finish() ends a command that changed the list: the display shows it, then Message.
  void Finish(const QString& Message);
  // CheckEditable() is the one check before an edit: false, after saying why, while the
  // data file is only read.
  bool CheckEditable();
  void Guarded(const std::function<void()>& Handler);
  int32_t CurrentIndex() const;
  // CurrentViewMode() is the view that the checked radio button chooses.
  TViewMode CurrentViewMode() const;
  // ShowSizeLine() writes the size line: the data's size and the view's, once known.
  void ShowSizeLine();
  void PreviewPicture(int32_t Index);
  void ReadBlockAhead(int32_t Index);
  void ShowBlockInEdit1(int32_t Index);
  void ShowInEdit(QLineEdit* Edit, const QString& Text);
  // Typed() tells whether the field holds text that the user typed and has not entered:
  // other text than the last refresh put there.
  bool Typed(const QLineEdit* Edit) const;
  void MarkTyping(QLineEdit* Edit);
  // Entered() says that the text of the field was taken: the next refresh replaces it.
  void Entered(QLineEdit* Edit);
  std::optional<QString> ChooseFileToWrite(const QString& FileName);
  // WindowSaveOptions() is how the window writes a file that the user chose: a FIFO that
  // nobody reads is refused at once instead of hanging the window until someone does.
  static TSaveOptions WindowSaveOptions();
  void FitIndexRow();
  TOpenReport OpenDataFile();
  void ShowJournalNotices(bool Failed);
  void ShowOptions();
  void ShowReadOnly();
  void ApplyRecoveredOptions(const TOpenReport& Report);
  bool SaveDataFile();
  bool SaveElsewhere();

  TDialogs& FDialogs;
  std::unique_ptr<TUndoHistory> FHistory;
  std::optional<TEditStep> FStep;  // the step of the undo history being made
  bool FRecordEdits = true;        // false while the start applies what it recovered
  bool FHistoryProblemShown = false;
  TPictureFit* FPictureFit = nullptr;  // places the preview in ScrollBox1
  TFormLayout* FLayout = nullptr;      // places the controls as the window grows
  std::vector<TCommand> FCommands;
  std::vector<size_t> FGroupStarts;  // the commands that begin a group of the context menu
  TCopyForm FCopyAsForm = TCopyForm::Notation;  // the form that CopyBlockAs() offers first
  TPasteForm FPasteAsForm = TPasteForm::Notation;  // and PasteBlockAs()
  std::unique_ptr<TBlockFiles> FBlockFiles;  // the files of blocks dragged out
  QPoint FViewBoxPress{-1, -1};  // where a press on the view box's selection may begin a drag
  TBlockListDialog* FBlockList = nullptr;  // owned by the window, as its child
  TFindDialog* FFind = nullptr;            // the same
  // The last match found, what was looked for, and the data file's edit count then.
  struct TLastMatch {
    TSearchPlace Place;
    int64_t Length = 0;
    std::string Pattern;
    TSearchIn Where = TSearchIn::Blocks;
    int64_t Edits = 0;
  };
  std::optional<TLastMatch> FLastMatch;
  int64_t FNoticedEdits = 0;  // the data file's edit count that the block list has seen
  int64_t FRefreshes = 0;  // the refreshes begun so far
  // Idle time reads the large blocks once, so that showing one need not: whether a block
  // holds binary bytes decides its text view and its field (TBlockStore::ScanSome()).
  QTimer* FScanTimer = nullptr;
  TComponent FComponents{nullptr};  // owns InfoList1
  std::unique_ptr<TDataFile> FData;
  bool FShown = false;
  bool FEdit1Shortened = false;
  bool FEdit1NoText = false;  // the option unticked, Edit1 cannot show the block as text
  bool FReadOnly = false;  // the data file is another program's: no edits
  TOpenReport FOpenReport;  // what opening the data file found
  QString FShownEdit1 = QStringLiteral("Edit1");  // what the last refresh put in Edit1
  QString FShownEdit2 = QStringLiteral("Edit2");  // and in Edit2
  std::filesystem::path FKeptDataFile;
};

}  // namespace karometto
