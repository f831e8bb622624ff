/*
 * Stores an edit history as a chain of records, each closed by a CRC-32C, and rebuilds the steps
 * and the current position by replaying them. Open() cuts off a torn tail and sets a damaged file
 * aside. An append builds its record in a TRecordWriter, writes it at End and syncs it; only then
 * does Place() point the kept bytes at the file and End move on. The readers take fields in
 * exactly the order the writers put them, so the two must change together. A base record has to
 * come before any step or move.
 */
#include "HistoryFile.h"

#include <algorithm>
#include <cstring>

#include "platform/Crc32c.h"
#include "platform/Exceptions.h"
#include "platform/LittleEndian.h"
#include "platform/SafeSave.h"
#include "platform/TemporaryFile.h"

namespace karometto {
namespace {

namespace fs = std::filesystem;

// The header is these 8 bytes followed by their CRC-32C in 4 more, so the first record starts at
// byte 12.
constexpr char kMagic[8] = {'K', 'R', 'M', 'T', 'H', 'S', 'T', 1};
constexpr int64_t kHeaderSize = 8 + 4;
// A record is a kind byte, an 8-byte body length, the body and a 4-byte CRC-32C. The body of a
// base record is one list state of 4 + 8 + 4 = 16 bytes, so that record takes 29 bytes in all.
constexpr int64_t kRecordHead = 1 + 8;
constexpr int64_t kRecordTail = 4;
constexpr size_t kPiece = size_t{1} << 20;  // bytes copied or read at a time

// These values are stored in the file: renumbering them would make existing histories unreadable.
enum TRecordKind : uint8_t { kBase = 1, kStep = 2, kMove = 3 };

// The parts of a record body before it is written: small fields as bytes, and the kept
// bytes of blocks, which are written from memory or copied from the old file as they go.
class TRecordWriter {
 public:
  void U8(uint8_t Value) { Small.push_back(static_cast<char>(Value)); }
  void I32(int32_t Value) {
    uint8_t bytes[4];
    PutInt32LE(bytes, Value);
    Small.append(reinterpret_cast<char*>(bytes), 4);
  }
  void U32(uint32_t Value) {
    uint8_t bytes[4];
    PutUInt32LE(bytes, Value);
    Small.append(reinterpret_cast<char*>(bytes), 4);
  }
  void I64(int64_t Value) {
    uint8_t bytes[8];
    PutUInt64LE(bytes, static_cast<uint64_t>(Value));
    Small.append(reinterpret_cast<char*>(bytes), 8);
  }
  void Text(const std::string& Value) {
    U32(static_cast<uint32_t>(Value.size()));
    Small += Value;
  }
  void State(const TListState& Value) {
    I32(Value.Count);
    I64(Value.Size);
    U32(Value.BlocksCrc);
  }
  // Bytes() closes the small fields gathered so far, the flag and size included, into a piece that
  // the kept bytes follow. Only a pointer to Kept is held, so the object must stay where it is
  // until Write() and Place() are done with it.
  void Bytes(TKeptBytes& Kept) {
    U8(Kept.Known ? 1 : 0);
    if (!Kept.Known) return;
    I64(Kept.Size);
    Pieces.push_back({std::move(Small), &Kept});
    Small.clear();
  }

