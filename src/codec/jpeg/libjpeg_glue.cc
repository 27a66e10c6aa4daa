/*
 * Connects libjpeg's callback tables to this program's own structs. The library holds only the
 * address of `pub`, and the callbacks cast it back to the whole struct, which works only while
 * `pub` is the first member. An error stores its code and text, then leaves the library by
 * longjmp. Stream bytes reach the library as pointers into the window, with `next` marking how far
 * the stream has been handed out.
 */
#include "codec/jpeg/libjpeg_glue.h"

#include <jerror.h>

namespace imgb64::codec {
namespace {

LibjpegErrorManager& managerOf(j_common_ptr cinfo) {
  return *reinterpret_cast<LibjpegErrorManager*>(cinfo->err);
}

[[noreturn]] void failAndJumpBack(j_common_ptr cinfo) {
  LibjpegErrorManager& errors = managerOf(cinfo);
  errors.code = errors.pub.msg_code;
  (*errors.pub.format_message)(cinfo, errors.message);
  // Lands in the setjmp of runLibjpeg, which then returns false. That call must still be on the
  // stack, so library calls that can fail belong inside a runLibjpeg step.
  std::longjmp(errors.jump, 1);
}

// The warnings by which libjpeg announces that it met corrupt or missing
// compressed data and went on with made-up values (grey blocks, zeroed bits).
bool meansCorruptData(int code) {
  switch (code) {
    case JWRN_HIT_MARKER:
    case JWRN_JPEG_EOF:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
      return true;
    default:
      return false;
  }
}

void emitMessage(j_common_ptr cinfo, int msgLevel) {
  if (msgLevel >= 0) return;  // trace messages
  // Does not return for corrupt data, so num_warnings counts only the warnings after which
  // decoding goes on.
  if (meansCorruptData(cinfo->err->msg_code)) failAndJumpBack(cinfo);
  ++cinfo->err->num_warnings;
}

// Takes the place of the standard handler, which prints to stderr.
void outputNothing(j_common_ptr) {}

constexpr JOCTET kEndMarker[] = {0xFF, JPEG_EOI};

LibjpegWindowSource& sourceOf(j_decompress_ptr cinfo) {
  return *reinterpret_cast<LibjpegWindowSource*>(cinfo->src);
}

void initSource(j_decompress_ptr) {}

void supplyEndMarker(jpeg_source_mgr& pub) {
  pub.next_input_byte = kEndMarker;
  pub.bytes_in_buffer = sizeof(kEndMarker);
}

// Returns TRUE even at the end of the stream, because FALSE would tell libjpeg to suspend and wait
// for more input.
boolean fillInputBuffer(j_decompress_ptr cinfo) {
  LibjpegWindowSource& source = sourceOf(cinfo);
  const std::span<const uint8_t> bytes = source.window->from(source.next);
  if (bytes.empty()) {
    supplyEndMarker(source.pub);
    return TRUE;
  }
  source.pub.next_input_byte = bytes.data();
  source.pub.bytes_in_buffer = bytes.size();
  // Counts the whole span as handed out, though the library has yet to read it; skipInputData
  // relies on this.
  source.next += bytes.size();
  return TRUE;
}

// A skip past the end of the stream meets its end at once.
void skipInputData(j_decompress_ptr cinfo, long numBytes) {
  if (numBytes <= 0) return;
  LibjpegWindowSource& source = sourceOf(cinfo);
  jpeg_source_mgr& pub = source.pub;
  const auto count = static_cast<unsigned long>(numBytes);
  if (count <= pub.bytes_in_buffer) {
    pub.next_input_byte += numBytes;
    pub.bytes_in_buffer -= count;
    return;
  }
  // The part of the skip that the buffer cannot cover. With 100 bytes buffered, a skip of 300
  // leaves 200 to add to `next`.
  const uint64_t beyond = count - pub.bytes_in_buffer;
  const uint64_t size = source.window->size();
  // Compares with what remains, so that no sum can overflow.
  if (source.next > size || beyond > size - source.next) {
    supplyEndMarker(pub);
    return;
  }
  source.next += beyond;
  // An empty buffer makes the library call fillInputBuffer, which resumes at the new `next`.
  pub.bytes_in_buffer = 0;
}

void termSource(j_decompress_ptr) {}

static_assert(MAX_COMPONENTS <= 32, "a component's bit must fit codedComponents");

void recordScanComponents(j_common_ptr common) {
  auto* const cinfo = reinterpret_cast<j_decompress_ptr>(common);
  auto& record = *reinterpret_cast<LibjpegScanRecord*>(cinfo->progress);
  // Bits are only ever added, so repeated calls during one scan change nothing. A scan of
  // components 0 and 2 sets bits 1 and 4, giving 5.
  for (int i = 0; i < cinfo->comps_in_scan; ++i) {
    record.codedComponents |= uint32_t{1} << cinfo->cur_comp_info[i]->component_index;
  }
}

}  // namespace

jpeg_error_mgr* initErrorManager(LibjpegErrorManager& errors) {
  // Fills in the whole table with the defaults, so the replacements below must come after it.
  jpeg_error_mgr* pub = jpeg_std_error(&errors.pub);
  pub->error_exit = failAndJumpBack;
  pub->emit_message = emitMessage;
  pub->output_message = outputNothing;
  errors.code = 0;
  errors.message[0] = '\0';
  return pub;
}

Error libjpegFailure(const LibjpegErrorManager& errors, Error error) {
  return errors.code == JERR_OUT_OF_MEMORY ? error.causedByShortage() : error;
}

void attachWindowSource(j_decompress_ptr cinfo, LibjpegWindowSource& source,
                        base::ByteWindow& window) {
  source.window = &window;
  source.next = 0;
  source.pub.init_source = initSource;
  source.pub.fill_input_buffer = fillInputBuffer;
  source.pub.skip_input_data = skipInputData;
  source.pub.resync_to_restart = jpeg_resync_to_restart;
  source.pub.term_source = termSource;
  source.pub.next_input_byte = nullptr;
  // With nothing buffered, the library's first read goes to fillInputBuffer.
  source.pub.bytes_in_buffer = 0;
  cinfo->src = &source.pub;
}

void attachScanRecord(j_decompress_ptr cinfo, LibjpegScanRecord& record) {
  record.pub.progress_monitor = recordScanComponents;
  record.codedComponents = 0;
  cinfo->progress = &record.pub;
}

}  // namespace imgb64::codec
