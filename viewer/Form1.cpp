// TForm1: the window's controls and its command handlers.
#include "Form1.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "BlockDrag.h"
#include "Dialogs.h"
#include "ErrorGuard.h"
#include "ErrorText.h"
#include "FormLayout.h"
#include "Messages.h"
#include "PictureFit.h"
#include "QtText.h"
#include "UndoHistory.h"
#include "UpDown.h"
#include "ViewBox.h"
#include "infolist/InfoList.h"
#include "platform/SafeSave.h"
#include "platform/Stream.h"

namespace karometto {
namespace {

// InfoList1's settings as stored with the window; read through the properties' setters.
constexpr char kInfoList1Description[] =
    "object InfoList1: TInfoList\n"
    "  AllowOverlapping = False\n"
    "  BinaryOperation = True\n"
    "  BlockOption = False\n"
    "end\n";

// The places of the index row that FitIndexRow() keeps as the least.
constexpr int kEdit3Width = 41;
constexpr int kLabel6Left = 144;
constexpr int kButton8Left = 192;
constexpr int kButton1Left = 272;
constexpr int kButton4Left = 352;

// What the idle reading of the blocks reads at a time: a few milliseconds.
constexpr int64_t kScanStep = 8 << 20;

template <class T>
T* Place(T* Control, const char* Name, int Left, int Top, int Width, int Height) {
  Control->setObjectName(QString::fromLatin1(Name));
  Control->setGeometry(Left, Top, Width, Height);
  return Control;
}

}  // namespace

TForm1::TForm1(TDialogs& Dialogs, std::filesystem::path DataFile, QWidget* Parent)
    : QWidget(Parent), FDialogs(Dialogs) {
  CreateControls();
  InfoList1 = new TInfoList(&FComponents);
  InfoList1->ReadDescription(kInfoList1Description);
  // The view box's model reads the list where it lies: it goes before the list changes,
  // even when the change lets the event loop run (a progress bar) before the refresh.
  // So does the idle reading of the blocks, which a refresh starts again.
  FScanTimer = new QTimer(this);
  connect(FScanTimer, &QTimer::timeout, this, [this] {
    if (InfoList1->Storage().ScanSome(kScanStep)) FScanTimer->stop();
  });
  InfoList1->SetOnChange([this](TObject*) {
    RichEdit1->SetModel(nullptr);
    FScanTimer->stop();
  });
  FData = std::make_unique<TDataFile>(*InfoList1, std::move(DataFile));
  FHistory = std::make_unique<TUndoHistory>(*FData, *InfoList1);
  CreateCommands();
}

// The data file goes first (after the history that edits through it): it releases the
// lock and the journal of the list it keeps.
TForm1::~TForm1() {
  FHistory.reset();
  FData.reset();
  FBlockFiles.reset();
}

const std::filesystem::path& TForm1::DataFile() const { return FData->FileName(); }

void TForm1::CreateControls() {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("カロメット"));
  QFont font(QStringLiteral("IPAPGothic"));
  font.setPixelSize(12);
  setFont(font);
  move(196, 114);
  // The first size; the window may grow from there (CreateLayout()).
  resize(739, 424);

  auto label = [this](const char* Name, const char* Caption, int L, int T, int W, int H) {
    auto* control = Place(new QLabel(QString::fromUtf8(Caption), this), Name, L, T, W, H);
    control->setWordWrap(false);
    return control;
  };
  Label1 = label("Label1", "データ入力欄", 8, 8, 69, 12);
  Label2 = label("Label2", "コメント入力欄", 8, 64, 73, 12);
  Label3 = label("Label3", "データ", 8, 144, 33, 12);
  Label5 = label("Label5", "インデックス", 8, 354, 62, 12);
  Label6 = label("Label6", "of  0", kLabel6Left, 354, 24, 12);
  Label4 = label("Label4", "表示モード", 8, 122, 55, 12);
  Label7 = label("Label7", "画像", 592, 12, 24, 12);
  Label8 = label("Label8", "", 512, 340, 209, 36);
  Label8->setWordWrap(true);
  Label8->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Label9 = label("Label9", "", 88, 64, 409, 12);
  Label9->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Label9->hide();
  // Labels size themselves to their captions, as the size line and count grow.
  for (QLabel* l : {Label3, Label6}) l->setMinimumWidth(l->width());

