// WmfFrame.h: the frame of a placeable Windows metafile, and the window of logical units
// that its maker mapped onto that frame. Plain C++ without libwmf; karometto-wmf2svg draws
// a placeable metafile at the frame's size, with the window filling it, margins included.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace karometto::pictures {

struct WmfFrame {
  // The placeable header's bounding box, in logical units, and the logical units per inch.
  std::int16_t left = 0, top = 0, right = 0, bottom = 0;
  std::uint16_t inch = 0;
  // The window: the logical rectangle that fills the frame. Its origin and extent are the
  // last the records set before the first drawing record; what they do not set comes from
  // the bounding box.
  std::int32_t windowX = 0, windowY = 0, windowWidth = 0, windowHeight = 0;
  // Those records that set the mapping (map mode, window, viewport) before the first
  // drawing record, as the file holds them, and the header in front of them.
  std::string placeableHeader, mappingRecords;
};

// ReadWmfFrame() reads the frame and window of the metafile `bytes`; nothing when it has no
// placeable header or too short a header.
//   EXPECT_FALSE(ReadWmfFrame("").has_value());
std::optional<WmfFrame> ReadWmfFrame(std::string_view bytes);

// WindowProbe() is a metafile with the frame's placeable header and mapping records that
// fills at the window's two opposite corners and draws nothing else. A player that scans
// it finds the window, in its own device coordinates, as the bounding box of the drawing:
// the rectangle to map onto the frame when it plays the real metafile.
std::string WindowProbe(const WmfFrame& frame);

}  // namespace karometto::pictures
