// The conversion of one image's content: detect, decode, fit and resample,
// re-encode in the source's format, and Base64.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "base/byte_source.h"
#include "base/result.h"
#include "convert/plan.h"

namespace imgb64::convert {

// Called once the image's size is known and before any pixel is decoded, with
// an estimate of the memory the conversion will hold at its peak beside its
// input; the caller counts it until the conversion returns (a caller running
// several conversions at once can make it wait for memory to be free).
using MemoryGate = std::function<void(size_t bytes)>;

// The Base64 text of the re-encoded image. Failures read
// "error al decodificar imagen: CAUSE" or "error al codificar imagen: CAUSE";
// memory that cannot be allocated is the cause kOutOfMemory, in the context of
// the step that needed it (Base64 being part of the encoding). The content is
// read as the image is decoded; a failure to read it is its owner's to tell.
Result<std::string> convertToBase64(base::ByteSource& content, const ConversionSettings& settings,
                                    const MemoryGate& gate = {});

}  // namespace imgb64::convert
