// The habits of karometto-cli that terminal users bring along, tried as they would try
// them: the forms of options, help and version, --skip and --length, addresses past
// 4 GiB, the view names of the filters, "-" for standard output, the locale and the code
// page of the environment.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "CliRun.h"
#include "datalist/Dump.h"
#include "datalist/Notation.h"
#include "infolist/InfoList.h"
#include "support/TempDir.h"

namespace karometto {
namespace {

using namespace std::string_literals;
using std::filesystem::path;
using testing::ReadFile;
using testing::RunCli;
using testing::RunCliInto;
using testing::RunCliOnTerminal;
using testing::RunCliPiped;
using testing::TCliResult;
using testing::TTempDir;
using testing::WriteFile;

class CommandLineTest : public ::testing::Test {
 protected:
  path At(const std::string& Name) const { return Dir / Name; }

  // Run() runs the tool; an argument "@name" stands for the file name in the test folder.
  TCliResult Run(std::vector<std::string> Args, const std::string& Input = {},
                 const std::vector<std::string>& Environment = {}) const {
    for (std::string& arg : Args)
      if (arg.starts_with("@")) arg = At(arg.substr(1)).string();
    return RunCli(Dir.Path(), Args, Input, Environment);
  }

  void MakeDataFile(const std::string& Name,
                    const std::vector<std::pair<std::string, std::string>>& Entries) const {
    TInfoList list;
    for (const auto& [bytes, comment] : Entries) {
      const TDataBlock data = BlockOf(bytes);
      list.AddData({data.Data, data.Size, comment});
    }
    list.SaveToFile(At(Name));
  }

