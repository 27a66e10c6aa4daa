// Export names: the identifier under which an image is exported or keyed in
// the generated TypeScript, derived from the image's file name.
#pragma once

#include <string>
#include <string_view>

namespace imgb64::tsout {

// Drops the last extension (any letter case), maps every code point that is not
// an ASCII letter or digit to "_" (an invalid UTF-8 byte counts as one), puts
// "img_" before a leading digit, and gives "image" for an empty stem.
std::string generateVarName(std::string_view filename);

}  // namespace imgb64::tsout
