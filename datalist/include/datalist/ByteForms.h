// ByteForms.h: a block's bytes in the text forms that other programs exchange them in:
// hexadecimal pairs ("61 62 00"), a C array and Base64; and back from hexadecimal pairs and
// Base64. Unlike the binary notation (Notation.h) these forms spell every byte, text or
// not, so they carry any block through a text channel unchanged.
//
// The writers return a new string; the readers return a copy owned by the caller
// (FreeData), {nullptr, 0} for no bytes, and raise EFormError for text that is not of their
// form, naming the first byte that is wrong.
//
//   EXPECT_EQ(DataToHexPairs(BlockOf("ab\0"s)), "61 62 00");
//   EXPECT_EQ(DataToBase64(BlockOf("abc")), "YWJj");
//   TDataBlock back = HexPairsToData("0x61, 0x62 00");   // 61 62 00
//   FreeData(back);
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "datalist/DataBlock.h"
#include "platform/Exceptions.h"

namespace karometto {

// The text forms of this header.
enum class TByteForm { HexPairs, Base64 };

// EFormError: text that a reader of this header does not take. Position counts bytes of
// the text from 0; Byte is the byte found there, or -1 when the text ended too soon.
class EFormError : public EConvertError {
 public:
  EFormError(const std::string& Message, TByteForm Form, int64_t Position, int Byte)
      : EConvertError(Message), FForm(Form), FPosition(Position), FByte(Byte) {}

  TByteForm Form() const { return FForm; }
  int64_t Position() const { return FPosition; }
  int Byte() const { return FByte; }

 private:
  TByteForm FForm;
  int64_t FPosition;
  int FByte;
};

// DataToHexPairs() writes each byte as two upper-case hexadecimal digits, one blank
// between two bytes. An empty block gives "".
std::string DataToHexPairs(const TDataBlock& Block);

// HexPairsToData() reads the bytes of hexadecimal pairs as programs write them: "61 62 00",
// "616200", "61:62:00", "0x61, 0x62". Digits of either case; the two digits of a byte
// stand together; bytes may be apart by blanks, tabs, line breaks, ",", ":", ";" or "-", or
// not apart at all; a group of digits may begin with "0x" or "0X". Raises EFormError at a
// byte that is none of these, at a digit left alone in its group, and at a "0x" without
// digits.
//   "6162 0x63" -> "abc";  "616" -> EFormError at 2 ("6" alone)
TDataBlock HexPairsToData(const std::string& Text);

// DataToCArray() writes a C definition of the block's bytes, twelve to a line:
//   const unsigned char Name[3] = {
//       0x61, 0x62, 0x00,
//   };
// Name is used as it is: CIdentifier() makes one of a comment or a file name.
std::string DataToCArray(const TDataBlock& Block, const std::string& Name);

// CIdentifier() makes a C identifier of Name (a comment, a file name, in the code page):
// its ASCII letters, digits and "_", each run of other characters (double-byte ones
// whole) as one "_", none at either end; "data" when nothing is left, "data_" before a
// leading digit.
//   "pixel.gif" -> "pixel_gif";  "２月 memo" -> "memo";  "2024" -> "data_2024"
std::string CIdentifier(const std::string& Name);

// DataToBase64() writes the bytes in Base64 (RFC 4648, with "=" padding, no line breaks).
std::string DataToBase64(const TDataBlock& Block);

// Base64ToData() reads Base64, with or without padding, of the standard or the URL-safe
// alphabet, passing over blanks and line breaks. Raises EFormError at a byte of neither
// alphabet, at "=" that is followed by data, and at a group cut to a single character.
TDataBlock Base64ToData(const std::string& Text);

}  // namespace karometto
