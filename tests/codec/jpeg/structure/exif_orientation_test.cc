/*
 * Checks readExifOrientation on payloads built byte by byte. ExifBuilder writes well-formed
 * payloads in either byte order, and the tests read them directly or damage a copy at a known
 * offset. Anything the reader cannot accept must give 1, the value for an upright image.
 */
#include "codec/jpeg/structure/exif_orientation.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace imgb64::codec {
namespace {

using Bytes = std::vector<uint8_t>;

struct Entry {
  uint16_t tag;
  uint16_t type;
  uint32_t count;
  uint16_t value;  // left-justified in the entry's 4-byte value field
};

// Builds APP1 payloads: "Exif\0\0", a TIFF header pointing at IFD0 right after
// it, IFD0 with the given entries and the offset of the next IFD.
class ExifBuilder {
 public:
  explicit ExifBuilder(bool littleEndian) : littleEndian_(littleEndian) {}

  // Offsets inside the block count from the TIFF header, not from the start of the payload. The 8
  // written here is therefore the length of that header, and `nextIfd` follows the same rule.
  Bytes payload(const std::vector<Entry>& entries, uint32_t nextIfd = 0) const {
    const uint8_t order = littleEndian_ ? 'I' : 'M';
    Bytes out = {'E', 'x', 'i', 'f', 0, 0, order, order};
    put(out, 42, 2);
    put(out, 8, 4);
    put(out, entries.size(), 2);
    for (const Entry& e : entries) {
      put(out, e.tag, 2);
      put(out, e.type, 2);
      put(out, e.count, 4);
      // Value first and two zero bytes after it, in both byte orders: this is the left-justified
      // form that TIFF asks of values shorter than four bytes.
      put(out, e.value, 2);
      put(out, 0, 2);
    }
    put(out, nextIfd, 4);
    return out;
  }

  // Tag 0x0112 is the orientation, stored as one value of type 3 (SHORT).
  Bytes orientation(uint16_t value) const { return payload({{0x0112, 3, 1, value}}); }

 private:
  // Writes the low `width` bytes of `value`. For 0x0112 and width 2 the shifts are 0, 8 in
  // little-endian order, giving 12 01, and 8, 0 in big-endian order, giving 01 12.
  void put(Bytes& out, uint32_t value, int width) const {
    for (int i = 0; i < width; ++i) {
      const int shift = littleEndian_ ? 8 * i : 8 * (width - 1 - i);
      out.push_back(static_cast<uint8_t>(value >> shift));
    }
  }

  bool littleEndian_;
};

constexpr size_t kTiffStart = 6;
constexpr size_t kIfd0 = kTiffStart + 8;

TEST(ExifOrientationTest, ReadsEveryOrientationInBothByteOrders) {
  for (bool littleEndian : {true, false}) {
    const ExifBuilder exif(littleEndian);
    for (uint16_t value = 1; value <= 8; ++value) {
      EXPECT_EQ(readExifOrientation(exif.orientation(value)), value)
          << (littleEndian ? "II " : "MM ") << value;
    }
  }
}

TEST(ExifOrientationTest, FindsTheTagAmongOthers) {
  const ExifBuilder exif(false);
  EXPECT_EQ(readExifOrientation(
                exif.payload({{0x010F, 2, 4, 0x4142}, {0x0112, 3, 1, 6}, {0x011A, 5, 1, 0}})),
            6);
}

TEST(ExifOrientationTest, GivesOneForAnythingMalformed) {
  const ExifBuilder ii(true);
  const ExifBuilder mm(false);
  // Holds 6 so that a reader which overlooks the damage answers 6 and not the expected 1.
  const Bytes valid = ii.orientation(6);
  auto edited = [&](const std::function<void(Bytes&)>& edit) {
    Bytes payload = valid;
    edit(payload);
    return payload;
  };
  Bytes rightJustified = mm.orientation(0);
  // The last byte of the 12-byte entry, after the 2-byte count. The field then reads 00 00 00 06,
  // which is 6 as a 32-bit number but 0 as a left-justified SHORT.
  rightJustified[kIfd0 + 2 + 11] = 6;
  // TIFF header 8, entry count 2, one entry 12 and next offset 4 make 26, the offset where the
  // appended directory begins.
  const size_t ifd1 = 8 + 2 + 12 + 4;
  Bytes withIfd1 = ii.payload({{0x010F, 2, 4, 0x4142}}, ifd1);
  const Bytes second = ii.orientation(6);
  withIfd1.insert(withIfd1.end(), second.begin() + kIfd0, second.end());
  struct Case {
    const char* what;
    Bytes payload;
  };
  // The edits use little-endian offsets, where the low byte comes first: p[kIfd0] = 2 claims two
  // entries when one is there. That one is valid, yet the whole directory is refused. The
  // truncated entry likewise keeps its value bytes and loses the two bytes after them.
  const Case cases[] = {
      {"empty", {}},
      {"not EXIF (XMP)", Bytes{'h', 't', 't', 'p', ':', '/', '/', 'n', 's', '.'}},
      {"EXIF header alone", Bytes{'E', 'x', 'i', 'f', 0, 0}},
      {"EXIF header misspelt", edited([](Bytes& p) { p[5] = 'X'; })},
      {"mixed byte order", edited([](Bytes& p) { p[kTiffStart + 1] = 'M'; })},
      {"unknown byte order", edited([](Bytes& p) { p[kTiffStart] = p[kTiffStart + 1] = 'X'; })},
      {"wrong magic", edited([](Bytes& p) { p[kTiffStart + 2] = 43; })},
      {"header truncated", edited([](Bytes& p) { p.resize(kTiffStart + 6); })},
      {"IFD0 past the end", edited([](Bytes& p) { p[kTiffStart + 4] = 200; })},
      {"IFD0 offset at the 32-bit limit",
       edited([](Bytes& p) { std::fill_n(p.begin() + kTiffStart + 4, 4, 0xFF); })},
      {"entry count past the end", edited([](Bytes& p) { p[kIfd0] = 2; })},
      {"entry truncated", edited([](Bytes& p) { p.resize(kIfd0 + 2 + 10); })},
      {"tag absent", ii.payload({{0x010F, 2, 4, 0x4142}})},
      {"no entries", ii.payload({})},
      {"type LONG", ii.payload({{0x0112, 4, 1, 6}})},
      {"count 0", ii.payload({{0x0112, 3, 0, 6}})},
      {"count 2", ii.payload({{0x0112, 3, 2, 6}})},
      {"value 0", ii.orientation(0)},
      {"value 9", mm.orientation(9)},
      {"value in the low half of a big-endian field", rightJustified},
      // IFD0 names itself as the next IFD; only IFD0 is read, so this ends.
      {"IFD loop", ii.payload({{0x010F, 2, 4, 0x4142}}, 8)},
      // The orientation of IFD1 is the thumbnail's, not the image's.
      {"orientation in IFD1 only", withIfd1},
  };
  for (const Case& c : cases) EXPECT_EQ(readExifOrientation(c.payload), 1) << c.what;
}

}  // namespace
}  // namespace imgb64::codec
