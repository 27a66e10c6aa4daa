// The codec table: one description per format, the only place where the
// conversion learns what each format does. Formats are told apart by the
// first bytes of the content, never by the file's name.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "base/byte_source.h"
#include "base/result.h"
#include "image/image.h"

namespace imgb64::codec {

struct Codec {
  image::Format format;
  // The bytes that content of this format starts with.
  std::span<const uint8_t> signature;
  // A decoder of the content's rows, once its header has been read; it reads
  // the content, which must outlive it, as the rows are decoded.
  Result<std::unique_ptr<image::RowSource>> (*open)(base::ByteSource& content);
  // Whether the format can hold an image of this size.
  Status (*checkSize)(int64_t width, int64_t height);
  // The image re-encoded; `quality` (1..100) where the format is lossy.
  Result<std::vector<uint8_t>> (*encode)(const image::Image& image, int64_t quality);
  // The work of converting the image whose content starts with `head`, in the
  // units of image/work_units.h; nothing when its header is not in `head`.
  std::optional<uint64_t> (*estimateWork)(std::span<const uint8_t> head);
};

// Every format there is, in the order in which detection tries them.
inline constexpr image::Format kFormats[] = {image::Format::kJpeg, image::Format::kPng};

const Codec& codecFor(image::Format format);

// The format whose signature the content starts with; anything else, short
// or empty content included, is "image: unknown format".
Result<image::Format> detectFormat(std::span<const uint8_t> content);

// The same for content read where it lies, by its first bytes.
Result<image::Format> detectFormat(base::ByteSource& content);

}  // namespace imgb64::codec
