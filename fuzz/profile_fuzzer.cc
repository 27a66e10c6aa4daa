// The readers of embedded colour profiles and what the colour library makes
// of their result. The first byte chooses: even, the JPEG chunk reassembler,
// the rest being APP2 payloads each behind a 16-bit big-endian length; odd,
// the PNG chunk walk and iCCP reader over the rest as a PNG stream after the
// signature. The profile found is then prepared for a colour model and layout
// (from the first byte) and, when it converts, run over a few rows and a small
// canvas.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <span>
#include <vector>

#include "base/byte_source.h"
#include "codec/jpeg/structure/icc_chunks.h"
#include "codec/png/chunks/chunks.h"
#include "codec/png/chunks/iccp.h"
#include "colour/to_srgb.h"
#include "image/image.h"

namespace {

namespace codec = imgb64::codec;
namespace colour = imgb64::colour;
namespace image = imgb64::image;

void require(bool condition) {
  if (!condition) std::abort();
}

std::vector<uint8_t> fromJpegPayloads(std::span<const uint8_t> data) {
  std::vector<std::span<const uint8_t>> payloads;
  size_t pos = 0;
  while (pos + 2 <= data.size()) {
    const size_t length = (size_t{data[pos]} << 8) | data[pos + 1];
    pos += 2;
    const size_t taken = std::min(length, data.size() - pos);
    payloads.push_back(data.subspan(pos, taken));
    pos += taken;
  }
  return codec::reassembleIccProfile(payloads, image::kMaxIccProfileBytes);
}

std::vector<uint8_t> fromPng(std::span<const uint8_t> data) {
  std::vector<uint8_t> content(codec::kPngSignature.begin(), codec::kPngSignature.end());
  content.insert(content.end(), data.begin(), data.end());
  imgb64::base::MemoryBytes bytes(content);
  codec::PngIccChunks found = codec::findIccChunks(bytes, image::kMaxIccProfileBytes);
  size_t previousEnd = codec::kPngSignature.size();
  for (auto [begin, end] : found.chunks) {
    require(begin >= previousEnd && begin < end && end <= content.size());
    previousEnd = end;
  }
  require(found.profile.size() <= image::kMaxIccProfileBytes);
  require(found.profile.empty() || found.chunks.size() == 1);
  return std::move(found.profile);
}

constexpr image::Layout kLayouts[] = {image::Layout::kGray8,  image::Layout::kGray16,
                                      image::Layout::kYCbCr,  image::Layout::kCmyk,
                                      image::Layout::kRgba8,  image::Layout::kRgba16,
                                      image::Layout::kPaletted};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t choice = data[0];
  const std::span<const uint8_t> rest(data + 1, size - 1);
  image::ImageInfo info;
  info.iccProfile = (choice & 1) ? fromPng(rest) : fromJpegPayloads(rest);
  require(info.iccProfile.size() <= image::kMaxIccProfileBytes);
  if (info.iccProfile.empty()) return 0;

  info.width = 5;
  info.height = 3;
  info.layout = kLayouts[(choice >> 1) % std::size(kLayouts)];
  info.colourModel = info.layout == image::Layout::kCmyk ? image::ColourModel::kCmyk
                     : (choice & 0x80)                   ? image::ColourModel::kGray
                                                         : image::ColourModel::kRgb;
  info.palette.assign(4, image::PaletteEntry{10, 200, 30, 128});
  const colour::Stage stage = colour::stageFor(info.layout, (choice & 0x40) != 0);
  auto toSrgb = colour::prepareToSrgb(info, stage);
  if (!toSrgb || !*toSrgb) return 0;
  if (stage == colour::Stage::kCanvas) {
    image::Image canvas = image::makeImage(7, 2, image::Layout::kPremulRgba8);
    for (size_t i = 0; i < canvas.pixels.size(); ++i) canvas.pixels[i] = static_cast<uint8_t>(i * 37);
    for (size_t i = 3; i < canvas.pixels.size(); i += 4) {
      for (size_t c = 1; c <= 3; ++c) canvas.pixels[i - c] = std::min(canvas.pixels[i - c], canvas.pixels[i]);
    }
    (*toSrgb)->convertCanvas(canvas);
    for (size_t i = 3; i < canvas.pixels.size(); i += 4) {
      for (size_t c = 1; c <= 3; ++c) require(canvas.pixels[i - c] <= canvas.pixels[i]);
    }
    return 0;
  }
  const image::Layout out = (*toSrgb)->rowLayout();
  std::vector<uint8_t> row(static_cast<size_t>(info.width) * image::bytesPerPixel(info.layout));
  for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(i * 53 + choice);
  if (info.layout == image::Layout::kPaletted) {
    for (uint8_t& index : row) index %= 4;
  }
  std::vector<uint8_t> converted(static_cast<size_t>(info.width) * image::bytesPerPixel(out));
  (*toSrgb)->convertRow(row.data(), info.width, converted.data());
  (*toSrgb)->convertPalette(info.palette);
  return 0;
}