  Edit1 = Place(new QLineEdit(QStringLiteral("Edit1"), this), "Edit1", 8, 32, 489, 20);
  Edit1->setMaxLength(std::numeric_limits<int>::max());
  Edit2 = Place(new QLineEdit(QStringLiteral("Edit2"), this), "Edit2", 8, 88, 489, 20);
  Edit2->setMaxLength(std::numeric_limits<int>::max());
  // The view is read, selected and copied, never typed into or dropped on; Tab leaves it.
  RichEdit1 = Place(new TViewBox(this), "RichEdit1", 8, 168, 489, 169);
  QFont fixed(QStringLiteral("IPAGothic"));
  fixed.setPixelSize(12);
  fixed.setFixedPitch(true);
  fixed.setStyleHint(QFont::Monospace);
  RichEdit1->setFont(fixed);
  RichEdit1->setAcceptDrops(false);
  // The size line gives the view's size once the box has read it all.
  connect(RichEdit1, &TViewBox::ViewRead, this, [this] { Guarded([this] { ShowSizeLine(); }); });
  CheckBox1 = Place(new QCheckBox(QStringLiteral("バイナリ表記文字列"), this), "CheckBox1", 104, 8,
                    121, 17);
  RadioButton1 = Place(new QRadioButton(QStringLiteral("テキスト表示"), this), "RadioButton1",
                       72, 120, 89, 17);
  RadioButton1->setChecked(true);
  RadioButton2 = Place(new QRadioButton(QStringLiteral("ダンプ表示"), this), "RadioButton2", 272,
                       120, 81, 17);
  Edit3 = Place(new QLineEdit(this), "Edit3", 80, 352, kEdit3Width, 20);
  UpDown1 = Place(new TUpDown(Edit3, this), "UpDown1", 80 + kEdit3Width, 352, 16, 20);
  UpDown1->SetMin(-1);
  UpDown1->SetMax(32767);
  UpDown1->SetPosition(0);
  Button4 = Place(new QPushButton(QStringLiteral("削除"), this), "Button4", kButton4Left, 352, 65, 25);
  Button8 = Place(new QPushButton(QStringLiteral("ファイル"), this), "Button8", kButton8Left, 352, 65, 25);
  RadioButton3 = Place(new QRadioButton(QStringLiteral("バイナリ表示"), this), "RadioButton3",
                       368, 120, 89, 17);
  RadioButton4 = Place(new QRadioButton(QStringLiteral("クリスタル表示"), this), "RadioButton4",
                       168, 120, 97, 17);
  CheckBox2 = Place(new QCheckBox(QStringLiteral("重複文字列"), this), "CheckBox2", 256, 8, 89, 17);
  ScrollBox1 = Place(new QScrollArea(this), "ScrollBox1", 512, 32, 209, 305);
  Image1 = new QLabel;
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(0, 0, 105, 105);
  ScrollBox1->setWidget(Image1);
  ScrollBox1->setWidgetResizable(false);
  CheckBox3 = Place(new QCheckBox(QStringLiteral("等倍表示"), this), "CheckBox3", 632, 8, 89, 17);
  FPictureFit = new TPictureFit(ScrollBox1, Image1, CheckBox3);
  Button1 = Place(new QPushButton(QStringLiteral("保存"), this), "Button1", kButton1Left, 352, 65, 25);

  CreateLayout();

  // The focus goes through the window as it is read: the option boxes, the two fields,
  // the view modes from left to right, the view box, the picture's size and the picture,
  // then the index row.
  QWidget* order[] = {CheckBox1,    CheckBox2,    Edit1,     Edit2,      RadioButton1,
                      RadioButton4, RadioButton2, RadioButton3, RichEdit1, CheckBox3,
                      ScrollBox1,   Edit3,        UpDown1,     Button8,   Button1,
                      Button4};
  for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