  // Write() writes the record of Kind at At in To, reading kept bytes that live in the old
  // file From; returns where it ends. The kept bytes then live at their new place in To.
  int64_t Write(uint8_t Kind, int To, const fs::path& Name, int64_t At, const THistoryFile* From) {
    // The fields after the last kept bytes become a final piece without any, so that the loops
    // below cover the whole body.
    Pieces.push_back({std::move(Small), nullptr});
    Small.clear();
    int64_t length = 0;
    // The length stands ahead of the body, so it is summed before anything is written. For bytes
    // in memory Size must equal Memory.size(), or the length would not match what follows it.
    for (const TPiece& piece : Pieces)
      length += static_cast<int64_t>(piece.Before.size()) + (piece.Kept ? piece.Kept->Size : 0);
    uint8_t head[kRecordHead];
    head[0] = Kind;
    PutUInt64LE(head + 1, static_cast<uint64_t>(length));
    uint32_t crc = 0;
    int64_t at = At;
    // The CRC runs over the head and the body as they are written. The tail goes out without put,
    // since the CRC does not cover itself.
    auto put = [&](const void* Data, size_t Size) {
      WriteAt(To, at, Data, Size, Name);
      crc = Crc32c(crc, Data, Size);
      at += static_cast<int64_t>(Size);
    };
    put(head, sizeof head);
    std::vector<int64_t> offsets;
    for (const TPiece& piece : Pieces) {
      put(piece.Before.data(), piece.Before.size());
      if (piece.Kept == nullptr) continue;
      offsets.push_back(at);
      // A negative Offset marks bytes that are still in memory. Others are copied from the old
      // file in pieces of at most 1 MiB, so 2.5 MiB takes three rounds.
      if (piece.Kept->Offset < 0) {
        put(piece.Kept->Memory.data(), piece.Kept->Memory.size());
      } else {
        for (int64_t done = 0; done < piece.Kept->Size;) {
          const int64_t n = std::min<int64_t>(piece.Kept->Size - done, kPiece);
          TKeptBytes part{true, n, {}, piece.Kept->Offset + done};
          const std::string bytes = From->ReadKept(part);
          put(bytes.data(), bytes.size());
          done += n;
        }
      }
    }
    uint8_t tail[kRecordTail];
    PutUInt32LE(tail, crc);
    WriteAt(To, at, tail, sizeof tail, Name);
    at += kRecordTail;
    // The new offsets are only noted here. Until Place() is called the kept bytes still name their
    // former source, which remains right if the write or the sync fails.
    Placed = std::move(offsets);
    return at;
  }

  // Placed() tells the kept bytes where the last Write() put them: call once it is synced.
  void Place() {
    // Placed holds one offset for each piece with kept bytes, in the same order, so k moves on
    // only at those pieces.
    size_t k = 0;
    for (const TPiece& piece : Pieces) {
      if (piece.Kept == nullptr) continue;
      piece.Kept->Offset = Placed[k++];
      piece.Kept->Memory.clear();
      piece.Kept->Memory.shrink_to_fit();
    }
  }

 private:
  struct TPiece {
    std::string Before;  // the small fields before the kept bytes
    TKeptBytes* Kept;
  };
  std::vector<TPiece> Pieces;
  std::string Small;
  std::vector<int64_t> Placed;
};

void WriteAction(TRecordWriter& Out, TEditAction& Action) {
  Out.U8(static_cast<uint8_t>(Action.Kind));
  Out.I32(Action.Index);
  Out.Text(Action.Comment);
  Out.Text(Action.OldComment);
  Out.Bytes(Action.Data);
  Out.U8(Action.Value ? 1 : 0);
  Out.U8(Action.OldValue ? 1 : 0);
  Out.I32(static_cast<int32_t>(Action.Removed.size()));
  // The bytes of a removed entry must be known: ReadAction() refuses a record in which they are
  // not.
  for (TRemovedEntry& entry : Action.Removed) {
    Out.I32(entry.Index);
    Out.Text(entry.Comment);
    Out.Bytes(entry.Data);
  }
}

void WriteStep(TRecordWriter& Out, TEditStep& Step) {
  Out.State(Step.After);
  Out.Text(Step.Caption);
  Out.I32(Step.Focus);
  Out.I32(static_cast<int32_t>(Step.Actions.size()));
  for (TEditAction& action : Step.Actions) WriteAction(Out, action);
}

// The end of what a record can be: a body that claims more is damage, not a long record.
constexpr uint64_t kMaxBody = uint64_t{1} << 40;

// TRecordReader reads the body of one record through a window of the file, checking its
// CRC-32C as it goes; kept bytes are passed over, their place noted.
class TRecordReader {
 public:
  TRecordReader(const TFile& File, int64_t Start, int64_t FileSize)
      : File(File), At(Start), FileSize(FileSize) {}

