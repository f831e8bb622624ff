// CheckWmfBitmaps(): a bitmap header that would make libwmf loop forever is refused before
// the player sees the file.
#include "PictureDecoders.h"
#include "PictureLoader.h"

#include "TestPictures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

namespace karometto::pictures {
namespace {

using karometto::testing::Dib;
using karometto::testing::LittleEndianWriter;
using karometto::testing::MakeWmf;
using karometto::testing::WmfRecord;

// The parameters a bitmap record holds before its bitmap.
std::string Words(std::initializer_list<std::uint16_t> words) {
  LittleEndianWriter out;
  for (std::uint16_t w : words) out.U16(w);
  return out.Result();
}

const struct {
  std::uint16_t function;
  std::string beforeBitmap;
  const char* name;
} kBitmapRecords[] = {
    {0x0940, Words({0x0020, 0x00CC, 0, 0, 2, 2, 5, 5}), "DIBBITBLT"},
    {0x0B41, Words({0x0020, 0x00CC, 2, 2, 0, 0, 10, 10, 5, 5}), "DIBSTRETCHBLT"},
    {0x0F43, Words({0x0020, 0x00CC, 0, 2, 2, 0, 0, 10, 10, 5, 5}), "STRETCHDIB"},
    {0x0D33, Words({0, 2, 0, 0, 0, 2, 2, 5, 5}), "SETDIBTODEV"},
    {0x0142, Words({5, 0}), "DIBCREATEPATTERNBRUSH"},
};

TEST(WmfBitmapCheck, RefusesBitmapHeadersTheLibraryCannotRead) {
  const struct {
    std::uint32_t headerSize;
    bool accepted;
  } kHeaders[] = {
      {40, true},  {12, true},  {56, true},  // 56: as long as the bitmap Dib() writes
      {0, false},  {9, false},  {39, false}, {57, false},  // 57: longer than its record
      {0x7FFFFFFF, false}, {0xFFFFFFFF, false},
  };
  for (const auto& record : kBitmapRecords) {
    for (const auto& header : kHeaders) {
      const std::string bitmap = record.beforeBitmap + Dib(Qt::red, header.headerSize);
      for (bool placeable : {true, false}) {
        const std::string wmf = MakeWmf({.placeable = placeable, .records = WmfRecord(record.function, bitmap)});
        if (header.accepted) {
          EXPECT_NO_THROW(CheckWmfBitmaps(wmf)) << record.name << " " << header.headerSize;
        } else {
          EXPECT_THROW(CheckWmfBitmaps(wmf), DecodeFailure) << record.name << " " << header.headerSize;
        }
      }
    }
  }
}

TEST(WmfBitmapCheck, ChecksARecordCutOffByTheEndOfTheFile) {
  std::string wmf = MakeWmf({.records = WmfRecord(0x0F43, kBitmapRecords[2].beforeBitmap + Dib(Qt::red, 9))});
  wmf.resize(wmf.size() - 6 - 40);  // the end record and most of the bitmap
  EXPECT_THROW(CheckWmfBitmaps(wmf), DecodeFailure);
}

TEST(WmfBitmapCheck, BlitWithoutBitmapIsNotMistakenForOne) {
  // DIBBITBLT of exactly 12 words carries a raster operation only, no bitmap.
  const std::string blit = WmfRecord(0x0940, Words({0x0042, 0x0000, 0, 0, 0, 2, 2, 5, 5}));
  EXPECT_NO_THROW(CheckWmfBitmaps(MakeWmf({.records = blit})));
}

TEST(WmfBitmapCheck, LoaderRefusesTheBitmapInsteadOfHanging) {
  testing::ScratchFolder folder;
  const auto file = folder.Write(
      "loops.wmf", MakeWmf({.width = 50, .height = 50,
                            .records = WmfRecord(0x0F43, kBitmapRecords[2].beforeBitmap + Dib(Qt::red, 9))}));
  std::promise<std::string> message;
  std::future<std::string> done = message.get_future();
  std::thread([file, message = std::move(message)]() mutable {
    try {
      LoadPicture(file);
      message.set_value({});
    } catch (const EPictureError& error) {
      message.set_value(error.what());
    }
  }).detach();
  if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    // The player holds the decoder's lock for good: nothing after this could run.
    std::fprintf(stderr, "LoaderRefusesTheBitmapInsteadOfHanging: the WMF player hangs\n");
    std::_Exit(1);
  }
  const std::string text = done.get();
  EXPECT_EQ(text.rfind("The Windows metafile could not be read: ", 0), 0u) << text;
  EXPECT_NE(text.find("STRETCHDIB"), std::string::npos) << text;
}

}  // namespace
}  // namespace karometto::pictures
