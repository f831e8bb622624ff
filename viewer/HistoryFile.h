// HistoryFile.h: THistoryFile, the file beside a data file that keeps the window's undo
// history (EditSteps.h) from one session to the next: "Ormel.dat.history". It is kept as
// safely as the edit journal: written only by appending records, each synced before the
// window counts on it and checked by its CRC-32C; rewritten (to drop old steps) only as a
// new file under another name that then takes its name; made without following a link,
// owner-only. A history that cannot be read whole is set aside, never cut.
//
//   history  := header record*
//   header   := magic[8] crc:uint32le
//   magic    := "KRMTHST" version:uint8                                   (version 1)
//   record   := kind:uint8 length:uint64le body[length] crc:uint32le
//   body     := base: state             the list when the history starts; no step done
//            |  step: state caption:text focus:int32le count:int32le action[count]
//                                       a step after the current one, which drops the
//                                       steps after it and becomes the current one;
//                                       state is the list after it
//            |  move: position:int32le count:int32le kept[count]
//                                       the steps done after an undo or a redo, and the
//                                       bytes of blocks that an undo took out
//   state    := count:int32le size:int64le blocks-crc:uint32le
//   text     := length:uint32le byte[length]
//   bytes    := known:uint8, then, when known, length:uint64le byte[length]
//   action   := kind:uint8 index:int32le comment:text old-comment:text data:bytes
//               value:uint8 old-value:uint8 count:int32le removed[count]
//   removed  := index:int32le comment:text data:bytes
//   kept     := step:int32le action:int32le data:bytes
//
// - Each crc is the CRC-32C of the bytes before it in its header or record.
// - Reading stops at the first record that is not whole. When nothing but that record
//   follows (a write cut short), it is a torn tail, left out and cut off before the next
//   record. Anything else that is wrong makes the history damaged.
// - Kept bytes are not read when the history is: the steps know where they are.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "EditSteps.h"
#include "platform/FileIo.h"

namespace karometto {

// What a history file holds.
struct THistoryContents {
  bool HasBase = false;  // false: empty (or new), or only a torn header
  TListState Base;
  std::vector<TEditStep> Steps;
  int32_t Position = 0;  // how many of Steps are done
  bool TornTail = false;
};

// The bytes that an undo took out of the list (of action Action of step Step), for the
// move record that follows it.
struct TKeptUpdate {
  int32_t Step = 0;
  int32_t Action = 0;
  TKeptBytes* Data = nullptr;
};

class THistoryFile {
 public:
  // HistoryNameFor() names the history of the data file whose real path is RealName.
  static std::filesystem::path HistoryNameFor(const std::filesystem::path& RealName);

  // Open() opens the history Name and reads it; null when there is none. A history that
  // cannot be read whole is set aside under Name.bak (Name.1.bak, ...), whose name Aside
  // gives, and a new one is made. Raises the file errors of FileIo.h.
  static std::unique_ptr<THistoryFile> Open(const std::filesystem::path& Name,
                                           THistoryContents& Contents,
                                           std::filesystem::path& Aside);
  // Create() makes the history Name anew, empty. Raises the file errors of FileIo.h.
  static std::unique_ptr<THistoryFile> Create(const std::filesystem::path& Name);
  ~THistoryFile();

  // ---- Records, each on disk when the call returns; they raise EWriteError ----
  // A base starts the history anew after what the file held.
  void AppendBase(const TListState& Base);
  // AppendStep() writes Step; the bytes it holds in memory then live in the file.
  void AppendStep(TEditStep& Step);
  // AppendMove() writes the new position with the bytes that an undo kept, which then
  // live in the file.
  void AppendMove(int32_t Position, const std::vector<TKeptUpdate>& Kept);
  // Rewrite() replaces the file by a new one that holds Base, Steps and Position alone;
  // their kept bytes then live there.
  void Rewrite(const TListState& Base, const std::vector<TEditStep*>& Steps, int32_t Position);
  // Clear() empties the file: a history that no longer fits the data file goes.
  void Clear();

  // ReadKept() gives the bytes that Kept stands for. Raises EReadError.
  std::string ReadKept(const TKeptBytes& Kept) const;

  const std::filesystem::path& Name() const { return File.Name(); }
  // Size() is how long the file is: the records written so far.
  int64_t Size() const { return End; }

 private:
  explicit THistoryFile(TFile File);
  THistoryContents Read(bool& Damaged);

  TFile File;
  int64_t End = 0;  // where the next record goes
};

}  // namespace karometto
