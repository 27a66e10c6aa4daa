/*
 * Routes libspng's public functions to one of two builds of the library, one for SSE2 and one for
 * SSE4.1, linked side by side under different names. Each wrapper at the end fetches a table of
 * function pointers through chosen() and passes its arguments and result on unchanged. The
 * processor is examined once and the answer kept for the life of the process. That matters because
 * a context is created, used and freed in separate calls, which must all reach the build that
 * allocated it. A given build's table can also be had directly from spngFunctions.
 */
#include "codec/png/spng_copies.h"

#include <cstddef>

// Each copy's functions, as the recipe renamed them.
#define IMGB64_SPNG_COPY(copy)                                                    \
  extern "C" {                                                                    \
  decltype(spng_ctx_new) imgb64_spng_##copy##_ctx_new;                            \
  decltype(spng_ctx_new2) imgb64_spng_##copy##_ctx_new2;                          \
  decltype(spng_ctx_free) imgb64_spng_##copy##_ctx_free;                          \
  decltype(spng_set_png_buffer) imgb64_spng_##copy##_set_png_buffer;              \
  decltype(spng_set_png_stream) imgb64_spng_##copy##_set_png_stream;              \
  decltype(spng_set_chunk_limits) imgb64_spng_##copy##_set_chunk_limits;          \
  decltype(spng_set_crc_action) imgb64_spng_##copy##_set_crc_action;              \
  decltype(spng_decoded_image_size) imgb64_spng_##copy##_decoded_image_size;      \
  decltype(spng_decode_image) imgb64_spng_##copy##_decode_image;                  \
  decltype(spng_decode_row) imgb64_spng_##copy##_decode_row;                      \
  decltype(spng_decode_chunks) imgb64_spng_##copy##_decode_chunks;                \
  decltype(spng_get_ihdr) imgb64_spng_##copy##_get_ihdr;                          \
  decltype(spng_get_plte) imgb64_spng_##copy##_get_plte;                          \
  decltype(spng_get_trns) imgb64_spng_##copy##_get_trns;                          \
  decltype(spng_strerror) imgb64_spng_##copy##_strerror;                          \
  }                                                                               \
  namespace imgb64::codec {                                                       \
  namespace {                                                                     \
  constexpr SpngFunctions k_##copy{                                               \
      imgb64_spng_##copy##_ctx_new,        imgb64_spng_##copy##_ctx_new2,         \
      imgb64_spng_##copy##_ctx_free,       imgb64_spng_##copy##_set_png_buffer,   \
      imgb64_spng_##copy##_set_png_stream, imgb64_spng_##copy##_set_chunk_limits, \
      imgb64_spng_##copy##_set_crc_action, imgb64_spng_##copy##_decoded_image_size, \
      imgb64_spng_##copy##_decode_image,   imgb64_spng_##copy##_decode_row,       \
      imgb64_spng_##copy##_decode_chunks,  imgb64_spng_##copy##_get_ihdr,         \
      imgb64_spng_##copy##_get_plte,       imgb64_spng_##copy##_get_trns,         \
      imgb64_spng_##copy##_strerror};                                             \
  }                                                                               \
  }

// Each use declares one build's functions and fills its table, k_sse2 or k_sse41. The argument is
// pasted into the symbol names, so it must match the names in the linked library exactly. The
// table is filled by position, so its order has to follow the members of SpngFunctions; two
// members of the same type could be swapped without a compile error.
IMGB64_SPNG_COPY(sse2)
IMGB64_SPNG_COPY(sse41)

