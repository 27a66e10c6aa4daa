#include <cstring>

#include "platform/os_error.h"

namespace imgb64::platform {

std::string describeErrno(int errnoValue) {
  // strerrordesc_np gives the English text whatever the locale, and is
  // safe to call from several threads.
  const char* text = strerrordesc_np(errnoValue);
  std::string description = text != nullptr ? text : "error " + std::to_string(errnoValue);
  if (!description.empty() && description[0] >= 'A' && description[0] <= 'Z') {
    description[0] = static_cast<char>(description[0] - 'A' + 'a');
  }
  return description;
}

}  // namespace imgb64::platform
