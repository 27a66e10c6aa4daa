// The parts of a file name around its last extension, the one rule by which
// images are selected, outputs named and exports named.
#pragma once

#include <string_view>

namespace imgb64 {

// From the name's last "." to its end, or empty when a "\", a "/" or the start
// of the name comes first.
std::string_view extensionOf(std::string_view name);

// The name without extensionOf(name).
std::string_view stemOf(std::string_view name);

}  // namespace imgb64
