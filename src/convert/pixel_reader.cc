#include "convert/pixel_reader.h"

#include <algorithm>
#include <cstring>

namespace imgb64::convert {
namespace {

constexpr uint16_t kFull = 0xffff;

uint16_t load16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

Rgba16 premultiply8(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  return premultiply16(widenSample(r), widenSample(g), widenSample(b), widenSample(a));
}

void readGray8(const uint8_t* row, int64_t width, Rgba16* out) {
  for (int64_t x = 0; x < width; ++x) {
    const uint16_t v = widenSample(row[x]);
    out[x] = {v, v, v, kFull};
  }
}

void readGray16(const uint8_t* row, int64_t width, Rgba16* out) {
  for (int64_t x = 0; x < width; ++x) {
    const uint16_t v = load16(row + 2 * x);
    out[x] = {v, v, v, kFull};
  }
}

void readYCbCr(const uint8_t* row, int64_t width, Rgba16* out) {
  for (int64_t x = 0; x < width; ++x) {
    const uint8_t* p = row + 3 * x;
    out[x] = ycbcrToRgba16(p[0], p[1], p[2]);
  }
}

void readCmyk(const uint8_t* row, int64_t width, Rgba16* out) {
  for (int64_t x = 0; x < width; ++x) {
    const uint8_t* p = row + 4 * x;
    out[x] = cmykToRgba16(p[0], p[1], p[2], p[3]);
  }
}

void readRgba8(const uint8_t* row, int64_t width, Rgba16* out) {
  for (int64_t x = 0; x < width; ++x) {
    const uint8_t* p = row + 4 * x;
    out[x] = premultiply8(p[0], p[1], p[2], p[3]);
  }
}

void readRgba16(const uint8_t* row, int64_t width, Rgba16* out) {
  for (int64_t x = 0; x < width; ++x) {
    const uint8_t* p = row + 8 * x;
    out[x] = premultiply16(load16(p), load16(p + 2), load16(p + 4), load16(p + 6));
  }
}

void readPremulRgba8(const uint8_t* row, int64_t width, Rgba16* out) {
  for (int64_t x = 0; x < width; ++x) {
    const uint8_t* p = row + 4 * x;
    out[x] = {widenSample(p[0]), widenSample(p[1]), widenSample(p[2]), widenSample(p[3])};
  }
}

bool allOpaque(const Rgba16* pixels, int64_t width) {
  return std::all_of(pixels, pixels + width, [](const Rgba16& p) { return p[3] == kFull; });
}

}  // namespace

PixelReader::PixelReader(Layout layout, const std::vector<PaletteEntry>& palette)
    : layout_(layout) {
  const size_t entries = std::min(palette.size(), palette_.size());
  for (size_t i = 0; i < entries; ++i) {
    const PaletteEntry& e = palette[i];
    palette_[i] = premultiply8(e.r, e.g, e.b, e.a);
  }
}

bool PixelReader::alwaysOpaque() const {
  switch (layout_) {
    case Layout::kGray8:
    case Layout::kGray16:
    case Layout::kYCbCr:
    case Layout::kCmyk:
      return true;
    case Layout::kRgba8:
    case Layout::kRgba16:
    case Layout::kPaletted:
    case Layout::kPremulRgba8:
      return false;
  }
  return false;
}

bool PixelReader::readRow(const uint8_t* row, int64_t width, Rgba16* out) const {
  switch (layout_) {
    case Layout::kGray8:
      readGray8(row, width, out);
      break;
    case Layout::kGray16:
      readGray16(row, width, out);
      break;
    case Layout::kYCbCr:
      readYCbCr(row, width, out);
      break;
    case Layout::kCmyk:
      readCmyk(row, width, out);
      break;
    case Layout::kRgba8:
      readRgba8(row, width, out);
      break;
    case Layout::kRgba16:
      readRgba16(row, width, out);
      break;
    case Layout::kPaletted:
      for (int64_t x = 0; x < width; ++x) out[x] = palette_[row[x]];
      break;
    case Layout::kPremulRgba8:
      readPremulRgba8(row, width, out);
      break;
  }
  return alwaysOpaque() || allOpaque(out, width);
}

}  // namespace imgb64::convert
