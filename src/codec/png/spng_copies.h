// On x86-64, libspng is built once for each instruction set of its SIMD
// filters, SSE2 and SSE4.1 (scripts/build-static-libraries.sh), and each
// copy's functions are renamed from spng_* to imgb64_spng_sse2_* and
// imgb64_spng_sse41_*. spng_copies.cc defines the spng_* functions that the
// codec calls, each passing on to the copy chosen for the processor once, at
// the first call, as Highway chooses the tool's own vector code. The copies
// decode the same pixels; only their speed differs.
#pragma once

#include <spng.h>

namespace imgb64::codec {

enum class SpngCopy { kSse2, kSse41 };

// The functions of libspng that the codec, its tests and the benchmarks call.
struct SpngFunctions {
  decltype(&spng_ctx_new) ctx_new;
  decltype(&spng_ctx_new2) ctx_new2;
  decltype(&spng_ctx_free) ctx_free;
  decltype(&spng_set_png_buffer) set_png_buffer;
  decltype(&spng_set_png_stream) set_png_stream;
  decltype(&spng_set_chunk_limits) set_chunk_limits;
  decltype(&spng_set_crc_action) set_crc_action;
  decltype(&spng_decoded_image_size) decoded_image_size;
  decltype(&spng_decode_image) decode_image;
  decltype(&spng_decode_row) decode_row;
  decltype(&spng_decode_chunks) decode_chunks;
  decltype(&spng_get_ihdr) get_ihdr;
  decltype(&spng_get_plte) get_plte;
  decltype(&spng_get_trns) get_trns;
  decltype(&spng_strerror) strerror;
};

// The functions of one copy.
const SpngFunctions& spngFunctions(SpngCopy copy);

// The copy for a processor with SSE4.1 or without.
SpngCopy spngCopyFor(bool hasSse41);

// The copy that the spng_* functions call: the one for this processor.
SpngCopy chosenSpngCopy();

}  // namespace imgb64::codec
