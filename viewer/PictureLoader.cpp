/*
 * Loads a picture file with the decoder that its name's extension selects; the content plays no
 * part in that choice. One table ties each extension to its kind and its wording in messages, and
 * every lookup goes through FindKind(), so the name tests and LoadPicture() agree on what is a
 * picture. LoadPicture() passes the kind to Decode() and turns a DecodeFailure or a lack of memory
 * into EPictureError.
 */
#include "PictureLoader.h"

#include "PictureDecoders.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <string>

namespace karometto {
namespace {

using pictures::DecodeFailure;

enum class PictureKind { kBitmap, kIcon, kJpeg, kWmf, kEmf, kPng, kGif, kWebP, kSvg };

struct KindEntry {
  const char* extension;  // lower case, with the dot
  PictureKind kind;
  const char* name;  // as it reads in an error message
};

// Extensions must be lower case, because FindKind() lowers only the file name's side.
// ExtensionList() names them in this order.
constexpr KindEntry kKinds[] = {
    {".bmp", PictureKind::kBitmap, "bitmap"},
    {".ico", PictureKind::kIcon, "icon"},
    {".jpg", PictureKind::kJpeg, "JPEG picture"},
    {".wmf", PictureKind::kWmf, "Windows metafile"},
    {".emf", PictureKind::kEmf, "enhanced metafile"},
    {".png", PictureKind::kPng, "PNG picture"},
    {".gif", PictureKind::kGif, "GIF picture"},
    {".webp", PictureKind::kWebP, "WebP picture"},
    {".svg", PictureKind::kSvg, "SVG drawing"},
};

// Files read whole into memory are refused above this size.
constexpr long kMaxFileBytes = 256L * 1024 * 1024;

// Folds only A to Z, whatever the locale: "PHOTO.JPG" matches ".jpg". A name shorter than the
// suffix never matches.
bool EndsWithLowerAscii(std::string_view name, std::string_view lowerSuffix) {
  if (name.size() < lowerSuffix.size()) return false;
  const std::string_view tail = name.substr(name.size() - lowerSuffix.size());
  for (size_t i = 0; i < tail.size(); ++i) {
    char c = tail[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lowerSuffix[i]) return false;
  }
  return true;
}

// The result points into the constant table, so it stays valid and nobody frees it; nullptr means
// no known extension.
const KindEntry* FindKind(std::string_view name) {
  for (const KindEntry& entry : kKinds) {
    if (EndsWithLowerAscii(name, entry.extension)) return &entry;
  }
  return nullptr;
}

std::string ReadFileBytes(const std::filesystem::path& file) {
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Closer> in(std::fopen(file.c_str(), "rb"));
  if (!in) throw DecodeFailure("cannot open " + file.string() + ": " + std::strerror(errno));
  if (std::fseek(in.get(), 0, SEEK_END) != 0) {
    throw DecodeFailure("cannot read " + file.string() + ": " + std::strerror(errno));
  }
  const long size = std::ftell(in.get());
  if (size < 0) throw DecodeFailure("cannot read " + file.string() + ": " + std::strerror(errno));
  // Checked before the string is allocated, so an oversized file costs no memory. A file of
  // exactly kMaxFileBytes still passes.
  if (size > kMaxFileBytes) {
    throw DecodeFailure("the file has " + std::to_string(size) + " bytes, more than the " +
                        std::to_string(kMaxFileBytes) + " a preview reads");
  }
  std::rewind(in.get());
  std::string bytes(static_cast<size_t>(size), '\0');
  // A file that became shorter after it was measured raises here instead of reaching a decoder
  // padded with zero bytes.
  if (std::fread(bytes.data(), 1, bytes.size(), in.get()) != bytes.size()) {
    throw DecodeFailure("cannot read " + file.string() + ": " + std::strerror(errno));
  }
  return bytes;
}

// Only JPEG and SVG go through ReadFileBytes() and its size limit; the other decoders take the
// path. The bitmap and JPEG decoders build the TLoadedPicture themselves, while for the other
// kinds the braces wrap a plain image.
TLoadedPicture Decode(PictureKind kind, const std::filesystem::path& file) {
  switch (kind) {
    case PictureKind::kBitmap: return pictures::DecodeBitmap(file);
    case PictureKind::kIcon: return {pictures::DecodeIcon(file)};
    case PictureKind::kJpeg: return pictures::DecodeJpeg(ReadFileBytes(file));
    case PictureKind::kWmf: return {pictures::DecodeWmf(file)};
    case PictureKind::kEmf: return {pictures::DecodeEmf(file)};
    case PictureKind::kPng: return {pictures::DecodeWithQtReader(file, "png")};
    case PictureKind::kGif: return {pictures::DecodeWithQtReader(file, "gif")};
    case PictureKind::kWebP: return {pictures::DecodeWithQtReader(file, "webp")};
    case PictureKind::kSvg: return {pictures::RenderSvg(QByteArray::fromStdString(ReadFileBytes(file)))};
  }
  throw DecodeFailure("no decoder");
}

// The extensions for a message: ".bmp, .ico, ... and .svg".
std::string ExtensionList() {
  std::string list;
  const size_t count = std::size(kKinds);
  for (size_t i = 0; i < count; ++i) {
    // The last entry gets " and ", those between get a comma: with nine entries, i = 1 to 7 add ",
    // " and i = 8 adds " and ".
    if (i > 0) list += i + 1 < count ? ", " : " and ";
    list += kKinds[i].extension;
  }
  return list;
}

}  // namespace

bool IsPictureFileName(std::string_view name) { return FindKind(name) != nullptr; }

// Gives the table's spelling, not the name's: "A.PNG" yields ".png", and an unknown extension an
// empty string.
std::string PictureExtension(std::string_view name) {
  const KindEntry* entry = FindKind(name);
  return entry != nullptr ? entry->extension : std::string();
}

TLoadedPicture LoadPicture(const std::filesystem::path& file) {
  // Only the last path component counts, so a folder called "x.png" does not make its files
  // pictures.
  const std::string name = file.filename().string();
  const KindEntry* entry = FindKind(name);
  if (entry == nullptr) {
    throw EPictureError("No picture decoder for the file name \"" + name +
                            "\": the preview reads " + ExtensionList() + " files",
                        "", "no decoder for this extension");
  }
  const std::string prefix = std::string("The ") + entry->name + " could not be read: ";
  try {
    TLoadedPicture picture = Decode(entry->kind, file);
    // Thrown inside the try block, so a null image is reported like any other decoding failure and
    // callers never receive one.
    if (picture.Image.isNull()) throw DecodeFailure("the decoder returned no picture");
    return picture;
  } catch (const DecodeFailure& failure) {
    // The full message goes first, then the extension and the bare reason, as in "The JPEG picture
    // could not be read: not a JPEG file" with "not a JPEG file".
    throw EPictureError(prefix + failure.what(), entry->extension, failure.what());
  } catch (const std::bad_alloc&) {
    throw EPictureError(prefix + "out of memory", entry->extension, "out of memory");
  }
}

}  // namespace karometto
