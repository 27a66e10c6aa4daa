/*
 * Checks the reading of ICC profiles from PNG at two levels. readIccpProfile takes the data of one
 * iCCP chunk and inflates it within a limit; findIccChunks walks a whole file, lists the byte
 * range of the iCCP chunks it meets and yields a profile if exactly one usable chunk stands in the
 * right place. Both report a refused profile as empty bytes. The constants at namespace scope
 * build on one another, from the profile text to the finished chunk, so their order of definition
 * matters.
 */
#include "codec/png/chunks/iccp.h"

#include <gtest/gtest.h>
#include <libdeflate.h>

#include <memory>
#include <string>
#include <vector>

#include "base/byte_order.h"
#include "codec/png/chunks/chunks.h"
#include "support/bytes.h"
#include "support/png_chunks.h"
#include "support/zlib.h"

namespace imgb64::codec {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::concat;
using testing::pngChunk;
using testing::zlibCompressed;

Bytes text(const std::string& s) { return {s.begin(), s.end()}; }

const std::string kProfile = std::string(300, 'p') + "rofile";
const Bytes kCompressedProfile = zlibCompressed(text(kProfile));
// The explicit count of 12 keeps the two zero bytes, the end of the name and compression method 0,
// which a plain literal would lose. So the method is at index 11 and the zlib stream starts at 12.
const Bytes kData = concat({text(std::string("Display P3\0\0", 12)), kCompressedProfile});

struct DataCase {
  const char* name;
  Bytes data;
  size_t limit;
  // Empty where the data must be refused.
  std::string profile;
};

class IccpData : public ::testing::TestWithParam<DataCase> {};

TEST_P(IccpData, InflatesOnlyAWholeWellFormedChunk) {
  const DataCase& c = GetParam();
  EXPECT_EQ(readIccpProfile(c.data, c.limit), text(c.profile));
}

Bytes truncated(Bytes b, size_t drop) {
  // Dropping 3 bytes from kData cuts into the 4-byte Adler-32 at the end of its zlib stream.
  // `drop` must not exceed the size.
  b.resize(b.size() - drop);
  return b;
}

Bytes flipped(Bytes b, size_t at) {
  // XOR with a non-zero value changes the byte whatever it was. At index 11 of kData the method
  // goes from 0 to 0x55; index 14 is the first deflate byte after the two-byte zlib header.
  b[at] ^= 0x55;
  return b;
}

// The limit is inclusive: the profile has 306 bytes, so 306 passes and 305 fails. Names of 1 and
// 79 bytes are taken, of 0 and 80 refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, IccpData,
    ::testing::Values(
        DataCase{"well_formed", kData, 1024, kProfile},
        DataCase{"at_the_limit", kData, kProfile.size(), kProfile},
        DataCase{"over_the_limit", kData, kProfile.size() - 1, ""},
        DataCase{"larger_than_the_first_guess",
                 concat({text(std::string("x\0\0", 3)), zlibCompressed(Bytes(200000, 'q'))}),
                 1 << 20, std::string(200000, 'q')},
        DataCase{"zlib_cut_short", truncated(kData, 3), 1024, ""},
        DataCase{"zlib_damaged", flipped(kData, 14), 1024, ""},
        DataCase{"bytes_after_the_stream", concat({kData, text("zz")}), 1024, ""},
        DataCase{"method_1", flipped(kData, 11), 1024, ""},
        DataCase{"no_name", concat({text(std::string("\0\0", 2)), kCompressedProfile}), 1024, ""},
        DataCase{"name_of_79_bytes",
                 concat({text(std::string(79, 'n') + std::string("\0\0", 2)), kCompressedProfile}),
                 1024, kProfile},
        DataCase{"name_of_80_bytes",
                 concat({text(std::string(80, 'n') + std::string("\0\0", 2)), kCompressedProfile}),
                 1024, ""},
        DataCase{"name_without_end", text("Display P3"), 1024, ""},
        DataCase{"inflates_to_nothing", concat({text(std::string("x\0\0", 3)), zlibCompressed({})}),
                 1024, ""}),
    [](const ::testing::TestParamInfo<DataCase>& info) { return std::string(info.param.name); });

const Bytes kSignature(kPngSignature.begin(), kPngSignature.end());
const Bytes kHeader = pngChunk("IHDR", Bytes(13, 1));
const Bytes kIccp = pngChunk("iCCP", kData);
// Two letters are no zlib stream, and IHDR is filled with ones: findIccChunks has to go by chunk
// framing and order, without decoding the image.
const Bytes kImageData = pngChunk("IDAT", text("xx"));
const Bytes kEnd = pngChunk("IEND", {});

