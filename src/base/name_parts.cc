/*
 * Splits a file name at its last dot, found by scanning backwards: a.tar.gz gives a.tar and .gz.
 */
#include "base/name_parts.h"

namespace imgb64 {

std::string_view extensionOf(std::string_view name) {
  for (size_t i = name.size(); i > 0; --i) {
    const char c = name[i - 1];
    if (c == '.') return name.substr(i - 1);
    if (c == '\\' || c == '/') break;
  }
  return {};
}

std::string_view stemOf(std::string_view name) {
  return name.substr(0, name.size() - extensionOf(name).size());
}

}  // namespace imgb64
