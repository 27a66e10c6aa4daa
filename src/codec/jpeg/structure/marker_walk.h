// Stepping from one marker of a JPEG stream to the next, as a decoder does
// between segments: the structure walk, the segment rewrite and the work
// estimate all go through these steps, over content in memory or, for the
// structure walk over a whole file, read through a window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/byte_window.h"

namespace imgb64::codec {

// Moves `pos` past extraneous bytes and fill bytes (0xFF) to the code of the
// next marker, the byte after its last 0xFF. Returns false when the content
// ends first.
bool findMarkerCode(std::span<const uint8_t> content, size_t& pos);

// A marker segment whose length field starts at `lengthAt`.
struct MarkerSegment {
  enum class Fault {
    kNone,
    kCutShort,   // the content ends inside the length field or the payload
    kBadLength,  // a length below 2, which cannot count its own two bytes
  };
  Fault fault = Fault::kNone;
  std::span<const uint8_t> payload;  // the bytes after the length field
  size_t end = 0;                    // the position just past the segment
};

MarkerSegment readMarkerSegment(std::span<const uint8_t> content, size_t lengthAt);

// The same steps over content read through a window; the segment's payload is
// left unread (empty).
bool findMarkerCode(base::ByteWindow& content, uint64_t& pos);
MarkerSegment readMarkerSegment(base::ByteWindow& content, uint64_t lengthAt);

}  // namespace imgb64::codec
