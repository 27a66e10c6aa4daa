// A small folder of images for the tests of the runs, held by a FakeSystem:
// foto-1.jpg, 2024 viaje.png and notas.txt, with the Base64 text of each image
// as the plain road writes it.
#pragma once

#include <string>

#include "platform/paths.h"
#include "support/fake_system.h"
#include "support/fixtures.h"
#include "support/tool_run.h"

namespace imgb64::testing {

inline void addSampleImages(FakeSystem& system, const std::string& folder) {
  system.addFile(platform::joinPath(folder, "foto-1.jpg"), fixture("cli/foto.jpg"));
  system.addFile(platform::joinPath(folder, "2024 viaje.png"), fixture("cli/logo.png"));
  system.addFile(platform::joinPath(folder, "notas.txt"), "hola");
}

// The images in the folder "imagenes".
struct SampleFolder {
  FakeSystem system;
  std::string foto;
  std::string viaje;

  SampleFolder() {
    addSampleImages(system, "imagenes");
    FakeSystem plain;
    addSampleImages(plain, "imagenes");
    runToolOn(plain, {"-dir", "imagenes"});
    foto = plain.file(platform::joinPath("imagenes", "foto-1.base64")).value_or("");
    viaje = plain.file(platform::joinPath("imagenes", "2024 viaje.base64")).value_or("");
  }
};

}  // namespace imgb64::testing
