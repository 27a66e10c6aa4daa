// The colour equations on the 16-bit scale 0..65535: how YCbCr and CMYK
// samples become RGB, and colour premultiplied by alpha; and premultiplied
// 8-bit colour made straight and back. The resampler's working values, the
// JPEG encoder's CMYK input and the PNG encoder's straight colour all come
// from here.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace imgb64::image {

// One pixel: R, G, B, A, colour premultiplied by alpha.
using Rgba16 = std::array<uint16_t, 4>;

// An 8-bit sample on the 16-bit scale.
inline uint16_t widenSample(uint8_t v) { return static_cast<uint16_t>(v * 0x101); }

// The JFIF conversion of one YCbCr sample to 16-bit RGB (alpha 65535), in 8.16
// fixed point: each sum is clamped to 0..0xffffff and its top 16 bits kept.
inline Rgba16 ycbcrToRgba16(uint8_t y, uint8_t cb, uint8_t cr) {
  const auto channel = [](int32_t v) {
    return static_cast<uint16_t>(std::clamp(v, 0, 0xffffff) >> 8);
  };
  const int32_t yy = static_cast<int32_t>(y) * 0x10101;
  const int32_t b = static_cast<int32_t>(cb) - 128;
  const int32_t r = static_cast<int32_t>(cr) - 128;
  return {channel(yy + 91881 * r), channel(yy - 22554 * b - 46802 * r), channel(yy + 116130 * b),
          0xffff};
}

// R = (1 - C)(1 - K), likewise G with M and B with Y, in 16-bit integers.
inline Rgba16 cmykToRgba16(uint8_t c, uint8_t m, uint8_t y, uint8_t k) {
  const uint32_t white = 0xffffu - widenSample(k);
  const auto channel = [white](uint8_t ink) {
    return static_cast<uint16_t>((0xffffu - widenSample(ink)) * white / 0xffffu);
  };
  return {channel(c), channel(m), channel(y), 0xffff};
}

// Multiplies 16-bit straight colour by its alpha.
inline Rgba16 premultiply16(uint16_t r, uint16_t g, uint16_t b, uint16_t a) {
  const auto times = [a](uint16_t c) {
    return static_cast<uint16_t>(static_cast<uint32_t>(c) * a / 0xffffu);
  };
  return {times(r), times(g), times(b), a};
}

// Straight colour from 8-bit premultiplied, as the PNG encoder writes it:
// (c * 65535 / a) >> 8, and zero for a fully transparent pixel.
inline uint8_t straight8(uint8_t c, uint8_t a) {
  if (a == 255) return c;
  if (a == 0) return 0;
  return static_cast<uint8_t>(std::min<uint32_t>(c * 65535u / a >> 8, 255));
}

// 8-bit straight colour multiplied by its alpha, rounded, at most the alpha.
inline uint8_t premultiplied8(uint8_t c, uint8_t a) {
  if (a == 255) return c;
  return static_cast<uint8_t>(std::min<uint32_t>((c * uint32_t{a} + 127) / 255, a));
}

}  // namespace imgb64::image
