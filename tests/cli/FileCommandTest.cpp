// The data file commands of karometto-cli, run as a user runs them: output bytes, exit
// status, the file afterwards (read back with TInfoList), and files left alone on errors.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "CliRun.h"
#include "datalist/DataList.h"
#include "datalist/Dump.h"
#include "datalist/Notation.h"
#include "infolist/DataFile.h"
#include "infolist/InfoList.h"
#include "platform/CodePageText.h"
#include "platform/FileStream.h"
#include "support/TempDir.h"

namespace karometto {
namespace {

using namespace std::string_literals;
using std::filesystem::path;
using testing::ReadFile;
using testing::RunCli;
using testing::TCliResult;
using testing::TTempDir;
using testing::WriteFile;

// One block as (bytes, comment), the comment as the comment list stores it.
using TEntries = std::vector<std::pair<std::string, std::string>>;

// Appends the entries in order and clears nothing first, so List ends up holding exactly Entries
// only if it came in empty. Each block handed to AddData is a pointer and size into the entry's
// own string, which keeps NUL bytes.
void FillList(TInfoList& List, const TEntries& Entries) {
  for (const auto& [bytes, comment] : Entries) {
    const TDataBlock data = BlockOf(bytes);
    List.AddData({data.Data, data.Size, comment});
  }
}

// Builds a test's data file through the list class and not through the tool, so that a command
// under test does not depend on add or import to get its input. The loops call it again for each
// case on the same name, which gives each edit a fresh start.
void WriteDataFile(const path& File, const TEntries& Entries) {
  TInfoList list;
  FillList(list, Entries);
  list.SaveToFile(File);
}

// ReadDataFile() reads back a file the tool wrote; it must be one whole image.
TEntries ReadDataFile(const path& File) {
  // The file goes through the same loader the library uses, and the result is plain strings that
  // can be compared with an expected TEntries in one EXPECT_EQ.
  TInfoList list;
  {
    // The stream has a scope of its own so that the file is closed before the function returns. An
    // open reader keeps the tool from editing a file, as AFileInUseIsNotEdited shows, so a stream
    // left open here would make a later edit wait and fail.
    TFileStream stream(File, TFileMode::OpenRead);
    // EXPECT and not ASSERT, because the fatal macros can only be used in a function that returns
    // void. The load follows without a seek, so it relies on the check leaving the stream where
    // the image begins.
    EXPECT_TRUE(TInfoList::IsWholeImage(&stream)) << File;
    list.LoadFromStream(&stream);
  }
  TEntries entries;
  for (int32_t i = 0; i < list.Count(); ++i) {
    const TInfoBlock block = list.GetBlock(i);
    // A block's comment is kept in a second list under the same index, so bytes and comment are
    // fetched separately and paired here. Both are stored as strings of their own, which outlive
    // the local list.
    entries.emplace_back(BytesOf({block.Data, block.Size}), BytesOf(list.Comments().GetData(i)));
  }
  return entries;
}

// A failure with status 1 explains itself on exactly one line.
void ExpectOneLineError(const TCliResult& Result, const std::string& Why) {
  // This check has to come first. On an empty string find() gives npos, and size() - 1 wraps round
  // to the same value, so the comparison below would hold for no message at all. A failed ASSERT
  // leaves only this helper; the calling test goes on.
  ASSERT_FALSE(Result.Err.empty()) << Why;
  // The first line break must be the last character: "ab\n" gives 2 on both sides, while "a\nb\n"
  // gives 1 and 3. A message without a line break fails too.
  EXPECT_EQ(Result.Err.find('\n'), Result.Err.size() - 1) << Why << ": " << Result.Err;
}

// GoogleTest makes a new fixture object for each test, so each test has its own folder and no file
// passes from one to the next. The cases inside a test share that folder, which is why the loops
// write or remove their files again before each run.
class FileCommandTest : public ::testing::Test {
 protected:
  path At(const std::string& Name) const { return Dir / Name; }

  // Run() runs the tool; an argument "@name" stands for the file name in the test folder.
  // The locale is C, whose text is the code page's bytes, unless Environment says other.
  TCliResult Run(std::vector<std::string> Args, const std::string& Input = {},
                 std::vector<std::string> Environment = {"LC_ALL=C"}) const {
    // Args is taken by value so that the names can be replaced in place. Only the first character
    // is looked at: "@folder/no/out.bin" becomes a path below the test folder, and "-" or an
    // option passes unchanged. An argument that really begins with "@" cannot be passed this way.
    for (std::string& arg : Args)
      if (arg.starts_with("@")) arg = At(arg.substr(1)).string();
    return RunCli(Dir.Path(), Args, Input, Environment);
  }

