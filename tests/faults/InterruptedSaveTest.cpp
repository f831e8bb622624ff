// Saves that fail or are killed half way never leave a damaged or partial data file.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "infolist/InfoList.h"
#include "platform/Exceptions.h"
#include "platform/FileStream.h"
#include "support/TempDir.h"

namespace karometto {
namespace {

using testing::ReadFile;
using testing::TTempDir;

void Fill(TInfoList& List, int Blocks, char Byte) {
  for (int i = 0; i < Blocks; ++i)
    List.Add(std::string(1000 + i % 7, Byte), std::string("comment ") + Byte);
}

// A file size limit makes the write fail part way: the child reports what it saw.
TEST(InterruptedSave, AFailingWriteKeepsThePreviousFile) {
  TTempDir dir;
  const auto file = dir / "Ormel.dat";
  TInfoList old;
  Fill(old, 3, 'o');
  old.SaveToFile(file);
  const std::string before = ReadFile(file);

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{64 * 1024, 64 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    TInfoList big;
    Fill(big, 200, 'n');  // about 200 KB: more than the limit
    try {
      big.SaveToFile(file);
    } catch (const EWriteError&) {
      _exit(0);
    } catch (...) {
      _exit(2);
    }
    _exit(1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the save did not fail, 2: it failed otherwise";
  EXPECT_EQ(ReadFile(file), before);
  EXPECT_EQ(dir.EntryCount(), 1u) << "no temporary file is left";
}

// A process killed at a random moment while it saves again and again: the file always
// loads whole, as the old list or the new one.
TEST(InterruptedSave, AKilledSaveLeavesTheOldOrTheNewList) {
  TTempDir dir;
  const auto file = dir / "Ormel.dat";
  TInfoList old;
  Fill(old, 300, 'o');
  old.SaveToFile(file);
  std::mt19937 random(9);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  int rounds = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      TInfoList list;
      Fill(list, 300, 'n');
      for (;;) list.SaveToFile(file);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    ++rounds;

    TFileStream stream(file, TFileMode::OpenRead);
    ASSERT_TRUE(TInfoList::IsWholeImage(&stream)) << "round " << rounds;
    TInfoList loaded;
    loaded.LoadFromStream(&stream);
    ASSERT_EQ(loaded.Count(), 300);
    const char byte = static_cast<char>(loaded.GetBlock(0).Data[0]);
    for (int32_t i = 0; i < loaded.Count(); ++i) {
      const TInfoBlock block = loaded.GetBlock(i);
      ASSERT_EQ(std::string(reinterpret_cast<char*>(block.Data), block.Size),
                std::string(1000 + i % 7, byte))
          << "a mix of two lists, round " << rounds;
    }
  }
  EXPECT_GT(rounds, 10);
}

}  // namespace
}  // namespace karometto
