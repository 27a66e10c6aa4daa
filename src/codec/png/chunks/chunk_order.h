// The placement rules for PNG chunks that libspng leaves unchecked.
#pragma once

#include <cstdint>
#include <span>

#include "base/result.h"

namespace imgb64::codec {

// Refuses a PLTE or tRNS chunk after the first IDAT chunk and a second PLTE
// chunk, which libspng would accept. Walks the chunk headers after the
// signature and stops quietly where the chunk layout breaks off (truncated
// content, impossible lengths), leaving those errors to the decoder.
Status checkChunkOrder(std::span<const uint8_t> content);

}  // namespace imgb64::codec
