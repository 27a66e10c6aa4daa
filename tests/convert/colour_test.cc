// Images with embedded colour profiles: converted to sRGB as Little CMS
// converts them, or, for sRGB, damaged and mismatched profiles, left exactly
// as an image without a profile.
#include <gtest/gtest.h>

#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/byte_order.h"
#include "codec/codecs.h"
#include "codec/jpeg/encode/encoder.h"
#include "convert/conversion.h"
#include "image/colour.h"
#include "image/image.h"
#include "resample/resampler.h"
#include "support/allocation_limit.h"
#include "support/base64_decode.h"
#include "support/bytes.h"
#include "support/fixtures.h"
#include "support/png_chunks.h"
#include "support/zlib.h"

namespace imgb64::convert {
namespace {

using Bytes = std::vector<uint8_t>;
using imgb64::testing::fixtureBytes;
using imgb64::testing::withChunksAfterHeader;
using imgb64::testing::zlibCompressed;

using imgb64::testing::decodeBase64;

Bytes colour(const std::string& name) { return fixtureBytes("colour/" + name); }

// A decoded output: straight RGBA, 8 bits, and whether the file is grey; for
// YCbCr also the RGB of the colour equation on the 16-bit scale, which is what
// the conversion of JPEG rows starts from.
struct Pixels {
  int64_t width = 0, height = 0;
  Bytes rgba;
  bool gray = false;
  std::vector<uint16_t> rgb16;
};

Pixels pixelsOf(const image::Image& image) {
  Pixels out{image.width, image.height, {}, image.layout == image::Layout::kGray8, {}};
  for (int64_t y = 0; y < image.height; ++y) {
    const uint8_t* row = image.row(y);
    for (int64_t x = 0; x < image.width; ++x) {
      image::Rgba16 p{};
      switch (image.layout) {
        case image::Layout::kGray8:
          p = {image::widenSample(row[x]), image::widenSample(row[x]), image::widenSample(row[x]),
               0xffff};
          break;
        case image::Layout::kYCbCr:
          p = image::ycbcrToRgba16(row[3 * x], row[3 * x + 1], row[3 * x + 2]);
          out.rgb16.insert(out.rgb16.end(), p.begin(), p.begin() + 3);
          break;
        case image::Layout::kCmyk:
          p = image::cmykToRgba16(row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]);
          break;
        case image::Layout::kPaletted: {
          const image::PaletteEntry& e = image.palette[row[x]];
          p = {image::widenSample(e.r), image::widenSample(e.g), image::widenSample(e.b),
               image::widenSample(e.a)};
          break;
        }
        case image::Layout::kPremulRgba8:  // opaque canvases only
          EXPECT_EQ(row[4 * x + 3], 255);
          [[fallthrough]];
        default:  // kRgba8
          for (size_t c = 0; c < 4; ++c) p[c] = image::widenSample(row[4 * x + c]);
      }
      for (size_t c = 0; c < 4; ++c) out.rgba.push_back(static_cast<uint8_t>(p[c] >> 8));
    }
  }
  return out;
}

Pixels decoded(const Bytes& encoded) {
  const image::Format format = codec::detectFormat(encoded).value();
  base::MemoryBytes bytes(encoded);
  std::unique_ptr<image::RowSource> source = codec::codecFor(format).open(bytes).value();
  return pixelsOf(image::readWholeImage(*source).value());
}

// The raster that the encoder receives for an image without a profile: the
// canvas, or the image as it is when it keeps its size.
Pixels rasterOf(const Bytes& content, int64_t width, int64_t height) {
  const image::Format format = codec::detectFormat(content).value();
  base::MemoryBytes bytes(content);
  std::unique_ptr<image::RowSource> source = codec::codecFor(format).open(bytes).value();
  if (source->info().width == width) return pixelsOf(image::readWholeImage(*source).value());
  return pixelsOf(resample::resampleToCanvas(*source, width, height).value());
}

std::string convertOrDie(const Bytes& content, int64_t width, int64_t quality = 80) {
  base::MemoryBytes bytes(content);
  Result<std::string> base64 = convertToBase64(bytes, {width, 0, quality});
  EXPECT_TRUE(base64) << (base64 ? "" : base64.error().text());
  return base64 ? *base64 : std::string();
}

struct CloseProfile {
  void operator()(void* p) const { cmsCloseProfile(p); }
};
using Profile = std::unique_ptr<void, CloseProfile>;

Profile openProfile(const Bytes& bytes) {
  return Profile(cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size())));
}

