/*
 * Prints each console line twice and compares the bytes with a table of expected texts. The first
 * pass has memory at hand and must deliver the line in a single write; the second runs while
 * allocations are made to fail, and there only the bytes count. A fake console gathers each pass
 * in a fixed array, so the recording itself still works during the second one.
 */
#include "app/runs/console_lines.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include "support/allocation_limit.h"
#include "support/fake_system.h"

namespace imgb64::app {
namespace {

// Keeps what is written to standard output in storage of its own, so that
// writing allocates nothing.
class FixedConsole : public testing::FakeSystem {
 public:
  void writeOut(std::string_view text) override {
    // A text that does not fit is cut at the end of the array: with 500 bytes used, 20 more would
    // keep 12, and the comparison with the expected line would fail.
    const size_t bytes = std::min(text.size(), written_.size() - used_);
    std::memcpy(written_.data() + used_, text.data(), bytes);
    used_ += bytes;
    ++writes_;
  }

  std::string written() const { return std::string(written_.data(), used_); }
  int writes() const { return writes_; }

 private:
  std::array<char, 512> written_{};
  size_t used_ = 0;
  int writes_ = 0;
};

// Each line is one write; where its text cannot be had it still comes out,
// byte for byte, in pieces.
TEST(ConsoleLines, EachLineIsOneWriteAndTheSameBytesWithoutMemory) {
  // Built here and captured by reference, so that the second pass needs no memory to make them.
  const Error failure("error al decodificar imagen: unexpected EOF");
  const Error listing("open d: permission denied");
  const Error module("open f.b64.ts: disk full");
  const struct {
    std::function<void(platform::System&)> print;
    std::string expected;
  } cases[] = {
      {[&](auto& s) { printListingFailure(s, listing); },
       "Error al leer el directorio: open d: permission denied\n"},
      {[](auto& s) { printProcessing(s, "ñandú.png"); }, "Procesando: ñandú.png\n"},
      {[&](auto& s) { printImageFailure(s, failure); },
       "  Error: error al decodificar imagen: unexpected EOF\n"},
      {[](auto& s) { printGenerated(s, "foto.base64"); }, "  ✓ Generado: foto.base64\n"},
      {[](auto& s) { printAdded(s, "foto_1"); }, "  ✓ Añadido: foto_1\n"},
      {[](auto& s) { printProcessedCount(s, 0); }, "\n0 imágenes procesadas correctamente\n"},
      {[](auto& s) { printProcessedCount(s, 9223372036854775807); },
       "\n9223372036854775807 imágenes procesadas correctamente\n"},
      {[](auto& s) { printModuleWritten(s, "fotos.b64.ts", 12); },
       "\n✓ Archivo generado: fotos.b64.ts\n12 imágenes procesadas correctamente\n"},
      {[](auto& s) { printNoImagesFound(s); }, "No se encontraron imágenes para procesar\n"},
      {[&](auto& s) { printModuleFailure(s, module); },
       "Error al guardar archivo: open f.b64.ts: disk full\n"},
  };
  for (const auto& c : cases) {
    FixedConsole plenty;
    c.print(plenty);
    EXPECT_EQ(plenty.written(), c.expected);
    EXPECT_EQ(plenty.writes(), 1) << c.expected;
    // A fresh console, since written() returns everything gathered since construction.
    FixedConsole starved;
    {
      // The block ends the shortage before written() is called below, as that builds a std::string
      // and may allocate.
      const testing::LargeAllocationsFail fail(1);
      c.print(starved);
    }
    EXPECT_EQ(starved.written(), c.expected);
  }
}

}  // namespace
}  // namespace imgb64::app
