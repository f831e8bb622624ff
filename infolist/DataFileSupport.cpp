#include "infolist/DataFileSupport.h"

#include <unistd.h>

#include <cctype>

#include <string_view>
#include <system_error>

#include "platform/Exceptions.h"
#include "platform/FileIo.h"
#include "platform/SafeSave.h"

namespace karometto {
namespace {

namespace fs = std::filesystem;

// The random part of a temporary name (TTemporaryFile): six letters or digits.
bool IsRandomPart(std::string_view Text) {
  if (Text.size() != 6) return false;
  for (const char c : Text)
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

std::string RefusalText(const fs::path& FileName, const std::string& Why) {
  return "Cannot change file \"" + FileName.string() + "\": " + Why;
}

std::string OtherNamesText(int32_t Others) {
  return "it has " + std::to_string(Others) + (Others == 1 ? " other name" : " other names") +
         " (hard links), which a save would part from it; copy it to edit it";
}

int32_t OtherNames(const fs::path& RealName, const struct stat& Info) {
  auto others = static_cast<int32_t>(Info.st_nlink) - 1;
  for (int n = 0; others > 0; ++n) {
    struct stat kept {};
    if (::lstat(BackupName(RealName, n).c_str(), &kept) != 0) break;
    if (kept.st_dev == Info.st_dev && kept.st_ino == Info.st_ino) --others;
  }
  return others;
}

void RemoveLeftovers(const fs::path& RealName, int64_t Owner) {
  const std::string prefix = "." + RealName.filename().string() + ".";
  std::error_code error;
  for (fs::directory_iterator entry(RealName.parent_path(), error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    std::string_view rest = std::string_view(name).substr(prefix.size());
    if (rest.substr(0, 8) == "journal.") rest.remove_prefix(8);
    if (!IsRandomPart(rest)) continue;
    try {
      // A save or a journal being made holds its file locked while it writes it.
      const TFile file = OpenOwnFile(entry->path(), TCreate::No, 0600, Owner);
      if (file.IsOpen() && TryLock(file.Descriptor(), true, entry->path())) RemoveFile(entry->path());
    } catch (const EStreamError&) {
      // Not one of ours (another user's, a link, a folder): left alone.
    }
  }
}

}  // namespace karometto