  for (QLineEdit* field : {Edit1, Edit2}) {
    field->installEventFilter(this);
    connect(field, &QLineEdit::textChanged, this, [this, field] { MarkTyping(field); });
  }
  // Drops anywhere on the window insert blocks: no field takes them as typed text.
  setAcceptDrops(true);
  for (QWidget* field : {static_cast<QWidget*>(Edit1), static_cast<QWidget*>(Edit2),
                         static_cast<QWidget*>(Edit3), static_cast<QWidget*>(RichEdit1)})
    field->setAcceptDrops(false);
  RichEdit1->installEventFilter(this);
  RichEdit1->viewport()->installEventFilter(this);
  auto run = [this](void (TForm1::*Handler)()) {
    return [this, Handler] { RunCommand([this, Handler] { (this->*Handler)(); }); };
  };
  // A check box's handler runs also when its state is set from code.
  connect(CheckBox1, &QCheckBox::toggled, this, run(&TForm1::CheckBox1Click));
  connect(CheckBox2, &QCheckBox::toggled, this, run(&TForm1::CheckBox2Click));
  connect(RadioButton1, &QRadioButton::clicked, this, run(&TForm1::RadioButton1Click));
  connect(RadioButton2, &QRadioButton::clicked, this, run(&TForm1::RadioButton2Click));
  connect(RadioButton3, &QRadioButton::clicked, this, run(&TForm1::RadioButton3Click));
  connect(RadioButton4, &QRadioButton::clicked, this, run(&TForm1::RadioButton4Click));
  connect(UpDown1, &TUpDown::MouseUp, this, run(&TForm1::UpDown1MouseUp));
  // The keyboard and a typed index move the index as the arrows do: the display follows.
  connect(UpDown1, &TUpDown::Moved, this, run(&TForm1::RefreshDisplay));

  // A right click anywhere offers the window's commands; over RichEdit1, after its own.
  for (QWidget* over : {static_cast<QWidget*>(this), static_cast<QWidget*>(RichEdit1)}) {
    over->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(over, &QWidget::customContextMenuRequested, this, [this, over](const QPoint& At) {
      QMenu* menu = ContextMenu(over);
      menu->setAttribute(Qt::WA_DeleteOnClose);
      menu->popup(over->mapToGlobal(At));
    });
  }
}

// As the window grows, the view box and the picture area take the room, the fields widen,
// the index row and the line under the picture keep to the bottom, "等倍表示" to the
// right; the rest keep their places.
void TForm1::CreateLayout() {
  FLayout = new TFormLayout(this, {RichEdit1->width(), ScrollBox1->width()});
  for (QWidget* field : {static_cast<QWidget*>(Edit1), static_cast<QWidget*>(Edit2), static_cast<QWidget*>(Label9)})
    FLayout->Add(field, {.Width = TShare::Left});
  FLayout->Add(RichEdit1, {.Width = TShare::Left, .Height = true});
  FLayout->Add(Label7, {.Left = TShare::Left});
  FLayout->Add(CheckBox3, {.Left = TShare::All});
  FLayout->Add(ScrollBox1, {.Left = TShare::Left, .Width = TShare::Right, .Height = true});
  FLayout->Add(Label8, {.Left = TShare::Left, .Width = TShare::Right, .Top = true});
  for (QWidget* row : std::initializer_list<QWidget*>{Label5, Edit3, UpDown1, Label6, Button8, Button1, Button4})
    FLayout->Add(row, {.Top = true});
}

// The window's commands. A push button of the window triggers its command, and is enabled
// while the command is.
void TForm1::CreateCommands() {
  CreateUndoCommands();
  BeginCommandGroup();
  // Deleting and saving act on a block, inserting a file before one or after the last.
  auto atBlock = [this] { return CurrentIndex() >= 0 && CurrentIndex() < InfoList1->Count(); };
  auto atBlockOrEnd = [this] { return CurrentIndex() >= 0 && CurrentIndex() <= InfoList1->Count(); };
  DeleteAction = AddCommand("DeleteAction", QStringLiteral("削除"), {QKeySequence::Delete},
                            TCommandKind::Edits, &TForm1::Button4Click, atBlock);
  InsertFileAction =
      AddCommand("InsertFileAction", QStringLiteral("ファイル..."), {QKeySequence::Open},
                 TCommandKind::Edits, &TForm1::Button8Click, atBlockOrEnd);
  SaveBlockAction = AddCommand("SaveBlockAction", QStringLiteral("保存..."), {QKeySequence::Save},
                               TCommandKind::Reads, &TForm1::Button1Click, atBlock);
  const std::pair<QPushButton*, QAction*> kButtons[] = {
      {Button4, DeleteAction}, {Button8, InsertFileAction}, {Button1, SaveBlockAction}};
  for (const auto& pair : kButtons) {
    QPushButton* const button = pair.first;
    QAction* const action = pair.second;
    connect(button, &QPushButton::clicked, action, &QAction::trigger);
    connect(action, &QAction::changed, button,
            [button, action] { button->setEnabled(action->isEnabled()); });
  }
  BeginCommandGroup();
  CreateClipboardCommands();
  BeginCommandGroup();
  CreateIndexCommands();
  BeginCommandGroup();
  CreateFindCommands();
  CreateBlockListCommands();
}

