// Bitmaps, icons, PNG, GIF and WebP pictures through Qt's own readers, the format forced so
// that a file is never read as something its extension does not say.
#include "PictureDecoders.h"

#include <QFile>
#include <QImageReader>
#include <QString>

#include <cstdint>
#include <cstdlib>

#include "platform/LittleEndian.h"

namespace karometto::pictures {
namespace {

// Qt refuses allocations above this many MiB; our own pixel limit is the one that counts.
constexpr int kReaderAllocationLimitMiB = static_cast<int>(kMaxPicturePixels * 4 / (1024 * 1024)) + 1;

// Opens `file` for a reader; refuses a file that cannot be opened or is empty.
void Open(QFile& file) {
  if (!file.open(QIODevice::ReadOnly)) {
    throw DecodeFailure("cannot open " + file.fileName().toStdString() + ": " + file.errorString().toStdString());
  }
  if (file.size() == 0) throw DecodeFailure("the file is empty");
}

void CheckPictureSize(QSize size) {
  if (!size.isValid() || size.isEmpty()) {
    throw DecodeFailure("the header is damaged or of another format");
  }
  if (std::int64_t{size.width()} * size.height() > kMaxPicturePixels) {
    throw DecodeFailure("the picture claims " + std::to_string(size.width()) + " x " +
                        std::to_string(size.height()) + " pixels, more than the " +
                        std::to_string(kMaxPicturePixels) + " a preview allows");
  }
}

std::string ReaderError(const QImageReader& reader, const char* otherwise) {
  return reader.error() == QImageReader::UnknownError ? otherwise : reader.errorString().toStdString();
}

// bitmap := file-header info-header colours pixels
// file-header := "BM" size:u32le reserved:u32le pixels-at:u32le                     (14 bytes)
// info-header := size:u32le(12) width:u16le height:u16le planes:u16le bits:u16le
//              | size:u32le(40 and up) width:i32le height:i32le planes:u16le bits:u16le
//                compression:u32le ...
// Uncompressed pixels (compression 0, 3 or 6) are |height| rows of
// (width * bits + 31) / 32 * 4 bytes.
constexpr int kFileHeaderSize = 14;
constexpr int kPixelsAtOffset = 2 + 4 + 4;
constexpr int kCoreHeaderSize = 12;
constexpr int kInfoHeaderPrefix = 4 + 4 + 4 + 2 + 2 + 4;

const std::uint8_t* BytesAt(const QByteArray& bytes, int at) {
  return reinterpret_cast<const std::uint8_t*>(bytes.constData()) + at;
}

std::uint32_t GetUInt32LE(const QByteArray& bytes, int at) {
  return karometto::GetUInt32LE(BytesAt(bytes, at));
}

std::uint16_t GetUInt16LE(const QByteArray& bytes, int at) {
  return karometto::GetUInt16LE(BytesAt(bytes, at));
}

// The file size that holds all pixel rows of an uncompressed bitmap whose headers start
// `head`, or 0 when that size cannot be told from the headers (compressed pixels).
std::int64_t UncompressedBitmapSize(const QByteArray& head) {
  if (head.size() < kFileHeaderSize + kCoreHeaderSize) return 0;
  const std::int64_t pixelsAt = GetUInt32LE(head, kPixelsAtOffset);
  std::int64_t width, height;
  std::uint16_t bits;
  if (GetUInt32LE(head, kFileHeaderSize) == kCoreHeaderSize) {
    width = GetUInt16LE(head, kFileHeaderSize + 4);
    height = GetUInt16LE(head, kFileHeaderSize + 6);
    bits = GetUInt16LE(head, kFileHeaderSize + 10);
  } else {
    if (head.size() < kFileHeaderSize + kInfoHeaderPrefix) return 0;
    const std::uint32_t compression = GetUInt32LE(head, kFileHeaderSize + 16);
    if (compression != 0 && compression != 3 && compression != 6) return 0;
    width = static_cast<std::int32_t>(GetUInt32LE(head, kFileHeaderSize + 4));
    height = std::abs(std::int64_t{static_cast<std::int32_t>(GetUInt32LE(head, kFileHeaderSize + 8))});
    bits = GetUInt16LE(head, kFileHeaderSize + 14);
  }
  return pixelsAt + (width * bits + 31) / 32 * 4 * height;
}

}  // namespace

TLoadedPicture DecodeBitmap(const std::filesystem::path& file) {
  QuietQtMessages quiet;
  QFile device(QFile::decodeName(QByteArray(file.c_str())));
  Open(device);
  const QByteArray head = device.peek(kFileHeaderSize + kInfoHeaderPrefix);
  QImageReader reader(&device, "bmp");
  reader.setAutoDetectImageFormat(false);
  reader.setAllocationLimit(kReaderAllocationLimitMiB);
  // The reader gives a bitmap stored top row first a negative height, as its header does.
  QSize size = reader.size();
  if (size.height() < 0) size.setHeight(-size.height());
  CheckPictureSize(size);
  const QImage::Format format = reader.imageFormat();
  if (format == QImage::Format_Invalid) throw DecodeFailure("the header is damaged");
  // A bitmap whose pixel data ends early is reported as read with the missing rows left as
  // they were in memory: hand the reader a zeroed image of its own size and format, which
  // it fills in place, so those rows come out black.
  QImage image(size, format);
  if (image.isNull()) throw DecodeFailure("out of memory");
  image.fill(0);
  if (!reader.read(&image)) throw DecodeFailure(ReaderError(reader, "the pixel data is damaged"));
  // The size check above keeps the row arithmetic far from overflowing.
  return {image, device.size() >= UncompressedBitmapSize(head)};
}

QImage DecodeIcon(const std::filesystem::path& file) {
  QuietQtMessages quiet;
  QFile device(QFile::decodeName(QByteArray(file.c_str())));
  Open(device);
  QImageReader reader(&device, "ico");
  reader.setAutoDetectImageFormat(false);
  reader.setAllocationLimit(kReaderAllocationLimitMiB);
  const int count = reader.imageCount();
  if (count <= 0) throw DecodeFailure(ReaderError(reader, "not an icon, or its directory is damaged"));
  // An icon file holds the same picture at several sizes; the preview shows the largest.
  int best = 0;
  std::int64_t bestArea = -1;
  for (int i = 0; i < count; ++i) {
    if (!reader.jumpToImage(i)) throw DecodeFailure("image " + std::to_string(i) + " is missing");
    const QSize size = reader.size();
    CheckPictureSize(size);
    const std::int64_t area = std::int64_t{size.width()} * size.height();
    if (area > bestArea) {
      best = i;
      bestArea = area;
    }
  }
  if (!reader.jumpToImage(best)) throw DecodeFailure("image " + std::to_string(best) + " is missing");
  QImage image;
  if (!reader.read(&image) || image.isNull()) {
    throw DecodeFailure(ReaderError(reader, "the image data is damaged"));
  }
  return image;
}

QImage DecodeWithQtReader(const std::filesystem::path& file, const char* format) {
  QuietQtMessages quiet;
  if (!QImageReader::supportedImageFormats().contains(format)) {
    throw DecodeFailure(std::string("no reader of ") + format + " pictures is installed");
  }
  QFile device(QFile::decodeName(QByteArray(file.c_str())));
  Open(device);
  QImageReader reader(&device, format);
  reader.setAutoDetectImageFormat(false);
  reader.setAllocationLimit(kReaderAllocationLimitMiB);
  if (!reader.canRead()) throw DecodeFailure(ReaderError(reader, "the header is damaged or of another format"));
  const QSize size = reader.size();
  if (size.isValid()) CheckPictureSize(size);
  QImage image;
  if (!reader.read(&image) || image.isNull()) {
    throw DecodeFailure(ReaderError(reader, "the image data is damaged"));
  }
  CheckPictureSize(image.size());
  return image;
}

}  // namespace karometto::pictures
