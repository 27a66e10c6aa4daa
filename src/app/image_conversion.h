// One image's conversion as the runs perform it: open the file read-only,
// convert its content, and (per-image road) write the output file.
#pragma once

#include <memory>
#include <string>

#include "app/config.h"
#include "app/memory_budget.h"
#include "platform/system.h"

namespace imgb64::app {

// A converted image whose input file is still open: it closes when the value
// is destroyed, which the per-image road does only after writing the output.
struct ConvertedImage {
  std::unique_ptr<platform::InputFile> input;
  std::string base64;
};

// Opens, reads and converts, counting the input's bytes and the conversion's
// working memory in `budget` until it returns. Failures read
// "error al abrir archivo: ...", "error al decodificar imagen: ..." or
// "error al codificar imagen: ..."; memory that cannot be allocated, in
// whichever step, is a failure of this kind too, never an exception.
Result<ConvertedImage> convertImageFile(const std::string& inputPath, const Config& cfg,
                                        platform::System& system, MemoryBudget& budget);

// Writes the output file of a converted image: the bare Base64 text, or the
// per-image module with -ts. A failure reads "error al guardar archivo: ...",
// or "error al codificar imagen: out of memory" for a module text that cannot
// be allocated.
Status writeImageOutput(const ConvertedImage& image, const std::string& inputPath,
                        const std::string& outputPath, const Config& cfg,
                        platform::System& system);

// The Base64 text of the converted image; the input file is closed on return.
Result<std::string> imageToBase64(const std::string& inputPath, const Config& cfg,
                                  platform::System& system, MemoryBudget& budget);

}  // namespace imgb64::app
