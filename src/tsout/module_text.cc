#include "tsout/module_text.h"

namespace imgb64::tsout {

std::string perImageModule(std::string_view exportName, std::string_view base64) {
  std::string text;
  text.reserve(exportName.size() + base64.size() + 48);
  text.append("export const ").append(exportName).append(" = \"");
  text.append(kDataUrlPrefix).append(base64).append("\"\n");
  return text;
}

}  // namespace imgb64::tsout