namespace imgb64::codec {
namespace {

bool processorHasSse41() {
  // The feature data must be filled in before it is queried. The compiler's runtime normally does
  // so at startup, but a call from an early static initialiser could come sooner; repeating it
  // does no harm.
  __builtin_cpu_init();
  return __builtin_cpu_supports("sse4.1");
}

// The functions of the copy chosen for this processor.
const SpngFunctions& chosen() {
  // Bound on the first call and reused afterwards, so later calls skip the choice. The tables have
  // static storage, so the reference stays valid.
  static const SpngFunctions& functions = spngFunctions(chosenSpngCopy());
  return functions;
}

}  // namespace

// Gives the table of the build asked for without looking at the processor. A caller that asks for
// kSse41 must know that the processor supports it, or its instructions may fault.
const SpngFunctions& spngFunctions(SpngCopy copy) {
  switch (copy) {
    case SpngCopy::kSse2:
      return k_sse2;
    case SpngCopy::kSse41:
      return k_sse41;
  }
  // Reached only for a value that is neither enumerator; the SSE2 build is the one with the lower
  // requirement.
  return k_sse2;
}

// Takes the processor's answer as an argument, so either outcome can be obtained on any machine.
SpngCopy spngCopyFor(bool hasSse41) { return hasSse41 ? SpngCopy::kSse41 : SpngCopy::kSse2; }

SpngCopy chosenSpngCopy() {
  // Initialisation of a local static happens once even when several threads arrive together, so
  // they all see the same choice.
  static const SpngCopy copy = spngCopyFor(processorHasSse41());
  return copy;
}

}  // namespace imgb64::codec

// libspng's functions as the codec calls them.
extern "C" {

// From here on the definitions carry libspng's own names and C linkage, so code written against
// its header links to them without change. The context returned belongs to the chosen build and
// must be given back only to functions of that build.
spng_ctx* spng_ctx_new(int flags) { return imgb64::codec::chosen().ctx_new(flags); }
spng_ctx* spng_ctx_new2(spng_alloc* alloc, int flags) { return imgb64::codec::chosen().ctx_new2(alloc, flags); }
// Memory has to be released by the build that allocated it; the fixed choice in chosen()
// guarantees that for contexts made through these wrappers.
void spng_ctx_free(spng_ctx* ctx) { imgb64::codec::chosen().ctx_free(ctx); }
int spng_set_png_buffer(spng_ctx* ctx, const void* buf, size_t size) {
  // libspng keeps the pointer and reads the buffer in place, so buf must remain valid while the
  // context decodes.
  return imgb64::codec::chosen().set_png_buffer(ctx, buf, size);
}
int spng_set_png_stream(spng_ctx* ctx, spng_rw_fn* rw_func, void* user) {
  // The callback and its user pointer reach the build as they are, and it calls back directly
  // during later header and decode calls, so what user points to must live that long.
  return imgb64::codec::chosen().set_png_stream(ctx, rw_func, user);
}
int spng_set_chunk_limits(spng_ctx* ctx, size_t chunk_size, size_t cache_size) {
  return imgb64::codec::chosen().set_chunk_limits(ctx, chunk_size, cache_size);
}
int spng_set_crc_action(spng_ctx* ctx, int critical, int ancillary) {
  return imgb64::codec::chosen().set_crc_action(ctx, critical, ancillary);
}
int spng_decoded_image_size(spng_ctx* ctx, int fmt, size_t* len) {
  return imgb64::codec::chosen().decoded_image_size(ctx, fmt, len);
}
int spng_decode_image(spng_ctx* ctx, void* out, size_t len, int fmt, int flags) {
  return imgb64::codec::chosen().decode_image(ctx, out, len, fmt, flags);
}
// Result codes are not translated. For the last row libspng returns SPNG_EOI, which is not zero,
// so a caller must tell it apart from a real failure.
int spng_decode_row(spng_ctx* ctx, void* out, size_t len) { return imgb64::codec::chosen().decode_row(ctx, out, len); }
int spng_decode_chunks(spng_ctx* ctx) { return imgb64::codec::chosen().decode_chunks(ctx); }
int spng_get_ihdr(spng_ctx* ctx, spng_ihdr* ihdr) { return imgb64::codec::chosen().get_ihdr(ctx, ihdr); }
int spng_get_plte(spng_ctx* ctx, spng_plte* plte) { return imgb64::codec::chosen().get_plte(ctx, plte); }
int spng_get_trns(spng_ctx* ctx, spng_trns* trns) { return imgb64::codec::chosen().get_trns(ctx, trns); }
// Needs no context, so it can also explain a code after the context has been freed.
const char* spng_strerror(int err) { return imgb64::codec::chosen().strerror(err); }

}  // extern "C"
