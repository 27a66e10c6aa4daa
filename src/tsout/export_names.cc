#include "tsout/export_names.h"

#include <algorithm>
#include <iterator>

namespace imgb64::tsout {
namespace {

// Reserved words of JavaScript, the words reserved in strict mode, and the
// names that strict code refuses as a binding (checked against the TypeScript
// compiler: no other word is refused as an exported constant).
constexpr std::string_view kReserved[] = {
    "arguments", "await", "break", "case", "catch", "class", "const", "continue", "debugger",
    "default", "delete", "do", "else", "enum", "eval", "export", "extends", "false", "finally",
    "for", "function", "if", "implements", "import", "in", "instanceof", "interface",
    "let", "new", "null", "package", "private", "protected", "public", "return", "static", "super",
    "switch", "this", "throw", "true", "try", "typeof", "var", "void", "while", "with",
    "yield",
};

}  // namespace

bool isReservedBinding(std::string_view name) {
  return std::ranges::find(kReserved, name) != std::end(kReserved);
}

std::string bindableName(std::string_view name) {
  std::string bindable(name);
  if (isReservedBinding(name)) bindable.push_back('_');
  return bindable;
}

std::string UniqueNames::claim(std::string_view name) {
  std::string candidate(name);
  if (used_.count(candidate) != 0) {
    // Names are never given back, so every suffix already tried for this name
    // is still taken: the search resumes after the last one, which keeps many
    // repeats of one name linear instead of quadratic.
    int& suffix = nextSuffix_.try_emplace(candidate, 2).first->second;
    do {
      candidate = std::string(name) + "_" + std::to_string(suffix++);
    } while (used_.count(candidate) != 0);
  }
  used_.insert(candidate);
  return candidate;
}

}  // namespace imgb64::tsout
