// Data compressed into a zlib stream by libdeflate, as PNG's image data, iCCP
// and zTXt chunks hold it.
#pragma once

#include <libdeflate.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace imgb64::testing {

inline std::vector<uint8_t> zlibCompressed(std::span<const uint8_t> data) {
  const std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> compressor(
      libdeflate_alloc_compressor(6), libdeflate_free_compressor);
  std::vector<uint8_t> out(libdeflate_zlib_compress_bound(compressor.get(), data.size()));
  out.resize(
      libdeflate_zlib_compress(compressor.get(), data.data(), data.size(), out.data(), out.size()));
  return out;
}

}  // namespace imgb64::testing
