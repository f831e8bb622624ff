#include "TestPictures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <algorithm>

#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include <jpeglib.h>

namespace karometto::testing {

void LittleEndianWriter::U16(std::uint16_t value) {
  U8(static_cast<std::uint8_t>(value));
  U8(static_cast<std::uint8_t>(value >> 8));
}

void LittleEndianWriter::U32(std::uint32_t value) {
  U16(static_cast<std::uint16_t>(value));
  U16(static_cast<std::uint16_t>(value >> 16));
}

void LittleEndianWriter::PatchU32(size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes_.at(offset + i) = static_cast<char>(value >> (8 * i));
}

std::string Encoded(const QImage& image, const char* format) {
  QByteArray encoded;
  QBuffer buffer(&encoded);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, format)) throw std::runtime_error(std::string("Qt cannot write ") + format);
  return encoded.toStdString();
}

std::string QtEncoded(QSize size, QColor fill, const char* format) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(fill);
  return Encoded(image, format);
}

// icon := reserved:u16 type:u16(1) count:u16 entry[count] images
// entry := width:u8 height:u8 colours:u8 reserved:u8 planes:u16 bits:u16 bytes:u32 offset:u32
std::string IconWithSizes(const std::vector<QSize>& sizes, QColor fill) {
  constexpr size_t kDirSize = 6, kEntrySize = 16;
  LittleEndianWriter out;
  out.U16(0);
  out.U16(1);
  out.U16(static_cast<std::uint16_t>(sizes.size()));
  std::string images;
  const size_t firstImage = kDirSize + kEntrySize * sizes.size();
  for (QSize size : sizes) {
    // Qt writes a one-image icon; keep its entry but point it at the image's new place.
    const std::string single = QtEncoded(size, fill, "ico");
    out.Bytes(single.substr(kDirSize, kEntrySize - 4));
    out.U32(static_cast<std::uint32_t>(firstImage + images.size()));
    images += single.substr(kDirSize + kEntrySize);
  }
  out.Bytes(images);
  return out.Result();
}

std::string SolidJpeg(QSize size, QColor fill, JpegInk ink) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);  // a writer error in a test may as well end the run
  jpeg_create_compress(&info);
  unsigned char* data = nullptr;
  unsigned long length = 0;
  jpeg_mem_dest(&info, &data, &length);
  info.image_width = static_cast<JDIMENSION>(size.width());
  info.image_height = static_cast<JDIMENSION>(size.height());
  std::vector<JSAMPLE> row;
  const int r = fill.red(), g = fill.green(), b = fill.blue();
  switch (ink) {
    case JpegInk::kRgb:
      info.input_components = 3;
      info.in_color_space = JCS_RGB;
      for (int x = 0; x < size.width(); ++x) row.insert(row.end(), {JSAMPLE(r), JSAMPLE(g), JSAMPLE(b)});
      break;
    case JpegInk::kGrey:
      info.input_components = 1;
      info.in_color_space = JCS_GRAYSCALE;
      row.assign(size.width(), JSAMPLE(qGray(r, g, b)));
      break;
    case JpegInk::kCmykAdobe:
    case JpegInk::kCmykPlain: {
      info.input_components = 4;
      info.in_color_space = JCS_CMYK;
      const int k = 255 - std::max({r, g, b});
      const auto inkOf = [k](int channel) { return k == 255 ? 0 : (255 - channel - k) * 255 / (255 - k); };
      int cmyk[4] = {inkOf(r), inkOf(g), inkOf(b), k};
      if (ink == JpegInk::kCmykAdobe) {
        for (int& value : cmyk) value = 255 - value;
      }
      for (int x = 0; x < size.width(); ++x) {
        row.insert(row.end(), {JSAMPLE(cmyk[0]), JSAMPLE(cmyk[1]), JSAMPLE(cmyk[2]), JSAMPLE(cmyk[3])});
      }
      break;
    }
  }
  jpeg_set_defaults(&info);
  info.write_Adobe_marker = ink == JpegInk::kCmykAdobe;
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW line = row.data();
    jpeg_write_scanlines(&info, &line, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string encoded(reinterpret_cast<const char*>(data), length);
  std::free(data);
  return encoded;
}

