// The EXIF orientation tag of a JPEG's APP1 segment, read from its TIFF structure.
#pragma once

#include <cstdint>
#include <span>

namespace imgb64::codec {

// True when an APP1 payload holds EXIF data: it starts with "Exif\0\0".
bool isExifPayload(std::span<const uint8_t> app1Payload);

// Returns the orientation 1..8 that IFD0 of the EXIF data in `app1Payload`
// records (tag 0x0112, type SHORT, count 1), in either TIFF byte order. Any
// structure that is absent, truncated, out of range or malformed gives 1.
int readExifOrientation(std::span<const uint8_t> app1Payload);

}  // namespace imgb64::codec
