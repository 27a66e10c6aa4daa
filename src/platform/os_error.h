// Error texts of file and folder operations: "OP PATH: description", the
// description being the system's, lower-cased at its first letter.
#pragma once

#include <string>
#include <string_view>

#include "platform/result.h"

namespace imgb64::platform {

// The description of a POSIX errno value (POSIX builds only), e.g. "permission denied".
std::string describeErrno(int errnoValue);

Error fileError(std::string_view op, std::string_view path, std::string description);

}  // namespace imgb64::platform
