/*
 * Tells JPEG from PNG by comparing the first bytes of the content with two fixed signatures.
 */
#include "codec/detect.h"

#include <algorithm>
#include <array>

namespace imgb64::codec {
namespace {

constexpr std::array<uint8_t, 2> kJpegSignature = {0xFF, 0xD8};
constexpr std::array<uint8_t, 8> kPngSignature = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

template <size_t N>
bool startsWith(std::span<const uint8_t> content, const std::array<uint8_t, N>& signature) {
  // The size test has to come first, because std::equal reads N bytes of the content and would run
  // past the end of a shorter one.
  return content.size() >= N && std::equal(signature.begin(), signature.end(), content.begin());
}

}  // namespace

Result<image::Format> detectFormat(std::span<const uint8_t> content) {
  if (startsWith(content, kJpegSignature)) return image::Format::kJpeg;
  if (startsWith(content, kPngSignature)) return image::Format::kPng;
  return Error("image: unknown format");
}

}  // namespace imgb64::codec
