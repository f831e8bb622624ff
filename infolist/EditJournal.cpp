#include "infolist/EditJournal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Crc32c.h"
#include "platform/Exceptions.h"
#include "platform/LittleEndian.h"

namespace karometto {
namespace {

constexpr char kMagic[8] = {'K', 'R', 'M', 'T', 'J', 'R', 'N', 1};
constexpr int kIdentitySize = 1 + 8 + 8 + 8 + 8;
constexpr int kHeaderSize = 8 + 8 + kIdentitySize + 4;
constexpr int kRecordHeadSize = 1 + 8;  // kind, length
constexpr int kRecordTailSize = 4;      // crc
// Read in pieces when checking a long body, so that no record is held whole to check it.
constexpr int64_t kScanPiece = int64_t{1} << 20;

void PutIdentity(uint8_t* At, const TFileIdentity& Identity) {
  At[0] = Identity.Exists ? 1 : 0;
  PutUInt64LE(At + 1, Identity.Device);
  PutUInt64LE(At + 9, Identity.Inode);
  PutUInt64LE(At + 17, static_cast<uint64_t>(Identity.Size));
  PutUInt64LE(At + 25, static_cast<uint64_t>(Identity.ModifiedNs));
}

TFileIdentity GetIdentity(const uint8_t* At) {
  return {At[0] != 0, GetUInt64LE(At + 1), GetUInt64LE(At + 9),
          static_cast<int64_t>(GetUInt64LE(At + 17)), static_cast<int64_t>(GetUInt64LE(At + 25))};
}

std::string_view View(const void* Data, size_t Length) {
  return {static_cast<const char*>(Data), Length};
}

bool KnownKind(uint8_t Kind) {
  return Kind >= static_cast<uint8_t>(TJournalKind::Insert) &&
         Kind <= static_cast<uint8_t>(TJournalKind::Saved);
}

}  // namespace

TEditJournal::TEditJournal(int Descriptor, std::filesystem::path FileName)
    : Fd(Descriptor), Path(std::move(FileName)) {}

TEditJournal::~TEditJournal() { ::close(Fd); }

std::unique_ptr<TEditJournal> TEditJournal::Create(const std::filesystem::path& FileName) {
  const int fd = ::open(FileName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) throw EFCreateError("Cannot create file", FileName, errno);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    const int error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    throw EFCreateError("Cannot create file", FileName, error);
  }
  return std::unique_ptr<TEditJournal>(new TEditJournal(fd, FileName));
}

std::unique_ptr<TEditJournal> TEditJournal::OpenExisting(const std::filesystem::path& FileName) {
  const int fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return nullptr;
    throw EFOpenError("Cannot open file", FileName, errno);
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    throw EFOpenError("Cannot open file", FileName, EISDIR);
  }
  return std::unique_ptr<TEditJournal>(new TEditJournal(fd, FileName));
}

bool TEditJournal::TryLock(bool Exclusive) {
  while (::flock(Fd, (Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return false;
    throw EFOpenError("Cannot lock file", Path, errno);
  }
  return true;
}

bool TEditJournal::StillNamed() const {
  struct stat open {}, named {};
  return ::fstat(Fd, &open) == 0 && ::stat(Path.c_str(), &named) == 0 &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

TJournalContents TEditJournal::Read() {
  TJournalContents contents;
  struct stat info {};
  if (::fstat(Fd, &info) != 0) throw EReadError("Cannot read file", Path, errno);
  const int64_t size = info.st_size;
  auto readAt = [&](int64_t Offset, void* Into, size_t Length) {
    size_t done = 0;
    while (done < Length) {
      const ssize_t got = ::pread(Fd, static_cast<char*>(Into) + done, Length - done,
                                  static_cast<off_t>(Offset + static_cast<int64_t>(done)));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) throw EReadError("Cannot read file", Path, errno);
      if (got == 0) throw EReadError("Cannot read file", Path, EIO);
      done += static_cast<size_t>(got);
    }
  };

  uint8_t header[kHeaderSize];
  if (size < kHeaderSize) {
    contents.Torn = size > 0;
    contents.TornReason = "the header is incomplete";
    return contents;
  }
  readAt(0, header, kHeaderSize);
  if (std::memcmp(header, kMagic, 8) != 0 ||
      Crc32c(0, header, kHeaderSize - 4) != GetUInt32LE(header + kHeaderSize - 4)) {
    contents.Torn = true;
    contents.TornReason = "the header is damaged";
    return contents;
  }
  contents.HeaderValid = true;
  contents.Pid = static_cast<int64_t>(GetUInt64LE(header + 8));
  contents.Base = GetIdentity(header + 16);
  contents.End = kHeaderSize;

  std::vector<uint8_t> piece;
  for (int64_t at = kHeaderSize; at < size;) {
    const int64_t left = size - at;
    uint8_t head[kRecordHeadSize];
    if (left < kRecordHeadSize + kRecordTailSize) {
      contents.TornReason = "the last record is incomplete";
      break;
    }
    readAt(at, head, kRecordHeadSize);
    const uint64_t length = GetUInt64LE(head + 1);
    if (!KnownKind(head[0])) {
      contents.TornReason = "a record of an unknown kind";
      break;
    }
    if (length > static_cast<uint64_t>(left - kRecordHeadSize - kRecordTailSize)) {
      contents.TornReason = "the last record is incomplete";
      break;
    }
    uint32_t crc = Crc32c(0, head, kRecordHeadSize);
    for (int64_t done = 0; done < static_cast<int64_t>(length);) {
      const int64_t n = std::min(kScanPiece, static_cast<int64_t>(length) - done);
      piece.resize(static_cast<size_t>(n));
      readAt(at + kRecordHeadSize + done, piece.data(), piece.size());
      crc = Crc32c(crc, piece.data(), piece.size());
      done += n;
    }
    uint8_t tail[kRecordTailSize];
    readAt(at + kRecordHeadSize + static_cast<int64_t>(length), tail, kRecordTailSize);
    if (GetUInt32LE(tail) != crc) {
      contents.TornReason = "a record fails its checksum";
      break;
    }
    contents.Records.push_back({static_cast<TJournalKind>(head[0]), at, at + kRecordHeadSize,
                                static_cast<int64_t>(length)});
    at += kRecordHeadSize + static_cast<int64_t>(length) + kRecordTailSize;
    contents.End = at;
  }
  contents.Torn = contents.End < size;
  if (!contents.Torn) contents.TornReason.clear();
  return contents;
}

std::string TEditJournal::Body(const TJournalRecord& Record) {
  std::string body(static_cast<size_t>(Record.BodyLength), '\0');
  size_t done = 0;
  while (done < body.size()) {
    const ssize_t got = ::pread(Fd, body.data() + done, body.size() - done,
                                static_cast<off_t>(Record.BodyOffset + static_cast<int64_t>(done)));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) throw EReadError("Cannot read file", Path, got < 0 ? errno : EIO);
    done += static_cast<size_t>(got);
  }
  return body;
}

void TEditJournal::WriteAt(int64_t Offset, const void* Data, size_t Length) {
  size_t done = 0;
  while (done < Length) {
    const ssize_t put = ::pwrite(Fd, static_cast<const char*>(Data) + done, Length - done,
                                 static_cast<off_t>(Offset + static_cast<int64_t>(done)));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) throw EWriteError("Cannot write file", Path, put < 0 ? errno : ENOSPC);
    done += static_cast<size_t>(put);
  }
}

