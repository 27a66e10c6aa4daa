// The codes of JPEG markers: the byte that follows 0xFF.
#pragma once

#include <array>
#include <cstdint>

namespace imgb64::codec {

inline constexpr uint8_t kMarkerPrefix = 0xFF;
inline constexpr uint8_t kMarkerTem = 0x01;
inline constexpr uint8_t kMarkerSof0 = 0xC0;
inline constexpr uint8_t kMarkerSof1 = 0xC1;
inline constexpr uint8_t kMarkerSof2 = 0xC2;
inline constexpr uint8_t kMarkerDht = 0xC4;
inline constexpr uint8_t kMarkerJpg = 0xC8;
inline constexpr uint8_t kMarkerSof9 = 0xC9;
inline constexpr uint8_t kMarkerSof10 = 0xCA;
inline constexpr uint8_t kMarkerDac = 0xCC;
inline constexpr uint8_t kMarkerSof15 = 0xCF;
inline constexpr uint8_t kMarkerRst0 = 0xD0;
inline constexpr uint8_t kMarkerRst7 = 0xD7;
inline constexpr uint8_t kMarkerSoi = 0xD8;
inline constexpr uint8_t kMarkerEoi = 0xD9;
inline constexpr uint8_t kMarkerSos = 0xDA;
inline constexpr uint8_t kMarkerDqt = 0xDB;
inline constexpr uint8_t kMarkerDnl = 0xDC;
inline constexpr uint8_t kMarkerDri = 0xDD;
inline constexpr uint8_t kMarkerApp0 = 0xE0;
inline constexpr uint8_t kMarkerApp15 = 0xEF;
inline constexpr uint8_t kMarkerCom = 0xFE;

// The first bytes of every JPEG stream: the SOI marker.
inline constexpr std::array<uint8_t, 2> kJpegSignature = {kMarkerPrefix, kMarkerSoi};

// RST0 to RST7, which stand alone inside the entropy-coded data.
constexpr bool isRestartMarker(uint8_t marker) {
  return marker >= kMarkerRst0 && marker <= kMarkerRst7;
}

// TEM and RST0 to RST7: markers without a length field that may stand between
// segments (SOI and EOI, which also have none, start and end the stream).
constexpr bool standsAlone(uint8_t marker) {
  return marker == kMarkerTem || isRestartMarker(marker);
}

}  // namespace imgb64::codec
