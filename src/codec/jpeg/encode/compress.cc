#include "codec/jpeg/encode/compress.h"

#include <exception>
#include <string>
#include <type_traits>

#include <jerror.h>

#include "codec/jpeg/libjpeg_glue.h"

namespace imgb64::codec {
namespace {

// For each position of the zig-zag sequence, the index of that coefficient in
// row-major order; DQT segments carry their entries in the zig-zag sequence.
constexpr int kZigzagToNatural[DCTSIZE2] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

constexpr size_t kFirstOutputSize = 64 * 1024;

// Everything one compression shares with libjpeg's callbacks, which find it
// through client_data. It has no destructor, so a longjmp may leave it behind.
struct Session {
  jpeg_compress_struct cinfo;
  LibjpegErrorManager errors;
  jpeg_destination_mgr destination;
  std::vector<uint8_t>* out;
  const JpegJob* job;
  JpegRowFeed* rows;
  QuantTable quantTables[NUM_QUANT_TBLS];
  bool quantDefined[NUM_QUANT_TBLS];
};
static_assert(std::is_trivially_destructible_v<Session>);

Session& sessionOf(j_compress_ptr cinfo) { return *static_cast<Session*>(cinfo->client_data); }

// Hands libjpeg the next stretch of the output vector, which doubles.
bool growOutput(Session& session) {
  const size_t used = session.out->size();
  const size_t size = used == 0 ? kFirstOutputSize : used * 2;
  try {
    session.out->resize(size);
  } catch (const std::exception&) {
    return false;
  }
  session.destination.next_output_byte = session.out->data() + used;
  session.destination.free_in_buffer = size - used;
  return true;
}

void initDestination(j_compress_ptr cinfo) {
  if (!growOutput(sessionOf(cinfo))) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
}

boolean emptyOutputBuffer(j_compress_ptr cinfo) {
  if (!growOutput(sessionOf(cinfo))) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
  return TRUE;
}

void termDestination(j_compress_ptr cinfo) {
  Session& session = sessionOf(cinfo);
  session.out->resize(session.out->size() - session.destination.free_in_buffer);
}

void setComponent(jpeg_component_info& component, int id, int sampling, int table) {
  component.component_id = id;
  component.h_samp_factor = sampling;
  component.v_samp_factor = sampling;
  component.quant_tbl_no = table;
  component.dc_tbl_no = table;
  component.ac_tbl_no = table;
}

void configure(Session& session) {
  jpeg_compress_struct& cinfo = session.cinfo;
  const JpegJob& job = *session.job;
  cinfo.image_width = job.width;
  cinfo.image_height = job.height;
  cinfo.input_components = job.inputComponents;
  cinfo.in_color_space = job.inputSpace;
  jpeg_set_defaults(&cinfo);
  jpeg_set_colorspace(&cinfo, job.jpegSpace);
  // jpeg_set_colorspace asks for a JFIF header; the stream carries no APPn segment.
  cinfo.write_JFIF_header = FALSE;
  cinfo.write_Adobe_marker = FALSE;
  // Forced baseline: every entry is limited to 1..255.
  jpeg_set_quality(&cinfo, job.quality, TRUE);
  cinfo.optimize_coding = FALSE;
  cinfo.restart_interval = 0;
  cinfo.restart_in_rows = 0;
  cinfo.dct_method = JDCT_ISLOW;
  if (job.jpegSpace == JCS_YCbCr) {
    setComponent(cinfo.comp_info[0], 1, 2, 0);
    setComponent(cinfo.comp_info[1], 2, 1, 1);
    setComponent(cinfo.comp_info[2], 3, 1, 1);
  } else {
    setComponent(cinfo.comp_info[0], 1, 1, 0);
  }
  cinfo.dest = &session.destination;
}

void keepQuantTables(Session& session) {
  for (int t = 0; t < NUM_QUANT_TBLS; ++t) {
    const JQUANT_TBL* table = session.cinfo.quant_tbl_ptrs[t];
    session.quantDefined[t] = table != nullptr;
    if (table == nullptr) continue;
    session.quantTables[t].id = static_cast<uint8_t>(t);
    for (int i = 0; i < DCTSIZE2; ++i) {
      session.quantTables[t].zigzag[i] = static_cast<uint8_t>(table->quantval[kZigzagToNatural[i]]);
    }
  }
}

void writeRows(Session& session) {
  while (session.cinfo.next_scanline < session.cinfo.image_height) {
    // libjpeg only reads the rows it is given; its interface merely lacks const.
    JSAMPROW row = const_cast<JSAMPROW>(session.rows->row(session.cinfo.next_scanline));
    jpeg_write_scanlines(&session.cinfo, &row, 1);
  }
}

// The whole conversation with libjpeg; its errors leave this by longjmp.
void compress(Session& session) {
  jpeg_create_compress(&session.cinfo);
  configure(session);
  keepQuantTables(session);
  jpeg_start_compress(&session.cinfo, TRUE);
  writeRows(session);
  jpeg_finish_compress(&session.cinfo);
}

}  // namespace

Result<CompressedJpeg> compressJpeg(const JpegJob& job, JpegRowFeed& rows) {
  CompressedJpeg result;
  Session session{};
  session.cinfo.err = initErrorManager(session.errors);
  session.cinfo.client_data = &session;
  session.destination.init_destination = initDestination;
  session.destination.empty_output_buffer = emptyOutputBuffer;
  session.destination.term_destination = termDestination;
  session.out = &result.stream;
  session.job = &job;
  session.rows = &rows;
  Session* const state = &session;
  const bool compressed = runLibjpeg(session.errors, [state] { compress(*state); });
  jpeg_destroy_compress(&session.cinfo);
  if (!compressed) {
    return libjpegFailure(session.errors, Error(std::string("jpeg: ") + session.errors.message));
  }
  for (int t = 0; t < NUM_QUANT_TBLS; ++t) {
    if (session.quantDefined[t]) result.quantTables.push_back(session.quantTables[t]);
  }
  return result;
}

}  // namespace imgb64::codec