QAction* TForm1::AddCommand(const char* Name, const QString& Caption,
                            const QList<QKeySequence>& Keys, TCommandKind Kind,
                            void (TForm1::*Handler)(), std::function<bool()> CanAct) {
  auto* action = new QAction(Caption, this);
  action->setObjectName(QString::fromLatin1(Name));
  action->setShortcuts(Keys);
  action->setShortcutContext(Qt::WindowShortcut);
  addAction(action);  // its shortcuts work wherever the focus is in the window
  connect(action, &QAction::triggered, this,
          [this, Handler] { RunCommand([this, Handler] { (this->*Handler)(); }); });
  FCommands.push_back({action, Kind, std::move(CanAct)});
  return action;
}

void TForm1::UpdateCommands() {
  for (const TCommand& command : FCommands)
    command.Action->setEnabled((command.Kind == TCommandKind::Reads || !FReadOnly) &&
                               (!command.CanAct || command.CanAct()));
  // Undo and redo say what they would do.
  UndoAction->setText(UndoCaptionText(FHistory->UndoCaption()));
  RedoAction->setText(RedoCaptionText(FHistory->RedoCaption()));
}

QMenu* TForm1::ContextMenu(QWidget* Over) {
  QMenu* menu = Over == RichEdit1 ? RichEdit1->CreateContextMenu(this) : new QMenu(this);
  if (!menu->isEmpty()) menu->addSeparator();
  for (size_t i = 0; i < FCommands.size(); ++i) {
    if (i > 0 && std::find(FGroupStarts.begin(), FGroupStarts.end(), i) != FGroupStarts.end())
      menu->addSeparator();
    menu->addAction(FCommands[i].Action);
  }
  return menu;
}

void TForm1::RunCommand(const std::function<void()>& Handler) {
  const int64_t refreshes = FRefreshes;
  bool failed = true;
  Guarded([&] {
    Handler();
    failed = false;
  });
  // A command that failed may still have changed the list (an edit made before the error,
  // edits recovered at the start): the window shows the list as it is.
  if (failed && FRefreshes == refreshes) Guarded([this] { RefreshDisplay(); });
  // Once: the undo history can no longer be kept in its file.
  if (!FHistory->Problem().isEmpty() && !FHistoryProblemShown) {
    FHistoryProblemShown = true;
    FDialogs.ShowMessage(HistoryNotKeptText(FHistory->FileName(), FHistory->Problem()));
  }
  ShowJournalNotices(failed);
  NoticeEdits();
}

// ShowJournalNotices() says what the journal did beside a command: that an edit was refused
// because the journal cannot be written, or what the save that folded it did.
void TForm1::ShowJournalNotices(bool Failed) {
  if (Failed && !FData->JournalProblem().empty())
    FDialogs.ShowMessage(JournalProblemText(FData->JournalName(), QString::fromStdString(FData->JournalProblem())));
  if (const std::optional<TFoldReport> fold = FData->TakeFoldReport()) {
    if (!fold->Error.empty()) {
      FDialogs.ShowMessage(FoldFailedText(DataFile(), QString::fromStdString(fold->Error)));
    } else {
      if (!fold->Save.KeptFile.empty()) FKeptDataFile = fold->Save.KeptFile;
      const QString notice = SaveNotice(DataFile(), fold->Save);
      if (!notice.isEmpty()) FDialogs.ShowMessage(notice);
    }
  }
}

