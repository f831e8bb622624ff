// Form1.h: TForm1, the viewer's main window over one TInfoList, InfoList1.
//
// The window holds its controls, named as the Qt object names say, and one handler per
// command. Handlers may raise; the window runs them under the application's error guard
// (ErrorGuard.h), which shows the error and goes on. Tests call the handlers directly.
// The list is loaded from DataFile when the window is first shown and saved to it when the
// window is asked to close.
#pragma once

#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <functional>

#include "platform/Component.h"

class QCheckBox;
class QLabel;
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

  // ---- Handlers ----
  void FormShow();
  // FormCloseQuery() saves the data file; a failed save raises and the window stays open.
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

  const std::filesystem::path& DataFile() const { return FDataFile; }

  // KeptDataFile() names the copy of a damaged data file, once one was made: the data
  // file's name followed by ".bak", or ".1.bak", ".2.bak", ... when that name is taken.
  const std::filesystem::path& KeptDataFile() const { return FKeptDataFile; }

 protected:
  void showEvent(QShowEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void CreateControls();
  void Guarded(const std::function<void()>& Handler);
  int32_t CurrentIndex() const;
  std::string CurrentView(int32_t Index, size_t Limit);
  void SetRichEditText(const std::string& View);
  int64_t DisplaySize() const;
  void PreviewPicture(int32_t Index);
  void LoadDataFile();
  void KeepDamagedDataFile();

  TDialogs& FDialogs;
  std::filesystem::path FDataFile;
  TComponent FComponents{nullptr};  // owns InfoList1
  bool FShown = false;
  // The data file could not be read whole: it is kept under another name before the
  // first save replaces it.
  bool FDataFileDamaged = false;
  std::filesystem::path FKeptDataFile;
};

}  // namespace karometto