  // Head() reads the kind and length; false when the file ends inside them.
  bool Head(uint8_t& Kind, uint64_t& Length) {
    uint8_t head[kRecordHead];
    if (!Take(head, sizeof head)) return false;
    Kind = head[0];
    Length = GetUInt64LE(head + 1);
    // The length is tested against kMaxBody before it is added, so the sum cannot overflow. Where
    // body and tail do not fit in the file, the result is false but Length is already set, and
    // Read() uses it to tell a torn record from damage.
    BodyEnd = Length <= kMaxBody ? At + static_cast<int64_t>(Length) : -1;
    return BodyEnd >= 0 && BodyEnd + kRecordTail <= FileSize;
  }

  // The fields of the body; each raises EConvertError when it runs past the body.
  uint8_t U8() {
    uint8_t value;
    Field(&value, 1);
    return value;
  }
  int32_t I32() {
    uint8_t bytes[4];
    Field(bytes, 4);
    return GetInt32LE(bytes);
  }
  uint32_t U32() {
    uint8_t bytes[4];
    Field(bytes, 4);
    return GetUInt32LE(bytes);
  }
  int64_t I64() {
    uint8_t bytes[8];
    Field(bytes, 8);
    return static_cast<int64_t>(GetUInt64LE(bytes));
  }
  std::string Text() {
    const uint32_t length = U32();
    // Checked before the string is made, so that a damaged length cannot ask for up to 4 GiB.
    if (length > static_cast<uint64_t>(BodyEnd - At)) Bad();
    std::string text(length, '\0');
    Field(text.data(), length);
    return text;
  }
  TListState State() {
    TListState state;
    state.Count = I32();
    state.Size = I64();
    state.BlocksCrc = U32();
    return state;
  }
  TKeptBytes Bytes() {
    TKeptBytes kept;
    const uint8_t known = U8();
    if (known > 1) Bad();
    if (known == 0) return kept;
    kept.Known = true;
    kept.Size = I64();
    if (kept.Size < 0 || kept.Size > BodyEnd - At || kept.Size > INT32_MAX) Bad();
    kept.Offset = At;
    // The bytes are read in pieces and dropped, because the CRC has to cover them even though only
    // their place is kept.
    for (int64_t left = kept.Size; left > 0;) {
      const size_t n = static_cast<size_t>(std::min<int64_t>(left, kPiece));
      Buffer.resize(n);
      Field(Buffer.data(), n);
      left -= static_cast<int64_t>(n);
    }
    return kept;
  }

  // Finish() checks that the body was read to its end and that the CRC-32C matches.
  bool Finish() {
    if (At != BodyEnd) return false;
    uint8_t tail[kRecordTail];
    // Copied before the tail is read, because Take() adds whatever it reads to Crc.
    const uint32_t crc = Crc;
    if (!Take(tail, sizeof tail)) return false;
    return GetUInt32LE(tail) == crc;
  }
  int64_t Position() const { return At; }

  [[noreturn]] static void Bad() { throw EConvertError("a history record does not hold what its kind says"); }

 private:
  // Field() keeps reads inside the body and raises when one would pass its end. Take() knows only
  // the end of the file and returns false there, which is why the head and the tail, lying outside
  // the body, are read with Take() directly.
  void Field(void* Out, size_t Size) {
    if (static_cast<int64_t>(Size) > BodyEnd - At) Bad();
    if (!Take(Out, Size)) Bad();
  }
  bool Take(void* Out, size_t Size) {
    if (At + static_cast<int64_t>(Size) > FileSize) return false;
    ReadAt(File.Descriptor(), At, Out, Size, File.Name());
    Crc = Crc32c(Crc, Out, Size);
    At += static_cast<int64_t>(Size);
    return true;
  }

