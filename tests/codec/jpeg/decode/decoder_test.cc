#include "codec/jpeg/decode/decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/byte_order.h"
#include "support/fixtures.h"

namespace imgb64::codec {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::readFixture;

Result<image::Image> decode(std::span<const uint8_t> content) {
  base::MemoryBytes sourceContent(content);
  auto source = openJpeg(sourceContent);
  if (!source) return source.error();
  return image::readWholeImage(**source);
}

// A binary PGM (P5) or PPM (P6) file with 8-bit samples.
struct Pnm {
  int64_t width = 0;
  int64_t height = 0;
  int channels = 0;
  Bytes samples;
};

Pnm readPnm(const std::string& name) {
  const Bytes bytes = readFixture("jpeg", name);
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  std::string magic;
  int maxValue = 0;
  Pnm pnm;
  in >> magic >> pnm.width >> pnm.height >> maxValue;
  in.get();
  pnm.channels = magic == "P5" ? 1 : 3;
  const size_t header = static_cast<size_t>(in.tellg());
  pnm.samples.assign(bytes.begin() + static_cast<std::ptrdiff_t>(header), bytes.end());
  EXPECT_EQ(maxValue, 255);
  EXPECT_EQ(pnm.samples.size(), static_cast<size_t>(pnm.width * pnm.height * pnm.channels));
  return pnm;
}

// The JFIF conversion of one pixel to RGB, unrounded.
std::array<double, 3> ycbcrToRgb(uint8_t y, uint8_t cb, uint8_t cr) {
  return {y + 1.402 * (cr - 128), y - 0.344136 * (cb - 128) - 0.714136 * (cr - 128),
          y + 1.772 * (cb - 128)};
}

// The RGB (or grey) samples of a decoded image, as the reference decoder gives them.
Bytes referenceSamples(const image::Image& image) {
  Bytes out;
  const size_t pixels = static_cast<size_t>(image.width * image.height);
  const size_t bpp = image::bytesPerPixel(image.layout);
  for (size_t i = 0; i < pixels; ++i) {
    const uint8_t* p = image.pixels.data() + i * bpp;
    if (image.layout == image::Layout::kGray8) {
      out.push_back(p[0]);
    } else if (image.layout == image::Layout::kRgba8) {
      out.insert(out.end(), p, p + 3);
    } else {
      for (double v : ycbcrToRgb(p[0], p[1], p[2])) {
        out.push_back(static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)));
      }
    }
  }
  return out;
}

struct LayoutCase {
  const char* file;
  image::Layout layout;
  const char* reference;  // decoded by `djpeg -nosmooth`
  int orientation;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.file; }

class JpegLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