cmsUInt32Number intentFor(cmsHPROFILE profile) {
  return cmsIsIntentSupported(profile, INTENT_PERCEPTUAL, LCMS_USED_AS_INPUT)
             ? INTENT_PERCEPTUAL
             : INTENT_RELATIVE_COLORIMETRIC;
}

// Little CMS's own transform of straight RGBA pixels (grey: R) by `profile`
// to sRGB, alpha kept; grey goes to sRGB's RGB, whose R, G, B are then equal.
// With black-point compensation unless told otherwise.
Bytes toSrgb(const Pixels& pixels, const Bytes& profile, bool grayProfile,
             cmsUInt32Number flags = cmsFLAGS_BLACKPOINTCOMPENSATION) {
  const Bytes& rgba = pixels.rgba;
  const bool wide = !pixels.rgb16.empty();
  const Profile source = openProfile(profile);
  const Profile srgb(cmsCreate_sRGBProfile());
  const cmsUInt32Number in =
      grayProfile ? (COLORSPACE_SH(PT_GRAY) | CHANNELS_SH(1) | BYTES_SH(1) | EXTRA_SH(3))
                  : (wide ? TYPE_RGB_16 : TYPE_RGBA_8);
  cmsHTRANSFORM t =
      cmsCreateTransform(source.get(), in, srgb.get(), TYPE_RGBA_8, intentFor(source.get()),
                         flags | (wide ? 0 : cmsFLAGS_COPY_ALPHA));
  EXPECT_NE(t, nullptr);
  Bytes out(rgba.size());
  const void* from = wide ? static_cast<const void*>(pixels.rgb16.data()) : rgba.data();
  cmsDoTransform(t, from, out.data(), static_cast<cmsUInt32Number>(rgba.size() / 4));
  cmsDeleteTransform(t);
  for (size_t i = 3; i < out.size(); i += 4) out[i] = rgba[i];  // the grey transform's too
  return out;
}

struct Difference {
  int largest = 0;
  double mean = 0;  // of the largest difference of each pixel
};

// The differences of colour between two images of the same size, over the
// pixels at least half opaque; alphas must be equal.
Difference differenceOf(const Pixels& a, const Bytes& b) {
  EXPECT_EQ(a.rgba.size(), b.size());
  Difference d;
  size_t counted = 0;
  for (size_t i = 0; i + 3 < std::min(a.rgba.size(), b.size()); i += 4) {
    EXPECT_EQ(a.rgba[i + 3], b[i + 3]) << "alpha of pixel " << i / 4;
    if (a.rgba[i + 3] < 128) continue;
    int pixel = 0;
    for (size_t c = 0; c < 3; ++c) pixel = std::max(pixel, std::abs(a.rgba[i + c] - b[i + c]));
    d.largest = std::max(d.largest, pixel);
    d.mean += pixel;
    ++counted;
  }
  if (counted > 0) d.mean /= static_cast<double>(counted);
  return d;
}

// Straight opaque pixels as a JPEG output gives them back: encoded as the
// tool encodes (quality 100, chroma halved both ways) and decoded.
Bytes asJpegOutput(const Bytes& rgba, int64_t width, int64_t height) {
  image::Image raster = image::makeImage(width, height, image::Layout::kRgba8);
  raster.pixels = rgba;
  return decoded(codec::encodeJpeg(raster, 100).value()).rgba;
}

bool isJpeg(const std::string& name) { return name.ends_with(".jpg"); }

// How the output of an image with a profile is checked against Little CMS.
struct Expectation {
  bool grayProfile;
  int64_t width;  // 20 resizes the 48 x 32 fixtures, 800 keeps their size
  int tolerance;  // the largest difference allowed
  int apart;      // what the untagged pixels differ by at least
};

