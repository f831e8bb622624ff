// Windows metafiles: libwmf plays the file into its SVG device, Qt SVG draws the result.
// libwmf keeps global state (its font engine among others), so one decode runs at a time.
#include "PictureDecoders.h"

#include <libwmf/api.h>
#include <libwmf/svg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace karometto::pictures {
namespace {

std::mutex gWmfMutex;

constexpr double kDotsPerInch = 96;

// A memory FILE* that collects libwmf's error log instead of letting it reach stderr.
class ErrorLog {
 public:
  ErrorLog() : file_(open_memstream(&text_, &length_)) {}
  ~ErrorLog() {
    if (file_ != nullptr) std::fclose(file_);
    std::free(text_);
  }
  ErrorLog(const ErrorLog&) = delete;
  ErrorLog& operator=(const ErrorLog&) = delete;

  std::FILE* File() const { return file_; }

  // FirstError() is the first logged line without its "ERROR: source.c (123): " prefix.
  std::string FirstError() {
    if (file_ == nullptr || std::fflush(file_) != 0 || text_ == nullptr) return {};
    std::string line(text_, length_);
    line = line.substr(0, line.find('\n'));
    if (const size_t prefixEnd = line.find("): "); prefixEnd != std::string::npos) {
      line.erase(0, prefixEnd + 3);
    }
    return line;
  }

 private:
  char* text_ = nullptr;
  size_t length_ = 0;
  std::FILE* file_;
};

class WmfApi {
 public:
  WmfApi(unsigned long flags, wmfAPI_Options& options) {
    error_ = wmf_api_create(&api_, flags, &options);
  }
  ~WmfApi() {
    if (api_ != nullptr) wmf_api_destroy(api_);
  }
  WmfApi(const WmfApi&) = delete;
  WmfApi& operator=(const WmfApi&) = delete;

  wmfAPI* Get() const { return api_; }
  wmf_error_t CreateError() const { return error_; }

 private:
  wmfAPI* api_ = nullptr;
  wmf_error_t error_;
};

std::string Describe(wmf_error_t error) {
  switch (error) {
    case wmf_E_None: return "no error";
    case wmf_E_InsMem: return "out of memory";
    case wmf_E_BadFile: return "the data cannot be read";
    case wmf_E_BadFormat: return "the data is damaged or not a metafile";
    case wmf_E_EOF: return "the data ends early";
    case wmf_E_DeviceError: return "the drawing failed";
    case wmf_E_Glitch: return "the player failed";
    case wmf_E_Assert: return "the player stopped";
    case wmf_E_UserExit: return "the player was stopped";
  }
  return "unknown error " + std::to_string(static_cast<int>(error));
}

void Check(wmf_error_t error, ErrorLog& log) {
  if (error == wmf_E_None) return;
  std::string reason = Describe(error);
  if (const std::string logged = log.FirstError(); !logged.empty()) reason += " (" + logged + ")";
  throw DecodeFailure(reason);
}

// The SVG device stretches the drawing's bounding box onto width x height; keep the box's
// proportions inside the size the header declares. Differences of a pen's width (a few
// percent) are left alone so that a picture keeps the size its header gives.
void FitToBox(const wmfD_Rect& box, unsigned& width, unsigned& height) {
  const double boxWidth = box.BR.x - box.TL.x, boxHeight = box.BR.y - box.TL.y;
  if (!(boxWidth > 0 && boxHeight > 0) || width == 0 || height == 0) return;
  const double boxRatio = boxWidth / boxHeight, ratio = double(width) / height;
  if (std::abs(boxRatio / ratio - 1) < 0.03) return;
  if (boxRatio > ratio) {
    height = std::max(1u, static_cast<unsigned>(std::lround(width / boxRatio)));
  } else {
    width = std::max(1u, static_cast<unsigned>(std::lround(height * boxRatio)));
  }
}

// Plays the metafile into SVG text, as libwmf writes it (raw 8-bit text, see MendWmfSvg()).
QByteArray PlayToSvg(const std::string& bytes) {
  ErrorLog log;
  if (log.File() == nullptr) throw DecodeFailure("out of memory");
  wmfAPI_Options options{};
  options.function = wmf_svg_function;
  options.error_out = log.File();
  const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_LOG_ERROR |
                              WMF_OPT_NO_DEBUG;
  WmfApi api(flags, options);
  Check(api.CreateError(), log);

  // libwmf wants a writable buffer; it must outlive the API object's use of it.
  std::vector<unsigned char> copy(bytes.begin(), bytes.end());
  Check(wmf_mem_open(api.Get(), copy.data(), static_cast<long>(copy.size())), log);
  wmfD_Rect box{};
  Check(wmf_scan(api.Get(), 0, &box), log);
  unsigned width = 0, height = 0;
  Check(wmf_display_size(api.Get(), &width, &height, kDotsPerInch, kDotsPerInch), log);
  FitToBox(box, width, height);

  wmf_svg_t* device = WMF_SVG_GetData(api.Get());
  device->out = wmf_stream_create(api.Get(), nullptr);
  if (device->out == nullptr) throw DecodeFailure("out of memory");
  device->bbox = box;
  device->width = width;
  device->height = height;
  device->flags |= WMF_SVG_INLINE_IMAGES;
  const wmf_error_t played = wmf_play(api.Get(), 0, &box);

  char* text = nullptr;
  unsigned long length = 0;
  wmf_stream_destroy(api.Get(), device->out, &text, &length);
  device->out = nullptr;
  QByteArray svg(text, static_cast<qsizetype>(length));
  if (text != nullptr) wmf_free(api.Get(), text);  // the buffer belongs to the API's allocator
  Check(played, log);
  return svg;
}

}  // namespace

QImage DecodeWmf(const std::string& bytes) {
  if (bytes.empty()) throw DecodeFailure("the file is empty");
  CheckWmfBitmaps(bytes);
  QByteArray svg;
  {
    std::lock_guard<std::mutex> lock(gWmfMutex);
    svg = PlayToSvg(bytes);
  }
  return RenderSvg(MendWmfSvg(svg));
}

}  // namespace karometto::pictures