  TTempDir Dir;
};

std::string WideDump(const std::string& Bytes, uint64_t Address, int Digits = 8) {
  TDumpWriter writer(Address, TDumpAddresses::Widen, Digits);
  std::string out;
  writer.Write(Bytes, out);
  writer.Finish(out);
  return out;
}

TEST_F(CommandLineTest, OptionsTakeEveryUsualForm) {
  WriteFile(At("in.bin"), "0123456789abcdefXYZ");
  const std::string expected = WideDump("3456", 0x100);
  const std::vector<std::vector<std::string>> kForms = {
      {"dump", "--skip", "3", "--length", "4", "--address", "0x100", "@in.bin"},
      {"dump", "--skip=3", "--length=4", "--address=0x100", "@in.bin"},
      {"dump", "-s", "3", "-n", "4", "-a", "0x100", "@in.bin"},
      {"dump", "-s3", "-n4", "-a0x100", "@in.bin"},
      {"dump", "@in.bin", "-s", "3", "--len", "4", "--addr=256"},
      {"dump", "-n", "4", "@in.bin", "-s", "0x3", "-a", "256"},
      {"dump", "-s", "3", "-n", "4", "-a", "256", "--", "@in.bin"},
  };
  for (const auto& form : kForms) {
    const TCliResult result = Run(form);
    EXPECT_EQ(result.Status, 0) << form[1] << ": " << result.Err;
    EXPECT_EQ(result.Out, expected) << form[1];
  }
  // Clustered flags, and a negative number as a positional, not an option.
  MakeDataFile("list.dat", {{"a", "\x82\xA0"}});
  EXPECT_EQ(Run({"ls", "-u", "@list.dat"}).Out, "0\t1\t\xE3\x81\x82\n");
  EXPECT_EQ(Run({"ls", "-ur", "@list.dat"}).Out, "0\t1\t\x82\xA0\n") << "--raw wins";
  EXPECT_EQ(Run({"view", "@list.dat", "-1", "-m", "binary"}).Out.substr(0, 10), "TInfoList.");
  EXPECT_EQ(Run({"add", "--at", "-1", "@list.dat"}, "x").Status, 1) << "--at takes -1 as its value";
  EXPECT_EQ(Run({"dump", "--", "-"}, "ab").Out, WideDump("ab", 0)) << "\"-\" after \"--\"";
}

TEST_F(CommandLineTest, HelpAndVersion) {
  const TCliResult version = Run({"--version"});
  EXPECT_EQ(version.Status, 0);
  EXPECT_EQ(version.Out.rfind("karometto-cli ", 0), 0u) << version.Out;
  EXPECT_NE(version.Out.find("\nkernels: "), std::string::npos) << version.Out;
  EXPECT_EQ(Run({"-V"}).Out, version.Out);
  const std::string help = Run({"--help"}).Out;
  EXPECT_EQ(Run({"-h"}).Out, help);
  EXPECT_EQ(Run({"help"}).Out, help);
  for (const char* command : {"dump", "undump", "text", "untext", "dot", "plain", "ls", "cat",
                              "view", "find", "add", "rm", "export", "import"}) {
    const TCliResult own = Run({command, "--help"});
    EXPECT_EQ(own.Status, 0) << command;
    EXPECT_EQ(own.Out.rfind("Usage: karometto-cli "s + command + " ", 0), 0u) << own.Out;
    EXPECT_NE(own.Out.find("-h, --help"), std::string::npos) << own.Out;
    EXPECT_EQ(Run({command, "-h"}).Out, own.Out) << command;
    EXPECT_EQ(Run({"help", command}).Out, own.Out) << command;
    // Every option of the command is in the tool's help too, with its short name.
    for (size_t at = own.Out.find("  -"); at != std::string::npos; at = own.Out.find("  -", at + 1)) {
      const std::string line = own.Out.substr(at + 2, own.Out.find('\n', at) - at - 2);
      const std::string names = line.substr(0, line.find("  "));
      if (names != "-h, --help") {
        EXPECT_NE(help.find(names), std::string::npos) << names;
      }
    }
  }
  const TCliResult unknown = Run({"help", "frobnicate"});
  EXPECT_EQ(unknown.Status, 2);
  EXPECT_NE(unknown.Err.find("frobnicate"), std::string::npos);
  // Help and version that cannot be written are a failure.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"--version"}, {"dump", "--help"}, {"help", "ls"}}) {
    const TCliResult full = RunCliInto(Dir.Path(), args, "/dev/full");
    EXPECT_EQ(full.Status, 1) << args[0];
    EXPECT_NE(full.Err.find("standard output"), std::string::npos) << full.Err;
  }
}

TEST_F(CommandLineTest, SkipAndLengthChooseTheBytesOfEveryFilter) {
  std::string input;
  for (int i = 0; i < 9000; ++i) input += "Text \x82\xA0 and \x01\x02~ more.\r\n";
  const size_t skip = 100003, length = 40007;
  const std::string part = input.substr(skip, length);
  // The readers get their text between bytes that they could not read.
  const std::string dump = DataToDump(BlockOf(part), 0), text = DataToText(BlockOf(part), false);
  const std::string garbage(skip, '\x01');
  const struct {
    std::vector<std::string> args;
    std::string input;  // what the filter reads from, whole
    size_t length;
    std::string out;
  } kCases[] = {
      {{"dump"}, input, length, WideDump(part, skip)},
      {{"dump", "-a", "0"}, input, length, WideDump(part, 0)},
      {{"text"}, input, length, text},
      {{"dot"}, input, length, DataToDotText(BlockOf(part))},
      {{"plain"}, input, length, DataToPlainText(BlockOf(part))},
      {{"untext"}, garbage + text + "~4", text.size(), part},
      {{"undump"}, garbage + dump + "garbage", dump.size(), part},
  };
  for (const auto& c : kCases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--skip", std::to_string(skip), "--length", std::to_string(c.length)});
    WriteFile(At("whole.bin"), c.input);
    std::vector<std::string> fromFile = args;
    fromFile.push_back(At("whole.bin").string());
    const TCliResult file = RunCli(Dir.Path(), fromFile);
    const TCliResult piped = RunCliPiped(Dir.Path(), args, c.input, 7919);
    for (const TCliResult* result : {&file, &piped}) {
      const std::string why = args[0] + (result == &file ? " from a file" : " from a pipe");
      EXPECT_EQ(result->Status, 0) << why << ": " << result->Err;
      EXPECT_TRUE(result->Out == c.out) << why << ": " << result->Out.size() << " bytes, not " << c.out.size();
    }
  }
  // Past the end there is nothing; a length of 0 reads nothing.
  WriteFile(At("in.bin"), input);
  EXPECT_EQ(Run({"dump", "-s", "999999999", "@in.bin"}).Out, "");
  EXPECT_EQ(Run({"dot", "-n", "0", "@in.bin"}).Out, "");
}

// A dump of bytes past 4 GiB counts on in a wider address column, as wide from the first
// line as the last one needs when the input's size is known; the file is sparse. From a
// pipe the column widens where it must.
TEST_F(CommandLineTest, AddressesPast4GiBWiden) {
  const path big = At("sparse.bin");
  {
    WriteFile(big, "");
    std::filesystem::resize_file(big, (uint64_t{5} << 30));
  }
  const std::string zeros(24, '\0');
  const TCliResult result = Run({"dump", "-s", "0xFFFFFFF8", "-n", "24", "@sparse.bin"});
  EXPECT_EQ(result.Status, 0) << result.Err;
  EXPECT_EQ(result.Out, WideDump(zeros, 0xFFFFFFF8, 9));
  EXPECT_EQ(result.Out.substr(0, 11), "0FFFFFFF0  ");
  EXPECT_EQ(result.Out.substr(kDumpLineLength + 1, 11), "100000000  ");
  const TCliResult piped = RunCliPiped(Dir.Path(), {"dump", "-a", "0xFFFFFFF8"}, zeros);
  EXPECT_EQ(piped.Out, WideDump(zeros, 0xFFFFFFF8));
  EXPECT_EQ(piped.Out.substr(0, 10), "FFFFFFF0  ");
  for (const std::string& dump : {result.Out, piped.Out}) {
    const TCliResult back = RunCli(Dir.Path(), {"undump"}, dump);
    EXPECT_EQ(back.Status, 0) << back.Err;
    EXPECT_EQ(back.Out, zeros);
  }
}

TEST_F(CommandLineTest, ViewsTakeTheNamesOfTheFilters) {
  const std::string bytes = "ab\x01\x02 c\x82\xA0\xFF";
  MakeDataFile("list.dat", {{bytes, "x"}});
  WriteFile(At("block.bin"), bytes);
  for (const auto& [view, filter] : {std::pair{"dot", "dot"}, std::pair{"binary", "dot"},
                                     std::pair{"plain", "plain"}, std::pair{"crystal", "plain"},
                                     std::pair{"text", "text"}}) {
    const TCliResult shown = Run({"view", "--raw", "--mode", view, "@list.dat", "0"});
    EXPECT_EQ(shown.Status, 0) << shown.Err;
    EXPECT_EQ(shown.Out, Run({filter, "@block.bin"}).Out) << view;
  }
  EXPECT_EQ(Run({"export", "@list.dat", "0", "-"}).Out, bytes) << "\"-\" is standard output";
  EXPECT_FALSE(std::filesystem::exists(At("-")));
}

// Text goes out in the locale's character set, into a pipe as to a terminal; --raw and
// the C locale give the code page's bytes; the filters and other outputs always give the
// bytes. Text given on the command line is read in the locale's character set.
TEST_F(CommandLineTest, TextFollowsTheLocale) {
  MakeDataFile("list.dat", {{"\x82\xA0", "\x95\x5C"}});
  const std::vector<std::string> kUtf8 = {"LC_ALL=C.UTF-8"}, kAscii = {"LC_ALL=C", "LANG", "LC_CTYPE"};
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> environment;
    std::string shown;
    const char* why;
  } kCases[] = {
      {{"ls", "@list.dat"}, kUtf8, "0\t2\t\xE8\xA1\xA8\n", "a UTF-8 locale"},
      {{"ls", "@list.dat"}, kAscii, "0\t2\t\x95\x5C\n", "the C locale: the code page's bytes"},
      {{"ls", "--utf8", "@list.dat"}, kAscii, "0\t2\t\xE8\xA1\xA8\n", "--utf8 all the same"},
      {{"ls", "--raw", "@list.dat"}, kUtf8, "0\t2\t\x95\x5C\n", "--raw all the same"},
      {{"view", "-m", "text", "@list.dat", "0"}, kUtf8, "\xE3\x81\x82\n", "a view, its line break"},
      {{"view", "-m", "text", "@list.dat", "0"}, kAscii, "\x82\xA0", "a view, raw"},
      {{"cat", "@list.dat", "0"}, kUtf8, "\x82\xA0", "cat always writes bytes"},
  };
  for (const auto& c : kCases) {
    std::vector<std::string> args = c.args;
    for (std::string& arg : args)
      if (arg.starts_with("@")) arg = At(arg.substr(1)).string();
    const TCliResult result = RunCliOnTerminal(Dir.Path(), args, c.environment);
    EXPECT_EQ(result.Status, 0) << c.why << ": " << result.Err;
    EXPECT_EQ(result.Out, c.shown) << c.why;
    const TCliResult piped = Run(c.args, "", c.environment);
    EXPECT_EQ(piped.Out, c.shown) << c.why << ", into a pipe";
  }
  // A comment typed in a UTF-8 locale is stored in the code page.
  EXPECT_EQ(Run({"add", "-c", "\xE3\x81\x82", "@list.dat"}, "y", kUtf8).Status, 0);
  EXPECT_EQ(Run({"ls", "--raw", "@list.dat"}).Out, "0\t2\t\x95\x5C\n1\t1\t\x82\xA0\n");
}