namespace {

std::uint32_t ColorRef(QColor color) {
  return static_cast<std::uint32_t>(color.red()) | static_cast<std::uint32_t>(color.green()) << 8 |
         static_cast<std::uint32_t>(color.blue()) << 16;
}

}  // namespace

// wmf := placeable? header record* eof
// placeable := key:u32(0x9AC6CDD7) handle:u16 left:i16 top:i16 right:i16 bottom:i16
//              inch:u16 reserved:u32 checksum:u16 (xor of the ten words before it)
// header := type:u16(1) words:u16(9) version:u16 size:u32(words) objects:u16 maxrecord:u32 0:u16
// record := size:u32(words) function:u16 parameters:u16[size-3]
namespace {

// Appends records and remembers the longest.
class WmfRecords {
 public:
  void Add(std::uint16_t function, std::vector<std::uint16_t> parameters) {
    const auto words = static_cast<std::uint32_t>(3 + parameters.size());
    maxRecord_ = std::max(maxRecord_, words);
    out_.U32(words);
    out_.U16(function);
    for (std::uint16_t p : parameters) out_.U16(p);
  }
  void Raw(const std::string& records) {
    out_.Bytes(records);
    maxRecord_ = std::max(maxRecord_, static_cast<std::uint32_t>(records.size() / 2));
  }

  // File() is the metafile of these records and an end record, behind a placeable header
  // declaring `frame` (logical units, `inch` to an inch) when there is one.
  std::string File(const QRect* frame, std::uint16_t inch) {
    Add(0x0000, {});  // EOF
    LittleEndianWriter out;
    if (frame != nullptr) {
      const std::uint16_t words[10] = {0xCDD7, 0x9AC6, 0,
                                       std::uint16_t(frame->x()), std::uint16_t(frame->y()),
                                       std::uint16_t(frame->x() + frame->width()),
                                       std::uint16_t(frame->y() + frame->height()), inch, 0, 0};
      std::uint16_t checksum = 0;
      for (std::uint16_t word : words) {
        out.U16(word);
        checksum ^= word;
      }
      out.U16(checksum);
    }
    out.U16(1);
    out.U16(9);
    out.U16(0x0300);
    out.U32(static_cast<std::uint32_t>(9 + out_.Size() / 2));
    out.U16(3);
    out.U32(maxRecord_);
    out.U16(0);
    out.Bytes(out_.Result());
    return out.Result();
  }

 private:
  LittleEndianWriter out_;
  std::uint32_t maxRecord_ = 0;
};

std::vector<std::uint16_t> SolidBrush(QColor c) {
  const std::uint32_t ref = ColorRef(c);
  return {0 /* BS_SOLID */, std::uint16_t(ref), std::uint16_t(ref >> 16), 0};
}

// RECTANGLE's parameters: bottom right top left.
std::vector<std::uint16_t> Corners(QRect r) {
  return {std::uint16_t(r.y() + r.height()), std::uint16_t(r.x() + r.width()), std::uint16_t(r.y()),
          std::uint16_t(r.x())};
}

}  // namespace

