/*
 * One pass over the chunk headers, with a flag each for image data and palette seen, finds a
 * misplaced or repeated chunk.
 */
#include "codec/png/chunks/chunk_order.h"

#include <optional>
#include <string>

#include "codec/png/chunks/chunks.h"

namespace imgb64::codec {

Status checkChunkOrder(base::ByteSource& source) {
  base::ByteWindow content(source);
  bool imageDataSeen = false;
  bool paletteSeen = false;
  for (std::optional<PngChunk> chunk = pngChunkAt(content, kPngSignature.size()); chunk;
       chunk = pngChunkAt(content, chunk->end())) {
    const std::string_view type = chunk->type();
    if (type == "IEND") break;
    if (type == "IDAT") imageDataSeen = true;
    if ((type == "PLTE" || type == "tRNS") && imageDataSeen) {
      return Error("png: invalid format: " + std::string(type) + " chunk after the image data");
    }
    if (type == "PLTE" && paletteSeen) return Error("png: invalid format: duplicate PLTE chunk");
    if (type == "PLTE") paletteSeen = true;
    // The order rules above also apply to a chunk cut short, but its end() lies beyond the
    // content, so the walk stops here.
    if (!chunk->whole) break;
  }
  return Status::success();
}

}  // namespace imgb64::codec
