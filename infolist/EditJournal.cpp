#include "infolist/EditJournal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/Crc32c.h"
#include "platform/Exceptions.h"
#include "platform/LittleEndian.h"
#include "platform/TemporaryFile.h"

namespace karometto {
namespace {

namespace fs = std::filesystem;

constexpr char kMagic[7] = {'K', 'R', 'M', 'T', 'J', 'R', 'N'};
constexpr uint8_t kVersion = 2;
constexpr int kMagicSize = 7 + 1;  // magic, version
constexpr int kIdentitySize = 1 + 8 + 4 + 8 + 8 + 8;
constexpr int kHeaderSize = kMagicSize + kIdentitySize + 4;
constexpr int kRecordHeadSize = 1 + 8;  // kind, length
constexpr int kRecordTailSize = 4;      // crc
constexpr int kSmallestRecord = kRecordHeadSize + kRecordTailSize;
// Reads go through a window of this size, so that a scan of many small records makes few
// calls and one of a huge record holds little.
constexpr size_t kWindow = size_t{1} << 20;
// The checksum work that the search for a whole record behind a damaged one may do.
constexpr int64_t kResyncBudget = int64_t{64} << 20;

void PutIdentity(uint8_t* At, const TFileIdentity& Identity) {
  At[0] = Identity.Exists ? 1 : 0;
  PutUInt64LE(At + 1, static_cast<uint64_t>(Identity.Size));
  PutUInt32LE(At + 9, Identity.Crc);
  PutUInt64LE(At + 13, Identity.Device);
  PutUInt64LE(At + 21, Identity.Inode);
  PutUInt64LE(At + 29, static_cast<uint64_t>(Identity.ModifiedNs));
}

TFileIdentity GetIdentity(const uint8_t* At) {
  TFileIdentity identity;
  identity.Exists = At[0] != 0;
  identity.Size = static_cast<int64_t>(GetUInt64LE(At + 1));
  identity.Crc = GetUInt32LE(At + 9);
  identity.CrcKnown = identity.Exists;
  identity.Device = GetUInt64LE(At + 13);
  identity.Inode = GetUInt64LE(At + 21);
  identity.ModifiedNs = static_cast<int64_t>(GetUInt64LE(At + 29));
  return identity;
}

std::string_view View(const void* Data, size_t Length) {
  return {static_cast<const char*>(Data), Length};
}

bool KnownKind(uint8_t Kind) {
  return Kind >= static_cast<uint8_t>(TJournalKind::Insert) &&
         Kind <= static_cast<uint8_t>(TJournalKind::GroupEnd);
}

bool IsEdit(TJournalKind Kind) {
  return Kind != TJournalKind::Saved && Kind != TJournalKind::GroupBegin &&
         Kind != TJournalKind::GroupEnd;
}

// TWindowReader reads a file through a window of kWindow bytes: small reads in order cost
// one call per window, large ones go straight to the caller's buffer.
class TWindowReader {
 public:
  TWindowReader(int Fd, const fs::path& Name) : Fd(Fd), Name(Name) {}

  void Read(int64_t At, void* Into, size_t Size) {
    if (At >= Begin && At + static_cast<int64_t>(Size) <= Begin + static_cast<int64_t>(Filled)) {
      std::memcpy(Into, Window.data() + (At - Begin), Size);
      return;
    }
    if (Size >= kWindow / 2) {
      ReadAt(Fd, At, Into, Size, Name);
      return;
    }
    Window.resize(kWindow);
    Begin = At;
    Filled = 0;
    // As much as the file has, at least what is asked.
    while (Filled < Size) {
      const ssize_t got = ::pread(Fd, Window.data() + Filled, kWindow - Filled,
                                  static_cast<off_t>(At + static_cast<int64_t>(Filled)));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) throw EReadError("Cannot read file", Name, errno);
      if (got == 0)
        throw EReadError("Cannot read file \"" + Name.string() + "\": the file ends early", {Name, EIO});
      Filled += static_cast<size_t>(got);
    }
    std::memcpy(Into, Window.data(), Size);
  }

