// The texts of the generated TypeScript modules.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace imgb64::tsout {

// Every data URL announces JPEG, also for PNG payloads: callers match or strip
// this constant prefix.
inline constexpr std::string_view kDataUrlPrefix = "data:image/jpeg;base64,";

// The one-line module of the image file `fileName` (a bare name), under its
// export name made bindable:
// export const NAME = "data:image/jpeg;base64,BASE64"\n
// A failure to allocate it reads kOutOfMemory.
Result<std::string> perImageModule(std::string_view fileName, std::string_view base64);

}  // namespace imgb64::tsout
