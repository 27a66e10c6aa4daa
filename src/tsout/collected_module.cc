#include "tsout/collected_module.h"

#include <utility>

#include "base/out_of_memory.h"
#include "tsout/module_text.h"

namespace imgb64::tsout {
namespace {

constexpr std::string_view kHeader = "// Imágenes generadas automáticamente\n\n";
constexpr std::string_view kRecordOpening = "export const images: Record<string, string> = {\n";
constexpr std::string_view kRecordClosing = "}\n";

// The text around each entry's name and Base64 text, per kind of module.
struct EntryShape {
  std::string_view beforeName;
  std::string_view afterName;
  std::string_view afterBase64;
};

constexpr EntryShape kExportShape{"export const ", " = \"", "\"\n\n"};
constexpr EntryShape kRecordShape{"  ", ": \"", "\",\n"};

// What UniqueNames may add to a name: "_" and the digits of a suffix.
constexpr size_t kSuffixRoom = 12;

}  // namespace

CollectedModule::CollectedModule(CollectedKind kind) : kind_(kind), text_(kHeader) {
  if (kind_ == CollectedKind::kRecord) text_.append(kRecordOpening);
}

Result<std::string> CollectedModule::add(std::string_view fileName, std::string_view base64) {
  return catchOutOfMemory([&]() -> Result<std::string> { return append(fileName, base64); });
}

std::string CollectedModule::append(std::string_view fileName, std::string_view base64) {
  const bool exports = kind_ == CollectedKind::kExports;
  const std::string varName = generateVarName(fileName);
  const std::string wanted = exports ? bindableName(varName) : std::string(varName);
  const EntryShape& shape = exports ? kExportShape : kRecordShape;
  // The room comes first, with some to spare for the record's closing, so
  // that neither the appends below nor finish() fail halfway.
  text_.reserve(text_.size() + wanted.size() + kSuffixRoom + base64.size() + 48);
  std::string name = names_.claim(wanted);
  text_.append(shape.beforeName).append(name).append(shape.afterName);
  text_.append(kDataUrlPrefix).append(base64).append(shape.afterBase64);
  return name;
}

std::string CollectedModule::finish() && {
  if (kind_ == CollectedKind::kRecord) text_.append(kRecordClosing);
  return std::move(text_);
}

}  // namespace imgb64::tsout