  // Crc() extends Crc by the Length bytes at At, reading them in windows.
  uint32_t Crc(uint32_t Crc, int64_t At, int64_t Length) {
    std::vector<uint8_t> piece(static_cast<size_t>(std::min<int64_t>(Length, kWindow)));
    for (int64_t done = 0; done < Length;) {
      const auto n = static_cast<size_t>(std::min<int64_t>(Length - done, static_cast<int64_t>(piece.size())));
      Read(At + done, piece.data(), n);
      Crc = Crc32c(Crc, piece.data(), n);
      done += static_cast<int64_t>(n);
    }
    return Crc;
  }

  // AllZero() tells whether the bytes from At to End are all zero: what a power cut leaves
  // of a write whose size reached the disk before its bytes did.
  bool AllZero(int64_t At, int64_t End) {
    uint8_t piece[4096];
    for (; At < End;) {
      const auto n = static_cast<size_t>(std::min<int64_t>(End - At, sizeof piece));
      Read(At, piece, n);
      for (size_t i = 0; i < n; ++i)
        if (piece[i] != 0) return false;
      At += static_cast<int64_t>(n);
    }
    return true;
  }

 private:
  int Fd;
  const fs::path& Name;
  std::vector<uint8_t> Window;
  int64_t Begin = 0;
  size_t Filled = 0;
};

// One record's head as found at At.
struct THead {
  uint8_t Kind = 0;
  uint64_t Length = 0;
};

// WholeRecordAt() tells whether a record with a known kind, a length that fits and a right
// checksum begins at At of a file of Size bytes; Budget counts the bytes checksummed.
bool WholeRecordAt(TWindowReader& Reader, int64_t At, int64_t Size, int64_t& Budget) {
  if (Size - At < kSmallestRecord) return false;
  uint8_t head[kRecordHeadSize];
  Reader.Read(At, head, kRecordHeadSize);
  const uint64_t length = GetUInt64LE(head + 1);
  if (!KnownKind(head[0]) || length > static_cast<uint64_t>(Size - At - kSmallestRecord)) return false;
  Budget -= static_cast<int64_t>(length);
  uint32_t crc = Crc32c(0, head, kRecordHeadSize);
  crc = Reader.Crc(crc, At + kRecordHeadSize, static_cast<int64_t>(length));
  uint8_t tail[kRecordTailSize];
  Reader.Read(At + kRecordHeadSize + static_cast<int64_t>(length), tail, kRecordTailSize);
  return GetUInt32LE(tail) == crc;
}

// NextWholeRecord() finds the first whole record that begins after From, or -1: it tells a
// damaged record with good ones behind it from a write cut short. The bytes are scanned in
// windows for a known kind followed by a length that fits; only those are checksummed.
int64_t NextWholeRecord(int Fd, const fs::path& Name, int64_t From, int64_t Size) {
  TWindowReader reader(Fd, Name);
  int64_t budget = kResyncBudget;
  std::vector<uint8_t> window(kWindow + kRecordHeadSize);
  for (int64_t base = From + 1; base + kSmallestRecord <= Size && budget > 0;) {
    const auto n = static_cast<size_t>(std::min<int64_t>(Size - base, static_cast<int64_t>(window.size())));
    ReadAt(Fd, base, window.data(), n, Name);
    const size_t candidates = n - std::min<size_t>(n, kRecordHeadSize - 1);
    for (size_t i = 0; i < candidates && budget > 0; ++i) {
      if (!KnownKind(window[i]) || GetUInt32LE(&window[i + 5]) != 0) continue;
      if (WholeRecordAt(reader, base + static_cast<int64_t>(i), Size, budget))
        return base + static_cast<int64_t>(i);
    }
    base += static_cast<int64_t>(std::max<size_t>(candidates, 1));
  }
  return -1;
}

// CountWholeRecords() counts the whole edit records from At on, as far as they go whole.
int32_t CountWholeRecords(TWindowReader& Reader, int64_t At, int64_t Size) {
  int32_t count = 0;
  int64_t budget = INT64_MAX;
  while (WholeRecordAt(Reader, At, Size, budget)) {
    uint8_t head[kRecordHeadSize];
    Reader.Read(At, head, kRecordHeadSize);
    if (IsEdit(static_cast<TJournalKind>(head[0]))) ++count;
    At += kSmallestRecord + static_cast<int64_t>(GetUInt64LE(head + 1));
  }
  return count;
}

}  // namespace

std::string TEditJournal::TRecordReader::Body() {
  std::string body(static_cast<size_t>(Length), '\0');
  Read(0, body.data(), body.size());
  return body;
}