  TTempDir Dir;
};

// One block with data and one without, both with comments. DamagedImageIsRefusedAndKept counts on
// these sizes, two offsets and 3 bytes of data, to cut an image between its two lists, so a change
// here needs a change there.
const TEntries kTwoBlocks = {{"abc", "one"}, {"", "two"}};

// The JSON case shows how the escapes combine: the bytes "a", "~", 01 have size 3, the mark is
// doubled to "~~" and the control byte becomes "~01~", which gives "a~~~01~". Its comment, 82 A0
// and a line feed, comes out as one UTF-8 character and the two characters "\n".
TEST_F(FileCommandTest, LsShowsEveryBlockOnOneLine) {
  // Literals that hold a NUL byte carry the s suffix; without it the string would end at the NUL
  // and the block would be shorter than the size expected in the output. Two-byte characters are
  // written as code page bytes in the entries and as UTF-8 in the output where the case asks for
  // it.
  const struct {
    TEntries entries;
    std::vector<std::string> options;
    std::string out;
    const char* why;
  } kCases[] = {
      {{}, {}, "", "an empty list writes nothing"},
      {{{"abc", "first"}, {"", ""}, {"\0\xff"s, "x"}},
       {},
       "0\t3\tfirst\n1\t0\t\n2\t2\tx\n",
       "index, size and comment; empty blocks and comments too"},
      {{{"a", "tab\there\nLF\rCR\\back"}},
       {},
       "0\t1\ttab\\there\\nLF\\rCR\\\\back\n",
       "line breaks, tabs and backslashes escaped"},
      {{{"a", "\x82\xA0"}}, {"--utf8"}, "0\t1\t\xE3\x81\x82\n",
       "--utf8 shows the comment as UTF-8"},
      {{{"a", "\x82\xA0"}}, {"--raw"}, "0\t1\t\x82\xA0\n", "--raw keeps the code page bytes"},
      {{{"a", "\x82\xA0"}}, {}, "0\t1\t\x82\xA0\n", "the C locale keeps the code page bytes"},
      {{{"a", "\x95\x5C"}}, {"--raw"}, "0\t1\t\x95\x5C\n", "0x5C as a trail byte is no backslash"},
      {{{"a", "\x95\x5C"}}, {"--utf8"}, "0\t1\t\xE8\xA1\xA8\n", "the same character in UTF-8"},
      {{{"a", "\x82\n"}}, {"--raw"}, "0\t1\t\x82\\n\n", "a line break after a lead byte"},
      {{{"a", "\x82\n"}}, {"--utf8"}, "0\t1\t\xF3\xB0\x82\x82\\n\n",
       "a lone lead byte as its private character, the line break escaped"},
      {{{"ab", "\x82\xA0,\""}, {"", ""}}, {"--raw", "--format", "csv"},
       "index,size,comment\r\n0,2,\"\x82\xA0,\"\"\"\r\n1,0,\"\"\r\n",
       "CSV with --raw: the code page's bytes, quotes doubled"},
      {{{"ab", "\x82\xA0"}}, {"--format", "csv", "--data", "hex"},
       "index,size,comment,hex\r\n0,2,\"\xE3\x81\x82\",\"61 62\"\r\n", "CSV in UTF-8 whatever the locale, with hexadecimal pairs"},
      {{{"a~\x01", "\x82\xA0\n"}}, {"-f", "json", "-d", "notation"},
       "[\n{\"index\":0,\"size\":3,\"comment\":\"\xE3\x81\x82\\n\",\"notation\":\"a~~~01~\"}\n]\n",
       "JSON is UTF-8; the notation reads back"},
  };
  for (const auto& c : kCases) {
    WriteDataFile(At("list.dat"), c.entries);
    // The options stand between the command and the file name, and "@list.dat" is left for Run()
    // to turn into a path.
    std::vector<std::string> args{"ls"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back("@list.dat");
    const TCliResult result = Run(args);
    EXPECT_EQ(result.Status, 0) << c.why << ": " << result.Err;
    EXPECT_EQ(result.Out, c.out) << c.why;
  }
}

// The expected strings are the whole output, so a line break added for the terminal's sake, or a
// CR LF changed on the way, would fail the first case. The empty block must still succeed with
// status 0 and write nothing.
TEST_F(FileCommandTest, CatWritesTheBlockBytesAlone) {
  WriteDataFile(At("list.dat"), {{"\0\r\n\xff"s, "binary"}, {"", "empty"}, {"text", ""}});
  const struct {
    const char* index;
    std::string out;
    const char* why;
  } kCases[] = {
      {"0", "\0\r\n\xff"s, "every byte, no line break added"},
      {"1", "", "an empty block"},
      {"0x2", "text", "a hexadecimal index"},
  };
  for (const auto& c : kCases) {
    const TCliResult result = Run({"cat", "@list.dat", c.index});
    EXPECT_EQ(result.Status, 0) << c.why << ": " << result.Err;
    EXPECT_EQ(result.Out, c.out) << c.why;
  }
}

// Three blocks make index 3 the view of all data and -1 the view of the file image. The data run
// joins the blocks without a separator: "ab~01~", then 82 A0 as it is, then "~~~~x~~~~" with each
// mark doubled.
TEST_F(FileCommandTest, ViewShowsEveryModeOfEveryIndex) {
  const TEntries entries = {{"ab\x01", "c1"}, {"\x82\xA0", "c2"}, {"~~x~~", "c3"}};
  WriteDataFile(At("list.dat"), entries);
  // A list in this process with the same entries as the file supplies the expected views. Both
  // must be filled from the same entries, because the image views are compared with what the tool
  // makes of the saved file.
  TInfoList list;
  FillList(list, entries);
  // The bytes as they are on disk, for the image in text mode: the tool's own text view must read
  // back, so the expected value comes from DataToLosslessText and not from the list's GetTextView.
  const std::string image = ReadFile(At("list.dat"));
  const struct {
    const char* mode;
    const char* index;
    const char* shown;  // --raw, --utf8, or nothing (output is no terminal)
    std::string out;
    const char* why;
  } kCases[] = {
      {"text", "0", "--raw", "ab~01~", "binary notation, nothing added"},
      {"binary", "0", "--raw", "ab.", "dotted text"},
      {"crystal", "0", "--raw", list.GetCrystalView(0), "plain text"},
      {"dump", "0", "--raw", list.GetDumpView(0) + "\r\n", "the dump, its last line ended"},
      {"text", "1", "--raw", "\x82\xA0", "code page bytes"},
      {"text", "1", "", "\x82\xA0", "the C locale: raw"},
      {"text", "1", "--utf8", "\xE3\x81\x82\n", "UTF-8 ends with a line break"},
      {"dump", "1", "--utf8", CodePageToUtf8(list.GetDumpView(1)) + "\r\n",
       "the dump's characters in UTF-8, its last line ended"},
      {"text", "2", "--raw", "~~~~x~~~~", "text that reads back: marks doubled"},
      {"text", "3", "--raw", "ab~01~\x82\xA0~~~~x~~~~", "index Count: all data in one run"},
      {"dump", "3", "--raw", list.GetDumpView(3) + "\r\n", "all data dumped"},
      {"text", "-1", "--raw", DataToLosslessText(BlockOf(image), false),
       "index -1: the file image in one run"},
      {"binary", "-1", "--raw", list.GetBinaryView(-1), "the file image as dotted text"},
      {"crystal", "-1", "--utf8", CodePageToUtf8(list.GetCrystalView(-1)) + "\n",
       "the file image as plain text in UTF-8"},
  };
  for (const auto& c : kCases) {
    std::vector<std::string> args{"view", "--mode", c.mode};
    // With an empty string nothing is added at all. Passing "" on would hand the tool an
    // additional empty argument in place of the file name.
    if (*c.shown != '\0') args.push_back(c.shown);
    args.insert(args.end(), {"@list.dat", c.index});
    const TCliResult result = Run(args);
    EXPECT_EQ(result.Status, 0) << c.why << ": " << result.Err;
    EXPECT_EQ(result.Out, c.out) << c.mode << " " << c.index << ": " << c.why;
  }
  // The image view is the file itself in notation: its name field leads.
  EXPECT_TRUE(Run({"view", "--raw", "--mode=text", "@list.dat", "-1"})
                  .Out.starts_with("TInfoList~00"));
  // The list's own text view, which need not read back.
  const struct {
    // The same block 2 as in the table above, now with -l: "~~x~~" stays as it is, where the
    // default view doubles the marks to "~~~~x~~~~" so that the text can be turned back into the
    // bytes.
    const char* index;
    std::string out;
  } kListForms[] = {{"2", "~~x~~"}, {"3", list.GetTextView(3)}, {"-1", list.GetTextView(-1)}};
  for (const auto& c : kListForms)
    EXPECT_EQ(Run({"view", "-l", "-m", "text", "--raw", "@list.dat", c.index}).Out, c.out) << c.index;
}

// What add prints is the index of the new block: 2 when appended to the two base blocks, 0 or 1
// when inserted before one of them. The blocks from that place on move up by one, each with its
// comment.
TEST_F(FileCommandTest, AddInsertsTheInputAsABlock) {
  const TEntries base = {{"a", "x"}, {"b", "y"}};
  // The s suffix keeps the NUL inside the content, so this file has 10 bytes and the case that
  // reads it would notice input cut at the first NUL.
  WriteFile(At("input.bin"), "file\0bytes"s);
  // The case with an input file also gets "ignored" on standard input, which must not reach the
  // block. The comment given as E3 81 82 is read as UTF-8 although Run() sets the C locale here,
  // and is stored as 82 A0.
  const struct {
    std::vector<std::string> args;
    std::string input;
    std::string out;
    TEntries after;
    const char* why;
  } kCases[] = {
      {{"add", "@list.dat"}, "new", "2\n", {{"a", "x"}, {"b", "y"}, {"new", ""}},
       "standard input appended, no comment"},
      {{"add", "--at", "0", "--comment", "first", "@list.dat", "-"}, "new", "0\n",
       {{"new", "first"}, {"a", "x"}, {"b", "y"}}, "inserted before block 0"},
      {{"add", "--at=2", "@list.dat"}, "end", "2\n", {{"a", "x"}, {"b", "y"}, {"end", ""}},
       "--at Count appends"},
      {{"add", "--comment=\xE3\x81\x82", "--at=1", "@list.dat"}, "\0\xff"s, "1\n",
       {{"a", "x"}, {"\0\xff"s, "\x82\xA0"}, {"b", "y"}}, "UTF-8 comment stored in the code page"},
      {{"add", "@list.dat", "@input.bin"}, "ignored", "2\n",
       {{"a", "x"}, {"b", "y"}, {"file\0bytes"s, ""}}, "the bytes of a file"},
      {{"add", "@list.dat"}, "", "2\n", {{"a", "x"}, {"b", "y"}, {"", ""}}, "an empty block"},
  };
  for (const auto& c : kCases) {
    // Each case changes the file, so the base has to be written again; otherwise the indexes
    // expected in the next case would be off.
    WriteDataFile(At("list.dat"), base);
    const TCliResult result = Run(c.args, c.input);
    EXPECT_EQ(result.Status, 0) << c.why << ": " << result.Err;
    EXPECT_EQ(result.Out, c.out) << c.why;
    EXPECT_EQ(ReadDataFile(At("list.dat")), c.after) << c.why;
  }
}

TEST_F(FileCommandTest, AddCreatesAMissingFileAndLsShowsTheBlocks) {
  // The file does not exist yet, so this run has to create it and report index 0. The next add
  // finds that one block and reports 1, so the order of the two runs matters.
  EXPECT_EQ(Run({"add", "--comment", "hello", "@new.dat"}, "12345").Out, "0\n");
  EXPECT_EQ(Run({"add", "--comment", "line\none", "@new.dat"}, "").Out, "1\n");
  const TCliResult listed = Run({"ls", "@new.dat"});
  EXPECT_EQ(listed.Status, 0) << listed.Err;
  // The second comment holds a real line feed, which ls writes as a backslash and an "n";
  // otherwise one block would take two lines. Its size is 0 because its standard input was empty.
  EXPECT_EQ(listed.Out, "0\t5\thello\n1\t0\tline\\none\n");
  EXPECT_EQ(Run({"cat", "@new.dat", "0"}).Out, "12345");
}

// The three cases take the first, middle and last of three blocks, since an index slip in the
// blocks or in their comments would show at one of these places. Bytes and comments are compared
// together, so a comment left behind by its block fails as well.
TEST_F(FileCommandTest, RmRemovesOneBlockWithItsComment) {
  const TEntries base = {{"a", "x"}, {"b", "y"}, {"c", "z"}};
  const struct {
    const char* index;
    TEntries after;
    const char* why;
  } kCases[] = {
      {"0", {{"b", "y"}, {"c", "z"}}, "the first"},
      {"1", {{"a", "x"}, {"c", "z"}}, "a middle one"},
      {"2", {{"a", "x"}, {"b", "y"}}, "the last"},
  };
  for (const auto& c : kCases) {
    WriteDataFile(At("list.dat"), base);
    const TCliResult result = Run({"rm", "@list.dat", c.index});
    EXPECT_EQ(result.Status, 0) << c.why << ": " << result.Err;
    EXPECT_EQ(result.Out, "") << c.why;
    EXPECT_EQ(ReadDataFile(At("list.dat")), c.after) << c.why;
  }
}

TEST_F(FileCommandTest, ExportWritesTheBlockToAFile) {
  WriteDataFile(At("list.dat"), {{"\0one\r\n"s, "x"}, {"", "empty"}});
  const struct {
    const char* index;
    std::string before;  // what OUT holds first; "" for no file
    // The second case replaces a longer content by 6 bytes: a file merely written over from its
    // start, without being cut, would keep the tail of the old text and fail.
    std::string out;
    const char* why;
  } kCases[] = {
      {"0", "", "\0one\r\n"s, "a new file"},
      {"0", "an older and longer content", "\0one\r\n"s, "an existing file replaced whole"},
      {"1", "old", "", "an empty block empties the file"},
  };
  for (const auto& c : kCases) {
    // Without this the output of the previous case would still be there, and the case that wants a
    // new file would test a replacement. remove() returns false for a file that does not exist, so
    // the first round is fine.
    std::filesystem::remove(At("out.bin"));
    if (!c.before.empty()) WriteFile(At("out.bin"), c.before);
    const TCliResult result = Run({"export", "@list.dat", c.index, "@out.bin"});
    EXPECT_EQ(result.Status, 0) << c.why << ": " << result.Err;
    EXPECT_EQ(result.Out, "") << c.why;
    EXPECT_EQ(ReadFile(At("out.bin")), c.out) << c.why;
  }
}

TEST_F(FileCommandTest, ImportAppendsTheInputCutIntoChunks) {
  // 2500 bytes cut at 1024 give 1024, 1024 and 452. Since all are "x", substr(0, 452) stands for
  // the last chunk as well as the real tail would.
  const std::string x2500(2500, 'x'), y1024(1024, 'y');
  // The letter changes at byte 2048, exactly where a chunk of 0x800 ends, so a cut one byte too
  // early or too late puts a wrong letter into one of the blocks.
  const std::string z3000 = std::string(2048, 'z') + std::string(952, 'w');
  // The comments of imported blocks count the chunks from 0, whatever the list held before: after
  // "keep" the first chunk is block 1 but its comment is "0". In the 1K case 1023 letters and CR
  // LF make 1025 bytes; the cut at 1024 would part the pair, so it moves to 1025 and nothing
  // remains.
  const struct {
    bool exists;  // list.dat holds {"a", "keep"} first; otherwise there is none
    std::string chunk;
    std::string input;
    bool fromStdin;
    TEntries after;
    const char* why;
  } kCases[] = {
      {false, "1024", x2500, false,
       {{x2500.substr(0, 1024), "0"}, {x2500.substr(0, 1024), "1"}, {x2500.substr(0, 452), "2"}},
       "a missing file is created; the last chunk is shorter"},
      {true, "1024", y1024, true, {{"a", "keep"}, {y1024, "0"}}, "standard input, appended"},
      {true, "0x800", z3000, false,
       {{"a", "keep"}, {z3000.substr(0, 2048), "0"}, {z3000.substr(2048), "1"}},
       "a hexadecimal chunk size"},
      {true, "2048", "", false, {{"a", "keep"}}, "an empty input adds nothing"},
      {false, "1K", std::string(1023, 'a') + "\r\n", false,
       {{std::string(1023, 'a') + "\r\n", "0"}},
       "a CR LF kept whole leaves no byte for a last block: no empty block"},
      {true, "4K", z3000, true, {{"a", "keep"}, {z3000, "0"}}, "a size with a multiplier"},
  };
  for (const auto& c : kCases) {
    // Removed for each case, so that exists == false really starts without a data file and the
    // tool has to create it. The cases that append then write a list with a single block.
    std::filesystem::remove(At("list.dat"));
    if (c.exists) WriteDataFile(At("list.dat"), {{"a", "keep"}});
    WriteFile(At("input.bin"), c.input);
    // The input is the same bytes either way; only the route differs, "-" with standard input or
    // the name of a file.
    const TCliResult result =
        c.fromStdin ? Run({"import", "--chunk", c.chunk, "@list.dat", "-"}, c.input)
                    : Run({"import", "--chunk", c.chunk, "@list.dat", "@input.bin"});
    EXPECT_EQ(result.Status, 0) << c.why << ": " << result.Err;
    EXPECT_EQ(result.Out, "") << c.why;
    EXPECT_EQ(ReadDataFile(At("list.dat")), c.after) << c.why;
  }
}

// A comment changed and a block moved: the file holds what the list holds after the same
// edit, every other block and comment as it was.
TEST_F(FileCommandTest, CommentAndMoveEditAsTheListDoes) {
  // Four blocks that all differ in bytes and comment, one with a NUL and one empty, so that a
  // block moved without its comment, or a comment set at the wrong index, cannot pass unseen.
  const TEntries base = {{"zero", "c0"}, {"one\0"s, "c1"}, {"", "c2"}, {"three", "c3"}};
  const struct {
    std::vector<std::string> args;
    // The same edit as the command's, made on a list in this process. Its result is the expected
    // file, so the table need not spell out the order after a move; the test is for agreement of
    // tool and list.
    std::function<void(TInfoList&)> edit;
    const char* why;
  } kCases[] = {
      {{"comment", "@list.dat", "1", "new"}, [](TInfoList& l) { l.SetComment(1, "new"); },
       "a new comment"},
      {{"comment", "@list.dat", "3", ""}, [](TInfoList& l) { l.SetComment(3, ""); },
       "no comment"},
      {{"comment", "-w", "1", "@list.dat", "0", "\xE3\x81\x82"},
       [](TInfoList& l) { l.SetComment(0, "\x82\xA0"); }, "a comment from UTF-8"},
      {{"mv", "@list.dat", "0", "3"}, [](TInfoList& l) { l.Move(0, 3); }, "the first to the last"},
      {{"mv", "@list.dat", "3", "1"}, [](TInfoList& l) { l.Move(3, 1); }, "back"},
      {{"mv", "@list.dat", "2", "2"}, [](TInfoList&) {}, "in place"},
  };
  for (const auto& c : kCases) {
    WriteDataFile(At("list.dat"), base);
    TInfoList list;
    FillList(list, base);
    c.edit(list);
    // Read out of the edited list in the same way as ReadDataFile() reads a file, block and
    // comment by index, so that the two results can be compared directly.
    TEntries expected;
    for (int32_t i = 0; i < list.Count(); ++i) {
      const TInfoBlock block = list.GetBlock(i);
      expected.emplace_back(BytesOf({block.Data, block.Size}), BytesOf(list.Comments().GetData(i)));
    }
    // The environment names a UTF-8 locale in place of the C locale that Run() would set, because
    // one case types its comment as E3 81 82 and expects 82 A0 in the file.
    const TCliResult result = Run(c.args, "", {"LC_ALL=C.UTF-8"});
    EXPECT_EQ(result.Status, 0) << c.why << ": " << result.Err;
    EXPECT_EQ(result.Out, "") << c.why;
    EXPECT_EQ(ReadDataFile(At("list.dat")), expected) << c.why;
  }
}

// diff tells the stretches that differ, and the bytes that only the longer block has, with
// cmp's exit status; --dump shows the dump lines that differ side by side.
TEST_F(FileCommandTest, DiffTellsWhereTwoBlocksDiffer) {
  // a has 40 + 3 + 40 = 83 bytes. b differs from it at byte 3 and at bytes 40 to 42, hence the
  // lines "3 1" and "40 3", offset and length. The block with "tail" appended has 4 more bytes
  // from offset 83 on, and the letter after them names the longer side.
  const std::string a = std::string(40, 'a') + "xyz" + std::string(40, 'b');
  std::string b = a;
  b[3] = 'A';
  b.replace(40, 3, "XYZ");
  WriteDataFile(At("one.dat"), {{a, "a"}, {b, "b"}, {a + "tail", "longer"}, {a, "again"},
                                 {"a\x82\xA0", "a"}, {"a\x82\xA2", "i"}});
  WriteDataFile(At("two.dat"), {{b, "b elsewhere"}});
  const auto dumpLine = [](const std::string& Bytes, size_t Line) {
    return DataToDump(BlockOf(Bytes), 0).substr(Line * kDumpLineLength, kDumpLineLength - 2);
  };
  // Status 0 means equal and 1 means different, as with cmp. Trouble such as an index past the end
  // is therefore status 2 for diff, where the other commands give 1; those cases are in
  // BadArgumentsAndFilesChangeNothing.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out;
    const char* why;
  } kCases[] = {
      {{"diff", "@one.dat", "0", "3"}, 0, "", "equal blocks"},
      {{"diff", "@one.dat", "0", "1"}, 1, "3\t1\n40\t3\n", "two stretches"},
      {{"diff", "@one.dat", "0", "@two.dat", "0"}, 1, "3\t1\n40\t3\n", "across two files"},
      {{"diff", "@one.dat", "0", "2"}, 1, "83\t4\tB\n", "B is longer"},
      {{"diff", "@one.dat", "2", "1"}, 1, "3\t1\n40\t3\n83\t4\tA\n", "A is longer"},
      {{"diff", "--dump", "@one.dat", "0", "1"}, 1,
       dumpLine(a, 0) + " | " + dumpLine(b, 0) + "\n" + dumpLine(a, 2) + " | " + dumpLine(b, 2) + "\n",
       "the lines that differ, side by side"},
      {{"diff", "-d", "@one.dat", "0", "2"}, 1,
       dumpLine(a, 5) + " | " + dumpLine(a + "tail", 5) + "\n", "a line that grows"},
      {{"diff", "-d", "@one.dat", "0", "3"}, 0, "", "no line differs"},
      {{"diff", "-d", "--utf8", "@one.dat", "4", "5"}, 1,
       CodePageToUtf8(dumpLine("a\x82\xA0", 0)) + " | " + CodePageToUtf8(dumpLine("a\x82\xA2", 0)) + "\n",
       "the characters as the locale shows them"},
  };
  for (const auto& c : kCases) {
    const TCliResult result = Run(c.args);
    EXPECT_EQ(result.Status, c.status) << c.why << ": " << result.Err;
    EXPECT_EQ(result.Out, c.out) << c.why;
    // Blocks that differ are a result and not an error, so nothing may appear on standard error
    // even when the status is 1.
    EXPECT_EQ(result.Err, "") << c.why;
  }
}

// "-" names standard input for the commands that read a data file, a file or a pipe.
TEST_F(FileCommandTest, StandardInputIsADataFile) {
  WriteDataFile(At("list.dat"), {{"abc", "first"}, {"de", "second"}});
  // The complete file as a string, to be fed to the tool instead of being named. The commands get
  // "-" where the file name would stand, and export has a second "-" for its output.
  const std::string image = ReadFile(At("list.dat"));
  const struct {
    std::vector<std::string> args;
    std::string out;
  } kCases[] = {
      {{"ls", "-"}, "0\t3\tfirst\n1\t2\tsecond\n"},
      {{"cat", "-", "1"}, "de"},
      {{"view", "-m", "dot", "-", "0"}, "abc"},
      {{"export", "-", "0", "-"}, "abc"},
      {{"find", "-c", "-", "d"}, "1\n"},
  };
  for (const auto& c : kCases) {
    const TCliResult fromFile = Run(c.args, image);
    EXPECT_EQ(fromFile.Status, 0) << c.args[0] << ": " << fromFile.Err;
    EXPECT_EQ(fromFile.Out, c.out) << c.args[0];
    // This call does not go through Run(), so it has to set the C locale itself. A pipe cannot be
    // sought in and its size is not known beforehand, so the tool must manage with reading it in
    // order.
    const TCliResult piped = testing::RunCliPiped(Dir.Path(), c.args, image, 65536, {"LC_ALL=C"});
    EXPECT_EQ(piped.Out, c.out) << c.args[0] << " from a pipe: " << piped.Err;
  }
  // Input that is no image must be refused like a bad file. As there is no path to show, the
  // message has to say "standard input" in its place.
  const TCliResult notAnImage = Run({"ls", "-"}, "no image");
  EXPECT_EQ(notAnImage.Status, 1);
  EXPECT_NE(notAnImage.Err.find("Cannot load data file standard input"), std::string::npos)
      << notAnImage.Err;
}

// Wrong arguments and failing files: the status, the message, and every file as it was.
TEST_F(FileCommandTest, BadArgumentsAndFilesChangeNothing) {
  WriteDataFile(At("good.dat"), kTwoBlocks);
  WriteFile(At("bad.dat"), "no data file at all");
  WriteFile(At("input.bin"), "input");
  std::filesystem::create_directory(At("folder"));
  // The content before any case has run. The files are written once, ahead of the loop, and each
  // case compares against this copy, so a change made by any command shows at once.
  const std::string good = ReadFile(At("good.dat"));
  // Status 2 is for a command line that cannot be understood, such as a word for an index or an
  // unknown format; status 1 is for a request that is well formed but fails on the file or its
  // contents. With two blocks, cat and rm take 0 to 1, while view and --at also take 2.
  const struct {
    std::vector<std::string> args;
    int status;
    // Only a part is compared, usually the path, option or value at fault, so the rest of the
    // wording may change. The cases about an index spell out more, because the range they tell the
    // user depends on the command.
    std::string message;  // part of standard error
    const char* why;
  } kCases[] = {
      {{"ls", "@missing.dat"}, 1, At("missing.dat").string(), "a missing file"},
      {{"ls", "@folder"}, 1, At("folder").string(), "a folder is no file"},
      {{"ls", "@bad.dat"}, 1, At("bad.dat").string(), "no image"},
      {{"ls", "--format", "xml", "@good.dat"}, 2, "xml", "an unknown --format"},
      {{"ls", "--format", "csv", "--data", "octal", "@good.dat"}, 2, "octal", "an unknown --data"},
      {{"ls", "--data", "hex", "@good.dat"}, 2, "--format", "--data alone"},
      {{"ls", "--raw", "--format", "json", "@good.dat"}, 2, "UTF-8", "JSON in the code page"},
      {{"cat", "@good.dat", "one"}, 2, "INDEX", "an index that is no number"},
      {{"cat", "@good.dat", "2"}, 1, "good.dat has 2 blocks (0..1); 2 is past the end",
       "past the end"},
      {{"cat", "@good.dat", "-1"}, 1, "good.dat has 2 blocks (0..1); -1 is no index",
       "the image is no block"},
      {{"cat", "@missing.dat", "0"}, 1, At("missing.dat").string(), "a missing file"},
      {{"view", "@good.dat", "0"}, 2, "--mode", "no --mode"},
      {{"view", "--mode", "hex", "@good.dat", "0"}, 2, "hex", "an unknown --mode"},
      {{"view", "--mode", "text", "@good.dat", "x"}, 2, "INDEX", "an index that is no number"},
      {{"view", "--mode", "dump", "@good.dat", "3"}, 1,
       "good.dat has 2 blocks (0..1); a view takes -1 (the file image) to 2 (all data); 3 is "
       "past the end",
       "past Count"},
      {{"view", "--mode", "dump", "@good.dat", "-2"}, 1, "-2 is no index", "before the image"},
      {{"add", "--at", "3", "@good.dat", "@input.bin"}, 1,
       "good.dat has 2 blocks (0..1); a new block goes at 0 to 2; 3 is past the end",
       "--at past Count"},
      {{"add", "--at", "-1", "@good.dat", "@input.bin"}, 1, "-1 is no index",
       "--at before the first block"},
      {{"add", "--at", "end", "@good.dat", "@input.bin"}, 2, "--at", "--at that is no number"},
      {{"add", "--comment", "\xF0\x9F\x98\x80", "@good.dat", "@input.bin"}, 1, "U+1F600",
       "a comment the code page cannot hold"},
      {{"add", "--comment", "\xFF", "@missing.dat", "@input.bin"}, 1, "UTF-8",
       "a comment that is no UTF-8 creates no file"},
      {{"add", "@good.dat", "@nothing.bin"}, 1, At("nothing.bin").string(), "a missing input"},
      {{"add", "@missing.dat", "@nothing.bin"}, 1, At("nothing.bin").string(),
       "a missing input creates no file"},
      {{"add", "@folder", "@input.bin"}, 1, At("folder").string(), "a folder as the data file"},
      {{"add", "@bad.dat", "@input.bin"}, 1, At("bad.dat").string(), "no image"},
      {{"rm", "@good.dat", "2"}, 1, "good.dat has 2 blocks (0..1); 2 is past the end",
       "past the end"},
      {{"rm", "@good.dat", "1x"}, 2, "INDEX", "an index that is no number"},
      {{"rm", "@missing.dat", "0"}, 1, At("missing.dat").string(), "rm creates no file"},
      {{"export", "@good.dat", "2", "@out.bin"}, 1, "2 is past the end",
       "past the end: no file written"},
      {{"ls", "@empty.dat"}, 1, "empty.dat", "a missing file"},
      {{"comment", "@good.dat", "2", "x"}, 1, "good.dat has 2 blocks (0..1); 2 is past the end",
       "comment past the end"},
      {{"mv", "@good.dat", "0", "2"}, 1, "2 is past the end", "mv past the end"},
      {{"mv", "@good.dat", "-1", "0"}, 1, "-1 is no index", "mv from before the first block"},
      {{"diff", "@good.dat", "0", "5"}, 2, "5 is past the end", "diff: trouble is status 2"},
      {{"diff", "@good.dat", "0", "@missing.dat", "0"}, 2, At("missing.dat").string(),
       "diff: a missing second file"},
      {{"import", "--chunk", "1Q", "@good.dat", "@input.bin"}, 2, "--chunk", "no multiplier"},
      {{"export", "@good.dat", "0", "@folder/no/out.bin"}, 1, At("folder/no/out.bin").string(),
       "an output that cannot be made"},
      {{"import", "@good.dat", "@input.bin"}, 2, "--chunk", "no --chunk"},
      {{"import", "--chunk", "0", "@good.dat", "@input.bin"}, 2, "--chunk", "a zero chunk"},
      {{"import", "--chunk", "-1024", "@good.dat", "@input.bin"}, 2, "--chunk",
       "a negative chunk"},
      {{"import", "--chunk", "1000", "@good.dat", "@input.bin"}, 2, "--chunk",
       "a chunk the import cannot cut"},
      {{"import", "--chunk", "263168", "@good.dat", "@input.bin"}, 2, "--chunk",
       "a chunk above the largest"},
      {{"import", "--chunk", "1024", "@good.dat", "@nothing.bin"}, 1, At("nothing.bin").string(),
       "a missing input"},
      {{"import", "--chunk", "1024", "@missing.dat", "@nothing.bin"}, 1,
       At("nothing.bin").string(), "a missing input creates no file"},
  };
  for (const auto& c : kCases) {
    const std::string why = c.args[0] + ": " + c.why;
    // Standard input is given in each case, so a command that fails cannot owe its failure to
    // having no input there.
    const TCliResult result = Run(c.args, "standard input");
    EXPECT_EQ(result.Status, c.status) << why << ": " << result.Err;
    EXPECT_EQ(result.Out, "") << why;
    EXPECT_NE(result.Err.find(c.message), std::string::npos) << why << ": " << result.Err;
    // The one-line rule is checked for status 1 only; what is printed with status 2 is left open
    // here.
    if (c.status == 1) ExpectOneLineError(result, why);
    // These four checks run after each case, whichever command it was: both data files are
    // unchanged, and neither a missing data file nor an output file has been made. An add or
    // import whose input is missing must therefore notice that before it creates the data file.
    EXPECT_EQ(ReadFile(At("good.dat")), good) << why;
    EXPECT_EQ(ReadFile(At("bad.dat")), "no data file at all") << why;
    EXPECT_FALSE(std::filesystem::exists(At("missing.dat"))) << why;
    EXPECT_FALSE(std::filesystem::exists(At("out.bin"))) << why;
  }
}

// A file that is there but no whole image is never read in part nor saved over.
TEST_F(FileCommandTest, DamagedImageIsRefusedAndKept) {
  TInfoList list;
  FillList(list, kTwoBlocks);
  list.SaveToFile(At("whole.dat"));
  const std::string whole = ReadFile(At("whole.dat"));
  // An image written by the plain list class, not by TInfoList. It is well formed in its own
  // right, so it tests that the kind of list is checked too and not just the sizes.
  TDataList other;
  other.Add("abc");
  other.SaveToFile(At("other.dat"));
  WriteFile(At("input.bin"), "input");
  // The cut image without its comment list is 22 + 4 * 2 + 3 = 33 bytes: the two offsets and the
  // data of kTwoBlocks. It ends exactly where the first list does, so a loader that looked no
  // further would take it for whole.
  const struct {
    std::string bytes;
    const char* why;
  } kImages[] = {
      {"", "an empty file"},
      {"some text that is no image", "another kind of file"},
      {whole.substr(0, whole.size() - 1), "cut short by one byte"},
      {whole + "x", "a byte behind the image"},
      // The blocks' own image is 22 bytes, 4 per offset and the data: 3 bytes here.
      {whole.substr(0, 22 + 4 * 2 + 3), "the comment list missing"},
      {ReadFile(At("other.dat")), "the image of the other list class"},
  };
  // Commands that only read stand beside those that write. An add or import must not take the
  // damaged file for an empty or missing one and start a new list in its place.
  const std::vector<std::vector<std::string>> kCommands = {
      {"ls", "@damaged.dat"},
      {"cat", "@damaged.dat", "0"},
      {"view", "--mode", "text", "@damaged.dat", "0"},
      {"add", "@damaged.dat", "@input.bin"},
      {"rm", "@damaged.dat", "0"},
      {"export", "@damaged.dat", "0", "@out.bin"},
      {"import", "--chunk", "1024", "@damaged.dat", "@input.bin"},
      {"find", "@damaged.dat", "x"},
  };
  const std::string name = At("damaged.dat").string();
  for (const auto& image : kImages) {
    // Written once for each image and not for each command: the commands run one after another on
    // the same file, and the check after each run makes sure that the next one finds it unchanged.
    WriteFile(At("damaged.dat"), image.bytes);
    for (const auto& command : kCommands) {
      const std::string why = command[0] + ", " + image.why;
      const TCliResult result = Run(command);
      EXPECT_EQ(result.Status, 1) << why;
      EXPECT_EQ(result.Out, "") << why;
      ExpectOneLineError(result, why);
      EXPECT_NE(result.Err.find("\"" + name + "\": it is not a whole data file image"),
                std::string::npos)
          << why << ": " << result.Err;
      EXPECT_EQ(ReadFile(At("damaged.dat")), image.bytes) << why;
      EXPECT_FALSE(std::filesystem::exists(At("out.bin"))) << why;
    }
  }
}

// Edits larger than the pieces they are copied in, from files and through pipes, give the
// file that the list's own edits give.
TEST_F(FileCommandTest, LargeEditsGiveWhatTheListGives) {
  // 3 MiB, so that copying it takes many pieces and an error where two pieces meet has a chance to
  // show.
  std::string big(3 << 20, '\0');
  // i * 7 alone repeats every 256 bytes, so a piece copied from a place 256 bytes off could look
  // right. The term i / 5000 shifts the pattern every 5000 bytes and makes such a slip visible.
  // The cast keeps the low byte.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 5000);
  // (5 << 19) + 3 is 2,621,443 bytes taken from offset 1000. The uneven length and start keep the
  // data from ending or beginning on a round piece boundary; the import input below is made in the
  // same way with 2,097,157 bytes from offset 17.
  const std::string added = big.substr(1000, (5 << 19) + 3);
  std::string imported = big.substr(17, (2 << 20) + 5);
  // Index 262143 is the last byte of the first chunk of 262144, so the CR stands right at the
  // place where the import would cut.
  imported[262143] = '\r';  // a cut that moves on by a byte
  const TEntries base = {{big, "big"}, {"small", "s"}};
  WriteDataFile(At("list.dat"), base);
  WriteFile(At("imported.bin"), imported);
  // Gets the same edits as the file, in the same order, through the list's own methods. The two
  // are compared only at the end, so each edit here must stay in step with its command.
  TInfoList reference;
  FillList(reference, base);

  // The path is written out with At(), since only Run() replaces "@" names. The input comes
  // through a pipe, so add cannot learn its size in advance.
  const TCliResult add = testing::RunCliPiped(
      Dir.Path(), {"add", "--at", "1", "--comment", "piped", At("list.dat").string()}, added, 65521);
  EXPECT_EQ(add.Status, 0) << add.Err;
  EXPECT_EQ(add.Out, "1\n");
  const TDataBlock bytes = BlockOf(added);
  reference.InsertData(1, {bytes.Data, bytes.Size, "piped"});

  const TCliResult import = Run({"import", "-c", "262144", "@list.dat", "@imported.bin"});
  EXPECT_EQ(import.Status, 0) << import.Err;
  // The import is done into an empty list, which is then added to the reference as a whole. Chunk
  // comments count from 0 within an import, so this matches what the command appends to a file
  // that already has blocks.
  TInfoList cut;
  {
    TFileStream input(At("imported.bin"), TFileMode::OpenRead);
    cut.ImportFromStream(&input, -1, 262144);
  }
  reference.AddList(&cut);

  // Removing the 3 MiB block at the front makes everything after it move down, which exercises the
  // copying of a large rest of the file.
  const TCliResult removed = Run({"rm", "@list.dat", "0"});
  EXPECT_EQ(removed.Status, 0) << removed.Err;
  reference.Delete(0);

  reference.SaveToFile(At("reference.dat"));
  // The files are compared byte for byte and not as entries, so offsets and headers must agree
  // too. EXPECT_TRUE with == keeps a failure from printing megabytes of data.
  EXPECT_TRUE(ReadFile(At("list.dat")) == ReadFile(At("reference.dat")));
  // The piped block was inserted at 1 and is block 0 now that the first one is gone.
  EXPECT_EQ(Run({"export", "@list.dat", "0", "-"}).Out.size(), added.size());
}

// The three edits, of list.dat with input.bin, waiting a tenth of a second for the lock.
const std::vector<std::vector<std::string>> kEditsOfListDat = {
    {"add", "-w", "0.1", "@list.dat", "@input.bin"},
    {"rm", "--wait=0.1", "@list.dat", "0"},
    {"import", "-c", "1024", "--wait", "0.1", "@list.dat", "@input.bin"}};

// Another program that reads the file keeps it from being replaced: an edit waits for it
// as long as it is told, then fails and leaves the file as it is.
TEST_F(FileCommandTest, AFileInUseIsNotEdited) {
  WriteDataFile(At("list.dat"), kTwoBlocks);
  WriteFile(At("input.bin"), "input");
  const std::string before = ReadFile(At("list.dat"));
  // Held by a pointer so that the file can be closed in the middle of the test, from the thread
  // below, and not only when the test ends.
  auto reader = std::make_unique<TFileStream>(At("list.dat"), TFileMode::OpenRead);
  for (const std::vector<std::string>& args : kEditsOfListDat) {
    const TCliResult result = Run(args);
    EXPECT_EQ(result.Status, 1) << args[0];
    ExpectOneLineError(result, args[0]);
    // The wait of 0.1 seconds must run out first, since the reader stays open during the whole
    // loop. The message names the cause, which tells this failure from that of a file being
    // edited.
    EXPECT_NE(result.Err.find("\"" + At("list.dat").string() + "\": it is in use by a reader"),
              std::string::npos)
        << result.Err;
    EXPECT_EQ(ReadFile(At("list.dat")), before) << args[0];
  }
  EXPECT_EQ(Run({"ls", "@list.dat"}).Status, 0) << "readers read on";
  // A reader that lets go within the wait lets the edit through.
  std::thread release([&] {
    // Long enough for the tool normally to start and find the file in use, and far below its wait
    // of 30 seconds. If the tool starts later than this, it finds the file free and the test still
    // passes.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    reader.reset();
  });
  const TCliResult waited = Run({"rm", "--wait", "30", "@list.dat", "0"});
  // The thread uses reader by reference, so it has to be joined before the test can end. A
  // std::thread destroyed without a join would end the program.
  release.join();
  EXPECT_EQ(waited.Status, 0) << waited.Err;
  // One block is left of two: the edits refused above took nothing away, and this rm removed
  // exactly one.
  EXPECT_EQ(ReadDataFile(At("list.dat")).size(), 1u);
  EXPECT_EQ(Run({"rm", "-w", "soon", "@list.dat", "0"}).Status, 2) << "a wait that is no number";
}

// A window holds the file (a TDataFile opened for editing in this process, which the tool
// sees as another program): the tool reads the file with the window's journalled edits and
// refuses to change it, leaving the file and the journal as they are.
TEST_F(FileCommandTest, AFileAWindowEditsIsReadWithItsEditsAndNotChanged) {
  WriteDataFile(At("list.dat"), kTwoBlocks);
  WriteFile(At("input.bin"), "input");
  // Declared ahead of the window that works on it, so that it is destroyed after it.
  TInfoList list;
  TDataFile window(list, At("list.dat"));
  window.Open(TDataFileAccess::Edit);
  window.Insert(2, "typed in the window", "unsaved");
  // File and journal are both read after the insert. The file still holds two blocks and the
  // journal the third, and these copies are what must be found unchanged after each refused edit.
  const std::string file = ReadFile(At("list.dat"));
  const std::string journal = ReadFile(At("list.dat.journal"));

  const TCliResult ls = Run({"ls", "--raw", "@list.dat"});
  EXPECT_EQ(ls.Status, 0) << ls.Err;
  // The third line comes from the journal: "typed in the window" has 19 bytes. The tool applies
  // the edits to what it shows and does not write them to the file.
  EXPECT_EQ(ls.Out, "0\t3\tone\n1\t0\ttwo\n2\t19\tunsaved\n");
  EXPECT_EQ(ls.Err, "") << "reading a window's file is nothing to remark on";
  EXPECT_EQ(Run({"cat", "@list.dat", "2"}).Out, "typed in the window");
  EXPECT_EQ(Run({"find", "--count", "@list.dat", "window"}).Out, "1\n");

  for (const std::vector<std::string>& args : kEditsOfListDat) {
    const TCliResult result = Run(args);
    EXPECT_EQ(result.Status, 1) << args[0];
    ExpectOneLineError(result, args[0]);
    // The process number is the test's own, because the window lives in this process while the
    // tool runs in another. It lets a user find the program that holds the file.
    EXPECT_NE(result.Err.find("Cannot change file \"" + At("list.dat").string() +
                              "\": it is being edited by another program (process " +
                              std::to_string(::getpid()) + ")"),
              std::string::npos)
        << result.Err;
    EXPECT_EQ(ReadFile(At("list.dat")), file) << args[0];
    EXPECT_EQ(ReadFile(At("list.dat.journal")), journal) << args[0];
  }
}

// A window that ended without saving left its edits in the journal: the tool shows them,
// and says so; its first edit applies and saves them before its own.
TEST_F(FileCommandTest, EditsAWindowLeftUnsavedAreShownThenSavedByTheNextEdit) {
  WriteDataFile(At("list.dat"), kTwoBlocks);
  {
    TInfoList list;
    TDataFile window(list, At("list.dat"));
    window.Open(TDataFileAccess::Edit);
    // The second edit counts on the first: after the insert at 0 the list is "left", "abc" and the
    // empty block, so Delete(2) removes the empty one. Applied in another order, or against the
    // old indexes, the edits would give another list.
    window.Insert(0, "left", "in the journal");
    window.Delete(2);
  }  // gone without a save, as a killed window
  // Read after the window is gone, to show that reading with ls leaves the file without the edits.
  // They appear in the output only.
  const std::string file = ReadFile(At("list.dat"));

  const TCliResult ls = Run({"ls", "--raw", "@list.dat"});
  EXPECT_EQ(ls.Out, "0\t4\tin the journal\n1\t3\tone\n");
  EXPECT_EQ(ls.Err, "karometto-cli: \"" + At("list.dat").string() + "\": 2 edits that a program "
                    "left unsaved in \"" + At("list.dat.journal").string() +
                    "\" are shown with it\n");
  EXPECT_EQ(ReadFile(At("list.dat")), file) << "reading writes nothing";

  const TCliResult add = Run({"add", "-c", "mine", "@list.dat"}, "added");
  EXPECT_EQ(add.Status, 0) << add.Err;
  // The index counts the list with the two recovered edits in it, "left" and "abc", so the new
  // block is 2. The add must be placed after they are applied, not against the file as it stood.
  EXPECT_EQ(add.Out, "2\n");
  EXPECT_NE(add.Err.find("2 edits that a program left unsaved"), std::string::npos) << add.Err;
  EXPECT_NE(add.Err.find("are applied and saved first"), std::string::npos) << add.Err;
  // The additional parentheses around the braces are needed: the preprocessor would otherwise
  // split the macro's arguments at the commas inside them.
  EXPECT_EQ(ReadDataFile(At("list.dat")),
            (TEntries{{"left", "in the journal"}, {"abc", "one"}, {"added", "mine"}}));
  // Once its edits are in the file the journal has to go, or the next command would apply them a
  // second time.
  EXPECT_FALSE(std::filesystem::exists(At("list.dat.journal")));
  EXPECT_EQ(Run({"ls", "@list.dat"}).Err, "") << "nothing left to recover";
}

// The data file given as the input of add becomes a block of itself.
TEST_F(FileCommandTest, AddTakesTheDataFileItselfAsInput) {
  WriteDataFile(At("list.dat"), kTwoBlocks);
  // Taken before the add, because the new block must hold the file as it was then, with two
  // blocks, and not a file that already contains part of the block being written.
  const std::string before = ReadFile(At("list.dat"));
  EXPECT_EQ(Run({"add", "@list.dat", "@list.dat"}).Out, "2\n");
  EXPECT_EQ(Run({"cat", "@list.dat", "2"}).Out, before);
}

// A journal that a window left damaged: readers show what can be applied and say what
// could not; the first edit keeps the journal whole under another name and says where.
TEST_F(FileCommandTest, ADamagedJournalIsReportedAndKept) {
  WriteDataFile(At("list.dat"), kTwoBlocks);
  {
    TInfoList list;
    TDataFile window(list, At("list.dat"));
    window.Open(TDataFileAccess::Edit);
    // Each insert goes in at 0, so with all three applied the order would be "third", "second",
    // "first". Only "first" survives below, which shows that replay runs from the oldest record
    // and stops at the damaged one.
    window.Insert(0, "first", "");
    window.Insert(0, "second", "");
    window.Insert(0, "third", "");
  }  // killed
  std::string journal = ReadFile(At("list.dat.journal"));
  // The header is 49 bytes, an insert record 13 bytes and its body: 8 and the block.
  journal[49 + (13 + 8 + 5) + 9 + 8 + 2] ^= 0x10;  // a byte of "second"
  WriteFile(At("list.dat.journal"), journal);

  const std::string name = "\"" + At("list.dat").string() + "\"";
  const std::string journalName = "\"" + At("list.dat.journal").string() + "\"";
  const TCliResult ls = Run({"ls", "--raw", "@list.dat"});
  EXPECT_EQ(ls.Status, 0) << ls.Err;
  // Only "first", 5 bytes without a comment, comes before the two blocks of the file. "third" is
  // intact but lies behind the damage, so it is not applied and is counted in the 2 edits of the
  // message.
  EXPECT_EQ(ls.Out, "0\t5\t\n1\t3\tone\n2\t0\ttwo\n");
  EXPECT_EQ(ls.Err, "karometto-cli: " + name + ": 1 edit that a program left unsaved in " + journalName +
                        " is shown with it\n"
                        "karometto-cli: " + name + ": its journal " + journalName +
                        " holds 2 edits that could not be applied (a record in the middle is damaged); "
                        "it is left as it is\n");
  // A reading command must leave the damaged journal where it is, byte for byte; only the edit
  // that follows may move it away.
  EXPECT_EQ(ReadFile(At("list.dat.journal")), journal);

  const TCliResult add = Run({"add", "-c", "mine", "@list.dat"}, "added");
  EXPECT_EQ(add.Status, 0) << add.Err;
  EXPECT_NE(add.Err.find("it was kept as \"" + At("list.dat.journal.bak").string() + "\""), std::string::npos)
      << add.Err;
  // The kept copy is the whole journal, including the edit that was applied, so nothing that might
  // still be recovered by hand is lost. The file itself gets "first" and then the new block at the
  // end.
  EXPECT_EQ(ReadFile(At("list.dat.journal.bak")), journal);
  EXPECT_EQ(ReadDataFile(At("list.dat")), (TEntries{{"first", ""}, {"abc", "one"}, {"", "two"}, {"added", "mine"}}));
}

// Standard output by name, a pipe behind it, and a FIFO are written in place, never
// replaced by a file.
TEST_F(FileCommandTest, ExportWritesSpecialTargetsInPlace) {
  WriteDataFile(At("list.dat"), kTwoBlocks);
  EXPECT_EQ(Run({"export", "@list.dat", "0", "/dev/stdout"}).Out, "abc");
  const std::string piped = At("piped").string();
  // A shell is needed here to put a real pipe behind the tool's standard output. The single quotes
  // protect spaces in the paths.
  const std::string command = "'" + std::string(KAROMETTO_CLI_PATH) + "' export '" + At("list.dat").string() +
                              "' 0 /dev/stdout | cat > '" + piped + "'";
  // A pipeline's status is that of its last command, here cat, so this does not tell whether the
  // tool succeeded. The content of the file, checked next, does that.
  EXPECT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(ReadFile(At("piped")), "abc");
  ASSERT_EQ(::mkfifo(At("fifo").c_str(), 0600), 0);
  std::string got;
  // Opening a FIFO for reading blocks until someone opens it for writing, and the other way round,
  // so reader and tool have to run at the same time. The reader ends when the tool closes its end.
  std::thread reader([&] { got = ReadFile(At("fifo")); });
  const TCliResult result = Run({"export", "@list.dat", "0", "@fifo"});
  // got is filled by the other thread and must not be looked at before the join.
  reader.join();
  EXPECT_EQ(result.Status, 0) << result.Err;
  EXPECT_EQ(got, "abc");
  // A tool that wrote a new file and renamed it over the target would leave a regular file here.
  EXPECT_TRUE(std::filesystem::is_fifo(At("fifo")));
}

// Writers at once, half of them through a link to the file: each waits for the others,
// and every block that an add reported is in the file.
TEST_F(FileCommandTest, WritersThroughTwoNamesWaitForEachOtherAndLoseNothing) {
  WriteDataFile(At("list.dat"), {});
  // The target is a relative name, which is resolved from the link's own folder and not from the
  // current directory.
  std::filesystem::create_symlink("list.dat", At("link.dat"));
  constexpr int kWriters = 8;
  std::vector<pid_t> writers;
  for (int i = 0; i < kWriters; ++i) {
    // Standard input from /dev/null gives each writer an empty block, and the comment with its
    // number is what sets the blocks apart. The outputs are dropped, since only the exit status
    // and the file count here.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Odd numbers write through the link and even ones through the file's own name. Start() hands
    // back a process id at once, so all eight are started before the first is waited for. No
    // --wait is given, so the tool's default wait has to last until the others are done.
    writers.push_back(testing::cli_run::Start({"add", "-c", std::to_string(i), At(i % 2 ? "link.dat" : "list.dat").string()},
                                     &actions, nullptr));
    posix_spawn_file_actions_destroy(&actions);
  }
  for (const pid_t writer : writers) {
    int status = 0;
    waitpid(writer, &status, 0);
    // WEXITSTATUS means something only for a process that ended by itself, so WIFEXITED is asked
    // first; a writer killed by a signal fails the check.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // Only the number of blocks is compared, because the order in which the writers get the file is
  // not fixed. Two writers that read the same old state would overwrite each other, and the count
  // would fall short of 8.
  EXPECT_EQ(ReadDataFile(At("list.dat")).size(), static_cast<size_t>(kWriters));
  // The edit has to reach the file behind the link: the link must not have been replaced by a
  // file, and no journal may be left under the link's name, where users of the other name would
  // not see it.
  EXPECT_TRUE(std::filesystem::is_symlink(At("link.dat")));
  EXPECT_FALSE(std::filesystem::exists(At("link.dat.journal")));
}

}  // namespace
}  // namespace karometto
