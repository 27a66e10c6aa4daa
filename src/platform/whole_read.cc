#include "platform/whole_read.h"

#include <algorithm>

namespace imgb64::platform {

Result<std::vector<uint8_t>> readWhole(size_t expectedSize, const ReadSome& readSome,
                                       const std::function<Error()>& tooLarge) {
  if (expectedSize > kMaxInputBytes) return tooLarge();
  // One byte beyond the claimed size lets the end be seen without growing.
  std::vector<uint8_t> content(std::max<size_t>(expectedSize + 1, 4096));
  size_t used = 0;
  for (;;) {
    if (used == content.size()) {
      if (content.size() > kMaxInputBytes) return tooLarge();
      content.resize(content.size() * 2);
    }
    Result<size_t> count = readSome(content.data() + used, content.size() - used);
    if (!count) return count.error();
    if (*count == 0) break;
    used += *count;
  }
  content.resize(used);
  return content;
}

}  // namespace imgb64::platform
