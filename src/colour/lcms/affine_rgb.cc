/*
 * Converts 8-bit RGBA pixels to sRGB with integer sums and one table lookup per colour channel.
 * affineRgbOf runs black and each sample of each single channel through a floating-point transform
 * into linear-light sRGB, keeps the differences from black as terms, and gives none unless the
 * sums match the transform on mixed colours. convertRgba8 then adds the base and three terms for
 * each output and encodes the sum. The terms, the clamp and the encoding table share steps of 1 /
 * 65535, so they must change together.
 */
#include "colour/lcms/affine_rgb.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "colour/lcms/lcms_context.h"
#include "colour/lcms/lcms_handles.h"
#include "colour/lcms/srgb_profiles.h"

namespace imgb64::colour {

void AffineRgb::convertRgba8(const uint8_t* in, uint8_t* out, size_t pixels) const {
  const uint8_t* const table = encode.data();
  const auto encoded = [table](int32_t linear) {
    // Saturated colours of a wider gamut give sums below 0 or above 65535, which would index
    // outside the table.
    return table[std::clamp<int32_t>(linear, 0, 65535)];
  };
  for (size_t x = 0; x < pixels; ++x) {
    const int32_t* r = &terms[0][3 * size_t{in[4 * x]}];
    const int32_t* g = &terms[1][3 * size_t{in[4 * x + 1]}];
    const int32_t* b = &terms[2][3 * size_t{in[4 * x + 2]}];
    const int32_t lr = base[0] + r[0] + g[0] + b[0];
    const int32_t lg = base[1] + r[1] + g[1] + b[1];
    const int32_t lb = base[2] + r[2] + g[2] + b[2];
    // The three sums are complete before the first write, since `out` may be `in`.
    out[4 * x] = encoded(lr);
    out[4 * x + 1] = encoded(lg);
    out[4 * x + 2] = encoded(lb);
    out[4 * x + 3] = in[4 * x + 3];
  }
}

Result<std::optional<AffineRgb>> affineRgbOf(cmsContext context, cmsHPROFILE source,
                                             cmsUInt32Number intent) {
  using None = std::optional<AffineRgb>;
  const ToneCurve curve = srgbCurve(context);
  if (!curve) return outOfMemory();
  // sRGB's curve takes samples to linear light; the table goes back.
  const ToneCurve encoding(cmsReverseToneCurve(curve.get()));
  if (!encoding) return outOfMemory();
  const Profile linearSrgb = linearSrgbProfile(context);
  if (!linearSrgb) return outOfMemory();
  const LibraryTransform toLinear(cmsCreateTransformTHR(context, source, TYPE_RGB_FLT,
                                                        linearSrgb.get(), TYPE_RGB_FLT, intent,
                                                        kTransformFlags | cmsFLAGS_NOOPTIMIZE));
  if (!toLinear) {
    // Without a failed allocation, the library just cannot make this transform; that is no error,
    // only no tables.
    if (allocationFailed()) return outOfMemory();
    return None();
  }
  const auto convert = [&](float r, float g, float b) {
    const float in[3] = {r, g, b};
    std::array<float, 3> out{};
    cmsDoTransform(toLinear.get(), in, out.data(), 1);
    return out;
  };
  // Terms far outside 0..1 (a broken profile) could overflow the sums.
  const auto steps = [](float v) {
    // Four values of at most 4 * 65535 = 262140 add up to 1048560, well within int32_t.
    return static_cast<int32_t>(std::lround(std::clamp(v, -4.0f, 4.0f) * 65535.0f));
  };
  const std::array<float, 3> base = convert(0, 0, 0);
  std::array<std::array<float, 3 * 256>, 3> terms;
  for (size_t c = 0; c < 3; ++c) {
    for (size_t v = 0; v < 256; ++v) {
      float in[3] = {0, 0, 0};
      in[c] = static_cast<float>(v / 255.0);
      const std::array<float, 3> out = convert(in[0], in[1], in[2]);
      // Black need not map to zero. Taking it off each term leaves it in the sum once, through the
      // base, instead of four times.
      for (size_t k = 0; k < 3; ++k) terms[c][3 * v + k] = out[k] - base[k];
    }
  }
  for (size_t r = 0; r < 256; r += 32) {
    for (size_t g = 0; g < 256; g += 32) {
      for (size_t b = 0; b < 256; b += 32) {
        const std::array<float, 3> out = convert(r / 255.0f, g / 255.0f, b / 255.0f);
        for (size_t k = 0; k < 3; ++k) {
          const float sum =
              base[k] + terms[0][3 * r + k] + terms[1][3 * g + k] + terms[2][3 * b + k];
          // Written as a negated "less than" so that a NaN also rejects the profile. The tolerance
          // is about 6.5 steps of 1 / 65535.
          if (!(std::fabs(sum - out[k]) < 1e-4f)) return None();
        }
      }
    }
  }
  AffineRgb affine;
  for (size_t k = 0; k < 3; ++k) affine.base[k] = steps(base[k]);
  for (size_t c = 0; c < 3; ++c) {
    for (size_t i = 0; i < 3 * 256; ++i) affine.terms[c][i] = steps(terms[c][i]);
  }
  affine.encode.resize(65536);
  for (size_t i = 0; i < affine.encode.size(); ++i) {
    const float value = cmsEvalToneCurveFloat(encoding.get(), static_cast<float>(i / 65535.0));
    // The clamp keeps the cast within 0..255, and adding 0.5 rounds to the nearest level: 1.0
    // gives 255.5, stored as 255.
    affine.encode[i] = static_cast<uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
  }
  return std::optional<AffineRgb>(std::move(affine));
}

}  // namespace imgb64::colour
