/*
 * Takes the work figure from the codec detected in the head, or else scales the file size.
 */
#include "convert/work_estimate.h"

#include <optional>

#include "codec/codecs.h"

namespace imgb64::convert {
namespace {

constexpr uint64_t kUnitsPerFileByte = 10;

}  // namespace

uint64_t estimateWork(std::span<const uint8_t> head, uint64_t fileSize) {
  const Result<image::Format> format = codec::detectFormat(head);
  const std::optional<uint64_t> work =
      format ? codec::codecFor(*format).estimateWork(head) : std::nullopt;
  // Reached empty for an undetected format too; 1000 bytes then count as 10000 units.
  return work.value_or(fileSize * kUnitsPerFileByte);
}

}  // namespace imgb64::convert
