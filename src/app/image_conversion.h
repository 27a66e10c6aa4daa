// One image's conversion as the run performs it: open the file read-only,
// convert its content, and (per-image road) write the output file.
#pragma once

#include <string>

#include "app/config.h"
#include "platform/system.h"

namespace imgb64::app {

// The Base64 text of the converted image. Failures read "error al abrir archivo:
// ...", "error al decodificar imagen: ..." or "error al codificar imagen: ...".
// The input file is closed before returning.
Result<std::string> imageToBase64(const std::string& inputPath, const Config& cfg,
                                  platform::System& system);

// Converts the image and writes its output file (the bare Base64 text, or the
// per-image module with -ts). The input file stays open until the output file
// has been written. A failed write reads "error al guardar archivo: ...".
Status processImage(const std::string& inputPath, const std::string& outputPath,
                    const Config& cfg, platform::System& system);

}  // namespace imgb64::app
