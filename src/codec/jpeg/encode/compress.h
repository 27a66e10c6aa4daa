// One libjpeg compression into memory, with the library's errors returned as
// values: baseline, Annex K quantisation scaled by quality, typical Huffman
// tables, no restart markers and no marker segment beyond the ones a frame needs.
#pragma once

#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <vector>

#include <jpeglib.h>

#include "base/result.h"
#include "codec/jpeg/structure/segments.h"

namespace imgb64::codec {

// Hands libjpeg its input rows, top to bottom.
class JpegRowFeed {
 public:
  virtual ~JpegRowFeed() = default;
  // Row y in the input colour space. Must not throw; the row stays valid until
  // the next call.
  virtual const uint8_t* row(JDIMENSION y) = 0;
};

struct JpegJob {
  JDIMENSION width = 0;
  JDIMENSION height = 0;
  J_COLOR_SPACE inputSpace = JCS_UNKNOWN;
  int inputComponents = 0;
  // JCS_GRAYSCALE: one component; JCS_YCbCr: three components at 4:2:0.
  J_COLOR_SPACE jpegSpace = JCS_UNKNOWN;
  int quality = 0;  // 1..100
};

struct CompressedJpeg {
  std::vector<uint8_t> stream;          // as libjpeg wrote it
  std::vector<QuantTable> quantTables;  // every table the compression defined, used or not
};

// Errors read "jpeg: " followed by the library's message.
Result<CompressedJpeg> compressJpeg(const JpegJob& job, JpegRowFeed& rows);

}  // namespace imgb64::codec
