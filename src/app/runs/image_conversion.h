// One image's conversion as the runs perform it: open the file read-only,
// convert its content, and (per-image road) write the output file.
#pragma once

#include <memory>
#include <string>

#include "app/options/config.h"
#include "app/runs/output_paths.h"
#include "app/work/memory_budget.h"
#include "platform/system.h"

namespace imgb64::app {

// A converted image whose input file is still open: it closes when the value
// is destroyed, which the per-image road does only after writing the output.
struct ConvertedImage {
  std::unique_ptr<platform::InputFile> input;
  std::string base64;
};

// Opens, reads and converts, counting what is held of the input (the
// windows over a regular file, or the whole of anything else) and the
// conversion's working memory in `budget` until it returns. Failures read
// "error al abrir archivo: ...", "error al decodificar imagen: ..." or
// "error al codificar imagen: ..."; memory that cannot be allocated, in
// whichever step, is a failure of this kind too, never an exception. A
// conversion that fails for want of memory while others held some is tried
// once more, alone.
Result<ConvertedImage> convertImageFile(const std::string& inputPath, const Config& cfg,
                                        platform::System& system, MemoryBudget& budget);

// A converted image whose output file is staged: its input file stays open
// until the value is destroyed, after the output has been committed.
struct StagedImage {
  std::unique_ptr<platform::InputFile> input;
  std::unique_ptr<platform::StagedFile> output;
};

// Stages the output file of a converted image, holding what `file` tells. A
// module text that cannot be allocated fails with "error al codificar imagen:
// out of memory"; a failure of the staging itself is kept for the commit.
Result<StagedImage> stageImageOutput(ConvertedImage&& image, const std::string& inputPath,
                                     const std::string& outputPath, PerImageFile file,
                                     platform::System& system);

// Puts a staged output file in place. A failure reads "error al guardar
// archivo: ...".
Status commitImageOutput(StagedImage& image);

// The Base64 text of the converted image; the input file is closed on return.
Result<std::string> imageToBase64(const std::string& inputPath, const Config& cfg,
                                  platform::System& system, MemoryBudget& budget);

}  // namespace imgb64::app