std::string MakeWmf(const WmfContent& content) {
  WmfRecords records;
  const auto w = static_cast<std::uint16_t>(content.width), h = static_cast<std::uint16_t>(content.height);
  records.Add(0x020B, {0, 0});                          // SETWINDOWORG y x
  records.Add(0x020C, {h, w});                          // SETWINDOWEXT y x
  records.Add(0x02FC, SolidBrush(content.fill));        // CREATEBRUSHINDIRECT -> object 0
  records.Add(0x02FA, {5, 0, 0, 0, 0});                 // CREATEPENINDIRECT PS_NULL -> object 1
  records.Add(0x02FC, SolidBrush(content.ellipse));     // CREATEBRUSHINDIRECT -> object 2
  records.Add(0x012D, {0});                             // SELECTOBJECT brush
  records.Add(0x012D, {1});                             // SELECTOBJECT pen
  records.Add(0x041B, Corners(QRect(0, 0, w, h)));      // RECTANGLE
  records.Add(0x012D, {2});                             // SELECTOBJECT brush
  records.Add(0x0418, {std::uint16_t(h * 3 / 4), std::uint16_t(w * 3 / 4), std::uint16_t(h / 4),
                       std::uint16_t(w / 4)});          // ELLIPSE bottom right top left
  if (const std::string& text = content.text; !text.empty()) {
    std::vector<std::uint16_t> parameters{std::uint16_t(text.size())};
    for (size_t i = 0; i < text.size(); i += 2) {
      const auto low = static_cast<unsigned char>(text[i]);
      const auto high = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
      parameters.push_back(static_cast<std::uint16_t>(low | high << 8));
    }
    parameters.push_back(std::uint16_t(h / 2));  // y
    parameters.push_back(2);                     // x
    records.Add(0x0521, parameters);             // TEXTOUT length string y x
  }
  if (const QRect& to = content.bitmap; !to.isEmpty()) {
    const std::string dib = Dib(content.bitmapColour);
    std::vector<std::uint16_t> parameters{0x0020, 0x00CC, 0,  // SRCCOPY, colours given as RGB
                                          2, 2, 0, 0,         // source height width y x
                                          std::uint16_t(to.height()), std::uint16_t(to.width()),
                                          std::uint16_t(to.y()), std::uint16_t(to.x())};
    for (size_t i = 0; i < dib.size(); i += 2) {
      parameters.push_back(static_cast<std::uint16_t>(static_cast<unsigned char>(dib[i]) |
                                                      static_cast<unsigned char>(dib[i + 1]) << 8));
    }
    records.Add(0x0F43, parameters);  // STRETCHDIB
  }
  if (!content.records.empty()) records.Raw(content.records);
  const QRect frame(0, 0, w, h);
  return records.File(content.placeable ? &frame : nullptr, 96);
}

std::string MakeFramedWmf(const FramedWmfContent& content) {
  WmfRecords records;
  const auto xy = [](int x, int y) { return std::vector<std::uint16_t>{std::uint16_t(y), std::uint16_t(x)}; };
  if (content.mapMode != 0) records.Add(0x0103, {std::uint16_t(content.mapMode)});  // SETMAPMODE
  if (content.windowOrg) records.Add(0x020B, xy(content.windowOrg->x(), content.windowOrg->y()));
  if (content.windowExt) records.Add(0x020C, xy(content.windowExt->width(), content.windowExt->height()));
  if (content.viewportExt) records.Add(0x020E, xy(content.viewportExt->width(), content.viewportExt->height()));
  if (!content.moreMapping.empty()) records.Raw(content.moreMapping);
  records.Add(0x02FC, SolidBrush(content.colour));  // CREATEBRUSHINDIRECT -> object 0
  records.Add(0x02FA, {5, 0, 0, 0, 0});             // CREATEPENINDIRECT PS_NULL -> object 1
  records.Add(0x012D, {0});                         // SELECTOBJECT brush
  records.Add(0x012D, {1});                         // SELECTOBJECT pen
  records.Add(0x041B, Corners(content.rectangle));  // RECTANGLE
  return records.File(&content.frame, static_cast<std::uint16_t>(content.inch));
}

std::string WmfRecord(std::uint16_t function, const std::string& parameters) {
  LittleEndianWriter out;
  out.U32(static_cast<std::uint32_t>(3 + (parameters.size() + 1) / 2));
  out.U16(function);
  out.Bytes(parameters);
  if (parameters.size() % 2 != 0) out.U8(0);
  return out.Result();
}

