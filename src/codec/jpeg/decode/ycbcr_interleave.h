// Pixels of the kYCbCr layout from the three planes in which a JPEG stores
// its components, each sample repeated over the pixels that it covers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace imgb64::codec {

// Writes `width` pixels of Y, Cb, Cr to `out`: pixel x takes sample
// x / repeat[c] of plane c (repeat 1 for a plane at full resolution).
void interleaveYCbCr(const std::array<const uint8_t*, 3>& planes,
                     const std::array<size_t, 3>& repeat, size_t width, uint8_t* out);

}  // namespace imgb64::codec
