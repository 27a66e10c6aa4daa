// Format detection by the first bytes of the content, never by the file's name.
#pragma once

#include <cstdint>
#include <span>

#include "image/image.h"

namespace imgb64::codec {

// "jpeg" for content starting FF D8, "png" for the 8-byte PNG signature;
// anything else, short or empty content included, is "image: unknown format".
Result<image::Format> detectFormat(std::span<const uint8_t> content);

}  // namespace imgb64::codec
