// The glue between libjpeg and the rest of the conversion: an error manager that
// turns what the library raises into failure values (never exiting, never
// printing), a source manager that reads the JPEG stream through a window, and a
// progress manager that records which components the scans of a file coded.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <type_traits>

#include <jpeglib.h>

#include "base/byte_window.h"
#include "base/result.h"

namespace imgb64::codec {

// The error manager of one compress or decompress object. libjpeg reports an
// error, and a warning that means the compressed data is corrupt, by recording
// its code and text here and jumping back into the runLibjpeg call that is
// under way. Other warnings and trace messages are counted or dropped.
struct LibjpegErrorManager {
  jpeg_error_mgr pub;  // first, so that the library's pointer leads back to the whole
  std::jmp_buf jump;
  int code;                       // the library's message code of the failure
  char message[JMSG_LENGTH_MAX];  // its text, as the library formats it
};

// Prepares `errors` and returns the pointer to store in the object's `err` field
// before jpeg_create_compress or jpeg_create_decompress.
jpeg_error_mgr* initErrorManager(LibjpegErrorManager& errors);

// The failure the library raised, worded as `error`: marked as a shortage of
// memory when the library could not allocate what it needed.
Error libjpegFailure(const LibjpegErrorManager& errors, Error error);

// Runs `step`, a call into libjpeg, and returns false when the library raised a
// failure, whose code and text are then in `errors`. After a failure the
// libjpeg object may only be destroyed. The library leaves `step` by longjmp,
// so `step` must hold nothing that needs destroying (capture pointers only).
template <typename Step>
[[nodiscard]] bool runLibjpeg(LibjpegErrorManager& errors, const Step& step) {
  static_assert(std::is_trivially_destructible_v<Step>,
                "the library may leave the step by longjmp");
  if (setjmp(errors.jump) != 0) return false;
  step();
  return true;
}

// A source manager over a JPEG stream, which it reads a window at a time. When
// the stream runs out it supplies an EOI marker, without a warning, so that a
// stream whose image data is complete but which lacks the final EOI still
// decodes.
struct LibjpegWindowSource {
  jpeg_source_mgr pub;  // first, so that the library's pointer leads back to the whole
  base::ByteWindow* window;
  uint64_t next;  // the position in the stream of the byte after those handed out
};

// Makes `source` the source of `cinfo`, reading the stream from its start
// through `window`; both must outlive the decompress object's use of them.
void attachWindowSource(j_decompress_ptr cinfo, LibjpegWindowSource& source,
                        base::ByteWindow& window);

// A progress manager that records the components of every scan read so far.
// While jpeg_start_decompress reads in a file of several scans, the library
// calls it after reading each scan's header and before each row of MCUs.
struct LibjpegScanRecord {
  jpeg_progress_mgr pub;     // first, so that the library's pointer leads back to the whole
  uint32_t codedComponents;  // bit i is set once a scan has held component i
};

// Makes `record` the progress manager of `cinfo`, with no component recorded;
// it must outlive the decompress object's use of it.
void attachScanRecord(j_decompress_ptr cinfo, LibjpegScanRecord& record);

}  // namespace imgb64::codec
