/*
 * Builds the Spanish messages of a run from text pieces and hands them to the system's output. The
 * print functions only choose the pieces; one shared helper joins them, and falls back to separate
 * writes when memory runs out. Counts are formatted in a fixed buffer, so they need no allocation
 * and still print in that fallback.
 */
#include "app/runs/console_lines.h"

#include <charconv>
#include <initializer_list>
#include <new>
#include <string>

namespace imgb64::app {
namespace {

// Writes the parts as one line, or one by one where the line cannot be had.
void writeLine(platform::System& system, std::initializer_list<std::string_view> parts) {
  try {
    size_t size = 0;
    // Sizing first makes the reserve the only allocation here: the appends fit in it, so a
    // shortage of memory shows before any byte of the line has been written.
    for (std::string_view part : parts) size += part.size();
    std::string line;
    line.reserve(size);
    for (std::string_view part : parts) line.append(part);
    system.writeOut(line);
  } catch (const std::bad_alloc&) {
    for (std::string_view part : parts) system.writeOut(part);
  }
}

// A count in decimal, in a buffer of the caller's.
class Decimal {
 public:
  // The longest int64_t takes 20 characters with its minus sign, so 24 always suffice and the
  // conversion's error code needs no check.
  explicit Decimal(int64_t value) {
    end_ = std::to_chars(digits_, digits_ + sizeof(digits_), value).ptr;
  }
  // The view points into this object and has no terminator: for 120, end_ is three past digits_
  // and the view is "120". It must not outlive the object.
  std::string_view text() const { return {digits_, static_cast<size_t>(end_ - digits_)}; }

 private:
  char digits_[24];
  char* end_;
};

constexpr std::string_view kProcessedCount = " imágenes procesadas correctamente\n";

}  // namespace

void printListingFailure(platform::System& system, const Error& error) {
  writeLine(system, {"Error al leer el directorio: ", error.text(), "\n"});
}

void printProcessing(platform::System& system, std::string_view name) {
  writeLine(system, {"Procesando: ", name, "\n"});
}

void printImageFailure(platform::System& system, const Error& error) {
  writeLine(system, {"  Error: ", error.text(), "\n"});
}

void printGenerated(platform::System& system, std::string_view outputName) {
  writeLine(system, {"  ✓ Generado: ", outputName, "\n"});
}

void printAdded(platform::System& system, std::string_view exportName) {
  writeLine(system, {"  ✓ Añadido: ", exportName, "\n"});
}

void printProcessedCount(platform::System& system, int64_t processed) {
  // The temporary Decimal lives until the end of the whole statement, so its view is still valid
  // while writeLine runs.
  writeLine(system, {"\n", Decimal(processed).text(), kProcessedCount});
}

void printModuleWritten(platform::System& system, std::string_view moduleName, int64_t processed) {
  writeLine(system, {"\n✓ Archivo generado: ", moduleName, "\n", Decimal(processed).text(),
                     kProcessedCount});
}

void printNoImagesFound(platform::System& system) {
  // A single literal has nothing to join, so it skips the helper.
  system.writeOut("No se encontraron imágenes para procesar\n");
}

void printModuleFailure(platform::System& system, const Error& error) {
  writeLine(system, {"Error al guardar archivo: ", error.text(), "\n"});
}

}  // namespace imgb64::app