// The output of `tagged`, the fixture `untagged` with `profile` embedded, is
// Little CMS's transform of what the untagged twin gives today (the canvas or
// the image at its size: the PNG output itself; for JPEG, whose output is
// re-encoded, the raster before encoding), within the tolerance; the untagged
// pixels are much further away.
void expectLittleCmsColours(const Bytes& tagged, const std::string& untagged, const Bytes& profile,
                            const Expectation& e) {
  const int quality = 100;
  const Pixels output = decoded(decodeBase64(convertOrDie(tagged, e.width, quality)));
  const Pixels twin = isJpeg(untagged)
                          ? rasterOf(colour(untagged), output.width, output.height)
                          : decoded(decodeBase64(convertOrDie(colour(untagged), e.width, quality)));
  ASSERT_EQ(output.width, twin.width);
  ASSERT_EQ(output.height, twin.height);
  if (!isJpeg(untagged)) {
    EXPECT_EQ(output.gray, twin.gray);
  }
  Bytes expected = toSrgb(twin, profile, e.grayProfile);
  Pixels before = twin;
  if (isJpeg(untagged) && !output.gray) {
    expected = asJpegOutput(expected, output.width, output.height);
    before.rgba = asJpegOutput(before.rgba, output.width, output.height);
  }
  EXPECT_LE(differenceOf(output, expected).largest, e.tolerance);
  EXPECT_GE(differenceOf(before, expected).largest, e.apart);
}

struct ConvertedCase {
  const char* name;
  const char* tagged;    // the fixture with the profile
  const char* untagged;  // the same pixels without a profile
  const char* profile;
  Expectation expectation;
};

class Converted : public ::testing::TestWithParam<ConvertedCase> {};

TEST_P(Converted, MatchesLittleCmsOnTheSameCanvas) {
  const ConvertedCase& c = GetParam();
  expectLittleCmsColours(colour(c.tagged), c.untagged, colour(c.profile), c.expectation);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Converted,
    ::testing::Values(
        ConvertedCase{"p3_png_canvas", "rgb-p3.png", "rgb.png", "display-p3.icc", false, 20, 1, 20},
        ConvertedCase{"p3_png_rows", "rgb-p3.png", "rgb.png", "display-p3.icc", false, 800, 1, 20},
        ConvertedCase{"adobe_png_canvas", "rgb-adobe.png", "rgb.png", "adobe-rgb.icc", false, 20, 1,
                      20},
        ConvertedCase{"adobe_png_rows", "rgb-adobe.png", "rgb.png", "adobe-rgb.icc", false, 800, 1,
                      20},
        ConvertedCase{"p3_alpha_canvas", "rgba-p3.png", "rgba.png", "display-p3.icc", false, 20, 2,
                      20},
        ConvertedCase{"p3_alpha_rows", "rgba-p3.png", "rgba.png", "display-p3.icc", false, 800, 1,
                      20},
        ConvertedCase{"p3_palette", "palette-p3.png", "palette.png", "display-p3.icc", false, 800,
                      1, 20},
        ConvertedCase{"gray18_png_canvas", "gray-gray18.png", "gray.png", "gray-18.icc", true, 20,
                      1, 10},
        ConvertedCase{"gray18_png_rows", "gray-gray18.png", "gray.png", "gray-18.icc", true, 800, 1,
                      10},
        ConvertedCase{"p3_jpeg_canvas", "rgb-p3.jpg", "rgb.jpg", "display-p3.icc", false, 20, 2,
                      20},
        ConvertedCase{"p3_jpeg_rows", "rgb-p3.jpg", "rgb.jpg", "display-p3.icc", false, 800, 2, 20},
        ConvertedCase{"adobe_jpeg_rows", "rgb-adobe.jpg", "rgb.jpg", "adobe-rgb.icc", false, 800, 2,
                      20},
        ConvertedCase{"gray18_jpeg_rows", "gray-gray18.jpg", "gray.jpg", "gray-18.icc", true, 800,
                      1, 10},
        ConvertedCase{"gray18_jpeg_canvas", "gray-gray18.jpg", "gray.jpg", "gray-18.icc", true, 20,
                      1, 10}),
    [](const ::testing::TestParamInfo<ConvertedCase>& info) {
      return std::string(info.param.name);
    });