void TEditJournal::Sync() {
  if (::fdatasync(Fd) != 0) throw EWriteError("Cannot write file", Path, errno);
}

void TEditJournal::Start(const TFileIdentity& Base) { Resume(Base, 0); }

void TEditJournal::Resume(const TFileIdentity& Base, int64_t KeepEnd) {
  uint8_t header[kHeaderSize];
  std::memcpy(header, kMagic, 8);
  PutUInt64LE(header + 8, static_cast<uint64_t>(::getpid()));
  PutIdentity(header + 16, Base);
  PutUInt32LE(header + kHeaderSize - 4, Crc32c(0, header, kHeaderSize - 4));
  const int64_t end = std::max<int64_t>(KeepEnd, kHeaderSize);
  if (::ftruncate(Fd, KeepEnd < kHeaderSize ? 0 : end) != 0)
    throw EWriteError("Cannot write file", Path, errno);
  WriteAt(0, header, kHeaderSize);
  Sync();
  End = end;
  Count = 0;
}

void TEditJournal::Append(TJournalKind Kind, const std::vector<std::string_view>& Pieces,
                          const TProgress& Progress) {
  uint64_t length = 0;
  for (std::string_view p : Pieces) length += p.size();
  uint8_t head[kRecordHeadSize];
  head[0] = static_cast<uint8_t>(Kind);
  PutUInt64LE(head + 1, length);
  const int64_t start = End;
  try {
    uint32_t crc = Crc32c(0, head, kRecordHeadSize);
    WriteAt(start, head, kRecordHeadSize);
    int64_t at = start + kRecordHeadSize;
    int64_t done = 0;
    for (std::string_view p : Pieces) {
      // Long pieces go in parts, so that a window can show how far it has come.
      for (size_t from = 0; from < p.size();) {
        const size_t n = std::min(p.size() - from, static_cast<size_t>(TProgressStream::kPiece));
        crc = Crc32c(crc, p.data() + from, n);
        WriteAt(at, p.data() + from, n);
        at += static_cast<int64_t>(n);
        from += n;
        done += static_cast<int64_t>(n);
        if (Progress) Progress(done, static_cast<int64_t>(length));
      }
    }
    uint8_t tail[kRecordTailSize];
    PutUInt32LE(tail, crc);
    WriteAt(at, tail, kRecordTailSize);
    Sync();
    End = at + kRecordTailSize;
    ++Count;
  } catch (...) {
    // Whatever part of the record reached the file goes again; a kill here would leave
    // a torn record, which readers leave out.
    [[maybe_unused]] const int ignored = ::ftruncate(Fd, start);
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

void TEditJournal::Remove() { ::unlink(Path.c_str()); }

bool DecodeInsert(std::string_view Body, TJournalInsert& Out) {
  if (Body.size() < 8) return false;
  const auto* fields = reinterpret_cast<const uint8_t*>(Body.data());
  Out.Index = GetInt32LE(fields);
  const int32_t size = GetInt32LE(fields + 4);
  if (size < 0 || static_cast<size_t>(size) > Body.size() - 8) return false;
  Out.Data = Body.substr(8, static_cast<size_t>(size));
  Out.Comment = Body.substr(8 + static_cast<size_t>(size));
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
