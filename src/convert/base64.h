// Standard Base64 (RFC 4648 alphabet, padded, one line).
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace imgb64::convert {

std::string encodeBase64(std::span<const uint8_t> bytes);

}  // namespace imgb64::convert
