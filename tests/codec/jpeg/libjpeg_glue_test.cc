#include "codec/jpeg/libjpeg_glue.h"

#include <gtest/gtest.h>

#include <jerror.h>

namespace imgb64::codec {
namespace {

// libjpeg's own allocation failure is a shortage of memory, which a run may
// try again alone; every other failure of the library is the file's.
TEST(LibjpegGlue, OnlyTheLibrarysAllocationFailureIsAShortageOfMemory) {
  const struct {
    int code;
    bool shortage;
  } cases[] = {
      {JERR_OUT_OF_MEMORY, true},
      {JERR_BAD_HUFF_TABLE, false},
      {JERR_NO_BACKING_STORE, false},
      {JERR_IMAGE_TOO_BIG, false},
  };
  for (const auto& c : cases) {
    LibjpegErrorManager errors{};
    initErrorManager(errors);
    errors.code = c.code;
    const Error failure = libjpegFailure(errors, Error("jpeg: failed"));
    EXPECT_EQ(failure.memoryShortage(), c.shortage) << c.code;
    EXPECT_EQ(failure.text(), "jpeg: failed") << c.code;
  }
}

}  // namespace
}  // namespace imgb64::codec
