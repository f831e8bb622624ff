// CheckWmf(): a header or bitmap that would make libwmf loop forever or allocate what the
// file does not hold is refused before the player sees the file.
#include "WmfCheck.h"

#include "TestPictures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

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

void PutUInt(std::string& bytes, size_t at, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// Dib() with its bit count and colours-used fields replaced.
std::string DibWithColours(std::uint16_t bitCount, std::uint32_t coloursUsed) {
  std::string dib = Dib(Qt::red);
  PutUInt(dib, 14, bitCount, 2);
  PutUInt(dib, 32, coloursUsed, 4);
  return dib;
}

TEST(WmfCheck, AcceptsWhatTheTestsDraw) {
  EXPECT_EQ(CheckWmf(""), "");
  for (bool placeable : {true, false}) {
    EXPECT_EQ(CheckWmf(MakeWmf({.placeable = placeable, .text = "a", .bitmap = QRect(1, 1, 5, 5)})), "")
        << placeable;
  }
}

TEST(WmfCheck, RefusesBitmapHeadersTheLibraryCannotRead) {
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
        const std::string problem = CheckWmf(wmf);
        if (header.accepted) {
          EXPECT_EQ(problem, "") << record.name << " " << header.headerSize;
        } else {
          EXPECT_NE(problem.find(std::string(record.name) + " record"), std::string::npos)
              << record.name << " " << header.headerSize << ": " << problem;
          EXPECT_NE(problem.find("damaged header"), std::string::npos) << problem;
        }
      }
    }
  }
}

// Dib()'s 2 x 2 pixels of 24 bits take 16 bytes after its 40-byte header: room for 4 colours.
TEST(WmfCheck, RefusesColourTablesLongerThanTheirRecord) {
  const struct {
    std::uint16_t bitCount;
    std::uint32_t coloursUsed;
    bool accepted;
    const char* why;
  } kCases[] = {
      {24, 0, true, "no table"},
      {24, 4, true, "a table filling the rest of the record"},
      {24, 5, false, "one colour too many"},
      {2, 0, true, "4 colours implied by 2 bits"},
      {4, 0, false, "16 colours implied by 4 bits"},
      {8, 0, false, "256 colours implied by 8 bits"},
      {8, 3, true, "8 bits with a short table"},
      {24, 0x40000000, false, "a table of 4 GiB, 0 bytes when counted in 32 bits"},
      {24, 0xFFFFFFFE, false, "a table of 16 GiB"},
  };
  for (const auto& record : kBitmapRecords) {
    for (const auto& c : kCases) {
      const std::string wmf =
          MakeWmf({.records = WmfRecord(record.function, record.beforeBitmap + DibWithColours(c.bitCount, c.coloursUsed))});
      const std::string problem = CheckWmf(wmf);
      if (c.accepted) {
        EXPECT_EQ(problem, "") << record.name << ": " << c.why;
      } else {
        EXPECT_NE(problem.find(std::to_string(c.coloursUsed != 0 ? c.coloursUsed : 1u << c.bitCount) + " colours"),
                  std::string::npos)
            << record.name << ": " << c.why << ": " << problem;
      }
    }
  }
}

TEST(WmfCheck, RefusesALargestRecordLongerThanTheFile) {
  const std::string wmf = MakeWmf({.placeable = false});
  const std::uint32_t fits = static_cast<std::uint32_t>((wmf.size() - 18) / 2);
  const struct {
    std::uint32_t maxRecord;  // words
    bool accepted;
    const char* why;
  } kCases[] = {
      {0, true, "none given"},
      {fits, true, "all the records together"},
      {fits + 1, false, "one word more than the file holds"},
      {0x4B623C61, false, "2.5 GB"},
      {0xFFFFFFFF, false, "the largest the field holds"},
  };
  for (const auto& c : kCases) {
    for (bool placeable : {true, false}) {
      std::string bytes = MakeWmf({.placeable = placeable});
      PutUInt(bytes, (placeable ? 22 : 0) + 12, c.maxRecord, 4);
      const std::string problem = CheckWmf(bytes);
      if (c.accepted) {
        EXPECT_EQ(problem, "") << c.why;
      } else {
        EXPECT_NE(problem.find("largest record of " + std::to_string(std::uint64_t{c.maxRecord} * 2) + " bytes"),
                  std::string::npos)
            << c.why << ": " << problem;
      }
    }
  }
}

TEST(WmfCheck, ChecksARecordCutOffByTheEndOfTheFile) {
  std::string wmf = MakeWmf({.records = WmfRecord(0x0F43, kBitmapRecords[2].beforeBitmap + Dib(Qt::red, 9))});
  wmf.resize(wmf.size() - 6 - 40);  // the end record and most of the bitmap
  PutUInt(wmf, 22 + 12, 0, 4);      // a largest record that still fits
  EXPECT_NE(CheckWmf(wmf).find("damaged header"), std::string::npos);
}

TEST(WmfCheck, BlitWithoutBitmapIsNotMistakenForOne) {
  // DIBBITBLT of exactly 12 words carries a raster operation only, no bitmap.
  const std::string blit = WmfRecord(0x0940, Words({0x0042, 0x0000, 0, 0, 0, 2, 2, 5, 5}));
  EXPECT_EQ(CheckWmf(MakeWmf({.records = blit})), "");
}

}  // namespace
}  // namespace karometto::pictures
