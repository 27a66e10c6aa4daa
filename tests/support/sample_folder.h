// A small folder of images for the tests of the runs (POSIX): foto-1.jpg,
// 2024 viaje.png and notas.txt, with the Base64 text of each image as the
// plain road writes it.
#pragma once

#include <filesystem>
#include <string>

#include "support/cli_runner.h"

namespace imgb64::testing {

struct SampleFolder {
  ScratchFolder root;
  std::string foto;
  std::string viaje;

  SampleFolder() {
    namespace fs = std::filesystem;
    fs::create_directory(root / "imagenes");
    writeFile(root / "imagenes/foto-1.jpg", fixture("cli/foto.jpg"));
    writeFile(root / "imagenes/2024 viaje.png", fixture("cli/logo.png"));
    writeFile(root / "imagenes/notas.txt", "hola");
    runCli(root.path(), {"-dir", "imagenes"});
    foto = readFile(root / "imagenes/foto-1.base64");
    viaje = readFile(root / "imagenes/2024 viaje.base64");
    fs::remove(root / "imagenes/foto-1.base64");
    fs::remove(root / "imagenes/2024 viaje.base64");
  }
};

}  // namespace imgb64::testing
