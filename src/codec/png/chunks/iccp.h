// The ICC profile of a PNG file, which an iCCP chunk carries: a profile name
// of 1 to 79 bytes, a zero byte, the compression method (0, zlib), then the
// profile as a zlib stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/byte_source.h"

namespace imgb64::codec {

// Where the iCCP chunks of a file are, and the profile that they give.
struct PngIccChunks {
  // The byte ranges [begin, end) of every iCCP chunk, framing included, in
  // file order. The decoder hides them from libspng, which would fail the
  // whole image over a damaged profile.
  std::vector<std::pair<size_t, size_t>> chunks;
  // The profile inflated; empty when there is none or it is not usable: more
  // than one iCCP chunk, one after PLTE or IDAT, a wrong checksum, data that
  // readIccpProfile refuses, or data longer than twice the limit and a
  // kilobyte, which is not read.
  std::vector<uint8_t> profile;
};

// Walks the chunks of `content` (a PNG stream, signature first) up to IEND or
// to where the chunk layout breaks off, which is the decoder's error to find;
// the chunk headers are read through one window, an iCCP chunk whole.
PngIccChunks findIccChunks(base::ByteSource& content, size_t limit);

// The profile of one iCCP chunk's data; empty when the name is missing or too
// long, the method is not 0, the zlib stream is damaged, does not end with the
// data, inflates to nothing or to more than `limit` bytes. Memory that cannot
// be had throws std::bad_alloc, as everywhere in the decoding.
std::vector<uint8_t> readIccpProfile(std::span<const uint8_t> data, size_t limit);

}  // namespace imgb64::codec
