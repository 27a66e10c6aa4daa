// Colour profiles for the colour benchmarks, made with Little CMS as the
// fixtures' make_profiles.c makes them, and their embedding into a JPEG's
// bytes as APP2 chunks right after SOI, the file's own data unchanged.
#pragma once

#include <lcms2.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace imgb64::bench {

inline std::vector<uint8_t> savedProfile(cmsHPROFILE profile) {
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::vector<uint8_t> bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  return bytes;
}

inline std::vector<uint8_t> rgbProfile(const cmsCIExyYTRIPLE& primaries, cmsToneCurve* curve) {
  const cmsCIExyY d65{0.3127, 0.3290, 1.0};
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE profile = cmsCreateRGBProfile(&d65, &primaries, curves);
  cmsFreeToneCurve(curve);
  return savedProfile(profile);
}

// P3 primaries, D65, the sRGB tone curve.
inline std::vector<uint8_t> displayP3Profile() {
  const cmsFloat64Number srgb[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
  return rgbProfile({{0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}},
                    cmsBuildParametricToneCurve(nullptr, 4, srgb));
}

// Adobe RGB (1998): its primaries, D65, gamma 563/256.
inline std::vector<uint8_t> adobeRgbProfile() {
  return rgbProfile({{0.640, 0.330, 1.0}, {0.210, 0.710, 1.0}, {0.150, 0.060, 1.0}},
                    cmsBuildGamma(nullptr, 563.0 / 256.0));
}

inline std::vector<uint8_t> srgbProfile() { return savedProfile(cmsCreate_sRGBProfile()); }

// The JPEG with the profile in APP2 chunks of at most 65,519 bytes after SOI.
inline std::vector<uint8_t> withProfile(const std::vector<uint8_t>& jpeg,
                                        const std::vector<uint8_t>& profile) {
  constexpr size_t kChunk = 65519;
  const size_t count = (profile.size() + kChunk - 1) / kChunk;
  std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
  for (size_t i = 0; i < count; ++i) {
    const size_t begin = i * kChunk;
    const size_t end = std::min(profile.size(), begin + kChunk);
    const size_t length = 2 + 14 + (end - begin);
    out.insert(out.end(), {0xFF, 0xE2, static_cast<uint8_t>(length >> 8),
                           static_cast<uint8_t>(length)});
    const std::string name("ICC_PROFILE", 12);
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(static_cast<uint8_t>(i + 1));
    out.push_back(static_cast<uint8_t>(count));
    out.insert(out.end(), profile.begin() + static_cast<ptrdiff_t>(begin),
               profile.begin() + static_cast<ptrdiff_t>(end));
  }
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

}  // namespace imgb64::bench
