// Stepping from one marker of a JPEG stream to the next, as a decoder does
// between segments: the structure walk, the segment rewrite and the work
// estimate all go through these steps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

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

}  // namespace imgb64::codec
