// The placement rules for PNG chunks that libspng leaves unchecked.
#pragma once

#include "base/byte_source.h"
#include "base/result.h"

namespace imgb64::codec {

// Refuses a PLTE or tRNS chunk after the first IDAT chunk and a second PLTE
// chunk, which libspng would accept. Walks the chunk headers after the
// signature and stops quietly where the chunk layout breaks off (truncated
// content, impossible lengths), leaving those errors to the decoder. The
// content is read through one window, chunk header by chunk header.
Status checkChunkOrder(base::ByteSource& content);

}  // namespace imgb64::codec
