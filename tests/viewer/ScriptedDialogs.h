// ScriptedDialogs.h: a TDialogs for tests. It records every box and dialog that the window
// raises, in order, and answers questions and file dialogs from a script written by the
// test. A box that the script did not expect fails the test and is answered No / Cancel.
#pragma once

#include <gtest/gtest.h>

#include <QString>

#include <deque>
#include <memory>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

#include "Dialogs.h"

// Test failures print QStrings as text.
inline void PrintTo(const QString& Text, std::ostream* Out) { *Out << '"' << Text.toStdString() << '"'; }

namespace karometto::testing {

// One box or dialog as the window raised it: its kind and its text (for a file dialog, the
// file name it was preset with).
struct TDialogEvent {
  enum TKind { Message, Question, Error, OpenFile, SaveFile, SaveFailed };
  TKind Kind;
  QString Text;

  friend bool operator==(const TDialogEvent&, const TDialogEvent&) = default;
  friend void PrintTo(const TDialogEvent& Event, std::ostream* Out) {
    static const char* const kNames[] = {"Message",  "Question", "Error",
                                         "OpenFile", "SaveFile", "SaveFailed"};
    *Out << kNames[Event.Kind] << "(\"" << Event.Text.toStdString() << "\")";
  }
};

inline TDialogEvent Message(const QString& Text) { return {TDialogEvent::Message, Text}; }
inline TDialogEvent Question(const QString& Text) { return {TDialogEvent::Question, Text}; }
inline TDialogEvent Error(const QString& Text) { return {TDialogEvent::Error, Text}; }
inline TDialogEvent OpenFile(const QString& Preset) { return {TDialogEvent::OpenFile, Preset}; }
inline TDialogEvent SaveFile(const QString& Preset) { return {TDialogEvent::SaveFile, Preset}; }
inline TDialogEvent SaveFailed(const QString& Text) { return {TDialogEvent::SaveFailed, Text}; }

// A work as the window started it: what it said, and the progress it was told.
struct TWorkRecord {
  QString What;
  std::vector<std::pair<int64_t, int64_t>> Progress;
  bool Ended = false;
};

class TScriptedDialogs : public TDialogs {
 public:
  std::vector<TDialogEvent> Events;
  std::deque<bool> Answers;                  // for Confirm, in order
  std::deque<std::optional<QString>> Files;  // for OpenFile and SaveFile; nullopt cancels
  std::deque<TSaveFailedAnswer> SaveFailedAnswers;  // for AskAfterFailedSave, in order
  // The works that the window started, apart from the boxes: they may come anywhere.
  std::vector<std::shared_ptr<TWorkRecord>> Works;

  // Errors() gives the texts of the error boxes shown so far.
  std::vector<QString> Errors() const {
    std::vector<QString> out;
    for (const TDialogEvent& e : Events)
      if (e.Kind == TDialogEvent::Error) out.push_back(e.Text);
    return out;
  }

  void ShowMessage(const QString& Text) override { Events.push_back(Message(Text)); }
  void ShowError(const QString& Text) override { Events.push_back(Error(Text)); }

  bool Confirm(const QString& Text) override {
    Events.push_back(Question(Text));
    if (Answers.empty()) {
      ADD_FAILURE() << "unexpected question: " << Text.toStdString();
      return false;
    }
    const bool answer = Answers.front();
    Answers.pop_front();
    return answer;
  }

  std::optional<QString> OpenFile(const QString& FileName) override {
    Events.push_back(testing::OpenFile(FileName));
    return NextFile();
  }

  std::optional<QString> SaveFile(const QString& FileName) override {
    Events.push_back(testing::SaveFile(FileName));
    return NextFile();
  }

  std::unique_ptr<TWork> StartWork(const QString& What) override {
    Works.push_back(std::make_shared<TWorkRecord>());
    Works.back()->What = What;
    return std::make_unique<TRecordedWork>(Works.back());
  }

  TSaveFailedAnswer AskAfterFailedSave(const QString& Text) override {
    Events.push_back(SaveFailed(Text));
    if (SaveFailedAnswers.empty()) {
      ADD_FAILURE() << "unexpected failed save: " << Text.toStdString();
      return TSaveFailedAnswer::KeepOpen;
    }
    const TSaveFailedAnswer answer = SaveFailedAnswers.front();
    SaveFailedAnswers.pop_front();
    return answer;
  }

 private:
  class TRecordedWork : public TWork {
   public:
    explicit TRecordedWork(std::shared_ptr<TWorkRecord> Record) : Record(std::move(Record)) {}
    ~TRecordedWork() override { Record->Ended = true; }
    void Progress(int64_t Done, int64_t Total) override { Record->Progress.emplace_back(Done, Total); }

   private:
    std::shared_ptr<TWorkRecord> Record;
  };

  std::optional<QString> NextFile() {
    if (Files.empty()) {
      ADD_FAILURE() << "unexpected file dialog";
      return std::nullopt;
    }
    std::optional<QString> file = Files.front();
    Files.pop_front();
    return file;
  }
};

}  // namespace karometto::testing