// Every fixture is 33x17 and decodes, row by row, to its reference: greyscale
// exactly, RGB exactly with opaque alpha, YCbCr within the rounding of the JFIF
// equations. Interpolated chroma would miss the reference by far more.
TEST_P(JpegLayoutTest, DecodesLikeTheReference) {
  const LayoutCase& c = GetParam();
  const Bytes content = readFixture("jpeg", c.file);
  base::MemoryBytes sourceContent(content);
  auto source = openJpeg(sourceContent);
  ASSERT_TRUE(source) << source.error().text();
  const image::ImageInfo& info = (*source)->info();
  EXPECT_EQ(info.format, image::Format::kJpeg);
  EXPECT_EQ(info.width, 33);
  EXPECT_EQ(info.height, 17);
  EXPECT_EQ(info.layout, c.layout);
  EXPECT_EQ(info.orientation, c.orientation);
  auto image = image::readWholeImage(**source);
  ASSERT_TRUE(image) << image.error().text();

  const Pnm reference = readPnm(c.reference);
  ASSERT_EQ(reference.width, 33);
  ASSERT_EQ(reference.height, 17);
  const Bytes decoded = referenceSamples(*image);
  ASSERT_EQ(decoded.size(), reference.samples.size());
  const int tolerance = c.layout == image::Layout::kYCbCr ? 1 : 0;
  for (size_t i = 0; i < decoded.size(); ++i) {
    ASSERT_LE(std::abs(decoded[i] - reference.samples[i]), tolerance)
        << "sample " << i << " (pixel " << i / reference.channels << ")";
  }
  if (c.layout == image::Layout::kRgba8) {
    for (size_t i = 3; i < image->pixels.size(); i += 4) ASSERT_EQ(image->pixels[i], 255);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, JpegLayoutTest,
    ::testing::Values(LayoutCase{"gray.jpg", image::Layout::kGray8, "gray.pgm", 1},
                      LayoutCase{"ycc444.jpg", image::Layout::kYCbCr, "ycc444.ppm", 1},
                      LayoutCase{"ycc422.jpg", image::Layout::kYCbCr, "ycc422.ppm", 1},
                      LayoutCase{"ycc420.jpg", image::Layout::kYCbCr, "ycc420.ppm", 1},
                      LayoutCase{"ycc440.jpg", image::Layout::kYCbCr, "ycc440.ppm", 1},
                      LayoutCase{"ycc411.jpg", image::Layout::kYCbCr, "ycc411.ppm", 1},
                      LayoutCase{"restart.jpg", image::Layout::kYCbCr, "restart.ppm", 1},
                      LayoutCase{"progressive.jpg", image::Layout::kYCbCr, "progressive.ppm", 1},
                      LayoutCase{"multiscan.jpg", image::Layout::kYCbCr, "ycc420.ppm", 1},
                      LayoutCase{"rgb.jpg", image::Layout::kRgba8, "rgb.ppm", 1},
                      // The orientation is reported; the rows stay as stored.
                      LayoutCase{"exif_orient6.jpg", image::Layout::kYCbCr, "ycc420.ppm", 6},
                      LayoutCase{"exif_orient3.jpg", image::Layout::kYCbCr, "ycc420.ppm", 3}),
    [](const auto& info) {
      std::string name = info.param.file;
      return name.substr(0, name.find('.'));
    });

// The CMYK fixtures are 16x8: a red block (no cyan, full magenta and yellow,
// no black) beside a blue block (full cyan and magenta).
// Rows read as components, each sample repeated over the pixels it covers,
// are the rows that readRow gives; layouts that libjpeg does not hand out as
// planes have no components.
TEST(JpegDecoderTest, HandsOutYCbCrRowsAsTheirComponents) {
  struct Case {
    const char* name;
    std::optional<std::array<size_t, 3>> spans;
  };
  const Case kCases[] = {
      {"ycc420.jpg", std::array<size_t, 3>{1, 2, 2}},
      {"ycc422.jpg", std::array<size_t, 3>{1, 2, 2}},
      {"ycc444.jpg", std::array<size_t, 3>{1, 1, 1}},
      {"ycc411.jpg", std::array<size_t, 3>{1, 4, 4}},
      {"progressive.jpg", std::array<size_t, 3>{1, 2, 2}},
      {"gray.jpg", std::nullopt},
      {"rgb.jpg", std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Bytes content = readFixture("jpeg", c.name);
    base::MemoryBytes byComponentsContent(content);
    auto byComponents = openJpeg(byComponentsContent);
    base::MemoryBytes byRowsContent(content);
    auto byRows = openJpeg(byRowsContent);
    ASSERT_TRUE(byComponents && byRows);
    ASSERT_EQ((*byComponents)->componentSpans(), c.spans);
    if (!c.spans) continue;
    const image::ImageInfo& info = (*byRows)->info();
    const auto width = static_cast<size_t>(info.width);
    std::vector<Bytes> components(3, Bytes(width));
    Bytes row(3 * width);
    for (int64_t y = 0; y < info.height; ++y) {
      ASSERT_TRUE(
          (*byComponents)
              ->readComponents({components[0].data(), components[1].data(), components[2].data()}));
      ASSERT_TRUE((*byRows)->readRow(row.data()));
      for (size_t i = 0; i < row.size(); ++i) {
        ASSERT_EQ(components[i % 3][i / 3 / (*c.spans)[i % 3]], row[i]) << "row " << y << ", " << i;
      }
    }
    EXPECT_FALSE(
        (*byComponents)
            ->readComponents({components[0].data(), components[1].data(), components[2].data()}));
  }
}

TEST(JpegDecoderTest, GivesInkAmountsForEveryCmykConvention) {
  struct Case {
    const char* file;
    int tolerance;
  };
  const Case cases[] = {
      {"cmyk_adobe.jpg", 0},  // Adobe marker: inks stored inverted
      {"cmyk_plain.jpg", 0},  // no Adobe marker: inks stored as they are
      {"ycck_adobe.jpg", 2},  // YCCK, converted by the library
  };
  const uint8_t red[] = {0, 255, 255, 0};
  const uint8_t blue[] = {255, 255, 0, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    auto image = decode(readFixture("jpeg", c.file));
    ASSERT_TRUE(image) << image.error().text();
    ASSERT_EQ(image->layout, image::Layout::kCmyk);
    ASSERT_EQ(image->width, 16);
    ASSERT_EQ(image->height, 8);
    for (int64_t y = 0; y < 8; ++y) {
      for (int64_t x = 0; x < 16; ++x) {
        const uint8_t* expected = x < 8 ? red : blue;
        for (int k = 0; k < 4; ++k) {
          ASSERT_LE(std::abs(image->row(y)[x * 4 + k] - expected[k]), c.tolerance)
              << "x " << x << " y " << y << " ink " << k;
        }
      }
    }
  }
}

// Position of the first marker FF <code> at or after `from`.
size_t findMarker(const Bytes& content, uint8_t code, size_t from = 0) {
  for (size_t i = from; i + 1 < content.size(); ++i) {
    if (content[i] == 0xFF && content[i + 1] == code) return i;
  }
  ADD_FAILURE() << "marker " << int{code} << " not found";
  return content.size();
}

Bytes prefix(const Bytes& content, size_t length) {
  return Bytes(content.begin(), content.begin() + static_cast<std::ptrdiff_t>(length));
}

// The greyscale fixture with its frame header changed; `edit` receives the
// offset of the frame header's payload (precision, height, width, components).
Bytes editedFrame(uint8_t sofCode, const std::function<void(Bytes&, size_t)>& edit) {
  Bytes content = readFixture("jpeg", "gray.jpg");
  const size_t sof = findMarker(content, 0xC0);
  content[sof + 1] = sofCode;
  edit(content, sof + 4);
  return content;
}

Bytes withSize(uint16_t width, uint16_t height) {
  return editedFrame(0xC0, [&](Bytes& c, size_t p) {
    putBigEndian16(height, &c[p + 1]);
    putBigEndian16(width, &c[p + 3]);
  });
}

// Edits of the markers that tell RGB from YCbCr.
Bytes withAdobeTransform(Bytes content, uint8_t transform) {
  const size_t adobe = findMarker(content, 0xEE);
  content[adobe + 1 + readBigEndian16(&content[adobe + 2])] = transform;
  return content;
}

Bytes withoutAdobeMarker(Bytes content) {
  const size_t adobe = findMarker(content, 0xEE);
  const size_t end = adobe + 2 + readBigEndian16(&content[adobe + 2]);
  content.erase(content.begin() + static_cast<std::ptrdiff_t>(adobe),
                content.begin() + static_cast<std::ptrdiff_t>(end));
  return content;
}

Bytes withJfifMarker(Bytes content) {
  const Bytes app0 = {0xFF, 0xE0, 0x00, 0x10, 'J',  'F',  'I',  'F',  0x00,
                      0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00};
  content.insert(content.begin() + 2, app0.begin(), app0.end());
  return content;
}

// The identifiers of the three components, in the frame header and in the one scan header.
Bytes withComponentIds(Bytes content, const std::array<uint8_t, 3>& ids) {
  const size_t sof = findMarker(content, 0xC0);
  const size_t sos = findMarker(content, 0xDA);
  for (size_t i = 0; i < 3; ++i) {
    content[sof + 10 + 3 * i] = ids[i];
    content[sos + 5 + 2 * i] = ids[i];
  }
  return content;
}

// A file without a JFIF marker (which says YCbCr) is RGB when an Adobe marker
// says it has no colour transform, or when its components are identified as
// 'R', 'G', 'B', whatever its Adobe marker says. Every case is rgb.jpg with its markers or
// component identifiers edited, so the stored samples are those of rgb.ppm and
// are handed out untouched, labelled RGB or YCbCr.
TEST(JpegDecoderTest, TellsRgbFromYCbCr) {
  const Bytes rgb = readFixture("jpeg", "rgb.jpg");  // 'R', 'G', 'B' and Adobe transform 0
  const Bytes numbered = withComponentIds(rgb, {1, 2, 3});
  struct Case {
    const char* what;
    Bytes content;
    image::Layout layout;
  };
  const Case cases[] = {
      {"'R', 'G', 'B', Adobe transform 0", rgb, image::Layout::kRgba8},
      {"'R', 'G', 'B', Adobe transform 1", readFixture("jpeg", "rgb_adobe_transform1.jpg"),
       image::Layout::kRgba8},
      {"'R', 'G', 'B', Adobe transform 2", withAdobeTransform(rgb, 2), image::Layout::kRgba8},
      {"'R', 'G', 'B', no marker", withoutAdobeMarker(rgb), image::Layout::kRgba8},
      {"'R', 'G', 'B', JFIF marker", withJfifMarker(withoutAdobeMarker(rgb)),
       image::Layout::kYCbCr},
      {"1, 2, 3, Adobe transform 0", numbered, image::Layout::kRgba8},
      {"1, 2, 3, Adobe transform 0 and JFIF marker", withJfifMarker(numbered),
       image::Layout::kYCbCr},
      {"1, 2, 3, Adobe transform 1", withAdobeTransform(numbered, 1), image::Layout::kYCbCr},
      {"1, 2, 3, no marker", withoutAdobeMarker(numbered), image::Layout::kYCbCr},
  };
  const Pnm stored = readPnm("rgb.ppm");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto image = decode(c.content);
    ASSERT_TRUE(image) << image.error().text();
    EXPECT_EQ(image->layout, c.layout);
    const size_t bpp = image::bytesPerPixel(image->layout);
    ASSERT_EQ(image->pixels.size() / bpp * 3, stored.samples.size());
    for (size_t i = 0; i < stored.samples.size(); ++i) {
      ASSERT_EQ(image->pixels[i / 3 * bpp + i % 3], stored.samples[i]) << "sample " << i;
    }
  }
}

TEST(JpegDecoderTest, ReportsEachKindOfFailure) {
  const Bytes gray = readFixture("jpeg", "gray.jpg");
  const Bytes progressive = readFixture("jpeg", "progressive.jpg");
  const size_t graySos = findMarker(gray, 0xDA);
  const size_t grayEoi = gray.size() - 2;
  struct Case {
    const char* what;
    Bytes content;
    std::string cause;
    bool wholeText;  // the cause is the whole text, else its beginning
  };
  Bytes badHuffman = gray;
  std::fill(badHuffman.begin() + graySos + 20, badHuffman.begin() + graySos + 40, 0xFF);
  for (size_t i = graySos + 21; i < graySos + 40; i += 2) badHuffman[i] = 0x00;
  Bytes bogusLength = gray;
  bogusLength[findMarker(gray, 0xDB) + 3] = 1;
  const Case cases[] = {
      {"SOI alone", {0xFF, 0xD8}, "unexpected EOF", true},
      {"cut in a segment's length", prefix(gray, findMarker(gray, 0xDB) + 3), "unexpected EOF",
       true},
      {"cut in a segment's payload", prefix(gray, findMarker(gray, 0xC4) + 10), "unexpected EOF",
       true},
      {"cut in the scan header", prefix(gray, graySos + 6), "unexpected EOF", true},
      {"scan data cut short", prefix(gray, (graySos + grayEoi) / 2),
       "invalid JPEG format: ", false},
      {"no scan data", prefix(gray, graySos + 10), "invalid JPEG format: ", false},
      {"bad Huffman code", badHuffman, "invalid JPEG format: Corrupt JPEG data: bad Huffman code",
       true},
      {"progressive file stopped between scans",
       prefix(progressive, findMarker(progressive, 0xC4, findMarker(progressive, 0xDA))),
       "invalid JPEG format: Premature end of JPEG file", true},
      {"bogus segment length", bogusLength, "invalid JPEG format: Bogus marker length", true},
      {"not a JPEG stream",
       {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A},
       "invalid JPEG format: Not a JPEG file: starts with 0x89 0x50",
       true},
      {"zero height", withSize(33, 0), "invalid JPEG format: ", false},
      {"zero width", withSize(0, 17), "invalid JPEG format: ", false},
      {"huge declared size", withSize(30000, 30000),
       "image: too large to decode: 30000x30000 pixels, more than 268402689", true},
      {"12-bit samples", editedFrame(0xC0, [](Bytes& c, size_t p) { c[p] = 12; }),
       "unsupported JPEG feature: Unsupported JPEG data precision 12", true},
      {"lossless process", editedFrame(0xC3, [](Bytes&, size_t) {}),
       "unsupported JPEG feature: Unsupported JPEG process: SOF type 0xc3", true},
      {"arithmetic coding", readFixture("jpeg", "arithmetic.jpg"),
       "unsupported JPEG feature: arithmetic coding", true},
      {"two components", readFixture("jpeg", "two_components.jpg"),
       "unsupported JPEG feature: 2 colour components", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto image = decode(c.content);
    ASSERT_FALSE(image);
    if (c.wholeText) {
      EXPECT_EQ(image.error().text(), c.cause);
    } else {
      EXPECT_TRUE(image.error().text().starts_with(c.cause)) << image.error().text();
    }
  }
}

// Extraneous bytes between segments (which libjpeg passes over with a warning)
// and fill bytes before a marker leave the image as it is.
TEST(JpegDecoderTest, ToleratesExtraneousAndFillBytesBetweenSegments) {
  const Bytes gray = readFixture("jpeg", "gray.jpg");
  auto expected = decode(gray);
  ASSERT_TRUE(expected);
  const size_t sos = findMarker(gray, 0xDA);
  for (const Bytes& inserted : {Bytes{0x12, 0x34, 0x00}, Bytes{0xFF, 0xFF, 0xFF}}) {
    Bytes content = gray;
    content.insert(content.begin() + static_cast<std::ptrdiff_t>(sos), inserted.begin(),
                   inserted.end());
    auto image = decode(content);
    ASSERT_TRUE(image) << image.error().text();
    EXPECT_EQ(image->pixels, expected->pixels);
  }
}

// Short scan data is found while the rows are read, not by openJpeg, and a
// failed source keeps failing.
TEST(JpegDecoderTest, ReportsShortScanDataFromTheRowReads) {
  const Bytes gray = readFixture("jpeg", "gray.jpg");
  const Bytes content = prefix(gray, gray.size() - 10);
  base::MemoryBytes sourceContent(content);
  auto source = openJpeg(sourceContent);
  ASSERT_TRUE(source) << source.error().text();
  Bytes row(33);
  Status status;
  int64_t y = 0;
  for (; y < 17 && status; ++y) status = (*source)->readRow(row.data());
  ASSERT_FALSE(status);
  EXPECT_TRUE(status.error().text().starts_with("invalid JPEG format: ")) << status.error().text();
  EXPECT_GT(y, 1);
  EXPECT_EQ((*source)->readRow(row.data()).error().text(), status.error().text());
}

// What follows the scan data is read with the last row, so a failure there
// is reported by that read: here a second scan in a single-scan file.
TEST(JpegDecoderTest, ReportsWhatFollowsTheScanDataWithTheLastRow) {
  const Bytes gray = readFixture("jpeg", "gray.jpg");
  const size_t sos = findMarker(gray, 0xDA);
  const size_t sosLength = 2 + readBigEndian16(&gray[sos + 2]);
  Bytes content = prefix(gray, gray.size() - 2);
  content.insert(content.end(), gray.begin() + sos, gray.begin() + sos + sosLength);
  content.insert(content.end(), {0x00, 0xFF, 0xD9});
  base::MemoryBytes sourceContent(content);
  auto source = openJpeg(sourceContent);
  ASSERT_TRUE(source) << source.error().text();
  Bytes row(33);
  for (int y = 0; y < 16; ++y) ASSERT_TRUE((*source)->readRow(row.data())) << y;
  Status last = (*source)->readRow(row.data());
  ASSERT_FALSE(last);
  EXPECT_EQ(last.error().text(), "invalid JPEG format: Didn't expect more than one scan");
}

TEST(JpegDecoderTest, RefusesToReadPastTheLastRow) {
  const Bytes gray = readFixture("jpeg", "gray.jpg");
  base::MemoryBytes sourceContent(gray);
  auto source = openJpeg(sourceContent);
  ASSERT_TRUE(source);
  Bytes row(33);
  for (int y = 0; y < 17; ++y) ASSERT_TRUE((*source)->readRow(row.data()));
  EXPECT_FALSE((*source)->readRow(row.data()));
}

// Every prefix of a file, alone or followed by an EOI marker, decodes to the
// whole file's pixels when it keeps all the scan data (and lacks at most the
// EOI marker); any shorter one lacks part of the frame and fails as cut short
// or invalid, wherever the cut falls: inside a segment, inside a scan's data,
// at a restart marker or between two scans.
TEST(JpegDecoderTest, DecodesOrRefusesEveryPrefix) {
  const char* const files[] = {
      "gray.jpg",          // baseline, one component
      "exif_orient6.jpg",  // baseline, three components in one scan
      "multiscan.jpg",     // sequential, one component per scan
      "progressive.jpg",
      "restart.jpg",  // a restart marker after every MCU
  };
  for (const char* file : files) {
    const Bytes whole = readFixture("jpeg", file);
    auto expected = decode(whole);
    ASSERT_TRUE(expected) << file;
    const size_t eoi = whole.size() - 2;
    for (const bool endMarker : {false, true}) {
      SCOPED_TRACE(std::string(file) + (endMarker ? ", cut and given an EOI marker" : ", cut"));
      for (size_t length = 0; length < whole.size(); ++length) {
        Bytes content = prefix(whole, length);
        if (endMarker) content.insert(content.end(), {0xFF, 0xD9});
        auto image = decode(content);
        if (length >= eoi) {
          ASSERT_TRUE(image) << length << ": " << image.error().text();
          ASSERT_EQ(image->pixels, expected->pixels) << length;
          continue;
        }
        ASSERT_FALSE(image) << "decoded a prefix of " << length << " bytes";
        const std::string& text = image.error().text();
        ASSERT_TRUE(text == "unexpected EOF" || text.starts_with("invalid JPEG format: "))
            << length << ": " << text;
      }
    }
  }
}

// Whatever single byte is damaged, the decoder returns an image or one of its
// causes; under the sanitizers this also shows that it reads nothing out of bounds.
TEST(JpegDecoderTest, SurvivesEveryDamagedByte) {
  for (const char* file : {"gray.jpg", "progressive.jpg", "exif_orient6.jpg"}) {
    SCOPED_TRACE(file);
    const Bytes whole = readFixture("jpeg", file);
    for (size_t i = 0; i < whole.size(); ++i) {
      for (uint8_t damage : {uint8_t{0xFF}, static_cast<uint8_t>(whole[i] ^ 0x55)}) {
        Bytes content = whole;
        content[i] = damage;
        auto image = decode(content);
        if (image) continue;
        const std::string& text = image.error().text();
        ASSERT_TRUE(text == "unexpected EOF" || text.starts_with("invalid JPEG format: ") ||
                    text.starts_with("unsupported JPEG feature: ") ||
                    text.starts_with("image: too large to decode: "))
            << i << ": " << text;
      }
    }
  }
}

}  // namespace
}  // namespace imgb64::codec
