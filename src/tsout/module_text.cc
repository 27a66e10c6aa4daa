/*
 * Assembles the one-line module in a single string.
 */
#include "tsout/module_text.h"

#include "base/out_of_memory.h"
#include "tsout/export_names.h"

namespace imgb64::tsout {

Result<std::string> perImageModule(std::string_view fileName, std::string_view base64) {
  return catchOutOfMemory([&]() -> Result<std::string> {
    const std::string exportName = bindableName(generateVarName(fileName));
    std::string text;
    // The fixed parts take 42 bytes (13 + 4 + 23 + 2), so with 48 the appends need no second
    // allocation.
    text.reserve(exportName.size() + base64.size() + 48);
    text.append("export const ").append(exportName).append(" = \"");
    text.append(kDataUrlPrefix).append(base64).append("\"\n");
    return text;
  });
}

}  // namespace imgb64::tsout
