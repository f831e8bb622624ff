// DataFileSession.h: the sessions of the data file tests: a list kept in a data file, a
// program that edits it and is killed, and the identity of a file by its content.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "infolist/DataFile.h"
#include "infolist/EditScript.h"
#include "infolist/InfoList.h"
#include "infolist/InfoListTestSupport.h"
#include "platform/Crc32c.h"
#include "support/TempDir.h"

namespace karometto::testing {

// ContentOf() is the identity of a file with its content's CRC, as a save knows it.
inline TFileIdentity ContentOf(const std::filesystem::path& File) {
  TFileIdentity identity = IdentityOf(File);
  const std::string bytes = ReadFile(File);
  identity.Crc = Crc32c(0, bytes.data(), bytes.size());
  identity.CrcKnown = true;
  return identity;
}

// The edits of one session of a program, made through a data file and kept in a model.
struct TSession {
  explicit TSession(const std::filesystem::path& File) : Data(List, File) {}
  TInfoList List;
  TDataFile Data;
};

// Leaves the session as a killed program would: the journal stays, the file unsaved.
// Only the lock goes (the kernel drops it with the process).
inline TEntries MakeEditsAndCrash(const std::filesystem::path& File, const std::vector<TEdit>& Edits) {
  auto session = std::make_unique<TSession>(File);
  session->Data.Open(TDataFileAccess::Edit);
  for (const TEdit& edit : Edits) ApplyToFile(session->Data, edit);
  EXPECT_TRUE(session->Data.Unsaved());
  TEntries entries = Entries(session->List);
  session.reset();  // unsaved edits: the journal is kept
  return entries;
}

inline std::vector<TEdit> SomeEdits() {
  TEdit insert{TEdit::Insert, 0, std::string("a\0b", 3), "first"};
  TEdit text{TEdit::InsertText, 1, "x~00~y", "second"};
  TEdit again{TEdit::Insert, 2, std::string("a\0b", 3), "a duplicate"};
  TEdit comment{TEdit::SetComment, 0, "", "changed"};
  TEdit binary{TEdit::BinaryOperation};
  binary.Value = true;
  TEdit noDuplicates{TEdit::AllowOverlapping};
  noDuplicates.Value = false;  // removes block 2
  TEdit remove{TEdit::Delete, 1};
  TEdit last{TEdit::Insert, 1, std::string(300000, '\x82'), ""};
  return {insert, text, again, comment, binary, noDuplicates, remove, last};
}

}  // namespace karometto::testing
