// The lexical path functions of both flavours. The input is a folder and a
// name, separated by the first NUL.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/paths.h"

namespace {

namespace windows = imgb64::platform::windows;
namespace posix = imgb64::platform::posix;

// Stops with the invariant that failed.
#define REQUIRE(condition) \
  ((condition) ? void() : (std::fprintf(stderr, "failed: %s\n", #condition), std::abort()))

// A name that a join must keep at the end: not empty, not made of dots only,
// and free of `reserved`: the flavour's separators, and for Windows the colon,
// which no file name holds there and which would make a drive of "C:x".
bool isPlainName(std::string_view name, std::string_view reserved) {
  return name.find_first_not_of('.') != std::string_view::npos &&
         name.find_first_of(reserved) == std::string_view::npos;
}

template <typename Clean, typename Join, typename Last>
void checkFlavour(std::string_view dir, std::string_view name, std::string_view reserved,
                  Clean clean, Join join, Last last) {
  for (std::string_view path : {dir, name}) {
    const std::string cleaned = clean(path);
    REQUIRE(!cleaned.empty());
    REQUIRE(clean(cleaned) == cleaned);
    REQUIRE(!last(path).empty());
  }
  const std::string joined = join(dir, name);
  REQUIRE(clean(joined) == joined);
  if (isPlainName(name, reserved)) REQUIRE(joined.ends_with(name));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const size_t nul = bytes.find('\0');
  const std::string_view dir = bytes.substr(0, nul);
  const std::string_view name = nul == std::string_view::npos ? "" : bytes.substr(nul + 1);

  checkFlavour(dir, name, "\\/:", windows::cleanPath, windows::joinPath, windows::lastElement);
  checkFlavour(dir, name, "/", posix::cleanPath, posix::joinPath, posix::lastElement);
  for (std::string_view path : {dir, name}) REQUIRE(path.starts_with(windows::volumeName(path)));
  return 0;
}
