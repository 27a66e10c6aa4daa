// The whole conversion of one image's content, and the estimate of its work
// from the same bytes taken as the file's head. The first nine bytes give the
// maximum width, the maximum height and the quality (three bytes each, see
// settingFrom); the rest is the file's content.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <span>

#include "base/byte_source.h"
#include "codec/codecs.h"
#include "convert/conversion.h"
#include "convert/plan.h"
#include "convert/work_estimate.h"

namespace {

namespace codec = imgb64::codec;
namespace convert = imgb64::convert;
namespace image = imgb64::image;

constexpr size_t kSettingBytes = 3;

// Canvases within the pixel budget but above this size are legitimate work
// that takes seconds under the sanitizers; they are skipped so that the time
// goes to the inputs that reach new code. Larger ones are refused by the
// budget at once and still run.
constexpr int64_t kMaxCanvasPixels = 1 << 20;

// A tag byte and a 16-bit value. The tag's low two bits choose how the value is
// read, so that small, negative, zero, moderate and huge settings all occur.
int64_t settingFrom(const uint8_t* bytes) {
  constexpr int64_t kSpecial[] = {0,
                                  1,
                                  -1,
                                  100,
                                  101,
                                  800,
                                  16383,
                                  16384,
                                  65500,
                                  65536,
                                  std::numeric_limits<int64_t>::max(),
                                  std::numeric_limits<int64_t>::min()};
  const uint8_t tag = bytes[0];
  const auto value = static_cast<uint16_t>(bytes[1] << 8 | bytes[2]);
  switch (tag & 3) {
    case 0:
      return static_cast<int16_t>(value);
    case 1:
      return static_cast<int8_t>(value & 0xFF);
    case 2:
      return static_cast<int64_t>(uint64_t{value} << (tag >> 2) % 64);
    default:
      return kSpecial[value % std::size(kSpecial)];
  }
}

// Whether the plan gives a canvas within the budget but above kMaxCanvasPixels.
bool needsLargeCanvas(std::span<const uint8_t> content,
                      const convert::ConversionSettings& settings) {
  const imgb64::Result<image::Format> format = codec::detectFormat(content);
  if (!format) return false;
  imgb64::base::MemoryBytes bytes(content);
  auto source = codec::codecFor(*format).open(bytes);
  if (!source) return false;
  const convert::ConversionPlan plan = convert::planConversion((*source)->info(), settings);
  return plan.resize && plan.refusal && plan.width * plan.height > kMaxCanvasPixels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 * kSettingBytes) return -1;
  convert::ConversionSettings settings;
  settings.maxWidth = settingFrom(data);
  settings.maxHeight = settingFrom(data + kSettingBytes);
  settings.quality = settingFrom(data + 2 * kSettingBytes);
  const std::span<const uint8_t> content(data + 3 * kSettingBytes, size - 3 * kSettingBytes);
  (void)convert::estimateWork(content, content.size());
  if (needsLargeCanvas(content, settings)) return -1;
  imgb64::base::MemoryBytes bytes(content);
  (void)convert::convertToBase64(bytes, settings);
  return 0;
}
