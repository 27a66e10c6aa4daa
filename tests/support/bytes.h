// Byte strings put together for tests that build their inputs piece by piece.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace imgb64::testing {

// The parts one after the other.
inline std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const std::vector<uint8_t>& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

}  // namespace imgb64::testing
