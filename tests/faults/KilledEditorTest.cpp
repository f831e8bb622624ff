// A program killed while it edits a data file through TDataFile: the next opener always
// gets the file with the edits that had returned, or with the one being made as well; never
// a damaged list, never a list that lost an edit that had returned.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "infolist/DataFile.h"
#include "infolist/EditScript.h"
#include "infolist/InfoList.h"
#include "infolist/InfoListTestSupport.h"
#include "support/TempDir.h"

namespace karometto {
namespace {

using testing::ApplyToFile;
using testing::ApplyToModel;
using testing::ImageOf;
using testing::TEditScript;
using testing::TTempDir;

constexpr int kLargeEvery = 6;
constexpr size_t kLargeSize = 3 << 20;

// The model's image after the first Edits edits of the script.
std::string ModelImage(uint32_t Seed, int Edits) {
  TInfoList model;
  model.SetAllowOverlapping(false);
  TEditScript script(Seed, kLargeEvery, kLargeSize);
  for (int i = 0; i < Edits; ++i) ApplyToModel(model, script.Next(model.Count(), true));
  return ImageOf(model);
}

// RunEditor() edits File in a child process by the script of Seed, writing one byte to
// Done after each edit returns, until it is killed (or, with KillInEdit, until it kills
// itself in the middle of journalling edit KillInEdit).
pid_t RunEditor(const std::filesystem::path& File, uint32_t Seed, int Done, int KillInEdit = -1) {
  const pid_t child = fork();
  if (child != 0) return child;
  TInfoList list;
  list.SetAllowOverlapping(false);
  TDataFile data(list, File);
  data.Open(TDataFileAccess::Edit);
  TEditScript script(Seed, kLargeEvery, kLargeSize);
  for (int i = 0;; ++i) {
    const TProgress progress = [&](int64_t Written, int64_t Total) {
      if (i == KillInEdit && Written < Total) raise(SIGKILL);
    };
    try {
      ApplyToFile(data, script.Next(list.Count(), true), progress);
    } catch (...) {
      _exit(3);
    }
    const char byte = 1;
    if (write(Done, &byte, 1) != 1) _exit(4);
  }
}

// Reap() waits for the child and returns how many edits it said had returned.
int Reap(pid_t Child, int Done) {
  int status = 0;
  waitpid(Child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
      << "the editor stopped by itself, status " << status;
  int edits = 0;
  char bytes[256];
  for (ssize_t got; (got = read(Done, bytes, sizeof bytes)) > 0;) edits += static_cast<int>(got);
  close(Done);
  return edits;
}

TEST(KilledEditor, LosesAtMostTheEditBeingMade) {
  std::mt19937 random(11);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(4);
  int rounds = 0, withLastEdit = 0, torn = 0;
  while (std::chrono::steady_clock::now() < deadline || rounds < 10) {
    TTempDir dir;
    const auto file = dir / "Ormel.dat";
    const uint32_t seed = random();
    int done[2];
    ASSERT_EQ(pipe2(done, O_CLOEXEC), 0);
    const pid_t child = RunEditor(file, seed, done[1]);
    ASSERT_GT(child, 0);
    close(done[1]);
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 60000));
    kill(child, SIGKILL);
    const int edits = Reap(child, done[0]);
    ++rounds;

    TInfoList reopened;
    TDataFile data(reopened, file);
    const TOpenReport report = data.Open(TDataFileAccess::Edit);
    EXPECT_FALSE(report.Damaged) << "round " << rounds;
    torn += report.TornTail ? 1 : 0;
    const std::string image = ImageOf(reopened);
    const bool returned = image == ModelImage(seed, edits);
    const bool withBeingMade = !returned && image == ModelImage(seed, edits + 1);
    ASSERT_TRUE(returned || withBeingMade)
        << "round " << rounds << ": not the list after " << edits << " or " << edits + 1
        << " edits";
    withLastEdit += withBeingMade ? 1 : 0;
    // Saved now, the journal goes and the file alone holds the list.
    data.Save();
    TInfoList saved;
    saved.LoadFromFile(file);
    ASSERT_EQ(ImageOf(saved), image) << "round " << rounds;
  }
  std::printf("%d rounds; the edit being made was there in %d, a torn record in %d\n", rounds,
              withLastEdit, torn);
}

// Killed in the middle of writing a record: the record is left out, everything before
// it is recovered.
TEST(KilledEditor, InTheMiddleOfAJournalWrite) {
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    // The first large insert of the script is the edit to kill in.
    int largeEdit = -1;
    {
      TInfoList model;
      model.SetAllowOverlapping(false);
      TEditScript script(seed, kLargeEvery, kLargeSize);
      for (int i = 0; largeEdit < 0 && i < 500; ++i) {
        const testing::TEdit edit = script.Next(model.Count(), true);
        if (edit.Bytes.size() == kLargeSize && edit.Kind == testing::TEdit::Insert) largeEdit = i;
        ApplyToModel(model, edit);
      }
    }
    ASSERT_GE(largeEdit, 0);
    TTempDir dir;
    const auto file = dir / "Ormel.dat";
    int done[2];
    ASSERT_EQ(pipe2(done, O_CLOEXEC), 0);
    const pid_t child = RunEditor(file, seed, done[1], largeEdit);
    close(done[1]);
    EXPECT_EQ(Reap(child, done[0]), largeEdit) << "seed " << seed;

    TInfoList reopened;
    TDataFile data(reopened, file);
    const TOpenReport report = data.Open(TDataFileAccess::Read);
    EXPECT_TRUE(report.TornTail) << "seed " << seed;
    EXPECT_TRUE(ImageOf(reopened) == ModelImage(seed, largeEdit)) << "seed " << seed;
  }
}

}  // namespace
}  // namespace karometto