// The content with the name of its ICC chunks spoilt, so that the profile is
// not found: the same file as if it had none.
Bytes withoutProfile(Bytes content) {
  const std::string name("ICC_PROFILE", 12);
  for (auto at = std::search(content.begin(), content.end(), name.begin(), name.end());
       at != content.end(); at = std::search(at, content.end(), name.begin(), name.end())) {
    at[10] = 'X';
  }
  return content;
}

// A CMYK or YCCK JPEG with a CMYK profile goes through the profile, before
// resampling: the output matches what Pillow's ImageCms makes of the file
// (Adobe's inverted inks read by Pillow itself), resampled, while the CMYK
// formula, which the same file without a profile still gets, is far from it.
TEST(CmykProfile, ReplacesTheFormulaBeforeResampling) {
  for (const std::string name : {"cmyk-cmyk", "ycck-cmyk"}) {
    const Bytes content = colour(name + ".jpg");
    const Pixels reference = decoded(colour(name + ".expected.png"));
    for (const int64_t width : {int64_t{800}, int64_t{20}}) {
      SCOPED_TRACE(name + " at width " + std::to_string(width));
      const Pixels tagged = decoded(decodeBase64(convertOrDie(content, width, 100)));
      const Pixels formula =
          decoded(decodeBase64(convertOrDie(withoutProfile(content), width, 100)));
      Bytes expected = reference.rgba;
      if (width != reference.width) {
        image::ImageInfo info;
        info.width = reference.width;
        info.height = reference.height;
        info.layout = image::Layout::kRgba8;
        info.opaque = true;
        image::Image raster = image::makeImage(info.width, info.height, info.layout);
        raster.pixels = reference.rgba;
        image::RasterRowSource rows(std::move(raster), info);
        expected =
            pixelsOf(resample::resampleToCanvas(rows, tagged.width, tagged.height).value()).rgba;
      }
      expected = asJpegOutput(expected, tagged.width, tagged.height);
      EXPECT_LE(differenceOf(tagged, expected).largest, 2);
      EXPECT_GE(differenceOf(formula, expected).largest, 20);
    }
  }
}

// ---- Profiles that change nothing ----

// The profile cut into `count` ICC chunks for APP2 segments, numbered 1..count.
std::vector<Bytes> iccChunks(const Bytes& profile, size_t count) {
  std::vector<Bytes> chunks;
  const size_t size = (profile.size() + count - 1) / count;
  for (size_t i = 0; i < count; ++i) {
    Bytes chunk = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
    chunk.push_back(static_cast<uint8_t>(i + 1));
    chunk.push_back(static_cast<uint8_t>(count));
    const size_t begin = std::min(profile.size(), i * size);
    const size_t end = std::min(profile.size(), begin + size);
    chunk.insert(chunk.end(), profile.begin() + begin, profile.begin() + end);
    chunks.push_back(chunk);
  }
  return chunks;
}

