// ScriptedDialogs.h: a TDialogs for tests. It records every box and dialog that the window
// raises, in order, and answers questions and file dialogs from a script written by the
// test. A box that the script did not expect fails the test and is answered No / Cancel.
#pragma once

#include <gtest/gtest.h>

#include <QString>

#include <deque>
#include <optional>
#include <ostream>
#include <vector>

#include "Dialogs.h"

// Test failures print QStrings as text.
inline void PrintTo(const QString& Text, std::ostream* Out) { *Out << '"' << Text.toStdString() << '"'; }

namespace karometto::testing {

// One box or dialog as the window raised it: its kind and its text (for a file dialog, the
// file name it was preset with).
struct TDialogEvent {
  enum TKind { Message, Question, Error, OpenFile, SaveFile };
  TKind Kind;
  QString Text;

  friend bool operator==(const TDialogEvent&, const TDialogEvent&) = default;
  friend void PrintTo(const TDialogEvent& Event, std::ostream* Out) {
    static const char* const kNames[] = {"Message", "Question", "Error", "OpenFile", "SaveFile"};
    *Out << kNames[Event.Kind] << "(\"" << Event.Text.toStdString() << "\")";
  }
};

inline TDialogEvent Message(const QString& Text) { return {TDialogEvent::Message, Text}; }
inline TDialogEvent Question(const QString& Text) { return {TDialogEvent::Question, Text}; }
inline TDialogEvent Error(const QString& Text) { return {TDialogEvent::Error, Text}; }
inline TDialogEvent OpenFile(const QString& Preset) { return {TDialogEvent::OpenFile, Preset}; }
inline TDialogEvent SaveFile(const QString& Preset) { return {TDialogEvent::SaveFile, Preset}; }

class TScriptedDialogs : public TDialogs {
 public:
  std::vector<TDialogEvent> Events;
  std::deque<bool> Answers;                  // for Confirm, in order
  std::deque<std::optional<QString>> Files;  // for OpenFile and SaveFile; nullopt cancels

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

 private:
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
