// The working values of a block of YCbCr rows straight from their components,
// for the horizontal pass: the samples of the block's rows are transposed as
// bytes and converted by the JFIF equations there, which spares the 16-bit
// planes that the pixel reader would fill and fillBlock read again.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "resample/kernels.h"

namespace imgb64::resample {

// The components of a block's rows: components[r][c] is component c (Y, Cb,
// Cr) of row r, pixel x taking sample x of Y and x / chromaSpan of Cb and Cr.
using BlockComponents = std::array<std::array<const uint8_t*, 3>, kBlockRows>;

// Values of one pixel in the block: R, G, B of each of its rows.
inline constexpr size_t kYCbCrPixelValues = 3 * kBlockRows;

// Whether fillYCbCrBlock takes components of these spans: Y a sample a pixel,
// Cb and Cr alike, a sample for one pixel or for two across.
bool fillsYCbCrBlock(const std::array<size_t, 3>& spans);

// What fillBlock gives with three channels for the R, G and B of the JFIF
// equations (ycbcrToRgba16), of pixels first .. first + count - 1: pixel
// first + i at out + i * kYCbCrPixelValues.
void fillYCbCrBlock(const BlockComponents& components, size_t chromaSpan, size_t first,
                    size_t count, double* out);

}  // namespace imgb64::resample
