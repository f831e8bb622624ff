// TempDir.h: a folder of its own for one test, removed with everything in it afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace karometto::testing {

class TTempDir {
 public:
  TTempDir() {
    std::filesystem::path base = std::filesystem::temp_directory_path();
    if (const char* configured = std::getenv("KAROMETTO_TEST_TMP")) base = configured;
    std::filesystem::create_directories(base);
    std::string pattern = (base / "karometto-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    Dir = pattern;
  }
  ~TTempDir() {
    std::error_code ignored;
    std::filesystem::permissions(Dir, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(Dir, ignored);
  }
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  const std::filesystem::path& Path() const { return Dir; }
  std::filesystem::path operator/(const std::string& Name) const { return Dir / Name; }

  // Names of everything in the folder (to see leftovers such as temporary files).
  std::size_t EntryCount() const {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(Dir),
                                                  std::filesystem::directory_iterator()));
  }

 private:
  std::filesystem::path Dir;
};

inline void WriteFile(const std::filesystem::path& Path, const std::string& Bytes) {
  std::ofstream out(Path, std::ios::binary | std::ios::trunc);
  out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
}

// ReadFile() gives the bytes of a file, "" when there is none. It reads in large blocks:
// some tests read outputs of several MiB.
inline std::string ReadFile(const std::filesystem::path& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::string bytes;
  std::vector<char> block(1 << 16);
  while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0)
    bytes.append(block.data(), static_cast<size_t>(in.gcount()));
  return bytes;
}

}  // namespace karometto::testing
