// The TypeScript output: export names derived from the input's NUL-separated
// file names, made unique and bindable, and written into the per-image and the
// collected modules.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "tsout/collected_module.h"
#include "tsout/export_names.h"
#include "tsout/module_text.h"

namespace {

using imgb64::tsout::CollectedKind;
using imgb64::tsout::CollectedModule;

// Fixed ASCII text, so a byte above 0x7F in a module cannot come from the image data.
constexpr std::string_view kBase64 = "QUJD";

void require(bool condition) {
  if (!condition) std::abort();
}

// An identifier of ASCII letters, digits and "_" that does not start with a digit.
void checkExportName(std::string_view name) {
  require(!name.empty() && !(name[0] >= '0' && name[0] <= '9'));
  for (char c : name) {
    require((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_');
  }
}

// The cast matters where char is signed: bytes from 0x80 up would be negative there and pass the
// comparison.
void checkAscii(std::string_view text) {
  for (char c : text) require(static_cast<uint8_t>(c) < 0x80);
}

// Everything after the header's first line is ASCII.
void checkCollectedText(std::string_view text) {
  // The first line is exempt, but the newline that ends it must exist; the checked part starts at
  // that newline.
  const size_t headerEnd = text.find('\n');
  require(headerEnd != std::string_view::npos);
  checkAscii(text.substr(headerEnd));
}

}  // namespace

// Both modules and the name registry live across all pieces, so a file name that occurs twice in
// the input tests how repeats are told apart.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CollectedModule exports(CollectedKind::kExports);
  CollectedModule record(CollectedKind::kRecord);
  imgb64::tsout::UniqueNames unique;
  std::set<std::string> exported, keyed, claimed;
  size_t start = 0;
  // For "a\0b" the pieces start at 0 and 2. On the last piece find gives npos, npos + 1 wraps to 0
  // and `more` is already false, so the loop ends. A trailing NUL adds one empty name.
  for (bool more = true; more; start += bytes.substr(start).find('\0') + 1) {
    const std::string_view filename = bytes.substr(start, bytes.substr(start).find('\0'));
    more = start + filename.size() < bytes.size();
    const std::string varName = imgb64::tsout::generateVarName(filename);
    checkExportName(varName);
    const std::string bindable = imgb64::tsout::bindableName(varName);
    checkExportName(bindable);
    require(!imgb64::tsout::isReservedBinding(bindable));
    checkAscii(*imgb64::tsout::perImageModule(filename, kBase64));

    // insert().second is false for a text already in the set, so a repeated claim aborts. The
    // three sets stay separate because each producer must be unique only within itself.
    const std::string claim = unique.claim(varName);
    checkExportName(claim);
    require(claimed.insert(claim).second);
    const std::string exportName = *exports.add(filename, kBase64);
    checkExportName(exportName);
    require(!imgb64::tsout::isReservedBinding(exportName));
    require(exported.insert(exportName).second);
    const std::string key = *record.add(filename, kBase64);
    checkExportName(key);
    require(keyed.insert(key).second);
  }
  // finish() is called on an rvalue and uses up the module, so it must follow the last add.
  checkCollectedText(std::move(exports).finish());
  checkCollectedText(std::move(record).finish());
  return 0;
}
