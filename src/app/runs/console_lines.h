// Every line that a run prints on standard output, each in one write. A line
// is put together before it is written; where the memory for that cannot be
// had, its parts are written one after another, which gives the same bytes.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/result.h"
#include "platform/system.h"

namespace imgb64::app {

// "Error al leer el directorio: TEXT"
void printListingFailure(platform::System& system, const Error& error);

// "Procesando: NAME", as an image becomes the next one to be written.
void printProcessing(platform::System& system, std::string_view name);

// "  Error: TEXT", under an image that failed.
void printImageFailure(platform::System& system, const Error& error);

// "  ✓ Generado: NAME", under an image whose output file was written.
void printGenerated(platform::System& system, std::string_view outputName);

// "  ✓ Añadido: NAME", under an image added to the folder's module.
void printAdded(platform::System& system, std::string_view exportName);

// The per-image road's closing count, after an empty line.
void printProcessedCount(platform::System& system, int64_t processed);

// The folder module's closing lines: its name and the count.
void printModuleWritten(platform::System& system, std::string_view moduleName, int64_t processed);

// The folder module's closing line when no image was added.
void printNoImagesFound(platform::System& system);

// "Error al guardar archivo: TEXT", when the folder's module cannot be written.
void printModuleFailure(platform::System& system, const Error& error);

}  // namespace imgb64::app