// dib := BITMAPINFOHEADER rows, bottom row first, each padded to 4 bytes
// BITMAPINFOHEADER := size:u32 width:i32 height:i32 planes:u16 bits:u16 compression:u32
//                     imagesize:u32 xppm:i32 yppm:i32 used:u32 important:u32   (40 bytes)
std::string Dib(QColor colour, std::uint32_t headerSize) {
  LittleEndianWriter dib;
  for (std::uint32_t v : {headerSize, 2u, 2u}) dib.U32(v);
  dib.U16(1);
  dib.U16(24);
  for (int i = 0; i < 6; ++i) dib.U32(0);
  for (int row = 0; row < 2; ++row) {
    for (int x = 0; x < 2; ++x) {
      for (int channel : {colour.blue(), colour.green(), colour.red()}) dib.U8(static_cast<std::uint8_t>(channel));
    }
    dib.U16(0);
  }
  return dib.Result();
}

// emf := header record* eof, each record := type:u32 size:u32(bytes) fields
// header (type 1, 88 bytes) := bounds:rect frame:rect(0.01 mm) signature:" EMF" version:u32
//   bytes:u32 records:u32 handles:u16 reserved:u16 ndescription:u32 offdescription:u32
//   npalentries:u32 device:size(pixels) millimeters:size
namespace {

// EmfWriter writes an enhanced metafile's header and then its records, counting them.
class EmfWriter {
 public:
  EmfWriter(int width, int height, std::uint16_t handles);
  void Record(std::uint32_t type, const std::vector<std::uint32_t>& fields);
  std::string Finish();

 private:
  LittleEndianWriter out_;
  size_t totalBytesAt_ = 0;
  size_t recordCountAt_ = 0;
  std::uint32_t count_ = 1;
};

EmfWriter::EmfWriter(int width, int height, std::uint16_t handles) {
  constexpr int kDevicePixels = 960, kDeviceMillimeters = 254;  // 96 pixels per inch
  LittleEndianWriter& out = out_;
  out.U32(1);
  out.U32(88);
  for (std::int32_t v : {0, 0, width - 1, height - 1}) out.I32(v);
  for (std::int32_t v : {0, 0, width * 2540 / 96, height * 2540 / 96}) out.I32(v);
  out.U32(0x464D4520);  // " EMF"
  out.U32(0x00010000);
  totalBytesAt_ = out.Size();
  out.U32(0);
  recordCountAt_ = out.Size();
  out.U32(0);
  out.U16(handles);  // with the reserved handle 0
  out.U16(0);
  out.U32(0);
  out.U32(0);
  out.U32(0);
  out.I32(kDevicePixels);
  out.I32(kDevicePixels);
  out.I32(kDeviceMillimeters);
  out.I32(kDeviceMillimeters);
}

void EmfWriter::Record(std::uint32_t type, const std::vector<std::uint32_t>& fields) {
  out_.U32(type);
  out_.U32(static_cast<std::uint32_t>(8 + 4 * fields.size()));
  for (std::uint32_t f : fields) out_.U32(f);
  ++count_;
}

std::string EmfWriter::Finish() {
  out_.PatchU32(totalBytesAt_, static_cast<std::uint32_t>(out_.Size()));
  out_.PatchU32(recordCountAt_, count_);
  return out_.Result();
}

}  // namespace

std::string SolidEmf(int width, int height, QColor fill, bool withEof) {
  EmfWriter out(width, height, 2);  // the brush and the reserved handle 0
  const auto record = [&](std::uint32_t type, std::vector<std::uint32_t> fields) { out.Record(type, fields); };
  record(39, {1, 0 /* BS_SOLID */, ColorRef(fill), 0});  // CREATEBRUSHINDIRECT handle 1
  record(37, {1});                                       // SELECTOBJECT the brush
  record(37, {0x80000008});                              // SELECTOBJECT stock NULL_PEN
  record(43, {0, 0, std::uint32_t(width), std::uint32_t(height)});  // RECTANGLE
  if (withEof) record(14, {0, 16, 20});                  // EOF
  return out.Finish();
}

