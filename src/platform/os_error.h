// Error texts of file and folder operations: "OP PATH: description", the
// description being the system's: on POSIX the English text of errno lower-cased
// at its first letter, on Windows what FormatMessageW gives in the system's
// language.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace imgb64::platform {

// The description of a POSIX errno value (POSIX builds only), e.g. "permission denied".
std::string describeErrno(int errnoValue);

// The description of a Win32 error code (Windows builds only), e.g. "Access is
// denied.", without the line break that the system puts at its end.
std::string describeSystemError(uint32_t code);

Error fileError(std::string_view op, std::string_view path, std::string description);

// fileError with the description of a Win32 error code (Windows builds only).
Error systemFileError(std::string_view op, std::string_view path, uint32_t code);

}  // namespace imgb64::platform
