#include "platform/win32/console.h"

#include <gtest/gtest.h>

#include "support/files.h"

namespace imgb64::platform {
namespace {

using imgb64::testing::readFile;
using imgb64::testing::ScratchFolder;

// A file is no console, so it gets the UTF-8 bytes as they are: line feeds stay
// line feeds, and the text of each call follows the previous one.
TEST(Win32Console, AFileGetsTheBytesUnchanged) {
  ScratchFolder root;
  const auto path = root / "salida.txt";
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  writeText(file, "Procesando: ñandú.png\n");
  writeText(file, "  ✓ Generado: ñandú.base64\n║ • ═\n");
  CloseHandle(file);
  EXPECT_EQ(readFile(path), "Procesando: ñandú.png\n  ✓ Generado: ñandú.base64\n║ • ═\n");
}

TEST(Win32Console, AMissingHandleIsIgnored) {
  writeText(nullptr, "nada\n");
  writeText(INVALID_HANDLE_VALUE, "nada\n");
}

}  // namespace
}  // namespace imgb64::platform
