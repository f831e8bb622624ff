// PictureExtensionOfBytes(): the kind of a picture told by how its file begins.
//
//   bitmap      "BM" size:u32le reserved:u32le pixels-at:u32le header-size:u32le
//               header-size one of 12, 40, 52, 56, 64, 108, 124
//   icon        reserved:u16le(0) type:u16le(1) count:u16le(1 and up)
//   JPEG        FF D8 FF
//   WMF         key:u32le(9AC6CDD7)                              (a placeable metafile)
//   EMF         type:u32le(1) ... " EMF" at offset 40            (the header record)
//   PNG         89 "PNG" 0D 0A 1A 0A
//   GIF         "GIF87a" | "GIF89a"
//   WebP        "RIFF" size:u32le "WEBP"
//   SVG         [BOM] { blank | <?...?> | <!--...--> | <!...> } "<svg" (blank | ">" | "/")
#include "PictureLoader.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/LittleEndian.h"

namespace karometto {
namespace {

using namespace std::string_view_literals;

std::uint32_t U32At(std::string_view Bytes, size_t At) {
  return GetUInt32LE(reinterpret_cast<const std::uint8_t*>(Bytes.data() + At));
}

std::uint16_t U16At(std::string_view Bytes, size_t At) {
  return GetUInt16LE(reinterpret_cast<const std::uint8_t*>(Bytes.data() + At));
}

bool IsBitmap(std::string_view Head) {
  constexpr size_t kHeaderSizeAt = 14;
  constexpr std::array<std::uint32_t, 7> kHeaderSizes = {12, 40, 52, 56, 64, 108, 124};
  if (Head.size() < kHeaderSizeAt + 4 || !Head.starts_with("BM")) return false;
  const std::uint32_t header = U32At(Head, kHeaderSizeAt);
  for (const std::uint32_t size : kHeaderSizes)
    if (header == size) return true;
  return false;
}

bool IsIcon(std::string_view Head) {
  return Head.size() >= 6 && U16At(Head, 0) == 0 && U16At(Head, 2) == 1 && U16At(Head, 4) >= 1;
}

bool IsEnhancedMetafile(std::string_view Head) {
  constexpr size_t kSignatureAt = 40;
  return Head.size() >= kSignatureAt + 4 && U32At(Head, 0) == 1 &&
         Head.substr(kSignatureAt, 4) == " EMF"sv;
}

bool IsWebP(std::string_view Head) {
  return Head.size() >= 12 && Head.starts_with("RIFF") && Head.substr(8, 4) == "WEBP"sv;
}

bool IsBlank(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; }

// An SVG drawing: its first element is svg. What may come before it is skipped; a text
// that ends before its first element is no drawing.
bool IsSvg(std::string_view Head) {
  if (Head.starts_with("\xEF\xBB\xBF")) Head.remove_prefix(3);
  for (;;) {
    while (!Head.empty() && IsBlank(Head.front())) Head.remove_prefix(1);
    std::string_view end;
    if (Head.starts_with("<?"))
      end = "?>";
    else if (Head.starts_with("<!--"))
      end = "-->";
    else if (Head.starts_with("<!"))
      end = ">";
    else
      break;
    const size_t at = Head.find(end, 2);
    if (at == std::string_view::npos) return false;
    Head.remove_prefix(at + end.size());
  }
  return Head.size() > 4 && Head.starts_with("<svg") &&
         (IsBlank(Head[4]) || Head[4] == '>' || Head[4] == '/');
}

}  // namespace

std::string PictureExtensionOfBytes(std::string_view Head) {
  Head = Head.substr(0, kPictureHeadBytes);
  if (IsBitmap(Head)) return ".bmp";
  if (IsIcon(Head)) return ".ico";
  if (Head.starts_with("\xFF\xD8\xFF")) return ".jpg";
  if (Head.starts_with("\xD7\xCD\xC6\x9A")) return ".wmf";
  if (IsEnhancedMetafile(Head)) return ".emf";
  if (Head.starts_with("\x89PNG\r\n\x1A\n")) return ".png";
  if (Head.starts_with("GIF87a") || Head.starts_with("GIF89a")) return ".gif";
  if (IsWebP(Head)) return ".webp";
  if (IsSvg(Head)) return ".svg";
  return {};
}

}  // namespace karometto
