/*
 * Joins operation, path and description into a single error text.
 */
#include "platform/os_error.h"

namespace imgb64::platform {

Error fileError(std::string_view op, std::string_view path, std::string description) {
  std::string text;
  // The 3 counts the space and ": " between them.
  text.reserve(op.size() + path.size() + description.size() + 3);
  text.append(op).append(" ").append(path).append(": ").append(description);
  return Error(std::move(text));
}

}  // namespace imgb64::platform
