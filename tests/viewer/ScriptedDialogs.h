// ScriptedDialogs.h: a TDialogs for tests. It records every box and dialog that the window
// raises, in order, and answers questions and file dialogs from a script written by the
// test. A box that the script did not expect fails the test and is answered No / Cancel.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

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
// file name it was preset with; for a text question, the question and the preset text on
// a line of their own; for a choice, the question and the choices, a line each, the one
// first selected marked with "*"). A question records its default answer.
struct TDialogEvent {
  enum TKind { Message, Question, Error, OpenFile, SaveFile, SaveFailed, AskText, Choose };
  TKind Kind;
  QString Text;
  TAnswer Default = TAnswer::No;  // for a Question

  friend bool operator==(const TDialogEvent&, const TDialogEvent&) = default;
  friend void PrintTo(const TDialogEvent& Event, std::ostream* Out) {
    static const char* const kNames[] = {"Message",    "Question", "Error",   "OpenFile",
                                         "SaveFile",   "SaveFailed", "AskText", "Choose"};
    *Out << kNames[Event.Kind] << "(\"" << Event.Text.toStdString() << "\"";
    if (Event.Kind == Question) *Out << (Event.Default == TAnswer::Yes ? ", Yes" : ", No");
    *Out << ")";
  }
};

inline TDialogEvent Message(const QString& Text) { return {TDialogEvent::Message, Text}; }
// A question before something destructive offers No first; others say so.
inline TDialogEvent Question(const QString& Text, TAnswer Default = TAnswer::No) {
  return {TDialogEvent::Question, Text, Default};
}
inline TDialogEvent Error(const QString& Text) { return {TDialogEvent::Error, Text}; }
inline TDialogEvent OpenFile(const QString& Preset) { return {TDialogEvent::OpenFile, Preset}; }
inline TDialogEvent SaveFile(const QString& Preset) { return {TDialogEvent::SaveFile, Preset}; }
inline TDialogEvent SaveFailed(const QString& Text) { return {TDialogEvent::SaveFailed, Text}; }
inline TDialogEvent AskText(const QString& Question, const QString& Preset) {
  return {TDialogEvent::AskText, Question + QLatin1Char('\n') + Preset};
}
inline TDialogEvent Choose(const QString& Question, const QStringList& Choices, int Current) {
  QString text = Question;
  for (int i = 0; i < Choices.size(); ++i)
    text += QLatin1Char('\n') + (i == Current ? QStringLiteral("*") : QString()) + Choices[i];
  return {TDialogEvent::Choose, text};
}

// A work as the window started it: what it said, and the progress it was told.
struct TWorkRecord {
  QString What;
  std::vector<std::pair<int64_t, int64_t>> Progress;
  bool Ended = false;
  bool Cancellable = false;
  // The progress reports after which the user cancels the work (-1: never).
  int64_t CancelAfter = -1;
};

class TScriptedDialogs : public TDialogs {
 public:
  std::vector<TDialogEvent> Events;
  std::deque<bool> Answers;                  // for Confirm, in order
  std::deque<std::optional<QString>> Files;  // for OpenFile and SaveFile; nullopt cancels
  std::deque<TSaveFailedAnswer> SaveFailedAnswers;  // for AskAfterFailedSave, in order
  std::deque<std::optional<QString>> Texts;          // for AskText; nullopt cancels
  std::deque<std::optional<int>> Choices;            // for Choose; nullopt cancels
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

  bool Confirm(const QString& Text, TAnswer Default) override {
    Events.push_back(Question(Text, Default));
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

  // The progress reports after which the user cancels the next cancellable works, in
  // order (-1: never).
  std::deque<int64_t> CancelWorks;

  std::unique_ptr<TWork> StartWork(const QString& What) override {
    Works.push_back(std::make_shared<TWorkRecord>());
    Works.back()->What = What;
    return std::make_unique<TRecordedWork>(Works.back());
  }

  std::unique_ptr<TWork> StartCancellableWork(const QString& What) override {
    std::unique_ptr<TWork> work = StartWork(What);
    Works.back()->Cancellable = true;
    if (!CancelWorks.empty()) {
      Works.back()->CancelAfter = CancelWorks.front();
      CancelWorks.pop_front();
    }
    return work;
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

  std::optional<QString> AskText(const QString& Question, const QString& Text) override {
    Events.push_back(testing::AskText(Question, Text));
    return Next(Texts, "text question");
  }

  std::optional<int> Choose(const QString& Question, const QStringList& List,
                            int Current) override {
    Events.push_back(testing::Choose(Question, List, Current));
    const std::optional<int> chosen = Next(Choices, "choice");
    if (chosen && (*chosen < 0 || *chosen >= List.size())) {
      ADD_FAILURE() << "the script chose " << *chosen << " of " << List.size();
      return std::nullopt;
    }
    return chosen;
  }

 private:
  class TRecordedWork : public TWork {
   public:
    explicit TRecordedWork(std::shared_ptr<TWorkRecord> Record) : Record(std::move(Record)) {}
    ~TRecordedWork() override { Record->Ended = true; }
    void Progress(int64_t Done, int64_t Total) override { Record->Progress.emplace_back(Done, Total); }
    bool Cancelled() const override {
      return Record->CancelAfter >= 0 &&
             static_cast<int64_t>(Record->Progress.size()) >= Record->CancelAfter;
    }

   private:
    std::shared_ptr<TWorkRecord> Record;
  };

  std::optional<QString> NextFile() { return Next(Files, "file dialog"); }

  template <class T>
  static std::optional<T> Next(std::deque<std::optional<T>>& Script, const char* What) {
    if (Script.empty()) {
      ADD_FAILURE() << "unexpected " << What;
      return std::nullopt;
    }
    std::optional<T> answer = Script.front();
    Script.pop_front();
    return answer;
  }
};

}  // namespace karometto::testing