TEditJournal::TEditJournal(TFile File) : File(std::move(File)) {}

TEditJournal::~TEditJournal() = default;

std::unique_ptr<TEditJournal> TEditJournal::Open(const fs::path& FileName, int64_t Owner) {
  return std::unique_ptr<TEditJournal>(new TEditJournal(OpenOwnFile(FileName, TCreate::IfMissing, 0600, Owner)));
}

std::unique_ptr<TEditJournal> TEditJournal::OpenForReading(const fs::path& FileName) {
  TFile file = OpenRegularFile(FileName);
  if (!file.IsOpen()) return nullptr;
  return std::unique_ptr<TEditJournal>(new TEditJournal(std::move(file)));
}

bool TEditJournal::Lock(bool Exclusive, double WaitSeconds) {
  return LockWithin(File.Descriptor(), Exclusive, WaitSeconds, File.Name());
}

bool TEditJournal::StillNamed() const {
  struct stat open {}, named {};
  return ::fstat(File.Descriptor(), &open) == 0 && ::lstat(File.Name().c_str(), &named) == 0 &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

int64_t TEditJournal::Holder() const { return ExclusiveHolder(File.Descriptor()); }

bool TEditJournal::HeldByReaders() const {
  // A shared lock comes while only readers hold the journal.
  const TFile probe(::open(File.Name().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC), File.Name());
  return probe.IsOpen() && TryLock(probe.Descriptor(), false, File.Name());
}

std::string TEditJournal::HolderText() const {
  if (HeldByReaders()) return "it is in use by a reader";
  const int64_t holder = Holder();
  if (holder > 0) return "it is being edited by another program (process " + std::to_string(holder) + ")";
  return "it is being edited by another program";
}

TJournalScan TEditJournal::Scan(const TFileIdentity& Loaded) {
  TJournalScan scan;
  const fs::path& name = File.Name();
  const int64_t size = StatOf(File.Descriptor(), name).st_size;
  scan.Size = size;
  TWindowReader reader(File.Descriptor(), name);
  // The header is synced before the first record is written: a journal cut short in it,
  // or left zero by a power cut, never held an edit that counted.
  if (size < kHeaderSize) return scan;
  uint8_t header[kHeaderSize];
  reader.Read(0, header, kHeaderSize);
  const auto damaged = [&](TJournalCondition Condition, const char* Why) {
    scan.Condition = Condition;
    scan.Problem = Why;
    scan.Unreadable = -1;
    return scan;
  };
  if (std::memcmp(header, kMagic, sizeof kMagic) != 0) {
    if (reader.AllZero(0, size)) return scan;
    return damaged(TJournalCondition::Damaged, "its header is damaged");
  }
  if (header[7] != kVersion)
    return damaged(TJournalCondition::OtherVersion, "it was written by another version of the program");
  if (Crc32c(0, header, kHeaderSize - 4) != GetUInt32LE(header + kHeaderSize - 4))
    return damaged(TJournalCondition::Damaged, "its header is damaged");
  scan.Condition = TJournalCondition::Whole;
  scan.Base = GetIdentity(header + kMagicSize);
  scan.Belongs = SameContent(scan.Base, Loaded);
  scan.ApplyFrom = scan.End = kHeaderSize;

  int64_t group = -1;     // where an open group began
  int32_t groupEdits = 0;
  int64_t at = kHeaderSize;
  const auto stop = [&](const char* Why) {
    // What follows is either one write cut short, or damage with more behind it.
    const int64_t next = NextWholeRecord(File.Descriptor(), name, at, size);
    if (next < 0) {
      scan.Condition = TJournalCondition::TornTail;
      scan.Problem = Why;
    } else {
      scan.Condition = TJournalCondition::Damaged;
      scan.Problem = "a record in the middle is damaged";
      scan.Unreadable = 1 + CountWholeRecords(reader, next, size);
    }
  };
  while (at < size) {
    if (size - at < kSmallestRecord) {
      stop("the last record is incomplete");
      break;
    }
    uint8_t head[kRecordHeadSize];
    reader.Read(at, head, kRecordHeadSize);
    const uint64_t length = GetUInt64LE(head + 1);
    if (!KnownKind(head[0])) {
      if (reader.AllZero(at, size)) {
        scan.Condition = TJournalCondition::TornTail;
        scan.Problem = "the last record is incomplete";
      } else {
        stop("a record of an unknown kind");
      }
      break;
    }
    if (length > static_cast<uint64_t>(size - at - kSmallestRecord)) {
      stop("the last record is incomplete");
      break;
    }
    const int64_t end = at + kSmallestRecord + static_cast<int64_t>(length);
    uint32_t crc = reader.Crc(Crc32c(0, head, kRecordHeadSize), at + kRecordHeadSize,
                              static_cast<int64_t>(length));
    uint8_t tail[kRecordTailSize];
    reader.Read(end - kRecordTailSize, tail, kRecordTailSize);
    if (GetUInt32LE(tail) != crc) {
      if (end == size || reader.AllZero(end, size)) {
        scan.Condition = TJournalCondition::TornTail;
        scan.Problem = "the last record fails its checksum";
      } else {
        scan.Condition = TJournalCondition::Damaged;
        scan.Problem = "a record in the middle is damaged";
        scan.Unreadable = 1 + CountWholeRecords(reader, end, size);
      }
      break;
    }
    const auto kind = static_cast<TJournalKind>(head[0]);
    if ((kind == TJournalKind::GroupBegin && group >= 0) || (kind == TJournalKind::GroupEnd && group < 0)) {
      scan.Condition = TJournalCondition::Damaged;
      scan.Problem = "its groups of edits are out of order";
      scan.Unreadable = CountWholeRecords(reader, at, size);
      break;
    }
    if (kind == TJournalKind::GroupBegin) {
      group = at;
      groupEdits = 0;
    } else if (kind == TJournalKind::GroupEnd) {
      group = -1;
    } else if (kind == TJournalKind::Saved) {
      uint8_t body[kIdentitySize];
      if (length == kIdentitySize && group < 0) {
        reader.Read(at + kRecordHeadSize, body, kIdentitySize);
        if (SameContent(GetIdentity(body), Loaded)) {
          scan.Belongs = true;
          scan.ApplyFrom = end;
          scan.Edits = 0;
        }
      }
    } else {
      ++scan.Edits;
      ++groupEdits;
      scan.HoldsEdits = true;
    }
    at = end;
    if (group < 0) scan.End = at;
  }
  if (group >= 0) {
    // A group that never got its end was never done; nor are its edits applied.
    scan.Edits -= groupEdits;
    if (scan.Condition == TJournalCondition::Whole) {
      scan.Condition = TJournalCondition::TornTail;
      scan.Problem = "a group of edits was cut short";
    }
  }
  scan.ApplyFrom = std::min(scan.ApplyFrom, scan.End);
  return scan;
}

int64_t TEditJournal::ForEachRecord(int64_t From, int64_t To, const std::function<bool(TRecordReader&)>& Each) {
  TWindowReader window(File.Descriptor(), File.Name());
  struct TReader : TRecordReader {
    TWindowReader* Window = nullptr;
    void Read(int64_t At, void* Into, size_t Size) override {
      if (At < 0 || At + static_cast<int64_t>(Size) > Length)
        throw EReadError("Cannot read a journal record past its end");
      Window->Read(Start + kRecordHeadSize + At, Into, Size);
    }
  } reader;
  reader.Window = &window;
  int64_t at = From;
  while (at < To) {
    uint8_t head[kRecordHeadSize];
    window.Read(at, head, kRecordHeadSize);
    reader.Kind = static_cast<TJournalKind>(head[0]);
    reader.Start = at;
    reader.Length = static_cast<int64_t>(GetUInt64LE(head + 1));
    if (!Each(reader)) return at;
    at += kSmallestRecord + reader.Length;
  }
  return at;
}

void TEditJournal::Sync() {
  try {
    SyncData(File.Descriptor(), File.Name());
  } catch (const EStreamError& Error) {
    // Which of the written bytes reached the disk is not known after a failed sync.
    FBroken = Error.what();
    throw;
  }
}

void TEditJournal::Start(const TFileIdentity& Base) {
  uint8_t header[kHeaderSize];
  std::memcpy(header, kMagic, sizeof kMagic);
  header[7] = kVersion;
  PutIdentity(header + kMagicSize, Base);
  PutUInt32LE(header + kHeaderSize - 4, Crc32c(0, header, kHeaderSize - 4));
  if (!FBroken.empty()) throw EWriteError(FBroken, {File.Name(), EIO});
  try {
    WriteAt(File.Descriptor(), 0, header, kHeaderSize, File.Name());
  } catch (...) {
    FBroken = "the header could not be written";
    throw;
  }
  Sync();
  // The journal's entry in its folder must outlast a power cut as much as its records.
  SyncFolder(File.Name().parent_path());
  End = kHeaderSize;
}

void TEditJournal::ContinueAt(int64_t At) {
  if (StatOf(File.Descriptor(), File.Name()).st_size != At) {
    Truncate(File.Descriptor(), At, File.Name());
    Sync();
  }
  End = At;
}

void TEditJournal::Append(TJournalKind Kind, std::initializer_list<std::string_view> Pieces,
                          const TProgress& Progress) {
  if (!FBroken.empty())
    throw EWriteError("Cannot write file \"" + File.Name().string() + "\": " + FBroken, {File.Name(), EIO});
  uint64_t length = 0;
  for (std::string_view p : Pieces) length += p.size();
  uint8_t head[kRecordHeadSize];
  head[0] = static_cast<uint8_t>(Kind);
  PutUInt64LE(head + 1, length);
  const int64_t start = End;
  const int fd = File.Descriptor();
  try {
    uint32_t crc = Crc32c(0, head, kRecordHeadSize);
    WriteAt(fd, start, head, kRecordHeadSize, File.Name());
    int64_t at = start + kRecordHeadSize;
    int64_t done = 0;
    for (std::string_view p : Pieces) {
      // Long pieces go in parts, so that a window can show how far it has come.
      for (size_t from = 0; from < p.size();) {
        const size_t n = std::min(p.size() - from, static_cast<size_t>(TProgressStream::kPiece));
        crc = Crc32c(crc, p.data() + from, n);
        WriteAt(fd, at, p.data() + from, n, File.Name());
        at += static_cast<int64_t>(n);
        from += n;
        done += static_cast<int64_t>(n);
        if (Progress) Progress(done, static_cast<int64_t>(length));
      }
    }
    uint8_t tail[kRecordTailSize];
    PutUInt32LE(tail, crc);
    WriteAt(fd, at, tail, kRecordTailSize, File.Name());
    if (GroupStart < 0) Sync();
    End = at + kRecordTailSize;
    ++Count;
  } catch (...) {
    if (FBroken.empty()) {
      // Whatever part of the record reached the file goes again; a kill here would leave a
      // torn record, which readers leave out.
      try {
        Truncate(fd, start, File.Name());
      } catch (const EStreamError&) {
        FBroken = "a record cut short could not be removed again";
      }
    }
    throw;
  }
}

void TEditJournal::AppendInsert(int32_t Index, TDataBlock Data, std::string_view Comment,
                                const TProgress& Progress) {
  const int32_t size = Data.Data != nullptr && Data.Size > 0 ? Data.Size : 0;
  uint8_t fields[8];
  PutInt32LE(fields, Index);
  PutInt32LE(fields + 4, size);
  Append(TJournalKind::Insert,
         {View(fields, 8), View(Data.Data, static_cast<size_t>(size)), Comment}, Progress);
}

void TEditJournal::AppendDelete(int32_t Index) {
  uint8_t field[4];
  PutInt32LE(field, Index);
  Append(TJournalKind::Delete, {View(field, 4)}, {});
}

void TEditJournal::AppendComment(int32_t Index, std::string_view Comment) {
  uint8_t field[4];
  PutInt32LE(field, Index);
  Append(TJournalKind::Comment, {View(field, 4), Comment}, {});
}

void TEditJournal::AppendOption(TJournalKind Option, bool Value) {
  const uint8_t value = Value ? 1 : 0;
  Append(Option, {View(&value, 1)}, {});
}

void TEditJournal::AppendSaved(const TFileIdentity& File) {
  uint8_t identity[kIdentitySize];
  PutIdentity(identity, File);
  Append(TJournalKind::Saved, {View(identity, kIdentitySize)}, {});
}

void TEditJournal::BeginGroup() {
  const int64_t start = End;
  Append(TJournalKind::GroupBegin, {}, {});
  GroupStart = start;
}

void TEditJournal::EndGroup() {
  Append(TJournalKind::GroupEnd, {}, {});
  GroupStart = -1;
  Sync();
}

void TEditJournal::CancelGroup() {
  if (GroupStart < 0) return;
  const int64_t start = GroupStart;
  GroupStart = -1;
  if (!FBroken.empty()) return;
  try {
    Truncate(File.Descriptor(), start, File.Name());
    End = start;
  } catch (const EStreamError&) {
    FBroken = "a group of edits that was given up could not be removed again";
  }
}

std::unique_ptr<TEditJournal> TEditJournal::Replace(const TFileIdentity& Base, int64_t From, int64_t To,
                                                    const fs::path& SetAsideAs, int64_t Owner,
                                                    int64_t Group) {
  const fs::path& name = File.Name();
  const fs::path folder = name.parent_path();
  TTemporaryFile temporary(folder, "." + name.filename().string() + ".");
  std::unique_ptr<TEditJournal> fresh(new TEditJournal(TFile(temporary.TakeDescriptor(), name)));
  const int fd = fresh->File.Descriptor();
  fresh->Lock(true);  // from the start: a cleaner of leftovers leaves a locked file alone
  if (::geteuid() == 0 && (Owner >= 0 || Group >= 0)) {
    // Root's journal for another user's file is that user's, who may open it next.
    [[maybe_unused]] const int ignored = ::fchown(fd, static_cast<uid_t>(Owner), static_cast<gid_t>(Group));
  }
  fresh->Start(Base);
  std::vector<uint8_t> piece(static_cast<size_t>(std::clamp<int64_t>(To - From, 0, kWindow)));
  for (int64_t at = From; at < To;) {
    const auto n = static_cast<size_t>(std::min<int64_t>(To - at, static_cast<int64_t>(piece.size())));
    ReadAt(File.Descriptor(), at, piece.data(), n, name);
    WriteAt(fd, fresh->End, piece.data(), n, name);
    fresh->End += static_cast<int64_t>(n);
    at += static_cast<int64_t>(n);
  }
  fresh->Sync();

  bool exchanged = false;
  if (!SetAsideAs.empty()) {
    // The new journal waits under the kept name, then the two swap names in one step: at
    // no moment has the journal's name no file, nor the old journal no name.
    if (RenameIfFree(temporary.Path(), SetAsideAs)) {
      if (ExchangeNames(SetAsideAs, name)) {
        exchanged = true;
      } else if (!RenameIfFree(SetAsideAs, temporary.Path())) {
        throw EFCreateError("Cannot create file", temporary.Path(), EEXIST);
      }
    } else {
      throw EFCreateError("Cannot create file", SetAsideAs, EEXIST);
    }
    if (!exchanged) {
      // Where names cannot be swapped, a synced copy is kept before the name goes.
      CopyToNewFile(File.Descriptor(), name, StatOf(File.Descriptor(), name).st_size, SetAsideAs);
      SyncFolder(folder);
    }
  }
  if (!exchanged) RenameFile(temporary.Path(), name);
  temporary.Keep();
  SyncFolder(folder);
  return fresh;
}

void TEditJournal::Remove() {
  try {
    if (RemoveFile(File.Name())) SyncFolder(File.Name().parent_path());
  } catch (const EStreamError&) {
    // A journal that stays holds no edit that the file lacks: the next opener finds that.
  }
}

bool DecodeInsertHead(const uint8_t* Head, int64_t Length, TJournalInsert& Out) {
  if (Length < 8) return false;
  Out.Index = GetInt32LE(Head);
  Out.DataSize = GetInt32LE(Head + 4);
  if (Out.DataSize < 0 || Out.DataSize > Length - 8) return false;
  Out.CommentAt = 8 + int64_t{Out.DataSize};
  Out.CommentLength = Length - Out.CommentAt;
  return true;
}

bool DecodeIndex(std::string_view Body, int32_t& Index, std::string_view& Rest) {
  if (Body.size() < 4) return false;
  Index = GetInt32LE(reinterpret_cast<const uint8_t*>(Body.data()));
  Rest = Body.substr(4);
  return true;
}

bool DecodeIdentity(std::string_view Body, TFileIdentity& Out) {
  if (Body.size() != kIdentitySize) return false;
  Out = GetIdentity(reinterpret_cast<const uint8_t*>(Body.data()));
  return true;
}

}  // namespace karometto