// The JPEG with APP2 segments of these payloads right after its SOI marker.
Bytes withApp2(const Bytes& jpeg, const std::vector<Bytes>& payloads) {
  Bytes out(jpeg.begin(), jpeg.begin() + 2);
  for (const Bytes& payload : payloads) {
    const size_t length = payload.size() + 2;
    out.insert(out.end(), {0xFF, 0xE2});
    appendBigEndian16(out, static_cast<uint16_t>(length));
    out.insert(out.end(), payload.begin(), payload.end());
  }
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

// An iCCP chunk of a profile name and these bytes as its compressed profile;
// `damage` flips a bit of its checksum.
Bytes iccpChunk(const Bytes& compressed, bool damage = false) {
  Bytes chunk = testing::pngChunk("iCCP", testing::concat({{'I', 'C', 'C', 0, 0}, compressed}));
  if (damage) chunk.back() ^= 1;
  return chunk;
}

Bytes firstHalf(const Bytes& b) { return Bytes(b.begin(), b.begin() + b.size() / 2); }

// Display P3 grown past the 4 MiB limit, its header's size saying so: a valid
// profile but for its size.
Bytes oversizedP3() {
  Bytes profile = colour("display-p3.icc");
  const size_t size = image::kMaxIccProfileBytes + 1;
  profile.resize(size, 0);
  putBigEndian32(static_cast<uint32_t>(size), profile.data());
  return profile;
}

std::vector<Bytes> chunksInOrder(const std::vector<Bytes>& chunks,
                                 std::initializer_list<int> order) {
  std::vector<Bytes> out;
  for (int i : order) out.push_back(chunks[static_cast<size_t>(i)]);
  return out;
}

struct UnchangedCase {
  const char* name;
  Bytes content;
  const char* twin;  // the fixture without a profile
};

std::vector<UnchangedCase> unchangedCases() {
  const Bytes p3 = colour("display-p3.icc");
  const std::vector<Bytes> p3Chunks = iccChunks(p3, 3);
  std::vector<Bytes> miscounted = p3Chunks;
  miscounted[2][13] = 4;
  const Bytes rgbJpeg = colour("rgb.jpg");
  const Bytes rgbPng = colour("rgb.png");
  const Bytes p3Zlib = zlibCompressed(p3);
  Bytes damagedZlib = p3Zlib;
  damagedZlib[damagedZlib.size() / 2] ^= 0xff;
  return {
      {"srgb_lcms_jpeg", colour("rgb-srgb-lcms.jpg"), "rgb.jpg"},
      {"srgb_iec61966_jpeg", colour("rgb-srgb-free.jpg"), "rgb.jpg"},
      {"srgb_lcms_png", colour("rgb-srgb-lcms.png"), "rgb.png"},
      {"srgb_iec61966_png", colour("rgb-srgb-free.png"), "rgb.png"},
      {"chunk_missing", withApp2(rgbJpeg, chunksInOrder(p3Chunks, {0, 2})), "rgb.jpg"},
      {"chunk_repeated", withApp2(rgbJpeg, chunksInOrder(p3Chunks, {0, 1, 1, 2})), "rgb.jpg"},
      {"chunks_out_of_order", withApp2(rgbJpeg, chunksInOrder(p3Chunks, {1, 0, 2})), "rgb.jpg"},
      {"chunk_counts_disagree", withApp2(rgbJpeg, miscounted), "rgb.jpg"},
      {"jpeg_profile_truncated", withApp2(rgbJpeg, iccChunks(firstHalf(p3), 1)), "rgb.jpg"},
      {"jpeg_profile_oversized", withApp2(rgbJpeg, iccChunks(oversizedP3(), 65)), "rgb.jpg"},
      {"gray_profile_on_rgb_jpeg", withApp2(rgbJpeg, iccChunks(colour("gray-18.icc"), 1)),
       "rgb.jpg"},
      {"cmyk_profile_on_rgb_jpeg", withApp2(rgbJpeg, iccChunks(colour("cmyk.icc"), 3)), "rgb.jpg"},
      {"rgb_profile_on_gray_jpeg", withApp2(colour("gray.jpg"), p3Chunks), "gray.jpg"},
      {"rgb_profile_on_cmyk_jpeg", withApp2(colour("cmyk.jpg"), p3Chunks), "cmyk.jpg"},
      {"iccp_bad_zlib", withChunksAfterHeader(rgbPng, {iccpChunk(damagedZlib)}), "rgb.png"},
      {"iccp_zlib_cut_short", withChunksAfterHeader(rgbPng, {iccpChunk(firstHalf(p3Zlib))}),
       "rgb.png"},
      {"iccp_bad_checksum", withChunksAfterHeader(rgbPng, {iccpChunk(p3Zlib, true)}), "rgb.png"},
      {"iccp_twice", withChunksAfterHeader(rgbPng, {iccpChunk(p3Zlib), iccpChunk(p3Zlib)}),
       "rgb.png"},
      {"png_profile_truncated",
       withChunksAfterHeader(rgbPng, {iccpChunk(zlibCompressed(firstHalf(p3)))}), "rgb.png"},
      {"png_profile_oversized",
       withChunksAfterHeader(rgbPng, {iccpChunk(zlibCompressed(oversizedP3()))}), "rgb.png"},
      {"gray_profile_on_rgb_png",
       withChunksAfterHeader(rgbPng, {iccpChunk(zlibCompressed(colour("gray-18.icc")))}),
       "rgb.png"},
      {"rgb_profile_on_gray_png", withChunksAfterHeader(colour("gray.png"), {iccpChunk(p3Zlib)}),
       "gray.png"},
  };
}

// An sRGB profile, and a profile that is damaged, does not fit the image or is
// too large, give the bytes of the same image without a profile, whether the
// image is resized (20) or keeps its size (800).
TEST(Unchanged, ProfilesThatAreSrgbDamagedOrMismatchedGiveTheBytesOfNone) {
  for (const UnchangedCase& c : unchangedCases()) {
    for (const int64_t width : {int64_t{20}, int64_t{800}}) {
      SCOPED_TRACE(std::string(c.name) + " at width " + std::to_string(width));
      EXPECT_EQ(convertOrDie(c.content, width), convertOrDie(colour(c.twin), width));
    }
  }
}

// The cases above would convert if their profiles were whole: the same
// profiles, well formed, change the output.
TEST(Unchanged, TheSameProfilesWellFormedConvert) {
  const Bytes p3 = colour("display-p3.icc");
  Bytes oversizedButFitting = oversizedP3();
  oversizedButFitting.resize(image::kMaxIccProfileBytes);
  putBigEndian32(static_cast<uint32_t>(image::kMaxIccProfileBytes), oversizedButFitting.data());
  const struct {
    const char* name;
    Bytes content;
    const char* twin;
  } cases[] = {
      {"chunks", withApp2(colour("rgb.jpg"), iccChunks(p3, 3)), "rgb.jpg"},
      {"at_the_limit", withApp2(colour("rgb.jpg"), iccChunks(oversizedButFitting, 65)), "rgb.jpg"},
      {"iccp", withChunksAfterHeader(colour("rgb.png"), {iccpChunk(zlibCompressed(p3))}),
       "rgb.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(convertOrDie(c.content, 20), convertOrDie(colour(c.twin), 20));
  }
}

// ---- Profiles made by Little CMS, through the tool's own path ----

// The fixture with the profile embedded: an iCCP chunk or an APP2 segment.
Bytes withProfile(const std::string& twin, const Bytes& profile) {
  if (isJpeg(twin)) return withApp2(colour(twin), iccChunks(profile, 1));
  return withChunksAfterHeader(colour(twin), {iccpChunk(zlibCompressed(profile))});
}

Bytes savedProfile(cmsHPROFILE profile) {
  cmsUInt32Number size = 0;
  EXPECT_TRUE(cmsSaveProfileToMem(profile, nullptr, &size));
  Bytes bytes(size);
  EXPECT_TRUE(cmsSaveProfileToMem(profile, bytes.data(), &size));
  cmsCloseProfile(profile);
  return bytes;
}

// A matrix-and-curves profile of a gamut inside sRGB's, sRGB's primaries
// drawn 15% towards its white (D65), and gamma 2.2: its colours need no
// clipping, so that Little CMS's own 8-bit tables of a profile built on it
// are within a level of its exact transform.
cmsHPROFILE narrowRgb() {
  const cmsCIExyY d65{0.3127, 0.3290, 1.0};
  const auto inward = [&](double x, double y) {
    return cmsCIExyY{x + 0.15 * (d65.x - x), y + 0.15 * (d65.y - y), 1.0};
  };
  const cmsCIExyYTRIPLE primaries{inward(0.64, 0.33), inward(0.30, 0.60), inward(0.15, 0.06)};
  cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
  cmsToneCurve* curves[3] = {gamma, gamma, gamma};
  cmsHPROFILE profile = cmsCreateRGBProfile(&d65, &primaries, curves);
  cmsFreeToneCurve(gamma);
  return profile;
}

// narrowRgb's columns of XYZ (D50) as the library's pipelines carry XYZ:
// divided by the largest number its 16-bit encoding holds, 1 + 32767/32768.
std::array<cmsCIEXYZ, 3> narrowColorants() {
  const Profile narrow(narrowRgb());
  std::array<cmsCIEXYZ, 3> columns{};
  const cmsTagSignature tags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag,
                                   cmsSigBlueColorantTag};
  for (size_t c = 0; c < 3; ++c) {
    columns[c] = *static_cast<const cmsCIEXYZ*>(cmsReadTag(narrow.get(), tags[c]));
    for (double* v : {&columns[c].X, &columns[c].Y, &columns[c].Z}) *v /= 1 + 32767.0 / 32768;
  }
  return columns;
}

// A stage of the same curve on each of the three channels.
cmsStage* curvesOf(cmsToneCurve* curve) {
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsStage* stage = cmsStageAllocToneCurves(nullptr, 3, curves);
  cmsFreeToneCurve(curve);
  return stage;
}

// narrowRgb with its black raised to 4% of its white, as A2B1 alone (device
// to XYZ: gamma 2.2, then the matrix and an offset), so that the profile
// offers relative colorimetric and no perceptual intent.
Bytes raisedBlack() {
  constexpr double kBlack = 0.04;
  const std::array<cmsCIEXYZ, 3> columns = narrowColorants();
  double matrix[9];
  double offset[3];
  for (size_t c = 0; c < 3; ++c) {
    const cmsCIEXYZ& xyz = columns[c];
    matrix[c] = (1 - kBlack) * xyz.X;
    matrix[3 + c] = (1 - kBlack) * xyz.Y;
    matrix[6 + c] = (1 - kBlack) * xyz.Z;
  }
  offset[0] = kBlack * (columns[0].X + columns[1].X + columns[2].X);
  offset[1] = kBlack * (columns[0].Y + columns[1].Y + columns[2].Y);
  offset[2] = kBlack * (columns[0].Z + columns[1].Z + columns[2].Z);
  cmsPipeline* lut = cmsPipelineAlloc(nullptr, 3, 3);
  cmsPipelineInsertStage(lut, cmsAT_END, curvesOf(cmsBuildGamma(nullptr, 2.2)));
  cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocMatrix(nullptr, 3, 3, matrix, offset));
  cmsPipelineInsertStage(lut, cmsAT_END, curvesOf(cmsBuildGamma(nullptr, 1.0)));
  cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
  cmsSetProfileVersion(profile, 4.3);  // whose A2B tags hold a matrix's offset
  cmsSetDeviceClass(profile, cmsSigDisplayClass);
  cmsSetColorSpace(profile, cmsSigRgbData);
  cmsSetPCS(profile, cmsSigXYZData);
  EXPECT_TRUE(cmsWriteTag(profile, cmsSigAToB1Tag, lut));
  cmsPipelineFree(lut);
  return savedProfile(profile);
}

