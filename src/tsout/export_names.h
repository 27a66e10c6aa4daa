// Export names: the identifier under which an image is exported or keyed in
// the generated TypeScript, derived from the image's file name; every
// generated module must compile, so reserved words and, within one module,
// repeated names are adjusted.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace imgb64::tsout {

// Drops the last extension (any letter case), maps every code point that is not
// an ASCII letter or digit to "_" (an invalid UTF-8 byte counts as one), puts
// "img_" before a leading digit, and gives "image" for an empty stem.
std::string generateVarName(std::string_view filename);

// True for the words that cannot name a constant in a strict ES module.
bool isReservedBinding(std::string_view name);

// A constant's name: a reserved word gets one "_" appended.
std::string bindableName(std::string_view name);

// Hands out the names of one module: a name already handed out becomes
// NAME_2, NAME_3, ..., the first such that is still unused.
class UniqueNames {
 public:
  std::string claim(std::string_view name);

 private:
  std::unordered_set<std::string> used_;
  std::unordered_map<std::string, int> nextSuffix_;  // per repeated name, the next suffix to try
};

}  // namespace imgb64::tsout
