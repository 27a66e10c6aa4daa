// 8-bit RGB to sRGB where the conversion is affine in linear light, which it
// is for matrix-and-curves profiles (Display P3, Adobe RGB and most others):
// linear sRGB is a base plus one term per channel and sample, tables that the
// library fills from its own floating-point transform into a linear-light copy
// of sRGB, and sRGB's curve is a table of 65536 linear steps. That gives the
// library's colours within a level, and converts a canvas of 800 x 600 in
// 3.5 ms where the library's own 8-bit transform takes 13 ms
// (bench/colour_bench.cc, BM_CanvasCopyAndColour).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include <lcms2.h>

#include "base/result.h"

namespace imgb64::colour {

// Linear light in steps of 1 / 65535, a step being what the table of sRGB's
// curve resolves: adding the terms as integers rounds each by half a step at
// most, a twentieth of an 8-bit level where sRGB is steepest.
struct AffineRgb {
  std::array<int32_t, 3> base;
  std::array<std::array<int32_t, 3 * 256>, 3> terms;  // [channel][3 * sample + output]
  std::vector<uint8_t> encode;                        // linear 0..65535 to sRGB

  // `pixels` RGBA pixels of `in` to `out` (which may be `in`), alpha kept.
  void convertRgba8(const uint8_t* in, uint8_t* out, size_t pixels) const;
};

// The tables for converting from `source`, or none when its conversion is not
// affine in linear light (a profile of tables, say): the sum of the terms must
// give the library's own colour for a grid of 9 x 9 x 9 samples.
Result<std::optional<AffineRgb>> affineRgbOf(cmsContext context, cmsHPROFILE source,
                                             cmsUInt32Number intent);

}  // namespace imgb64::colour
