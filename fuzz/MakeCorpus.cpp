// karometto-fuzz-corpus FOLDER: writes a small seed corpus for every fuzz target into
// FOLDER/<target>/, made by the library itself (list images, notations, dumps) and, when
// built with the viewer, pictures made by Qt, libjpeg and by hand (tests/viewer's
// TestPictures).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "datalist/DataList.h"
#include "datalist/Dump.h"
#include "datalist/ListImageFormat.h"
#include "datalist/Notation.h"
#include "infolist/DataFile.h"
#include "infolist/InfoList.h"
#include "platform/MemoryStream.h"
#include "platform/TemporaryFile.h"

#ifdef KAROMETTO_CORPUS_PICTURES
#include <QGuiApplication>
#include <QImage>

#include "viewer/TestPictures.h"
#endif

using namespace karometto;
namespace fs = std::filesystem;

namespace {

using namespace std::string_literals;

// Writes numbered seed files into one target's folder, which the constructor creates. Numbering
// starts again at 1 in a new object, so two objects that share a folder need different prefixes.
class TCorpus {
 public:
  TCorpus(const fs::path& Root, const char* Target, const char* Prefix = "seed-")
      : Folder(Root / Target), Prefix(Prefix) {
    fs::create_directories(Folder);
  }
  void Add(const std::string& Bytes) {
    std::ofstream out(Folder / (Prefix + std::to_string(++Number)), std::ios::binary | std::ios::trunc);
    out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
    // A file that could not be opened leaves the stream failed as well, so this test covers both
    // cases. The exception ends the run: main() prints it and returns 1.
    if (!out) throw std::runtime_error("cannot write a seed in " + Folder.string());
  }

 private:
  fs::path Folder;
  std::string Prefix;
  int Number = 0;
};

std::string Image(TDataList& List) {
  TMemoryStream stream;
  List.SaveToStream(&stream);
  return {reinterpret_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size())};
}

std::string Image(TInfoList& List) {
  TMemoryStream stream;
  List.SaveToStream(&stream);
  return {reinterpret_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size())};
}

// Blocks worth having in a list: text, empty, binary, double-byte, a "~", a duplicate.
const std::vector<std::string> kBlocks = {"abc", "", "\0\x01\xFF"s, "\x82\xA0\x82\xA2", "a~b", "abc",
                                          "line\r\n", "\x81"};

// Lowest byte first, whatever the machine's byte order: 1000 gives E8 03 00 00. The cast to
// unsigned makes a negative value shift as its bit pattern, so -3 gives FD FF FF FF.
std::string Int32LE(int32_t Value) {
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[static_cast<size_t>(i)] = static_cast<char>(static_cast<uint32_t>(Value) >> (8 * i));
  return out;
}

void DataListImages(TCorpus Corpus) {
  TDataList list;
  Corpus.Add(Image(list));
  for (const std::string& block : kBlocks) list.AddData(BlockOf(block));
  Corpus.Add(Image(list));
  // A whole image with six more bytes after it, for a reader that has to find the image's end by
  // itself.
  Corpus.Add(Image(list) + "behind");
  TDataList one;
  one.Add("one block");
  Corpus.Add(Image(one));
}

void InfoListImages(TCorpus Corpus) {
  TInfoList list;
  Corpus.Add(Image(list));
  int n = 0;
  for (const std::string& block : kBlocks) {
    const TDataBlock bytes = BlockOf(block);
    // n++ takes effect before the comment is built, so the text shows the raised number: the first
    // block has an empty comment, the second "comment 2", the third an empty one, the fourth
    // "comment 4".
    list.AddData({bytes.Data, bytes.Size, n++ % 2 ? "comment " + std::to_string(n) : ""});
  }
  const std::string whole = Image(list);
  Corpus.Add(whole);
  // The same blocks with fewer comments, and with more.
  TDataList comments;
  comments.Add("only one");
  // ImageSize() gives the length of the block part, so this cuts off the list's own comment image.
  // The image of a separate TDataList can then take its place with a count that does not fit.
  const std::string blocksOnly = whole.substr(0, static_cast<size_t>(ImageSize(list.Count(), list.Size())));
  Corpus.Add(blocksOnly + Image(comments));
  // These join the comment already there, making 13, more than kBlocks has blocks.
  for (int i = 0; i < 12; ++i) comments.Add("more " + std::to_string(i));
  Corpus.Add(blocksOnly + Image(comments));
}