std::string EmfWithPens(int width, int height, const std::vector<EmfPen>& pens) {
  EmfWriter out(width, height, static_cast<std::uint16_t>(pens.size() + 1));
  out.Record(37, {0x80000005});  // SELECTOBJECT stock NULL_BRUSH
  std::uint32_t handle = 1;
  for (const EmfPen& pen : pens) {
    // CREATEPEN handle, style PS_SOLID, width as a point (x; y unused), colour
    out.Record(38, {handle, 0, std::uint32_t(pen.width), 0, ColorRef(pen.colour)});
    out.Record(37, {handle});                                          // SELECTOBJECT
    out.Record(27, {20, std::uint32_t(pen.y)});                        // MOVETOEX
    out.Record(54, {std::uint32_t(width - 20), std::uint32_t(pen.y)});  // LINETO
    ++handle;
  }
  out.Record(14, {0, 16, 20});  // EOF
  return out.Finish();
}

// gif := "GIF87a" width:u16 height:u16 flags:u8(global table of 4) background:u8 aspect:u8
//        colours[4 x rgb] image-descriptor code-size:u8(2) sub-blocks 00 ";"
// The pixel codes are 3 bits wide, each after a clear code, so that no dictionary is built.
std::string SolidGif(QSize size, QColor fill) {
  LittleEndianWriter out;
  out.Bytes("GIF87a");
  out.U16(static_cast<std::uint16_t>(size.width()));
  out.U16(static_cast<std::uint16_t>(size.height()));
  out.U8(0x81);  // a global colour table of 2^(1 + 1) entries
  out.U8(0);
  out.U8(0);
  for (int i = 0; i < 4; ++i) {
    out.U8(static_cast<std::uint8_t>(fill.red()));
    out.U8(static_cast<std::uint8_t>(fill.green()));
    out.U8(static_cast<std::uint8_t>(fill.blue()));
  }
  out.U8(0x2C);  // image descriptor: left, top, width, height, no local table
  out.U16(0);
  out.U16(0);
  out.U16(static_cast<std::uint16_t>(size.width()));
  out.U16(static_cast<std::uint16_t>(size.height()));
  out.U8(0);
  out.U8(2);  // the least code size
  constexpr std::uint32_t kClear = 4, kEnd = 5;
  std::string data;
  std::uint32_t bits = 0;
  int held = 0;
  const auto code = [&](std::uint32_t value) {
    bits |= value << held;
    held += 3;
    while (held >= 8) {
      data += static_cast<char>(bits & 0xFF);
      bits >>= 8;
      held -= 8;
    }
  };
  for (int i = 0; i < size.width() * size.height(); ++i) {
    code(kClear);
    code(0);
  }
  code(kEnd);
  if (held > 0) data += static_cast<char>(bits & 0xFF);
  for (size_t at = 0; at < data.size(); at += 255) {
    const std::string block = data.substr(at, 255);
    out.U8(static_cast<std::uint8_t>(block.size()));
    out.Bytes(block);
  }
  out.U8(0);
  out.U8(0x3B);
  return out.Result();
}

namespace {

QString ScratchTemplate() {
  const QByteArray base = qgetenv("KAROMETTO_TEST_TMP");
  if (base.isEmpty()) return QDir::tempPath() + QStringLiteral("/karometto-pictures-XXXXXX");
  std::filesystem::create_directories(base.toStdString());
  return QFile::decodeName(base) + QStringLiteral("/karometto-pictures-XXXXXX");
}

}  // namespace

ScratchFolder::ScratchFolder() : dir_(ScratchTemplate()) {
  if (!dir_.isValid()) throw std::runtime_error("cannot make a scratch folder: " + dir_.errorString().toStdString());
}

std::filesystem::path ScratchFolder::Path(const std::string& name) const {
  return std::filesystem::path(dir_.path().toStdString()) / name;
}

std::filesystem::path ScratchFolder::Write(const std::string& name, const std::string& bytes) const {
  const std::filesystem::path file = Path(name);
  WriteFile(file, bytes);
  return file;
}

void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream stream(file, std::ios::binary | std::ios::trunc);
  stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  stream.close();
  if (!stream) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace karometto::testing
