/*
 * Ties each format to the functions that decode, check, encode and estimate it, and recognises
 * content by its leading bytes. Detection from a byte source reads a short head and passes it to
 * the span overload, which tries kFormats in order and takes each signature from codecFor.
 */
#include "codec/codecs.h"

#include <algorithm>
#include <array>

#include "codec/jpeg/decode/decoder.h"
#include "codec/jpeg/encode/encoder.h"
#include "codec/jpeg/structure/markers.h"
#include "codec/jpeg/work_estimate.h"
#include "codec/png/chunks/chunks.h"
#include "codec/png/decoder.h"
#include "codec/png/encoder.h"
#include "codec/png/work_estimate.h"

namespace imgb64::codec {
namespace {

// The most bytes a signature has.
constexpr size_t kLongestSignature = 8;
// Detection from a byte source reads no more than this many bytes, so a longer signature could
// never match there.
static_assert(kJpegSignature.size() <= kLongestSignature &&
              kPngSignature.size() <= kLongestSignature);

// PNG has no quality to set.
Result<std::vector<uint8_t>> encodePngAtAnyQuality(const image::Image& image, int64_t) {
  return encodePng(image);
}

constexpr Codec kJpeg = {
    .format = image::Format::kJpeg,
    .signature = kJpegSignature,
    .open = openJpeg,
    .checkSize = checkJpegSize,
    .encode = encodeJpeg,
    .estimateWork = estimateJpegWork,
};
constexpr Codec kPng = {
    .format = image::Format::kPng,
    .signature = kPngSignature,
    .open = openPng,
    .checkSize = checkPngSize,
    .encode = encodePngAtAnyQuality,
    .estimateWork = estimatePngWork,
};

}  // namespace

const Codec& codecFor(image::Format format) {
  switch (format) {
    case image::Format::kJpeg:
      return kJpeg;
    case image::Format::kPng:
      return kPng;
  }
  // Reaching this point is undefined behaviour, so a new format needs its case above before it is
  // listed in kFormats.
  __builtin_unreachable();
}

Result<image::Format> detectFormat(std::span<const uint8_t> content) {
  for (const image::Format format : kFormats) {
    const std::span<const uint8_t> signature = codecFor(format).signature;
    // The size is tested first because std::equal would read past the end of content shorter than
    // the signature.
    if (content.size() >= signature.size() &&
        std::equal(signature.begin(), signature.end(), content.begin())) {
      return format;
    }
  }
  return Error("image: unknown format");
}

Result<image::Format> detectFormat(base::ByteSource& content) {
  std::array<uint8_t, kLongestSignature> head{};
  const size_t count = content.readAt(0, head);
  // Cut to the bytes read, so that the zeros filling the rest of the array don't count as content.
  return detectFormat(std::span<const uint8_t>(head).first(count));
}

}  // namespace imgb64::codec
