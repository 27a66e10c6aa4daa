// The command line: an argument vector made of the input's NUL-separated
// pieces, read by parseFlags; each piece also goes through parseInteger and
// quote.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/options/flags.h"
#include "app/options/integer_syntax.h"
#include "app/options/quote.h"

namespace {

// Aborting makes the fuzzer record the input as a crash, and unlike assert it still works where
// NDEBUG is defined.
void require(bool condition) {
  if (!condition) std::abort();
}

// Each NUL ends a piece and the rest is the last one, so "a\0\0b" gives "a", "" and "b". Empty
// input still gives one empty piece, so the vector is never empty.
std::vector<std::string> splitOnNul(std::string_view bytes) {
  std::vector<std::string> args;
  size_t start = 0;
  for (size_t end; (end = bytes.find('\0', start)) != std::string_view::npos; start = end + 1) {
    args.emplace_back(bytes.substr(start, end - start));
  }
  args.emplace_back(bytes.substr(start));
  return args;
}

// The length of the well-formed UTF-8 sequence at the front of `text`, or 0.
size_t utf8Length(std::string_view text) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  // Read without a size test, so `text` must not be empty.
  const uint8_t lead = byte(0);
  if (lead < 0x80) return 1;
  // 0xC0 and 0xC1 could only start overlong forms and 0xF5 upwards would pass U+10FFFF; these and
  // stray continuation bytes give 0.
  size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                  : lead >= 0xE0 && lead <= 0xEF ? 3
                  : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                 : 0;
  if (length == 0 || text.size() < length) return 0;
  // Four leads narrow the second byte: 0xE0 and 0xF0 to exclude overlong forms, 0xED surrogates,
  // 0xF4 values above U+10FFFF. So ED A0 80 gives 0.
  uint8_t low = 0x80, high = 0xBF;
  if (lead == 0xE0) low = 0xA0;
  if (lead == 0xED) high = 0x9F;
  if (lead == 0xF0) low = 0x90;
  if (lead == 0xF4) high = 0x8F;
  if (byte(1) < low || byte(1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

// A quoted text is valid UTF-8 between two double quotes, holds no control
// character, and every inner quote or backslash is escaped.
void checkQuoted(std::string_view quoted) {
  // The size test comes first: a lone quote is both front and back, and size() - 2 would wrap.
  require(quoted.size() >= 2 && quoted.front() == '"' && quoted.back() == '"');
  const std::string_view inner = quoted.substr(1, quoted.size() - 2);
  for (size_t i = 0; i < inner.size();) {
    const auto c = static_cast<uint8_t>(inner[i]);
    require(c >= 0x20 && c != 0x7F && c != '"');
    // Steps over the backslash and the byte after it, so an escaped quote never meets the test
    // above. A backslash at the very end would escape the closing quote.
    if (c == '\\') {
      require(i + 1 < inner.size());
      i += 2;
      continue;
    }
    const size_t length = utf8Length(inner.substr(i));
    require(length > 0);
    i += length;
  }
}

// An accepted text need not be plain decimal, so the value, not the text, must survive printing
// and parsing again.
void checkInteger(const std::string& text) {
  const imgb64::Result<int64_t> value = imgb64::app::parseInteger(text);
  if (!value) {
    const std::string& cause = value.error().text();
    require(cause == "parse error" || cause == "value out of range");
    return;
  }
  const imgb64::Result<int64_t> again = imgb64::app::parseInteger(std::to_string(*value));
  require(again && *again == *value);
}

// args[0] is taken as the invocation name, so options start at the second piece. Both sizes may
// not be 0 at once, because parseFlags then sets a default width.
void checkFlags(const std::vector<std::string>& args) {
  const auto parsed = imgb64::app::parseFlags(args);
  if (const auto* refusal = std::get_if<imgb64::app::Refusal>(&parsed)) {
    require(refusal->exitStatus >= 0 && refusal->exitStatus <= 2 && !refusal->text.empty());
    return;
  }
  const auto& config = std::get<imgb64::app::CommandLine>(parsed).config;
  require(!config.dir.empty());
  require(config.quality >= 1 && config.quality <= 100);
  require(config.width != 0 || config.height != 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> args =
      splitOnNul(std::string_view(reinterpret_cast<const char*>(data), size));
  checkFlags(args);
  for (const std::string& arg : args) {
    checkInteger(arg);
    checkQuoted(imgb64::app::quote(arg));
  }
  return 0;
}