void TForm1::Finish(const QString& Message) {
  RefreshDisplay();
  if (!Message.isEmpty()) FDialogs.ShowMessage(Message);
}

bool TForm1::CheckEditable() {
  if (!FReadOnly) return true;
  FDialogs.ShowMessage(ReadOnlyText(DataFile(), FOpenReport) +
                       QStringLiteral("このウィンドウは読み取り専用です。データもコメントも変更できません。"));
  return false;
}

// The index row, left to right: Label5, Edit3 with UpDown1 at its right, Label6, then the
// buttons "ファイル", "保存" and "削除". Edit3 and Label6 grow with the largest index they
// may show; what follows them moves right as far as that needs, never left of its place.
void TForm1::FitIndexRow() {
  const QFontMetrics metrics(Edit3->font());
  const QLocale locale = QLocale::system();
  const int32_t largest = std::max({InfoList1->Count(), UpDown1->Max(), UpDown1->Position()});
  int text = 0;
  for (const QString& shown : {locale.toString(largest), locale.toString(-1)})
    text = std::max(text, metrics.horizontalAdvance(shown));
  // The frame and the text margins of a line edit, as in its own size hint.
  const QMargins margins = Edit3->textMargins() + Edit3->contentsMargins();
  const int edit = std::max(kEdit3Width, text + margins.left() + margins.right() + 10);
  Edit3->setGeometry(Edit3->x(), Edit3->y(), edit, Edit3->height());
  UpDown1->move(Edit3->geometry().right() + 1, UpDown1->y());
  Label6->adjustSize();
  Label6->move(std::max(kLabel6Left, UpDown1->geometry().right() + 8), Label6->y());
  const int shift = std::max(0, Label6->geometry().right() + 8 - kButton8Left);
  Button8->move(kButton8Left + shift, Button8->y());
  Button1->move(kButton1Left + shift, Button1->y());
  Button4->move(kButton4Left + shift, Button4->y());
}

void TForm1::Guarded(const std::function<void()>& Handler) { RunGuarded(FDialogs, Handler); }

int32_t TForm1::CurrentIndex() const { return UpDown1->Position(); }

void TForm1::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  if (FShown || Event->spontaneous()) return;
  FShown = true;
  // The fields are empty, not their names, while the data file loads.
  ShowInEdit(Edit1, QString());
  ShowInEdit(Edit2, QString());
  RichEdit1->SetModel(nullptr);
  // After the window has painted itself, so that a box raised by the load shows over it.
  QTimer::singleShot(0, this, [this] { RunCommand([this] { FormShow(); }); });
}

void TForm1::closeEvent(QCloseEvent* Event) {
  bool canClose = true;
  bool failed = true;
  Guarded([&] {
    FormCloseQuery(canClose);
    failed = false;
  });
  if (failed || !canClose)
    Event->ignore();
  else
    Event->accept();
}

bool TForm1::eventFilter(QObject* Watched, QEvent* Event) {
  // (Ctrl+C in the view box copies its selection; without one, the box leaves the key to
  // the window, which copies the current block.)
  if (Watched == RichEdit1->viewport() && FilterViewBoxDrag(Event)) return true;
  // Ctrl+Z and Ctrl+Y in a text field take back and make again its typing while it has
  // some; else they are the window's undo and redo of the list.
  if (Event->type() == QEvent::ShortcutOverride && (Watched == Edit1 || Watched == Edit2)) {
    const auto* key = static_cast<QKeyEvent*>(Event);
    const auto* field = static_cast<QLineEdit*>(Watched);
    const bool undo = key->matches(QKeySequence::Undo);
    const bool redo = key->matches(QKeySequence::Redo) ||
                      key->keyCombination() == QKeyCombination(Qt::CTRL, Qt::Key_Y);
    if ((undo && !field->isUndoAvailable()) || (redo && !field->isRedoAvailable())) return true;
  }
  if (Event->type() == QEvent::KeyPress && (Watched == Edit1 || Watched == Edit2)) {
    const int key = static_cast<QKeyEvent*>(Event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      char typed = '\r';
      RunCommand([&] { Watched == Edit1 ? Edit1KeyPress(typed) : Edit2KeyPress(typed); });
      return true;
    }
    // Escape drops what was typed, and the field shows the list's text again.
    auto* field = static_cast<QLineEdit*>(Watched);
    if (key == Qt::Key_Escape && Typed(field)) {
      field->setText(field == Edit1 ? FShownEdit1 : FShownEdit2);
      RunCommand([this] { RefreshDisplay(); });
      return true;
    }
  }
  return QWidget::eventFilter(Watched, Event);
}