// Locales of Japanese, made for the test where the system can make them: grep finds a
// comment in the locale's characters, in UTF-8 and in EUC-JP.
TEST_F(CommandLineTest, JapaneseLocalesSeeTheirOwnCharacters) {
  const path locales = At("locales");
  std::filesystem::create_directory(locales);
  for (const char* made : {"ja_JP.UTF-8", "ja_JP.eucJP"}) {
    const std::string charmap = std::string(made) == "ja_JP.UTF-8" ? "UTF-8" : "EUC-JP";
    const std::string command = "localedef -i ja_JP -f " + charmap + " '" +
                                (locales / made).string() + "' > /dev/null 2>&1";
    if (std::system(command.c_str()) != 0) GTEST_SKIP() << "localedef cannot make " << made;
  }
  const std::string memo = "\x83\x81\x83\x82";  // メモ in code page 932
  MakeDataFile("T.dat", {{"x", "a " + memo}});
  const std::string locpath = "LOCPATH=" + locales.string();
  const struct {
    const char* locale;
    std::string memo;  // メモ as the locale writes it
  } kLocales[] = {{"ja_JP.UTF-8", "\xE3\x83\xA1\xE3\x83\xA2"}, {"ja_JP.eucJP", "\xA5\xE1\xA5\xE2"}};
  for (const auto& l : kLocales) {
    const std::vector<std::string> environment = {locpath, "LC_ALL="s + l.locale};
    EXPECT_EQ(Run({"ls", "@T.dat"}, "", environment).Out, "0\t1\ta " + l.memo + "\n") << l.locale;
    // A comment given in the locale's characters is stored in the code page.
    EXPECT_EQ(Run({"comment", "@T.dat", "0", l.memo}, "", environment).Status, 0) << l.locale;
    EXPECT_EQ(Run({"ls", "--raw", "@T.dat"}).Out, "0\t1\t" + memo + "\n") << l.locale;
    MakeDataFile("T.dat", {{"x", "a " + memo}});
  }
  // A character that EUC-JP lacks (a byte of no character) shows as "?".
  MakeDataFile("odd.dat", {{"x", "\xFF"}});
  EXPECT_EQ(Run({"ls", "@odd.dat"}, "", {locpath, "LC_ALL=ja_JP.eucJP"}).Out, "0\t1\t?\n");
}

