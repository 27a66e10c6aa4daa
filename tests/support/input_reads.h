// What an input read in place gives: the bytes of one read at an offset, as text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/input_bytes.h"

namespace imgb64::testing {

// At most `room` bytes of `bytes` from `offset`, as one read gives them.
inline std::string readFrom(platform::InputBytes& bytes, uint64_t offset, size_t room) {
  std::vector<uint8_t> into(room);
  into.resize(bytes.readAt(offset, into));
  return {into.begin(), into.end()};
}

}  // namespace imgb64::testing
