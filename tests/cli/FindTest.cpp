// find, run as a user runs it: every match as INDEX TAB OFFSET, never from the second
// byte of a character, in blocks larger than the pieces it reads, and in comments.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CliRun.h"
#include "infolist/InfoList.h"
#include "support/TempDir.h"

namespace karometto {
namespace {

using namespace std::string_literals;
using std::filesystem::path;
using testing::RunCli;
using testing::TCliResult;
using testing::TTempDir;
using testing::WriteFile;

// Builds a data file in a temporary directory, runs the find command on it through RunCli() and
// compares exit status, output and error text with tables of cases. A test must call
// MakeDataFile() before Find(), because Find() puts list.dat between the options and the pattern.
// The second test spells out whole argument lists instead, so that it can leave out the pattern or
// name another file.
class FindTest : public ::testing::Test {
 protected:
  path At(const std::string& Name) const { return Dir / Name; }

  // Options is a copy, so building the argument list here leaves the caller's table of cases
  // unchanged.
  TCliResult Find(std::vector<std::string> Options, const std::string& Pattern) const {
    Options.insert(Options.begin(), "find");
    Options.push_back(At("list.dat").string());
    Options.push_back(Pattern);
    return RunCli(Dir.Path(), Options, "", {"LC_ALL=C.UTF-8"});
  }

  void MakeDataFile(const std::vector<std::pair<std::string, std::string>>& Entries) const {
    TInfoList list;
    for (const auto& [bytes, comment] : Entries) {
      const TDataBlock data = BlockOf(bytes);
      list.AddData({data.Data, data.Size, comment});
    }
    list.SaveToFile(At("list.dat"));
  }

  // gtest makes a new fixture for each test, so the tests do not see each other's list.dat.
  TTempDir Dir;
};

TEST_F(FindTest, WritesEveryMatchOfEveryBlock) {
  // 83 41 is a character whose second byte is "A"; 89 50 4E 47 starts a PNG picture.
  std::string large(3 << 20, 'x');
  // The signature starts at 1048574: 89 50 end the first MiB and 4E 47 begin the second.
  large.replace((1 << 20) - 2, 4, "\x89PNG");  // across the first piece boundary
  large.replace(large.size() - 4, 4, "\x89PNG");
  // Offsets count bytes: the first block is 41 20 83 41 20 41, so "A" matches at 0 and 5 but not
  // at 3. With one match in block 1 and four in block 4, --count gives 7.
  MakeDataFile({{"A \x83\x41 A", "one A"},
                {"\x82\xA0\x82\xA2 A\x82\xA0", "\x82\xA0 in the comment"},
                {"", "empty"},
                {large, "large"},
                {"AAAA", ""}});
  const struct {
    std::vector<std::string> options;
    std::string pattern;
    std::string out;
    const char* why;
  } kCases[] = {
      {{}, "A", "0\t0\n0\t5\n1\t5\n4\t0\n4\t1\n4\t2\n4\t3\n",
       "never the A that is the second byte of 83 41"},
      {{}, "AA", "4\t0\n4\t2\n", "matches do not overlap"},
      {{}, "\xE3\x81\x82", "1\t0\n1\t6\n", "Japanese text given as UTF-8"},
      {{}, "~82A0~", "1\t0\n1\t6\n", "the same in binary notation"},
      {{}, "~89~PNG", "3\t1048574\n3\t3145724\n", "a signature, across the pieces the file is read in"},
      {{"--count"}, "A", "7\n", "the number of matches"},
      {{"-c"}, "no such bytes", "0\n", "no match: a count of 0"},
      {{}, "no such bytes", "", "no match: nothing"},
      {{"--first"}, "A", "0\t0\n", "the first match only"},
      {{"-f", "-c"}, "A", "1\n", "the first match, counted"},
      {{"--comment"}, "A", "0\t4\n", "comments instead of blocks"},
      {{"-C"}, "\xE3\x81\x82", "1\t0\n", "Japanese text in a comment"},
  };
  // A search without a match is held to the same status 0 and silent error output as one with
  // matches.
  for (const auto& c : kCases) {
    const TCliResult result = Find(c.options, c.pattern);
    EXPECT_EQ(result.Status, 0) << c.why << ": " << result.Err;
    EXPECT_EQ(result.Err, "") << c.why;
    EXPECT_EQ(result.Out, c.out) << c.why;
  }
}

TEST_F(FindTest, BadPatternsAndFilesFail) {
  MakeDataFile({{"abc", ""}});
  WriteFile(At("damaged.dat"), "TInfoList");
  const struct {
    std::vector<std::string> args;
    // The rows expect 2 for a command line that is refused and 1 for a file that cannot be read.
    int status;
    // Looked for anywhere in the error output, so the text around it is free to change.
    std::string message;
  } kCases[] = {
      {{"find", At("list.dat").string(), ""}, 2, "PATTERN is empty"},
      {{"find", At("list.dat").string(), "~~"}, 0, ""},  // a "~" is a pattern
      {{"find", At("list.dat").string()}, 2, "too few arguments"},
      {{"find", At("missing.dat").string(), "a"}, 1, At("missing.dat").string()},
      {{"find", At("damaged.dat").string(), "a"}, 1, "it is not a whole data file image"},
      {{"find", "--bogus", At("list.dat").string(), "a"}, 2, "unknown option \"--bogus\""},
  };
  for (const auto& c : kCases) {
    const TCliResult result = RunCli(Dir.Path(), c.args);
    EXPECT_EQ(result.Status, c.status) << c.message << ": " << result.Err;
    EXPECT_NE(result.Err.find(c.message), std::string::npos) << result.Err;
  }
}

}  // namespace
}  // namespace karometto