// XYZ of an RGB sample whose channels bleed into one another, which no
// matrix and curves can give: red counts for half where green is 0, ...
int crosstalk(const cmsUInt16Number in[], cmsUInt16Number out[], void* columns) {
  double v[3];
  for (size_t c = 0; c < 3; ++c) v[c] = std::pow(in[c] / 65535.0, 2.2);
  const double mixed[3] = {v[0] * (0.5 + 0.5 * v[1]), v[1] * (0.5 + 0.5 * v[2]),
                           v[2] * (0.5 + 0.5 * v[0])};
  const auto* xyz = static_cast<const std::array<cmsCIEXYZ, 3>*>(columns);
  for (size_t k = 0; k < 3; ++k) {
    double sum = 0;
    for (size_t c = 0; c < 3; ++c) {
      const cmsCIEXYZ& column = (*xyz)[c];
      sum += mixed[c] * (k == 0 ? column.X : k == 1 ? column.Y : column.Z);
    }
    out[k] = static_cast<cmsUInt16Number>(std::lround(std::clamp(sum, 0.0, 1.0) * 65535));
  }
  return 1;
}

// An RGB profile whose A2B0 is a table of 9 x 9 x 9 points of crosstalk, on
// narrowRgb's colorants and curves (the tags of a matrix-and-curves profile,
// which the table overrides) or alone.
Bytes tableProfile(bool withMatrixTags) {
  std::array<cmsCIEXYZ, 3> columns = narrowColorants();
  cmsStage* table = cmsStageAllocCLut16bit(nullptr, 9, 3, 3, nullptr);
  EXPECT_TRUE(cmsStageSampleCLut16bit(table, crosstalk, &columns, 0));
  cmsPipeline* lut = cmsPipelineAlloc(nullptr, 3, 3);
  cmsPipelineInsertStage(lut, cmsAT_END, curvesOf(cmsBuildGamma(nullptr, 1.0)));
  cmsPipelineInsertStage(lut, cmsAT_END, table);
  cmsPipelineInsertStage(lut, cmsAT_END, curvesOf(cmsBuildGamma(nullptr, 1.0)));
  cmsHPROFILE profile = withMatrixTags ? narrowRgb() : cmsCreateProfilePlaceholder(nullptr);
  cmsSetProfileVersion(profile, 4.3);
  cmsSetDeviceClass(profile, cmsSigDisplayClass);
  cmsSetColorSpace(profile, cmsSigRgbData);
  cmsSetPCS(profile, cmsSigXYZData);
  EXPECT_TRUE(cmsWriteTag(profile, cmsSigAToB0Tag, lut));
  cmsPipelineFree(lut);
  EXPECT_EQ(cmsIsMatrixShaper(profile), withMatrixTags);
  return savedProfile(profile);
}

