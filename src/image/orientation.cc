#include "image/orientation.h"

#include <cstring>

namespace imgb64::image {
namespace {

// Where a stored pixel lands, as a pixel offset into the displayed raster:
// offset(x, y) = origin + x * xStep + y * yStep.
struct PixelMap {
  int64_t origin = 0;
  int64_t xStep = 1;
  int64_t yStep = 0;
};

// Displayed position of stored pixel (x, y) in a W x H raster.
struct Position {
  int64_t x, y;
};

Position displayedPosition(int orientation, int64_t x, int64_t y, int64_t w, int64_t h) {
  switch (orientation) {
    case 2:  // mirrored horizontally
      return {w - 1 - x, y};
    case 3:  // rotated 180 degrees
      return {w - 1 - x, h - 1 - y};
    case 4:  // mirrored vertically
      return {x, h - 1 - y};
    case 5:  // transposed: mirrored about the top-left to bottom-right diagonal
      return {y, x};
    case 6:  // to be rotated 90 degrees clockwise
      return {h - 1 - y, x};
    case 7:  // transversed: mirrored about the other diagonal
      return {h - 1 - y, w - 1 - x};
    case 8:  // to be rotated 90 degrees counter-clockwise
      return {y, w - 1 - x};
    default:
      return {x, y};
  }
}

// Every orientation is an affine map of the coordinates, so three positions
// give the offsets of all pixels.
PixelMap pixelMap(int orientation, int64_t w, int64_t h, int64_t displayedWidth) {
  const auto offset = [&](int64_t x, int64_t y) {
    const Position p = displayedPosition(orientation, x, y, w, h);
    return p.x + p.y * displayedWidth;
  };
  const int64_t origin = offset(0, 0);
  return PixelMap{origin, offset(1, 0) - origin, offset(0, 1) - origin};
}

template <size_t bytes>
void copyPixels(const Image& stored, const PixelMap& map, Image& displayed) {
  uint8_t* out = displayed.pixels.data();
  for (int64_t y = 0; y < stored.height; ++y) {
    const uint8_t* in = stored.row(y);
    int64_t offset = map.origin + y * map.yStep;
    for (int64_t x = 0; x < stored.width; ++x, offset += map.xStep) {
      std::memcpy(out + offset * static_cast<int64_t>(bytes), in + x * bytes, bytes);
    }
  }
}

}  // namespace

bool swapsAxes(int orientation) { return orientation >= 5 && orientation <= 8; }

Image applyOrientation(const Image& stored, int orientation) {
  const bool swap = swapsAxes(orientation);
  Image displayed = makeImage(swap ? stored.height : stored.width,
                              swap ? stored.width : stored.height, stored.layout);
  displayed.palette = stored.palette;
  const PixelMap map = pixelMap(orientation, stored.width, stored.height, displayed.width);
  switch (bytesPerPixel(stored.layout)) {
    case 1:
      copyPixels<1>(stored, map, displayed);
      break;
    case 2:
      copyPixels<2>(stored, map, displayed);
      break;
    case 3:
      copyPixels<3>(stored, map, displayed);
      break;
    case 4:
      copyPixels<4>(stored, map, displayed);
      break;
    case 8:
      copyPixels<8>(stored, map, displayed);
      break;
  }
  return displayed;
}

}  // namespace imgb64::image