// kData with its deflate stream led by `count` empty stored blocks, each of 5
// bytes that inflate to nothing: a valid stream of the same profile.
Bytes padded(size_t count) {
  // The zlib header comes first, by hand, because the blocks below must stand between it and the
  // compressed data.
  Bytes stream = {0x78, 0x01};
  // A zero byte opens a stored block that is not the last; length 0 and its complement 0xFFFF
  // follow.
  for (size_t i = 0; i < count; ++i) stream.insert(stream.end(), {0x00, 0x00, 0x00, 0xff, 0xff});
  const Bytes profile = text(kProfile);
  const std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> compressor(
      libdeflate_alloc_compressor(6), libdeflate_free_compressor);
  // The bound sizes the buffer for the worst case; the call below returns the size really used,
  // and the resize trims to it.
  Bytes deflated(libdeflate_deflate_compress_bound(compressor.get(), profile.size()));
  deflated.resize(libdeflate_deflate_compress(compressor.get(), profile.data(), profile.size(),
                                              deflated.data(), deflated.size()));
  stream.insert(stream.end(), deflated.begin(), deflated.end());
  // Adler-32 covers the inflated bytes, to which empty blocks add nothing, so it is the same for
  // each `count`. zlib stores it with the high byte first, hence the shifts from 24 down.
  const uint32_t adler = libdeflate_adler32(1, profile.data(), profile.size());
  for (int shift = 24; shift >= 0; shift -= 8) {
    stream.push_back(static_cast<uint8_t>(adler >> shift));
  }
  return concat({text(std::string("Display P3\0\0", 12)), stream});
}
// With the limit of 1024 bytes that the cases below take, the longest data read.
constexpr size_t kLongestData = 2 * 1024 + 1024;

struct FileCase {
  const char* name;
  Bytes file;
  size_t chunks;  // iCCP chunks found, to be hidden
  bool profile;
};

class IccpChunks : public ::testing::TestWithParam<FileCase> {};

TEST_P(IccpChunks, TakeOneProfileBeforeThePaletteAndImageData) {
  const FileCase& c = GetParam();
  base::MemoryBytes file(c.file);
  // The limit has to stay 1024, because kLongestData is worked out from it.
  const PngIccChunks found = findIccChunks(file, 1024);
  ASSERT_EQ(found.chunks.size(), c.chunks);
  for (auto [begin, end] : found.chunks) {
    ASSERT_LE(end, c.file.size());
    EXPECT_EQ(std::string(c.file.begin() + begin + 4, c.file.begin() + begin + 8), "iCCP");
    // A range runs from the length field to just past the CRC, so it is 12 bytes longer than the
    // data.
    EXPECT_EQ(end - begin, readBigEndian32(c.file.data() + begin) + 12);
  }
  EXPECT_EQ(found.profile, c.profile ? text(kProfile) : Bytes());
}

// Chunks are listed even when their profile is refused, as with two of them or a wrong checksum,
// but not when cut short or after IEND. The padding is in steps of 5 bytes: the first count brings
// the data to between 3068 and 3072 bytes, within the 3072 read, and one block more to between
// 3073 and 3077.
INSTANTIATE_TEST_SUITE_P(
    Cases, IccpChunks,
    ::testing::Values(
        FileCase{"before_the_image_data", concat({kSignature, kHeader, kIccp, kImageData, kEnd}), 1,
                 true},
        FileCase{"none", concat({kSignature, kHeader, kImageData, kEnd}), 0, false},
        FileCase{"twice", concat({kSignature, kHeader, kIccp, kIccp, kImageData, kEnd}), 2, false},
        FileCase{"after_the_palette",
                 concat({kSignature, kHeader, pngChunk("PLTE", Bytes(3)), kIccp, kImageData, kEnd}),
                 1, false},
        FileCase{"after_the_image_data", concat({kSignature, kHeader, kImageData, kIccp, kEnd}), 1,
                 false},
        FileCase{"wrong_checksum",
                 concat({kSignature, kHeader, flipped(kIccp, kIccp.size() - 1), kImageData, kEnd}),
                 1, false},
        FileCase{"damaged_data",
                 concat({kSignature, kHeader, pngChunk("iCCP", flipped(kData, 14)), kImageData,
                         kEnd}),
                 1, false},
        FileCase{"cut_short_inside_it",
                 truncated(concat({kSignature, kHeader, kIccp}), 5), 0, false},
        FileCase{"after_the_end", concat({kSignature, kHeader, kImageData, kEnd, kIccp}), 0,
                 false},
        FileCase{"padded_up_to_the_longest_data_read",
                 concat({kSignature, kHeader,
                         pngChunk("iCCP", padded((kLongestData - padded(0).size()) / 5)),
                         kImageData, kEnd}),
                 1, true},
        FileCase{"padded_past_the_longest_data_read",
                 concat({kSignature, kHeader,
                         pngChunk("iCCP", padded((kLongestData - padded(0).size()) / 5 + 1)),
                         kImageData, kEnd}),
                 1, false}),
    [](const ::testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace imgb64::codec