struct MadeCase {
  const char* name;
  const char* twin;  // the fixture that the profile is embedded in
  int64_t width;
  int tolerance;
};

const MadeCase kMadeCases[] = {
    {"png_rows", "rgb.png", 800, 1},   // 8-bit RGBA rows
    {"png_canvas", "rgb.png", 20, 1},  // the canvas
    {"jpeg_rows", "rgb.jpg", 800, 2},  // 16-bit RGB from YCbCr
};

// Black-point compensation: the profile's black, raised, is sRGB's black, as
// in Little CMS's transform made with cmsFLAGS_BLACKPOINTCOMPENSATION at the
// relative colorimetric intent, the only one the profile has; without it the
// colours are far away.
TEST(MadeProfile, ARaisedBlackIsCompensated) {
  const Bytes profile = raisedBlack();
  ASSERT_EQ(intentFor(openProfile(profile).get()), INTENT_RELATIVE_COLORIMETRIC);
  const Pixels rgb = decoded(colour("rgb.png"));
  Pixels compensated = rgb;
  compensated.rgba = toSrgb(rgb, profile, false);
  EXPECT_GE(differenceOf(compensated, toSrgb(rgb, profile, false, 0)).largest, 20);
  for (const MadeCase& c : kMadeCases) {
    SCOPED_TRACE(c.name);
    expectLittleCmsColours(withProfile(c.twin, profile), c.twin, profile,
                           {false, c.width, c.tolerance, 20});
  }
}