void Imports(TCorpus Corpus) {
  // Content with a CR and a lead byte where 1024-byte chunks end.
  std::string content;
  for (int i = 0; content.size() < 3000; ++i) content += "line " + std::to_string(i) + " \x82\xA0\r\n";
  // Offset 1023 ends the first chunk of 1024 bytes, so the CR makes that chunk take one byte more.
  // Offset 2047 ends the first chunk in the seed with length byte 1, where chunks have 2048 bytes.
  content[1023] = '\r';
  content[2047] = '\x82';
  // The reverse of the import target's mapping with mode bit 0 clear: count -1 is stored as 0 and
  // count 2 as 3, and length byte 0 means 1024. A change to the mapping there has to be made here
  // too.
  const auto header = [](int32_t Count, uint8_t Length) {
    const auto code = static_cast<uint16_t>(Count + 1);
    return "\x00"s + static_cast<char>(code & 0xFF) + static_cast<char>(code >> 8) + static_cast<char>(Length);
  };
  Corpus.Add(header(-1, 0) + content);
  Corpus.Add(header(2, 0) + content);
  Corpus.Add(header(0, 0) + content);
  Corpus.Add(header(-1, 1) + content.substr(0, 2100));
  // Mode 1 passes the numbers unmapped. Length 1000 is below the accepted 1024, so this seed
  // reaches the branch where the lists must stay as they were.
  Corpus.Add("\x01"s + Int32LE(-1) + Int32LE(1000) + content.substr(0, 1100));
}

// Mixes handwritten texts, some malformed such as "~4G~" with its G that is no hex digit, with
// notations that DataToText() makes from real blocks. The s suffix keeps the zero byte in the last
// handwritten text.
void Notations(TCorpus Corpus) {
  for (const std::string& text : {"abc~00~"s, "~41~"s, "a~~b"s, "~4G~"s, "\x81~~"s, "~0D0A~\x82\xA0~FF~"s,
                                  "\t\x01\x7F\x80\xA0\xFD"s, "\x81\x00"s})
    Corpus.Add(text);
  for (const std::string& block : kBlocks) Corpus.Add(DataToText(BlockOf(block), true));
}

void Dumps(TCorpus Corpus) {
  std::string run;
  for (const std::string& block : kBlocks) run += block;
  run += "\x81\x40 double-byte at the line's end\x82\xA0";
  // A start value gives two seeds: its four bytes followed by the raw data, and the finished dump
  // text of the same data.
  for (int32_t start : {0, 7, 15, -3}) {
    Corpus.Add(Int32LE(start) + run);
    Corpus.Add(DataToDump(BlockOf(run), start));
  }
}

// The target reads these through FuzzedDataProvider, which takes numbers and bools from the end of
// the input and strings from the front. A seed is therefore not a script to be read from left to
// right.
void ListEdits(TCorpus Corpus) {
  Corpus.Add("\x01\x00\x00\x01\x04tag\x00\x05hello\x07comment\x01\x02~41~\x01\x05\x01\x02\x03"s);
  Corpus.Add("\x00\x01\x01\x00\x00"s + std::string(64, 'a') + "\x03\x04\x02\x01\x06\x00"s);
  std::string all;
  for (const std::string& block : kBlocks) all += block + "\x10"s;
  Corpus.Add(all);
}

