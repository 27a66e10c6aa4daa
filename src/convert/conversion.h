// The conversion of one image's content: detect, decode, fit and resample,
// re-encode in the source's format, and Base64.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/result.h"

namespace imgb64::convert {

struct ConversionSettings {
  int64_t maxWidth = 800;
  int64_t maxHeight = 0;
  int64_t quality = 80;
};

// The Base64 text of the re-encoded image. Failures read
// "error al decodificar imagen: CAUSE" or "error al codificar imagen: CAUSE".
Result<std::string> convertToBase64(std::span<const uint8_t> content,
                                    const ConversionSettings& settings);

}  // namespace imgb64::convert
