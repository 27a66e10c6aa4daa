// A walk over the marker structure of a JPEG stream, done before decoding, that
// tells a stream cut off inside a marker segment from one whose scan data is
// merely short or corrupt.
#pragma once

#include "base/byte_source.h"

namespace imgb64::codec {

// True when `content` ends before the stream's structure is complete: before
// the SOI marker, where a marker is due, or inside a marker segment (its length
// field or its payload). Fill bytes 0xFF and extraneous bytes between segments
// are passed over as libjpeg does. The entropy-coded data after each SOS
// segment is skipped up to the next marker other than a stuffed 0xFF00 or a
// restart marker; content that ends inside that data is not reported here, nor
// is anything after the EOI marker. Content that does not start with SOI, a
// segment length below 2 and a marker that libjpeg refuses before reading its
// length (a second SOI, an SOF of a process it does not decode, a reserved
// code) end the walk: those are left to the decoder to refuse. The content is
// read through one window, up to where the walk ends.
bool endsInsideMarkerSegment(base::ByteSource& content);

}  // namespace imgb64::codec