#ifdef KAROMETTO_CORPUS_PICTURES
void Pictures(const fs::path& Root) {
  using namespace karometto::testing;
  TCorpus bmp(Root, "picture_bmp");
  bmp.Add(QtEncoded({8, 8}, Qt::red, "bmp"));
  bmp.Add(QtEncoded({1, 3}, Qt::blue, "bmp"));
  {
    // Nine pixels of one bit need two bytes, the second mostly unused, and BMP pads the row to
    // four.
    QImage mono(9, 4, QImage::Format_Mono);
    mono.fill(1);
    bmp.Add(Encoded(mono, "bmp"));
  }
  {
    std::string topDown = QtEncoded({5, 2}, Qt::green, "bmp");
    // A BMP keeps its height as a signed little-endian number at offsets 22 to 25, so FE FF FF FF
    // there replaces the 2.
    topDown[25] = topDown[24] = topDown[23] = '\xFF';
    topDown[22] = '\xFE';  // height -2: the rows stored top row first
    bmp.Add(topDown);
  }
  TCorpus ico(Root, "picture_ico");
  ico.Add(QtEncoded({16, 16}, Qt::green, "ico"));
  ico.Add(IconWithSizes({{4, 4}, {8, 8}}, Qt::yellow));
  TCorpus jpg(Root, "picture_jpg");
  jpg.Add(SolidJpeg({8, 8}, Qt::red, JpegInk::kRgb));
  jpg.Add(SolidJpeg({5, 3}, Qt::gray, JpegInk::kGrey));
  jpg.Add(SolidJpeg({8, 8}, Qt::cyan, JpegInk::kCmykAdobe));
  TCorpus wmf(Root, "picture_wmf");
  wmf.Add(MakeWmf({}));
  WmfContent drawn;
  drawn.fill = Qt::blue;
  drawn.ellipse = Qt::yellow;
  drawn.text = "a<b & c";
  drawn.bitmap = QRect(10, 10, 20, 20);
  wmf.Add(MakeWmf(drawn));
  WmfContent bare;
  bare.placeable = false;
  wmf.Add(MakeWmf(bare));
  TCorpus emf(Root, "picture_emf");
  emf.Add(SolidEmf(20, 10, Qt::red));
  emf.Add(SolidEmf(3, 3, Qt::black, false));
}
#endif

}  // namespace

// Journals of real sessions beside the journal target's data file, as killed programs leave
// them (mode 0: the bytes as they are), and writer scripts (mode 1).
void Journals(TCorpus Corpus) {
  std::string pattern = (TemporaryFolder() / "karometto-corpus-XXXXXX").string();
  // mkdtemp() writes the real name over the X's in pattern, so folder must be built after this
  // call.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
  const fs::path folder = pattern;
  const fs::path file = folder / "Ormel.dat";
  const fs::path journal = folder / "Ormel.dat.journal";
  const auto session = [&](int Edits, bool Group) {
    // The temporary stream closes at the end of this statement, so the contents are written out
    // before TDataFile opens the file.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << karometto::fuzz::JournalFuzzFile();
    TInfoList list;
    std::string left;
    {
      TDataFile data(list, file);
      data.Open(TDataFileAccess::Edit);
      if (Group) data.BeginGroup();
      // The positions run 0, 1, 2, 0, 1, which are within range even if the list starts out empty.
      for (int i = 0; i < Edits; ++i) data.Insert(i % 3, "edit " + std::to_string(i), "c");
      data.Delete(0);
      data.SetComment(0, "changed");
      data.SetAllowOverlapping(false);
      if (Group) data.EndGroup();
      // Read while data is still open and without a Save(), to catch the journal as a program
      // killed at this point leaves it.
      std::ifstream in(journal, std::ios::binary);
      left.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Otherwise the next session could find this one's edits. A journal that is already gone is no
    // error for fs::remove().
    fs::remove(journal);
    Corpus.Add(std::string(1, '\0') + left);
  };
  session(2, false);
  session(5, true);
  fs::remove_all(folder);
  // The literal is split after \x05 because the hex digits of "abcde" would otherwise be read as
  // part of that escape. The length 11 keeps the zero bytes.
  Corpus.Add("\x01\x01" + std::string("\x00\x00\x00\x05" "abcde\x01" "x", 11));
  Corpus.Add("\x01\x01" + std::string("\x00\x01\x06\x00\x02\x00\x00\x03\x07", 9));
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const fs::path root = argv[1];
  try {
    DataListImages({root, "datalist_image"});
    InfoListImages({root, "infolist_image"});
    Imports({root, "import"});
    Notations({root, "notation"});
    Dumps({root, "dump"});
    // The converters in pieces meet the same texts, after two bytes of seed.
    Notations({root, "pieces", "notation-"});
    // Needs a prefix of its own: with a shared one, dump seed 1 would overwrite notation seed 1.
    Dumps({root, "pieces", "dump-"});
    ListEdits({root, "list_round_trip"});
    Journals({root, "journal"});
#ifdef KAROMETTO_CORPUS_PICTURES
    // Must come before QGuiApplication, which chooses its platform when constructed; offscreen
    // lets the tool run without a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication application(argc, argv);
    Pictures(root);
#endif
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  return 0;
}