TEST_F(CommandLineTest, CodePageOfTheEnvironment) {
  WriteFile(At("in.bin"), "\x82\xA0");
  const struct {
    const char* value;
    int status;
    std::string out;  // dot of 82 A0
    std::string err;  // part of the message
  } kCases[] = {
      {"932", 0, "\x82\xA0", ""},
      {"1252", 0, "\x82.", ""},  // no lead bytes: A0 alone is binary
      {"shift-jis", 2, "", "KAROMETTO_CODEPAGE \"shift-jis\" is not a code page number"},
      {"99999", 2, "", "KAROMETTO_CODEPAGE \"99999\": the system converts no code page 99999"},
  };
  for (const auto& c : kCases) {
    const TCliResult result = Run({"dot", "@in.bin"}, "", {"KAROMETTO_CODEPAGE="s + c.value});
    EXPECT_EQ(result.Status, c.status) << c.value << ": " << result.Err;
    EXPECT_EQ(result.Out, c.out) << c.value;
    EXPECT_NE(result.Err.find(c.err), std::string::npos) << result.Err;
    if (c.status != 0) {
      EXPECT_EQ(result.Err.find('\n'), result.Err.size() - 1) << result.Err;
    }
  }
  // Help needs no code page.
  EXPECT_EQ(Run({"--help"}, "", {"KAROMETTO_CODEPAGE=bad"}).Status, 0);
}

TEST_F(CommandLineTest, KernelsOfTheEnvironment) {
  WriteFile(At("in.bin"), "a\x01\x82\xA0~");
  const std::string text = Run({"text", "@in.bin"}).Out;
  ASSERT_EQ(text, "a~01~\x82\xA0~~");
  for (const char* value : {"portable", "best", ""}) {
    const TCliResult result = Run({"text", "@in.bin"}, "", {"KAROMETTO_KERNELS="s + value});
    EXPECT_EQ(result.Status, 0) << value << ": " << result.Err;
    EXPECT_EQ(result.Out, text) << value;
    const TCliResult version = Run({"--version"}, "", {"KAROMETTO_KERNELS="s + value});
    const std::string level = *value == '\0' ? "best" : value;
    EXPECT_NE(version.Out.find("\nkernels: " + level + " on "), std::string::npos) << version.Out;
  }
  // An unknown value is refused by the commands and by --version alike; a level that the
  // processor lacks is refused the same way (KernelTableTest).
  for (const char* value : {"fast", "AVX2", "sse2,avx2"}) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"text", "@in.bin"},
                                                 std::vector<std::string>{"--version"}}) {
      const TCliResult result = Run(args, "", {"KAROMETTO_KERNELS="s + value});
      EXPECT_EQ(result.Status, 2) << value << " " << args[0];
      EXPECT_EQ(result.Out, "") << value;
      EXPECT_NE(result.Err.find("KAROMETTO_KERNELS \""s + value + "\" is not one of portable, sse2, avx2, best"),
                std::string::npos)
          << result.Err;
      EXPECT_EQ(result.Err.find('\n'), result.Err.size() - 1) << result.Err;
    }
  }
  EXPECT_EQ(Run({"--help"}, "", {"KAROMETTO_KERNELS=bad"}).Status, 0) << "help needs no kernels";
}

}  // namespace
}  // namespace karometto