void TForm1::FormShow() {
  // What the start does to the list (the options set, those that a journal recovers) is
  // no step to undo.
  FRecordEdits = false;
  // The boxes show the options as they stand before the file is read.
  CheckBox1->setChecked(InfoList1->BinaryOperation());
  CheckBox2->setChecked(InfoList1->AllowOverlapping());
  std::exception_ptr failed;
  TOpenReport report;
  try {
    report = OpenDataFile();
  } catch (...) {
    failed = std::current_exception();
  }
  QStringList notices = OpenNotices(DataFile(), FData->JournalName(), report);
  if (!failed && FData->Editable()) {
    // The steps of an earlier window that lead to the list as it is can be undone.
    std::unique_ptr<TWork> work;
    notices << FHistory->Start(WorkOnBigList(work));
    FHistoryProblemShown = !FHistory->Problem().isEmpty();
  }
  FRecordEdits = true;
  // A file that holds equal blocks is loaded as it is, with duplicates allowed: the boxes
  // show the options as the list has them now.
  ShowOptions();
  // Also after a failed load, so that the fields show the list rather than their names;
  // and before any box, so that the list shows behind it.
  UpDown1->SetPosition(0);
  RefreshDisplay();
  Edit1->setFocus();
  if (!FReadOnly) {
    // Said now, so that their removal, should the user untick "重複文字列", is no surprise.
    const std::vector<int32_t> duplicates = InfoList1->Storage().Duplicates();
    if (!duplicates.empty()) notices << DuplicatesLoadedText(duplicates);
  }
  for (const QString& notice : notices) FDialogs.ShowMessage(notice);
  // A missing file is the first start: the list begins empty, and the first close makes
  // the file. Nothing to say about it.
  if (failed) std::rethrow_exception(failed);
}

// ShowOptions() sets the option boxes from the list, without running their handlers.
void TForm1::ShowOptions() {
  const QSignalBlocker binary(CheckBox1);
  const QSignalBlocker overlapping(CheckBox2);
  CheckBox1->setChecked(InfoList1->BinaryOperation());
  CheckBox2->setChecked(InfoList1->AllowOverlapping());
}

// Opens the data file for editing.
TOpenReport TForm1::OpenDataFile() {
  TOpenReport report;
  {
    const std::unique_ptr<TWork> work = FDialogs.StartWork(LoadingDataFileText());
    report = FData->Open(TDataFileAccess::Edit, [&](int64_t Done, int64_t Total) {
      work->Progress(Done, Total);
    });
  }
  FOpenReport = report;
  if (!FData->Editable()) ShowReadOnly();
  ApplyRecoveredOptions(report);
  return report;
}

// A window that only reads its file offers no edit: the fields are read-only, the option
// boxes and the commands that edit are disabled.
void TForm1::ShowReadOnly() {
  FReadOnly = true;
  setWindowTitle(ReadOnlyTitle());
  for (QLineEdit* field : {Edit1, Edit2}) field->setReadOnly(true);
  for (QCheckBox* option : {CheckBox1, CheckBox2}) option->setEnabled(false);
  UpdateCommands();
}

// The options as the user had left them, when recovered edits say so; set through the
// boxes, so that the journal records them again for this session.
void TForm1::ApplyRecoveredOptions(const TOpenReport& Report) {
  if (!FData->Editable()) return;
  if (Report.BinaryOperation) CheckBox1->setChecked(*Report.BinaryOperation);
  if (Report.AllowOverlapping && !InfoList1->HasDuplicates())
    CheckBox2->setChecked(*Report.AllowOverlapping);
}

