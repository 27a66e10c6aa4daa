/*
 * Decodes the same JPEG twice, by libjpeg's scanlines and through JpegRawRows, and requires
 * identical bytes. Both ways share one setup and differ in raw_data_out and in the loop that
 * fetches rows. A second test calls JpegRawRows::suits on hand-filled structs, without decoding
 * anything.
 */
#include "codec/jpeg/decode/raw_rows.h"

#include <gtest/gtest.h>

#include <vector>

#include "codec/jpeg/libjpeg_glue.h"
#include "support/fixtures.h"

namespace imgb64::codec {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::readFixture;

// cinfo keeps pointers to its neighbours here, such as err into errors, so a Decoding must stay
// where it was set up and not be copied or moved.
struct Decoding {
  jpeg_decompress_struct cinfo;
  LibjpegErrorManager errors;
  LibjpegWindowSource source;
};

// Every row of the file as YCbCr, by libjpeg's scanlines with repeated chroma,
// or through JpegRawRows.
Bytes decodeRows(const Bytes& jpeg, bool raw) {
  Decoding d{};
  // The error manager goes in before jpeg_create_decompress, because that call can already report
  // an error through it.
  d.cinfo.err = initErrorManager(d.errors);
  jpeg_decompress_struct* const cinfo = &d.cinfo;
  LibjpegWindowSource* const source = &d.source;
  base::MemoryBytes content(jpeg);
  base::ByteWindow window(content);
  base::ByteWindow* const through = &window;
  Bytes rows;
  bool ok = runLibjpeg(d.errors, [cinfo, source, through, raw] {
    jpeg_create_decompress(cinfo);
    attachWindowSource(cinfo, *source, *through);
    jpeg_read_header(cinfo, TRUE);
    // These fields must be set between the two calls: jpeg_read_header fills in defaults that
    // would overwrite earlier values, and jpeg_start_decompress acts on them. With fancy
    // upsampling left on, the scanlines would hold interpolated chroma and could not equal
    // repeated samples.
    cinfo->out_color_space = JCS_YCbCr;
    cinfo->do_fancy_upsampling = FALSE;
    cinfo->raw_data_out = raw ? TRUE : FALSE;
    jpeg_start_decompress(cinfo);
  });
  if (ok) {
    const size_t stride = size_t{cinfo->output_width} * 3;
    rows.resize(stride * cinfo->output_height);
    if (raw) {
      EXPECT_TRUE(JpegRawRows::suits(*cinfo));
      JpegRawRows planes(*cinfo);
      JpegRawRows* const p = &planes;
      for (size_t y = 0; ok && y < cinfo->output_height; ++y) {
        // libjpeg hands out raw data in whole iMCU rows, 16 lines for 4:2:0, so planes are read
        // only when needed, not for each y. A failed read clears ok and ends the loop.
        if (planes.needsPlanes()) ok = runLibjpeg(d.errors, [p, cinfo] { p->readPlanes(cinfo); });
        if (ok) planes.writeRow(rows.data() + y * stride);
      }
    } else {
      uint8_t* const out = rows.data();
      ok = runLibjpeg(d.errors, [cinfo, out, stride] {
        // jpeg_read_scanlines advances output_scanline itself, which both ends the loop and moves
        // the row pointer.
        while (cinfo->output_scanline < cinfo->output_height) {
          JSAMPROW row = out + cinfo->output_scanline * stride;
          jpeg_read_scanlines(cinfo, &row, 1);
        }
      });
    }
  }
  (void)runLibjpeg(d.errors, [cinfo] { jpeg_destroy_decompress(cinfo); });
  // On failure the rows returned are empty or partly zeros.
  EXPECT_TRUE(ok) << d.errors.message;
  return rows;
}

// For every sampling (and for restart markers and progressive scans) the raw
// rows are exactly libjpeg's own.
TEST(JpegRawRowsTest, GivesLibjpegsOwnRowsForEverySampling) {
  for (const char* file : {"ycc444.jpg", "ycc422.jpg", "ycc420.jpg", "ycc440.jpg", "ycc411.jpg",
                           "restart.jpg", "progressive.jpg"}) {
    SCOPED_TRACE(file);
    const Bytes jpeg = readFixture("jpeg", file);
    const Bytes expected = decodeRows(jpeg, false);
    // Guards the comparison below, since two empty results would be equal.
    ASSERT_EQ(expected.size(), 33u * 17u * 3u);
    EXPECT_EQ(decodeRows(jpeg, true), expected);
  }
}

TEST(JpegRawRowsTest, SuitsThreeComponentsWhoseFactorsDivideTheLargest) {
  struct Case {
    int components;
    int factors[3][2];  // h, v of each component
    bool suits;
  };
  // The largest factors need not belong to the first component. 3 across is not a multiple of 2,
  // and 3 down is not a multiple of 2, so those two rows are refused.
  constexpr Case kCases[] = {
      {3, {{2, 2}, {1, 1}, {1, 1}}, true},  {3, {{4, 1}, {1, 1}, {1, 1}}, true},
      {3, {{1, 1}, {2, 2}, {1, 1}}, true},  {3, {{3, 1}, {2, 1}, {1, 1}}, false},
      {3, {{2, 3}, {1, 2}, {1, 1}}, false}, {1, {{1, 1}, {1, 1}, {1, 1}}, false},
  };
  // No decompressor is created, so there is nothing to destroy; the largest factors, normally
  // worked out by libjpeg, are computed in the loop.
  for (const Case& c : kCases) {
    jpeg_decompress_struct cinfo{};
    jpeg_component_info components[3]{};
    cinfo.num_components = c.components;
    cinfo.comp_info = components;
    for (int i = 0; i < 3; ++i) {
      components[i].h_samp_factor = c.factors[i][0];
      components[i].v_samp_factor = c.factors[i][1];
      cinfo.max_h_samp_factor = std::max(cinfo.max_h_samp_factor, c.factors[i][0]);
      cinfo.max_v_samp_factor = std::max(cinfo.max_v_samp_factor, c.factors[i][1]);
    }
    EXPECT_EQ(JpegRawRows::suits(cinfo), c.suits)
        << c.factors[0][0] << "x" << c.factors[0][1] << " " << c.factors[1][0] << "x"
        << c.factors[1][1];
  }
}

}  // namespace
}  // namespace imgb64::codec
