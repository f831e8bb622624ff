// A separate program because libwmf trusts the sizes a metafile claims: fed a damaged file it
// can allocate gigabytes or loop, and the viewer runs it under a time and memory limit.
//
// karometto-wmf2svg [--] FILE: converts the Windows metafile FILE to SVG on standard output,
// as libwmf's SVG device writes it (raw 8-bit text, mended by the viewer), and exits 0; on any
// error it writes one line to standard error and exits 1; bad usage exits 2
// (HelperCommandLine.h).
#include "HelperCommandLine.h"
#include "WmfCheck.h"
#include "WmfFrame.h"

#include <libwmf/api.h>
#include <libwmf/svg.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace karometto {
namespace {

constexpr double kDotsPerInch = 96;

// Refusal carries the one-line reason the program exits with.
class Refusal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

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
  throw Refusal(reason);
}

constexpr unsigned long kApiFlags =
    WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_LOG_ERROR | WMF_OPT_NO_DEBUG;

// Options for an API that draws with the SVG device and logs its errors to `log`.
wmfAPI_Options SvgOptions(ErrorLog& log) {
  wmfAPI_Options options{};
  options.function = wmf_svg_function;
  options.error_out = log.File();
  return options;
}

// ScanWindow() is the window of a placeable metafile's frame in the player's device
// coordinates, found by scanning the frame's probe; nothing when the probe cannot be made
// or scanned, or the window is empty.
std::optional<wmfD_Rect> ScanWindow(const pictures::WmfFrame& frame) {
  const std::string probe = pictures::WindowProbe(frame);
  if (probe.empty()) return std::nullopt;
  std::vector<unsigned char> bytes(probe.begin(), probe.end());
  ErrorLog log;
  if (log.File() == nullptr) return std::nullopt;
  wmfAPI_Options options = SvgOptions(log);
  WmfApi api(kApiFlags, options);
  wmfD_Rect window{};
  if (api.CreateError() != wmf_E_None ||
      wmf_mem_open(api.Get(), bytes.data(), static_cast<long>(bytes.size())) != wmf_E_None ||
      wmf_scan(api.Get(), 0, &window) != wmf_E_None) {
    return std::nullopt;
  }
  if (!(window.BR.x > window.TL.x && window.BR.y > window.TL.y)) return std::nullopt;
  return window;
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

// Plays the metafile into SVG text, as libwmf writes it. With a `window` (a placeable
// metafile's, in device coordinates) the picture is the frame's size and the window fills
// it; without one, the picture is what the metafile draws, in the proportions it has.
std::string PlayToSvg(std::vector<unsigned char>& bytes, const std::optional<wmfD_Rect>& window) {
  ErrorLog log;
  if (log.File() == nullptr) throw Refusal("out of memory");
  wmfAPI_Options options = SvgOptions(log);
  WmfApi api(kApiFlags, options);
  Check(api.CreateError(), log);

  Check(wmf_mem_open(api.Get(), bytes.data(), static_cast<long>(bytes.size())), log);
  wmfD_Rect box{};
  Check(wmf_scan(api.Get(), 0, &box), log);
  unsigned width = 0, height = 0;
  Check(wmf_display_size(api.Get(), &width, &height, kDotsPerInch, kDotsPerInch), log);
  if (window) {
    box = *window;
  } else {
    FitToBox(box, width, height);
  }

  wmf_svg_t* device = WMF_SVG_GetData(api.Get());
  device->out = wmf_stream_create(api.Get(), nullptr);
  if (device->out == nullptr) throw Refusal("out of memory");
  device->bbox = box;
  device->width = width;
  device->height = height;
  device->flags |= WMF_SVG_INLINE_IMAGES;
  const wmf_error_t played = wmf_play(api.Get(), 0, &box);

  char* text = nullptr;
  unsigned long length = 0;
  wmf_stream_destroy(api.Get(), device->out, &text, &length);
  device->out = nullptr;
  std::string svg(text != nullptr ? text : "", text != nullptr ? length : 0);
  if (text != nullptr) wmf_free(api.Get(), text);  // the buffer belongs to the API's allocator
  Check(played, log);
  return svg;
}

std::string Convert(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Refusal(std::string("cannot open ") + path + ": " + std::strerror(errno));
  // libwmf wants a writable buffer.
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw Refusal(std::string("cannot read ") + path);
  if (bytes.empty()) throw Refusal("the file is empty");
  const std::string_view file(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const std::string problem = pictures::CheckWmf(file);
  if (!problem.empty()) throw Refusal(problem);
  // The window is measured before the picture is played: libwmf keeps global state, so
  // one player at a time.
  const std::optional<pictures::WmfFrame> frame = pictures::ReadWmfFrame(file);
  return PlayToSvg(bytes, frame ? ScanWindow(*frame) : std::nullopt);
}

}  // namespace
}  // namespace karometto

int main(int argc, char** argv) {
  constexpr karometto::helpers::THelperUsage kUsage{
      "karometto-wmf2svg", "WMF-FILE",
      "Converts the Windows metafile WMF-FILE to SVG on standard output, as libwmf's SVG device\n"
      "writes it (8-bit text that the viewer mends). The viewer karometto runs this program to\n"
      "preview Windows metafiles, under a time and a memory limit.\n"};
  int exitCode = 0;
  const char* file = karometto::helpers::ReadFileArgument(argc, argv, kUsage, exitCode);
  if (file == nullptr) return exitCode;
  try {
    const std::string svg = karometto::Convert(file);
    if (std::fwrite(svg.data(), 1, svg.size(), stdout) != svg.size() || std::fflush(stdout) != 0) {
      std::fprintf(stderr, "cannot write the SVG to standard output\n");
      return 1;
    }
    return 0;
  } catch (const karometto::Refusal& refusal) {
    std::fprintf(stderr, "%s\n", refusal.what());
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "out of memory\n");
  }
  return 1;
}