  const TFile& File;
  int64_t At;
  int64_t FileSize;
  int64_t BodyEnd = 0;
  uint32_t Crc = 0;
  std::string Buffer;
};

TEditAction ReadAction(TRecordReader& In) {
  TEditAction action;
  const uint8_t kind = In.U8();
  if (kind < 1 || kind > 5) TRecordReader::Bad();
  action.Kind = static_cast<TEditAction::TKind>(kind);
  action.Index = In.I32();
  action.Comment = In.Text();
  action.OldComment = In.Text();
  action.Data = In.Bytes();
  action.Value = In.U8() != 0;
  action.OldValue = In.U8() != 0;
  const int32_t removed = In.I32();
  if (removed < 0) TRecordReader::Bad();
  for (int32_t k = 0; k < removed; ++k) {
    TRemovedEntry entry;
    entry.Index = In.I32();
    entry.Comment = In.Text();
    entry.Data = In.Bytes();
    if (!entry.Data.Known) TRecordReader::Bad();
    action.Removed.push_back(std::move(entry));
  }
  return action;
}

TEditStep ReadStep(TRecordReader& In) {
  TEditStep step;
  step.After = In.State();
  step.Caption = In.Text();
  step.Focus = In.I32();
  const int32_t actions = In.I32();
  if (actions < 0) TRecordReader::Bad();
  for (int32_t k = 0; k < actions; ++k) step.Actions.push_back(ReadAction(In));
  return step;
}

// AllZero() stops at the first piece that holds another byte; an empty range counts as all zero.
bool AllZero(const TFile& File, int64_t From, int64_t To) {
  std::vector<uint8_t> piece(kPiece);
  for (int64_t at = From; at < To;) {
    const size_t n = static_cast<size_t>(std::min<int64_t>(To - at, kPiece));
    ReadAt(File.Descriptor(), at, piece.data(), n, File.Name());
    if (std::any_of(piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(n),
                    [](uint8_t Byte) { return Byte != 0; }))
      return false;
    at += static_cast<int64_t>(n);
  }
  return true;
}

void WriteHeader(int Fd, const fs::path& Name) {
  uint8_t header[kHeaderSize];
  std::memcpy(header, kMagic, 8);
  PutUInt32LE(header + 8, Crc32c(0, header, 8));
  WriteAt(Fd, 0, header, sizeof header, Name);
}

}  // namespace

fs::path THistoryFile::HistoryNameFor(const fs::path& RealName) {
  fs::path name = RealName;
  name += ".history";
  return name;
}

THistoryFile::THistoryFile(TFile File) : File(std::move(File)) {}

THistoryFile::~THistoryFile() = default;

std::unique_ptr<THistoryFile> THistoryFile::Open(const fs::path& Name, THistoryContents& Contents,
                                                 fs::path& Aside) {
  Aside.clear();
  Contents = THistoryContents();
  TFile file = OpenOwnFile(Name, TCreate::No);
  if (!file.IsOpen()) return nullptr;
  std::unique_ptr<THistoryFile> history(new THistoryFile(std::move(file)));
  bool damaged = false;
  Contents = history->Read(damaged);
  if (!damaged) {
    // A write cut short is cut off, so that the next record follows the last whole one.
    if (Contents.TornTail) {
      Truncate(history->File.Descriptor(), history->End, Name);
      SyncData(history->File.Descriptor(), Name);
    }
    return history;
  }
  // Kept under another name, as it is: what it holds may matter to someone.
  for (int n = 0;; ++n) {
    const fs::path aside = BackupName(Name, n);
    if (RenameIfFree(Name, aside)) {
      Aside = aside;
      break;
    }
  }
  // The rename is synced before a new file is made under the old name.
  SyncFolder(Name.parent_path());
  Contents = THistoryContents();
  return Create(Name);
}

std::unique_ptr<THistoryFile> THistoryFile::Create(const fs::path& Name) {
  std::unique_ptr<THistoryFile> history(new THistoryFile(OpenOwnFile(Name, TCreate::IfMissing)));
  // Anything there is the remains of a history that was given up: it starts empty.
  history->Clear();
  SyncFolder(Name.parent_path());
  return history;
}

// Read() moves End past each whole record as it goes, so when it stops early, End and the returned
// contents both stand at the last record that passed its checks.
THistoryContents THistoryFile::Read(bool& Damaged) {
  THistoryContents contents;
  Damaged = false;
  const int64_t size = StatOf(File.Descriptor(), File.Name()).st_size;
  End = 0;
  if (size < kHeaderSize) {
    // Empty, or a header cut short while it was made: nothing to keep. Other bytes are
    // not a history of this program.
    std::string head(static_cast<size_t>(size), '\0');
    ReadAt(File.Descriptor(), 0, head.data(), head.size(), File.Name());
    const size_t magic = std::min(head.size(), sizeof kMagic);
    // A beginning of the magic, such as its first 5 bytes, counts as an unfinished header, and so
    // does an empty file. End stays 0 in these cases, so that AppendBase() writes the header anew.
    Damaged = std::memcmp(head.data(), kMagic, magic) != 0 && !AllZero(File, 0, size);
    return contents;
  }
  uint8_t header[kHeaderSize];
  ReadAt(File.Descriptor(), 0, header, sizeof header, File.Name());
  if (std::memcmp(header, kMagic, 8) != 0 || GetUInt32LE(header + 8) != Crc32c(0, header, 8)) {
    Damaged = true;
    return contents;
  }
  End = kHeaderSize;
  while (End < size) {
    TRecordReader in(File, End, size);
    uint8_t kind = 0;
    uint64_t length = 0;
    bool whole = false;
    // The record is applied to a copy: one that fails halfway, or only at its CRC, leaves contents
    // as the last whole record made them.
    THistoryContents next = contents;
    try {
      if (in.Head(kind, length)) {
        switch (kind) {
          case kBase:
            // A base starts the history over: the steps of earlier records are dropped.
            next = THistoryContents();
            next.HasBase = true;
            next.Base = in.State();
            break;
          case kStep:
            if (!next.HasBase) TRecordReader::Bad();
            // Steps beyond the position are given up when a new one is added: with 5 steps and the
            // position at 3, two are dropped and the new step becomes the fourth.
            next.Steps.resize(static_cast<size_t>(next.Position));
            next.Steps.push_back(ReadStep(in));
            next.Position = static_cast<int32_t>(next.Steps.size());
            break;
          case kMove: {
            const int32_t position = in.I32();
            if (!next.HasBase || position < 0 || position > static_cast<int32_t>(next.Steps.size()))
              TRecordReader::Bad();
            next.Position = position;
            // A move can also bring bytes for actions already in the history. They replace the
            // Data read from the step's own record, so the latest record counts.
            const int32_t kept = in.I32();
            if (kept < 0) TRecordReader::Bad();
            for (int32_t k = 0; k < kept; ++k) {
              const int32_t step = in.I32();
              const int32_t action = in.I32();
              if (step < 0 || step >= static_cast<int32_t>(next.Steps.size()) || action < 0 ||
                  action >= static_cast<int32_t>(next.Steps[static_cast<size_t>(step)].Actions.size()))
                TRecordReader::Bad();
              TKeptBytes bytes = in.Bytes();
              if (!bytes.Known) TRecordReader::Bad();
              next.Steps[static_cast<size_t>(step)].Actions[static_cast<size_t>(action)].Data = bytes;
            }
            break;
          }
          default:
            TRecordReader::Bad();
        }
        whole = in.Finish();
      }
    } catch (const EConvertError&) {
      whole = false;
    }
    if (!whole) {
      // A record cut short, or one that runs to the end and fails its check there, or
      // zeros where a write did not get through: a torn tail. Anything else is damage.
      const bool atTheEnd = length <= kMaxBody && End + kRecordHead + static_cast<int64_t>(length) +
                                                          kRecordTail >= size;
      if (atTheEnd || AllZero(File, End, size)) {
        contents.TornTail = true;
      } else {
        Damaged = true;
      }
      return contents;
    }
    contents = std::move(next);
    End = in.Position();
  }
  return contents;
}

void THistoryFile::AppendBase(const TListState& Base) {
  // End is 0 when the file has no usable header yet. The other appends do not write one, so the
  // first record of a new or cleared history must be a base.
  if (End == 0) {
    WriteHeader(File.Descriptor(), File.Name());
    End = kHeaderSize;
  }
  TRecordWriter out;
  out.State(Base);
  const int64_t end = out.Write(kBase, File.Descriptor(), File.Name(), End, this);
  SyncData(File.Descriptor(), File.Name());
  out.Place();
  End = end;
}

void THistoryFile::AppendStep(TEditStep& Step) {
  TRecordWriter out;
  WriteStep(out, Step);
  const int64_t end = out.Write(kStep, File.Descriptor(), File.Name(), End, this);
  // The order matters: the kept bytes give up their copy in memory only once the record is synced,
  // and if writing or syncing raises, End is unchanged and the next append starts at the same
  // place.
  SyncData(File.Descriptor(), File.Name());
  out.Place();
  End = end;
}

// Each update names its action by the step's index and the action's index within that step. Read()
// rejects the whole record if either is out of range or the bytes are not known.
void THistoryFile::AppendMove(int32_t Position, const std::vector<TKeptUpdate>& Kept) {
  TRecordWriter out;
  out.I32(Position);
  out.I32(static_cast<int32_t>(Kept.size()));
  for (const TKeptUpdate& update : Kept) {
    out.I32(update.Step);
    out.I32(update.Action);
    out.Bytes(*update.Data);
  }
  const int64_t end = out.Write(kMove, File.Descriptor(), File.Name(), End, this);
  SyncData(File.Descriptor(), File.Name());
  out.Place();
  End = end;
}

void THistoryFile::Rewrite(const TListState& Base, const std::vector<TEditStep*>& Steps,
                           int32_t Position) {
  const fs::path& name = File.Name();
  const fs::path folder = name.parent_path();
  // The temporary file lies in the history's own folder, so the rename stays within one file
  // system.
  TTemporaryFile temporary(folder, "." + name.filename().string() + ".");
  TFile fresh(temporary.TakeDescriptor(), name);
  WriteHeader(fresh.Descriptor(), name);
  int64_t end = kHeaderSize;
  // The writers of the steps are kept until the end, because their Place() may run only after the
  // new file has taken the name. The base and the move have no kept bytes and need no such wait.
  std::vector<TRecordWriter> written;
  {
    TRecordWriter out;
    out.State(Base);
    end = out.Write(kBase, fresh.Descriptor(), name, end, this);
  }
  for (TEditStep* step : Steps) {
    written.emplace_back();
    WriteStep(written.back(), *step);
    // Passing this lets Write() copy kept bytes out of the old file, so File must not be replaced
    // before the last step is written.
    end = written.back().Write(kStep, fresh.Descriptor(), name, end, this);
  }
  // Reading a step puts the position behind it, so a move is needed only when the position is not
  // at the end: 5 steps at position 5 need none.
  if (Position != static_cast<int32_t>(Steps.size())) {
    TRecordWriter out;
    out.I32(Position);
    out.I32(0);
    end = out.Write(kMove, fresh.Descriptor(), name, end, this);
  }
  // Synced before the rename, so that the name does not come to stand for a file whose contents
  // have not reached the disk.
  SyncData(fresh.Descriptor(), name);
  RenameFile(temporary.Path(), name);
  temporary.Keep();
  SyncFolder(folder);
  // The new file holds every kept byte now: they are read from there.
  for (TRecordWriter& out : written) out.Place();
  // Swapped right after the offsets, which from here on are places in the new file; reading them
  // through the old one would give other bytes.
  File = std::move(fresh);
  End = end;
}

// Clear() also takes away the bytes that kept offsets point to, so nothing read from or placed in
// this file can be fetched with ReadKept() afterwards.
void THistoryFile::Clear() {
  Truncate(File.Descriptor(), 0, File.Name());
  SyncData(File.Descriptor(), File.Name());
  End = 0;
}

// ReadKept() needs an Offset in the current file, not the negative one of bytes still in memory.
// It does not check the CRC again.
std::string THistoryFile::ReadKept(const TKeptBytes& Kept) const {
  std::string bytes(static_cast<size_t>(Kept.Size), '\0');
  ReadAt(File.Descriptor(), Kept.Offset, bytes.data(), bytes.size(), File.Name());
  return bytes;
}

}  // namespace karometto