void TForm1::FormCloseQuery(bool& CanClose) {
  CanClose = true;
  if (!FData->Editable()) return;  // a file only read is not written
  if (!FData->NeedsSave()) return;  // nor one that holds every edit already
  for (;;) {
    QString reason;
    try {
      if (SaveDataFile()) return;
      continue;
    } catch (...) {
      reason = ErrorText(std::current_exception());
    }
    switch (FDialogs.AskAfterFailedSave(SaveFailedText(DataFile(), reason))) {
      case TSaveFailedAnswer::Retry:
        break;
      case TSaveFailedAnswer::SaveElsewhere:
        if (SaveElsewhere()) return;
        break;
      case TSaveFailedAnswer::CloseWithoutSaving:
        if (FDialogs.Confirm(CloseWithoutSavingText(FData->Journalled()), TAnswer::No)) return;
        break;
      case TSaveFailedAnswer::KeepOpen:
        CanClose = false;
        return;
    }
  }
}

// Saves the list to its data file; returns true, or raises with the file left as it was.
bool TForm1::SaveDataFile() {
  TSaveReport report;
  {
    const std::unique_ptr<TWork> work = FDialogs.StartWork(SavingDataFileText());
    report = FData->Save([&](int64_t Done, int64_t Total) { work->Progress(Done, Total); });
  }
  if (!report.KeptFile.empty()) FKeptDataFile = report.KeptFile;
  const QString notice = SaveNotice(DataFile(), report);
  if (!notice.isEmpty()) FDialogs.ShowMessage(notice);
  return true;
}

// Saves the list to a file the user chooses; false when cancelled or failed (the failure
// shown).
bool TForm1::SaveElsewhere() {
  // In the data file's folder, so that the copy is found beside it.
  const std::optional<QString> chosen = ChooseFileToWrite(PathText(DataFile()));
  if (!chosen) return false;
  try {
    const std::unique_ptr<TWork> work = FDialogs.StartWork(SavingDataFileText());
    InfoList1->SaveToFile(ToPath(*chosen));
  } catch (...) {
    FDialogs.ShowError(ErrorText(std::current_exception()));
    return false;
  }
  FDialogs.ShowMessage(SavedElsewhereText(*chosen));
  return true;
}

// Enter in the data field inserts the typed block at the current index, and the index
// moves past it, so that blocks typed one after another keep their order. Text that the
// user did not type (the current block as shown, or the empty field) is added again only
// when the user says so.
void TForm1::Edit1KeyPress(char& Key) {
  if (Key != '\r') return;
  const int32_t i = CurrentIndex();
  if (!CheckEditable()) return;
  if (FEdit1Shortened || FEdit1NoText) {
    FDialogs.ShowMessage(FEdit1NoText ? NoTextEdit1Text(i) : ShortenedEdit1Text(i));
    return;
  }
  if (!Typed(Edit1) && i >= 0 && i <= InfoList1->Count() &&
      !FDialogs.Confirm(AddAgainQuestionText(i, i < InfoList1->Count()), TAnswer::No))
    return;
  const int32_t equal = InsertText(i, FromQString(Edit1->text()), FromQString(Edit2->text()));
  if (equal >= 0) {
    Finish(NotAddedText(i, equal));  // nothing taken: the typing stays
    return;
  }
  Entered(Edit1);
  Entered(Edit2);
  UpDown1->SetPosition(i + 1);
  Finish(InsertedText(i));
}

void TForm1::Edit2KeyPress(char& Key) {
  if (Key != '\r') return;
  const int32_t i = CurrentIndex();
  if (i < 0 || i > InfoList1->Count() - 1) return;
  if (!CheckEditable()) return;
  ChangeComment(i, FromQString(Edit2->text()));
  Entered(Edit2);
  Finish(QString());
}

void TForm1::Entered(QLineEdit* Edit) {
  (Edit == Edit1 ? FShownEdit1 : FShownEdit2) = Edit->text();
  MarkTyping(Edit);
}

void TForm1::Button4Click() {
  const int32_t i = CurrentIndex();
  if (i < 0 || i >= InfoList1->Count()) return;
  if (!CheckEditable()) return;
  const int64_t size = InfoList1->GetBlock(i).Size;
  if (!FDialogs.Confirm(DeleteQuestionText(i, !TUndoHistory::Keeps(size)), TAnswer::No)) return;
  DeleteBlock(i);
  Finish(DeletedText(i));
}

