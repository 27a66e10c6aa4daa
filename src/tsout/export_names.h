// Names as they are written into one collected module: every generated module
// must compile, so reserved words and repeated names are adjusted.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace imgb64::tsout {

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
