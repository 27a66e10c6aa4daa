#include "tsout/export_names.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "base/name_parts.h"
#include "base/utf8.h"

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


bool isAsciiAlnum(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

std::string generateVarName(std::string_view filename) {
  const std::string_view stem = stemOf(filename);
  std::string mapped;
  mapped.reserve(stem.size() + 4);
  for (size_t i = 0; i < stem.size();) {
    const auto c = static_cast<unsigned char>(stem[i]);
    if (isAsciiAlnum(c)) {
      mapped.push_back(static_cast<char>(c));
      ++i;
    } else {
      // An invalid UTF-8 byte counts as one character by itself.
      mapped.push_back('_');
      i += std::max<size_t>(1, decodeUtf8Front(stem.substr(i), Surrogates::kRefused).length);
    }
  }
  if (mapped.empty()) return "image";
  if (mapped[0] >= '0' && mapped[0] <= '9') mapped.insert(0, "img_");
  return mapped;
}


bool isReservedBinding(std::string_view name) {
  return std::find(std::begin(kReserved), std::end(kReserved), name) != std::end(kReserved);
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