// A profile of tables is converted as Little CMS converts it, not by the
// integer tables of matrix-and-curves profiles, which would miss the
// crosstalk, whether or not it has the tags of one.
TEST(MadeProfile, ATableProfileIsConvertedByTheLibrary) {
  for (const bool withMatrixTags : {false, true}) {
    const Bytes profile = tableProfile(withMatrixTags);
    for (const MadeCase& c : kMadeCases) {
      SCOPED_TRACE(std::string(c.name) + (withMatrixTags ? " with matrix tags" : ""));
      expectLittleCmsColours(withProfile(c.twin, profile), c.twin, profile,
                             {false, c.width, c.tolerance, 20});
    }
  }
}

// The JPEG with the second of its profile's creation time changed, which
// Little CMS ignores: a profile whose transform the cache of the process holds
// from no earlier test.
Bytes withProfileMadeLater(Bytes jpeg) {
  constexpr size_t kProfileStart = 14;  // after the chunk's name and numbers
  constexpr size_t kSecond = 35;        // the low byte of the header's seconds
  const std::string name("ICC_PROFILE", 12);
  const auto chunk = std::search(jpeg.begin(), jpeg.end(), name.begin(), name.end());
  EXPECT_NE(chunk, jpeg.end());
  chunk[kProfileStart + kSecond] ^= 1;
  return jpeg;
}

// Memory that the colour library cannot have fails the image, as any other.
TEST(ColourMemory, AFailedAllocationIsTheImagesError) {
  const Bytes content = withProfileMadeLater(colour("cmyk-cmyk.jpg"));
  Result<std::string> base64 = Error("not run");
  {
    // The profile (183 KiB) is read; the transform's table of CMYK (about
    // 490 KiB) cannot be had.
    const imgb64::testing::LargeAllocationsFail fail(300'000);
    base::MemoryBytes bytes(content);
    base64 = convertToBase64(bytes, {800, 0, 80});
  }
  ASSERT_FALSE(base64);
  EXPECT_EQ(base64.error().text(), "error al decodificar imagen: out of memory");
}

}  // namespace
}  // namespace imgb64::convert