void TForm1::Button8Click() {
  const int32_t i = CurrentIndex();
  if (i < 0 || i > InfoList1->Count()) return;
  if (!CheckEditable()) return;
  FDialogs.ShowMessage(InsertFileText(i));
  const std::optional<QString> chosen = FDialogs.OpenFile(QString());
  if (!chosen) return;
  int32_t equal = -1;
  try {
    const std::unique_ptr<TWork> work = FDialogs.StartCancellableWork(ReadingFileText());
    equal = InsertFileAt(i, ToPath(*chosen), FromQString(QFileInfo(*chosen).fileName()),
                         [&](int64_t Done, int64_t Total) {
                           work->Progress(Done, Total);
                           if (work->Cancelled()) throw TWorkCancelled();
                         });
  } catch (const TWorkCancelled&) {
    // The file is read straight into the list and journalled: cancelled, neither keeps it.
    FDialogs.ShowMessage(InsertFileCancelledText(i));
    return;
  }
  Finish(equal >= 0 ? NotAddedText(i, equal) : InsertedFileText(i, *chosen));
}

void TForm1::Button1Click() {
  const int32_t i = CurrentIndex();
  if (i < 0 || i >= InfoList1->Count()) return;
  FDialogs.ShowMessage(SaveBlockText(i));
  const std::optional<QString> chosen =
      ChooseFileToWrite(ToQString(InfoList1->GetBlock(i).Comment));
  if (!chosen) return;
  const TInfoBlock block = InfoList1->GetBlock(i);
  SaveFileSafely(ToPath(*chosen), [&](TStream& File) { File.WriteBuffer(block.Data, block.Size); },
                 WindowSaveOptions());
  Finish(SavedBlockText(i, *chosen));
}

TSaveOptions TForm1::WindowSaveOptions() {
  TSaveOptions options;
  options.WaitForReader = false;
  return options;
}

// ChooseFileToWrite() runs the save dialog, preset with FileName, until the user chooses a
// file that does not exist yet or agrees to replace the one chosen; nothing when
// cancelled. A FIFO or a device is written into, not replaced: no question.
std::optional<QString> TForm1::ChooseFileToWrite(const QString& FileName) {
  QString preset = FileName;
  for (;;) {
    const std::optional<QString> chosen = FDialogs.SaveFile(preset);
    if (!chosen) return std::nullopt;
    std::error_code error;
    if (!std::filesystem::is_regular_file(ToPath(*chosen), error) ||
        FDialogs.Confirm(ReplaceFileQuestionText(*chosen), TAnswer::No))
      return chosen;
    preset = *chosen;
  }
}

void TForm1::CheckBox1Click() {
  SwitchBinaryOperation(CheckBox1->isChecked());
  Finish(QString());
}

// Unticked, "重複文字列" removes every block equal to an earlier one: the window says which
// would go and asks first. Declined, the box stays ticked and nothing changes.
void TForm1::CheckBox2Click() {
  if (CheckBox2->isChecked()) {
    SwitchAllowOverlapping(true);
    Finish(QString());
    return;
  }
  const std::vector<int32_t> going = InfoList1->Storage().Duplicates();
  int64_t bytes = 0;
  for (const int32_t index : going) bytes += InfoList1->GetBlock(index).Size;
  if (!going.empty() &&
      !FDialogs.Confirm(RemoveDuplicatesQuestionText(going, !TUndoHistory::Keeps(bytes)),
                        TAnswer::No)) {
    ShowOptions();
    return;
  }
  const std::vector<int32_t> removed = SwitchAllowOverlapping(false);
  Finish(removed.empty() ? QString() : RemovedDuplicatesText(removed));
}

void TForm1::RadioButton1Click() { RefreshDisplay(); }
void TForm1::RadioButton2Click() { RefreshDisplay(); }
void TForm1::RadioButton3Click() { RefreshDisplay(); }
void TForm1::RadioButton4Click() { RefreshDisplay(); }
void TForm1::UpDown1MouseUp() { RefreshDisplay(); }

}  // namespace karometto
