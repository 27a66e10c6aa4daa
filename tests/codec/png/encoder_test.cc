/*
 * Encodes small generated images and checks the resulting PNG files from two sides. Pixel tests
 * hand the bytes to libspng and compare what it decodes with values worked out here from the
 * source image. Structure tests split the file into chunks and compare their order and payloads,
 * or inflate the image data to see the raw rows. Helpers record a failure and return an empty or
 * partial result instead of stopping, so a test asserts on a result before it dereferences or
 * indexes it.
 */
#include "codec/png/encoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <libdeflate.h>
#include <spng.h>

#include "base/byte_order.h"

namespace imgb64::codec {
namespace {

using Bytes = std::vector<uint8_t>;

struct Chunk {
  std::string type;
  Bytes data;
};

// Splits a PNG into its chunks, checking the signature, the lengths and every CRC.
std::vector<Chunk> chunksOf(const Bytes& png) {
  const Bytes signature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  EXPECT_TRUE(png.size() >= 8 && std::equal(signature.begin(), signature.end(), png.begin()));
  std::vector<Chunk> chunks;
  // A chunk takes at least 12 bytes: length, type and CRC at 4 each. A file shorter than the
  // signature never enters the loop and gives no chunks.
  for (size_t pos = 8; pos + 12 <= png.size();) {
    const uint32_t length = readBigEndian32(&png[pos]);
    // Has to come before the CRC read and the copy below, which both rely on `length`.
    if (pos + 12 + length > png.size()) {
      ADD_FAILURE() << "chunk past the end";
      break;
    }
    const uint8_t* type = &png[pos + 4];
    // The CRC covers the type and the payload but not the length, hence 4 + length bytes from
    // `type`; the stored value follows straight after them.
    EXPECT_EQ(readBigEndian32(type + 4 + length), libdeflate_crc32(0, type, 4 + length));
    chunks.push_back({std::string(type, type + 4), Bytes(type + 4, type + 4 + length)});
    pos += 12 + length;
  }
  return chunks;
}

std::vector<std::string> typesOf(const std::vector<Chunk>& chunks) {
  std::vector<std::string> types;
  for (const Chunk& chunk : chunks) types.push_back(chunk.type);
  return types;
}

struct DecodedPng {
  spng_ihdr header{};
  Bytes pixels;
};

// Decodes with libspng into `format` (an spng_format), applying tRNS.
std::optional<DecodedPng> decodeWithSpng(const Bytes& png, int format) {
  const std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(0), spng_ctx_free);
  DecodedPng decoded;
  size_t size = 0;
  // Each call runs only if those before it succeeded, so `error` keeps the first failure for the
  // single report at the end.
  int error = spng_set_png_buffer(ctx.get(), png.data(), png.size());
  if (error == 0) error = spng_get_ihdr(ctx.get(), &decoded.header);
  if (error == 0) error = spng_decoded_image_size(ctx.get(), format, &size);
  if (error == 0) {
    decoded.pixels.resize(size);
    // Without SPNG_DECODE_TRNS a paletted file would decode with every alpha at 255, and the
    // palette cases could not match.
    error = spng_decode_image(ctx.get(), decoded.pixels.data(), size, format, SPNG_DECODE_TRNS);
  }
  if (error != 0) {
    ADD_FAILURE() << "spng: " << spng_strerror(error);
    return std::nullopt;
  }
  return decoded;
}

Bytes encodeOrFail(const image::Image& image) {
  Result<Bytes> png = encodePng(image);
  EXPECT_TRUE(png) << png.error().text();
  return png ? *png : Bytes();
}

// An image of `layout` filled with seeded noise. `alphaFloor` is the least
// alpha; the top value (255 or 65535) makes the image opaque.
image::Image noiseImage(image::Layout layout, int alphaFloor, size_t paletteSize = 0) {
  // 13 pixels leave a packed row's last byte partly unused: at 1 bit a row takes 2 bytes with 3
  // bits spare.
  image::Image image = image::makeImage(13, 7, layout);
  std::mt19937 random(11);
  for (uint8_t& byte : image.pixels) byte = static_cast<uint8_t>(random());
  const size_t bpp = image::bytesPerPixel(layout);
  for (size_t i = 0; i < image.pixels.size(); i += bpp) {
    if (layout == image::Layout::kRgba8 || layout == image::Layout::kPremulRgba8) {
      uint8_t& alpha = image.pixels[i + 3];
      // A floor of 255 leaves `alpha % 1`, which is 0, so the result is 255; a floor of 0 leaves
      // the byte as drawn.
      alpha = static_cast<uint8_t>(alphaFloor + alpha % (256 - alphaFloor));
      if (layout == image::Layout::kPremulRgba8) {
        // A premultiplied colour can't exceed its alpha, so this needs the final alpha from above.
        for (int c = 0; c < 3; ++c) image.pixels[i + c] = std::min(image.pixels[i + c], alpha);
      }
    } else if (layout == image::Layout::kRgba16) {
      uint16_t alpha;
      std::memcpy(&alpha, &image.pixels[i + 6], 2);
      alpha = static_cast<uint16_t>(alphaFloor + alpha % (65536 - alphaFloor));
      std::memcpy(&image.pixels[i + 6], &alpha, 2);
    } else if (layout == image::Layout::kPaletted) {
      // Keeps indices inside the palette; a paletted image therefore needs a non-zero
      // `paletteSize`.
      image.pixels[i] = static_cast<uint8_t>(image.pixels[i] % paletteSize);
    }
  }
  for (size_t e = 0; e < paletteSize; ++e) {
    // Odd multipliers keep up to 256 entries distinct modulo 256, so a wrong index shows as a
    // wrong colour. Every third entry has its own number as alpha: entry 0 is transparent, entry 3
    // has alpha 3, entries 1 and 2 are opaque.
    image.palette.push_back({static_cast<uint8_t>(e * 3), static_cast<uint8_t>(e * 5),
                             static_cast<uint8_t>(e * 7), static_cast<uint8_t>(e % 3 ? 255 : e)});
  }
  return image;
}

// What a decoder should read back as RGBA8 (or the file's own samples for grey).
Bytes expectedPixels(const image::Image& image) {
  // libspng gives 16-bit samples in host order for the formats used with these layouts, so the
  // raster's bytes compare directly. Opaque RGBA loses its alpha in the file, but decoding to RGBA
  // fills in the maximum again.
  if (image.layout == image::Layout::kGray8 || image.layout == image::Layout::kGray16 ||
      image.layout == image::Layout::kRgba8 || image.layout == image::Layout::kRgba16) {
    return image.pixels;
  }
  Bytes rgba;
  for (size_t i = 0; i < image.pixels.size(); i += image::bytesPerPixel(image.layout)) {
    if (image.layout == image::Layout::kPaletted) {
      const image::PaletteEntry& e = image.palette[image.pixels[i]];
      rgba.insert(rgba.end(), {e.r, e.g, e.b, e.a});
      continue;
    }
    const uint32_t a = image.pixels[i + 3];
    for (int c = 0; c < 3; ++c) {
      // The quotient is cut down, not rounded: colour 10 at alpha 40 gives 655350 / 40 = 16383,
      // then 63. Alpha 255 leaves colours as they are, since 65535 / 255 is 257. The test for 0
      // avoids a division by zero.
      rgba.push_back(a == 0 ? 0 : static_cast<uint8_t>(image.pixels[i + c] * 65535u / a >> 8));
    }
    rgba.push_back(static_cast<uint8_t>(a));
  }
  return rgba;
}

TEST(PngEncoder, RoundTripsThroughLibspng) {
  struct Case {
    const char* name;
    image::Image image;
    int decodeAs;
    uint8_t colourType, bitDepth;
  };
  // The noise floor decides the expected colour type: at the top value alpha is dropped (type 2),
  // at 0 it is kept (type 6). Palette sizes sit around the steps in depth, such as 16 entries in 4
  // bits and 17 in 8.
  const Case cases[] = {
      {"gray8", noiseImage(image::Layout::kGray8, 0), SPNG_FMT_PNG, 0, 8},
      {"gray16", noiseImage(image::Layout::kGray16, 0), SPNG_FMT_PNG, 0, 16},
      {"rgba8 opaque", noiseImage(image::Layout::kRgba8, 255), SPNG_FMT_RGBA8, 2, 8},
      {"rgba8 translucent", noiseImage(image::Layout::kRgba8, 0), SPNG_FMT_RGBA8, 6, 8},
      {"premultiplied opaque", noiseImage(image::Layout::kPremulRgba8, 255), SPNG_FMT_RGBA8, 2, 8},
      {"premultiplied translucent", noiseImage(image::Layout::kPremulRgba8, 0), SPNG_FMT_RGBA8, 6,
       8},
      {"rgba16 opaque", noiseImage(image::Layout::kRgba16, 65535), SPNG_FMT_RGBA16, 2, 16},
      {"rgba16 translucent", noiseImage(image::Layout::kRgba16, 0), SPNG_FMT_RGBA16, 6, 16},
      {"palette of 2", noiseImage(image::Layout::kPaletted, 0, 2), SPNG_FMT_RGBA8, 3, 1},
      {"palette of 3", noiseImage(image::Layout::kPaletted, 0, 3), SPNG_FMT_RGBA8, 3, 2},
      {"palette of 4", noiseImage(image::Layout::kPaletted, 0, 4), SPNG_FMT_RGBA8, 3, 2},
      {"palette of 16", noiseImage(image::Layout::kPaletted, 0, 16), SPNG_FMT_RGBA8, 3, 4},
      {"palette of 17", noiseImage(image::Layout::kPaletted, 0, 17), SPNG_FMT_RGBA8, 3, 8},
      {"palette of 256", noiseImage(image::Layout::kPaletted, 0, 256), SPNG_FMT_RGBA8, 3, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<DecodedPng> decoded = decodeWithSpng(encodeOrFail(c.image), c.decodeAs);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->header.width, 13u);
    EXPECT_EQ(decoded->header.height, 7u);
    EXPECT_EQ(decoded->header.color_type, c.colourType);
    EXPECT_EQ(decoded->header.bit_depth, c.bitDepth);
    EXPECT_EQ(decoded->header.interlace_method, 0);
    EXPECT_EQ(decoded->pixels, expectedPixels(c.image));
  }
}

TEST(PngEncoder, SixteenBitSamplesAreBigEndianInTheFile) {
  for (const image::Layout layout : {image::Layout::kGray16, image::Layout::kRgba16}) {
    const image::Image image = noiseImage(layout, 0);
    // SPNG_FMT_RAW returns the samples in file order, unswapped. Floor 0 keeps the rgba16 image
    // translucent, so its file has all four channels as the raster does.
    const std::optional<DecodedPng> decoded = decodeWithSpng(encodeOrFail(image), SPNG_FMT_RAW);
    ASSERT_TRUE(decoded);
    Bytes bigEndian;
    for (size_t i = 0; i < image.pixels.size(); i += 2) {
      uint16_t sample;
      std::memcpy(&sample, &image.pixels[i], 2);
      bigEndian.insert(bigEndian.end(),
                       {static_cast<uint8_t>(sample >> 8), static_cast<uint8_t>(sample & 0xFF)});
    }
    EXPECT_EQ(decoded->pixels, bigEndian)
        << (layout == image::Layout::kGray16 ? "gray16" : "rgba16");
  }
}

TEST(PngEncoder, ChunkLayout) {
  image::Image paletted = noiseImage(image::Layout::kPaletted, 0, 5);
  const std::vector<Chunk> chunks = chunksOf(encodeOrFail(paletted));
  // Fatal, because the checks below index chunks 0 to 4.
  ASSERT_EQ(typesOf(chunks), (std::vector<std::string>{"IHDR", "PLTE", "tRNS", "IDAT", "IEND"}));
  // 13 x 7, 4 bits, paletted, deflate, adaptive filtering, not interlaced.
  EXPECT_EQ(chunks[0].data, (Bytes{0, 0, 0, 13, 0, 0, 0, 7, 4, 3, 0, 0, 0}));
  EXPECT_EQ(chunks[1].data, (Bytes{0, 0, 0, 3, 5, 7, 6, 10, 14, 9, 15, 21, 12, 20, 28}));
  // The alphas are 0, 255, 255, 3, 255; the last is left out because decoders take missing entries
  // as opaque.
  EXPECT_EQ(chunks[2].data, (Bytes{0, 255, 255, 3}));
  EXPECT_TRUE(chunks[4].data.empty());

  // Alpha lies in the pixels here, so neither PLTE nor tRNS appears.
  const std::vector<Chunk> rgba = chunksOf(encodeOrFail(noiseImage(image::Layout::kRgba8, 0)));
  EXPECT_EQ(typesOf(rgba), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
}

TEST(PngEncoder, TransparencyChunkEndsAtTheLastTranslucentEntry) {
  struct Case {
    std::vector<uint8_t> alphas;
    std::optional<Bytes> trns;
  };
  // tRNS is positional: with alphas 255, 128, 255, 0, 255, 255 the opaque entries 0 and 2 must
  // stay so that 128 and 0 keep their places; only the two after the 0 go.
  const Case cases[] = {
      {{255, 255}, std::nullopt},
      {{255, 128, 255, 0, 255, 255}, Bytes{255, 128, 255, 0}},
      {{0}, Bytes{0}},
      {{255, 255, 254}, Bytes{255, 255, 254}},
  };
  for (const Case& c : cases) {
    image::Image image = image::makeImage(4, 2, image::Layout::kPaletted);
    for (const uint8_t alpha : c.alphas) image.palette.push_back({1, 2, 3, alpha});
    const std::vector<Chunk> chunks = chunksOf(encodeOrFail(image));
    std::optional<Bytes> trns;
    for (const Chunk& chunk : chunks) {
      if (chunk.type == "tRNS") trns = chunk.data;
    }
    EXPECT_EQ(trns, c.trns) << c.alphas.size() << " entries";
  }
}

TEST(PngEncoder, PalettedRowsAreUnfiltered) {
  image::Image image = image::makeImage(20, 10, image::Layout::kPaletted);
  // 40 entries need 8-bit indices, so a row in the file has one byte per pixel, and `x * 2`, at
  // most 38, stays a valid index.
  image.palette.assign(40, image::PaletteEntry{});
  // Every row the same: a filter other than None would pay off for the others.
  for (int64_t y = 0; y < image.height; ++y) {
    for (int64_t x = 0; x < image.width; ++x) image.row(y)[x] = static_cast<uint8_t>(x * 2);
  }
  Bytes stream;
  for (const Chunk& chunk : chunksOf(encodeOrFail(image))) {
    // The payloads of all IDAT chunks form one zlib stream, which need not break at a row.
    if (chunk.type == "IDAT") stream.insert(stream.end(), chunk.data.begin(), chunk.data.end());
  }
  const size_t rowBytes = 1 + 20;
  Bytes raw(rowBytes * 10);
  const std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)> inflater(
      libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
  // With no place for the actual size, libdeflate succeeds only if the output fills `raw` exactly,
  // so this also checks the total of 10 * 21 = 210 bytes.
  ASSERT_EQ(libdeflate_zlib_decompress(inflater.get(), stream.data(), stream.size(), raw.data(),
                                       raw.size(), nullptr),
            LIBDEFLATE_SUCCESS);
  for (size_t y = 0; y < 10; ++y) EXPECT_EQ(raw[y * rowBytes], 0) << "row " << y;
}

TEST(PngEncoder, SizeChecks) {
  struct Case {
    int64_t width, height;
    const char* error;  // empty when the size is accepted
  };
  // One more than a 32-bit header field holds. Each side is limited alone: the largest pair passes
  // although its product exceeds an int64_t.
  const int64_t kLimit = int64_t{1} << 32;
  const Case cases[] = {
      {0, 0, "png: invalid format: invalid image size: 0x0"},
      {800, 0, "png: invalid format: invalid image size: 800x0"},
      {-5, 3, "png: invalid format: invalid image size: -5x3"},
      {kLimit, 1, "png: invalid format: invalid image size: 4294967296x1"},
      {1, kLimit, "png: invalid format: invalid image size: 1x4294967296"},
      {kLimit - 1, kLimit - 1, ""},
      {1, 1, ""},
  };
  for (const Case& c : cases) {
    const Status status = checkPngSize(c.width, c.height);
    EXPECT_EQ(status.ok() ? "" : status.error().text(), c.error) << c.width << "x" << c.height;
  }
}

TEST(PngEncoder, EncodeRefusesBadSizesLayoutsAndPalettes) {
  image::Image noPalette = image::makeImage(2, 2, image::Layout::kPaletted);
  image::Image hugePalette = image::makeImage(2, 2, image::Layout::kPaletted);
  // One entry more than an 8-bit index can reach.
  hugePalette.palette.resize(257);
  struct Case {
    image::Image image;
    const char* error;
  };
  const Case cases[] = {
      {image::makeImage(800, 0, image::Layout::kPremulRgba8),
       "png: invalid format: invalid image size: 800x0"},
      {image::makeImage(0, 0, image::Layout::kPremulRgba8),
       "png: invalid format: invalid image size: 0x0"},
      {image::makeImage(2, 2, image::Layout::kYCbCr), "png: unsupported pixel layout"},
      {image::makeImage(2, 2, image::Layout::kCmyk), "png: unsupported pixel layout"},
      {noPalette, "png: invalid format: palette of 0 entries"},
      {hugePalette, "png: invalid format: palette of 257 entries"},
  };
  for (const Case& c : cases) {
    Result<Bytes> png = encodePng(c.image);
    ASSERT_FALSE(png) << c.error;
    EXPECT_EQ(png.error().text(), c.error);
  }
}

}  // namespace
}  // namespace imgb64::codec
