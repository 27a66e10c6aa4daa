// PNG row filtering: each row is stored as the one of the five standard
// filters (None, Sub, Up, Average, Paeth) whose output looks cheapest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace imgb64::codec {

// Writes the filter type byte and then row.size() filtered bytes to `out`. The
// type is the one whose output has the smallest sum of absolute values, bytes
// read as signed; a tie goes to the lower type. `previous` is the unfiltered
// row above (zeros for the first row) and has row.size() bytes;
// `bytesPerPixel` is the distance to the corresponding byte on the left (at
// least 1).
void filterRow(std::span<const uint8_t> row, std::span<const uint8_t> previous,
               size_t bytesPerPixel, uint8_t* out);

}  // namespace imgb64::codec
