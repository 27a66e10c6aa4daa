/*
 * Checks the Windows and POSIX rules for joining, cleaning and splitting paths against tables of
 * inputs and expected texts. Both sets of rules are called by namespace, so each is checked on
 * either system; the plain functions are then checked to follow the flavour of the build. The
 * Windows tables also cover volumes, drive-relative paths and the extended-length form, which is
 * built from a path and a base folder. Backslashes are doubled in the literals: "\\\\host" is the
 * path \\host.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <string>

namespace imgb64::platform {
namespace {

struct JoinCase {
  const char* dir;
  const char* name;
  const char* joined;
};

struct PathCase {
  const char* path;
  const char* expected;
};

TEST(WindowsJoinPath, FormsImagePathsInsideTheFolder) {
  const JoinCase cases[] = {
      {"./imagenes", "foto.jpg", "imagenes\\foto.jpg"},
      {"imagenes\\", "foto.jpg", "imagenes\\foto.jpg"},
      {"imagenes//", "foto.jpg", "imagenes\\foto.jpg"},
      {".", "foto.jpg", "foto.jpg"},
      {"C:\\fotos\\.\\viaje\\", "foto.jpg", "C:\\fotos\\viaje\\foto.jpg"},
      {"..\\fotos\\..\\imagenes", "foto.jpg", "..\\imagenes\\foto.jpg"},
      {"C:", "foto.jpg", "C:foto.jpg"},
      {"imagenes", "FOTO.JPG", "imagenes\\FOTO.JPG"},
      {"imagenes", ".png", "imagenes\\.png"},
      {"imagenes", "a.b.JPG.base64", "imagenes\\a.b.JPG.base64"},
      {"\\\\srv\\share", "foto.jpg", "\\\\srv\\share\\foto.jpg"},
      {"fotos/", "\\\\foto.jpg", "fotos\\foto.jpg"},
      {"", "foto.jpg", "foto.jpg"},
      {".", "C:.", ".\\C:."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(windows::joinPath(c.dir, c.name), c.joined) << c.dir << " + " << c.name;
  }
}

TEST(WindowsCleanPath, ResolvesElementsLexically) {
  const PathCase cases[] = {
      {"", "."},
      {".", "."},
      {"a\\..", "."},
      {"a\\\\b//c\\/d", "a\\b\\c\\d"},
      {"a\\b\\", "a\\b"},
      {"\\..\\x", "\\x"},
      {"/", "\\"},
      {"C:\\..\\..\\x", "C:\\x"},
      {"C:\\a\\..\\..", "C:\\"},
      {"C:/x/./y/", "C:\\x\\y"},
      {"..\\..\\a", "..\\..\\a"},
      {".\\..\\a", "..\\a"},
      {"a/../..", ".."},
      {"a\\..\\..\\..\\b", "..\\..\\b"},
      {"C:", "C:"},
      {"C:\\", "C:\\"},
      {"C:foo", "C:foo"},
      {"C:foo\\..", "C:"},
      {"C:..\\x", "C:..\\x"},
      {"C:a\\..\\..\\x", "C:..\\x"},
      {"\\\\host\\share", "\\\\host\\share"},
      {"\\\\host\\share\\", "\\\\host\\share\\"},
      {"\\\\host\\share\\x\\..\\y", "\\\\host\\share\\y"},
      {"\\\\host\\share\\..\\..\\y", "\\\\host\\share\\y"},
      {"//host/share//x/", "\\\\host\\share\\x"},
      {"\\\\host", "\\host"},
      {"a\\..\\C:x", ".\\C:x"},
      {"x/../c:", ".\\c:"},
      {".\\C:.", ".\\C:."},
      {"a\\..\\C:\\y", ".\\C:\\y"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(windows::cleanPath(c.path), c.expected) << c.path;
    EXPECT_EQ(windows::cleanPath(c.expected), c.expected) << "cleaned again: " << c.expected;
  }
}

TEST(WindowsVolumeName, FindsDrivesAndShares) {
  // The volume comes back as spelled, separators and letter case included. A drive needs a letter,
  // so 1: is none; a share needs both a host and a share name, with a single separator between
  // them.
  const PathCase cases[] = {
      {"C:\\fotos", "C:"},
      {"z:", "z:"},
      {"C:foo", "C:"},
      {"\\\\host\\share\\x", "\\\\host\\share"},
      {"//host/share", "//host/share"},
      {"\\/host/share/x", "\\/host/share"},
      {"", ""},
      {"fotos", ""},
      {"\\fotos", ""},
      {"1:", ""},
      {"\\\\host", ""},
      {"\\\\host\\", ""},
      {"\\\\\\share", ""},
      {"\\\\host\\\\share", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(windows::volumeName(c.path), c.expected) << c.path;
  }
}

TEST(WindowsLastElement, IgnoresTrailingSeparatorsAndVolumes) {
  const PathCase cases[] = {
      {"", "."},
      {".", "."},
      {"..", ".."},
      {"./imagenes", "imagenes"},
      {"imagenes\\", "imagenes"},
      {"fotos//", "fotos"},
      {"a/b\\c", "c"},
      {"C:\\fotos\\viaje 2024", "viaje 2024"},
      {"C:foo", "foo"},
      {"C:\\", "\\"},
      {"C:", "\\"},
      {"\\", "\\"},
      {"//", "\\"},
      {"\\\\srv\\share", "\\"},
      {"\\\\srv\\share\\", "\\"},
      {"\\\\srv\\share\\fotos", "fotos"},
      {"imagenes\\foto.base64", "foto.base64"},
      {"imagenes\\FOTO.JPG.b64.ts", "FOTO.JPG.b64.ts"},
      {"imagenes\\.base64", ".base64"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(windows::lastElement(c.path), c.expected) << c.path;
  }
}

TEST(WindowsIsDriveRelative, WantsADriveWithNoSeparatorAfterIt) {
  // C:x starts from the current folder of drive C, while C:\x starts from its root.
  const struct {
    const char* path;
    bool driveRelative;
  } cases[] = {
      {"C:", true},         {"c:fotos", true},   {"C:..\\x", true},
      {"C:\\fotos", false}, {"C:/fotos", false}, {"fotos", false},
      {"\\fotos", false},   {"1:x", false},      {"\\\\host\\share", false},
      {"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(windows::isDriveRelative(c.path), c.driveRelative) << c.path;
}

TEST(WindowsExtendedLengthPath, MakesEveryKindOfPathAbsoluteAsTheSystemDoes) {
  // Two of these and a separator make 601 characters, far past the 260 of MAX_PATH.
  const std::string longName(300, 'n');
  const struct {
    std::string path;
    const char* base;
    std::string extended;
  } cases[] = {
      // Drive-absolute, with either separator and any letter case.
      {"C:\\fotos\\foto.jpg", "D:\\otra", "\\\\?\\C:\\fotos\\foto.jpg"},
      {"c:/fotos//viaje/./foto.jpg", "D:\\otra", "\\\\?\\c:\\fotos\\viaje\\foto.jpg"},
      {"C:\\", "D:\\otra", "\\\\?\\C:\\"},
      {"C:\\..\\..", "D:\\otra", "\\\\?\\C:\\"},
      // Drive-relative: from the current folder of that drive, given as the base.
      {"D:foto.jpg", "D:\\viajes", "\\\\?\\D:\\viajes\\foto.jpg"},
      {"D:", "D:\\viajes\\", "\\\\?\\D:\\viajes"},
      {"D:..\\..\\x", "D:\\viajes", "\\\\?\\D:\\x"},
      {"D:", "D:\\", "\\\\?\\D:\\"},
      // Rooted: from the volume of the base.
      {"\\fotos\\x", "C:\\cur", "\\\\?\\C:\\fotos\\x"},
      {"/fotos/x", "\\\\host\\share\\cur", "\\\\?\\UNC\\host\\share\\fotos\\x"},
      // Relative, ".." included, from the base.
      {"fotos\\foto.jpg", "C:\\cur", "\\\\?\\C:\\cur\\fotos\\foto.jpg"},
      {"a/b\\c", "C:\\cur", "\\\\?\\C:\\cur\\a\\b\\c"},
      {".", "C:\\cur", "\\\\?\\C:\\cur"},
      {"..", "C:\\cur", "\\\\?\\C:\\"},
      {"..\\..\\..\\x", "C:\\a\\b", "\\\\?\\C:\\x"},
      {"x", "\\\\host\\share\\cur", "\\\\?\\UNC\\host\\share\\cur\\x"},
      {"..\\..\\x", "\\\\host\\share\\cur", "\\\\?\\UNC\\host\\share\\x"},
      // A base in the extended-length form.
      {"x", "\\\\?\\C:\\largo", "\\\\?\\C:\\largo\\x"},
      {"\\x", "\\\\?\\UNC\\host\\share\\cur", "\\\\?\\UNC\\host\\share\\x"},
      // Shares.
      {"\\\\host\\share\\x", "C:\\cur", "\\\\?\\UNC\\host\\share\\x"},
      {"//host/share/x/", "C:\\cur", "\\\\?\\UNC\\host\\share\\x"},
      {"\\\\host\\share", "C:\\cur", "\\\\?\\UNC\\host\\share\\"},
      {"\\\\host\\share\\..\\..\\y", "C:\\cur", "\\\\?\\UNC\\host\\share\\y"},
      // Names that the system would otherwise take for devices.
      {"aux.png", "C:\\cur", "\\\\?\\C:\\cur\\aux.png"},
      {"fotos\\CON", "C:\\cur", "\\\\?\\C:\\cur\\fotos\\CON"},
      {"C:\\fotos\\com1.jpg", "C:\\cur", "\\\\?\\C:\\fotos\\com1.jpg"},
      {"nul.base64", "C:\\cur", "\\\\?\\C:\\cur\\nul.base64"},
      // Trailing dots and spaces.
      {"foto.jpg.", "C:\\cur", "\\\\?\\C:\\cur\\foto.jpg"},
      {"foto. .", "C:\\cur", "\\\\?\\C:\\cur\\foto"},
      {"fotos \\", "C:\\cur", "\\\\?\\C:\\cur\\fotos "},
      {"fotos.\\", "C:\\cur", "\\\\?\\C:\\cur\\fotos"},
      {"a.\\b", "C:\\cur", "\\\\?\\C:\\cur\\a\\b"},
      {"a..\\b", "C:\\cur", "\\\\?\\C:\\cur\\a.\\b"},
      {"a\\...", "C:\\cur", "\\\\?\\C:\\cur\\a"},
      {"a\\b \\.", "C:\\cur", "\\\\?\\C:\\cur\\a\\b"},
      {" a", "C:\\cur", "\\\\?\\C:\\cur\\ a"},
      // Any length.
      {longName + "\\" + longName, "C:\\cur", "\\\\?\\C:\\cur\\" + longName + "\\" + longName},
      // Given back unchanged.
      {"\\\\?\\C:\\a\\..\\b.", "C:\\cur", "\\\\?\\C:\\a\\..\\b."},
      {"\\\\?\\UNC\\host\\share\\x", "C:\\cur", "\\\\?\\UNC\\host\\share\\x"},
      {"\\\\.\\C:\\x", "C:\\cur", "\\\\.\\C:\\x"},
      {"//?/C:/x", "C:\\cur", "//?/C:/x"},
      {"\\\\host", "C:\\cur", "\\\\host"},
      {"\\\\host\\", "C:\\cur", "\\\\host\\"},
      {"", "C:\\cur", ""},
      {"x", "", "x"},
      {"\\x", "cur", "\\x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(windows::extendedLengthPath(c.path, c.base), c.extended)
        << c.path << " from " << c.base;
  }
}

TEST(PosixJoinPath, FormsImagePathsInsideTheFolder) {
  // A backslash and C: are ordinary characters here, so "imagenes\" still gets a slash after it
  // and C: is a folder name.
  const JoinCase cases[] = {
      {"./imagenes", "foto.jpg", "imagenes/foto.jpg"},
      {"imagenes/", "foto.jpg", "imagenes/foto.jpg"},
      {"imagenes//", "foto.jpg", "imagenes/foto.jpg"},
      {".", "foto.jpg", "foto.jpg"},
      {"/", "foto.jpg", "/foto.jpg"},
      {"../fotos/../imagenes", "foto.jpg", "../imagenes/foto.jpg"},
      {"a\\b", "foto.jpg", "a\\b/foto.jpg"},
      {"imagenes\\", "foto.jpg", "imagenes\\/foto.jpg"},
      {"C:", "foto.jpg", "C:/foto.jpg"},
      {"", "foto.jpg", "foto.jpg"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(posix::joinPath(c.dir, c.name), c.joined) << c.dir << " + " << c.name;
  }
}

TEST(PosixCleanPath, ResolvesElementsLexically) {
  // In a\b/../c the ".." removes the single element a\b; a\.. is one name, and C:/.. removes the
  // folder C: and leaves ".".
  const PathCase cases[] = {
      {"", "."},         {".", "."},         {"a//b///c/", "a/b/c"}, {"//", "/"},
      {"/../x", "/x"},   {"/a/../..", "/"},  {"../../a", "../../a"}, {"./../a", "../a"},
      {"a/../..", ".."}, {"a\\b/../c", "c"}, {"a\\..", "a\\.."},     {"C:/..", "."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(posix::cleanPath(c.path), c.expected) << c.path;
  }
}

TEST(PosixLastElement, IgnoresTrailingSlashes) {
  // A path of slashes alone gives one slash, an empty path gives ".".
  const PathCase cases[] = {
      {"", "."},
      {".", "."},
      {"/", "/"},
      {"///", "/"},
      {"./imagenes", "imagenes"},
      {"a/b/", "b"},
      {"a\\b", "a\\b"},
      {"C:", "C:"},
      {"imagenes/foto.base64", "foto.base64"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(posix::lastElement(c.path), c.expected) << c.path;
  }
}

// A backslash separates on Windows only, so these inputs tell the flavours apart.
TEST(NativePaths, FollowTheFlavourOfTheBuild) {
#ifdef _WIN32
  EXPECT_EQ(joinPath("a\\b", "c"), "a\\b\\c");
  EXPECT_EQ(cleanPath("a\\.."), ".");
  EXPECT_EQ(lastElement("a\\b"), "b");
#else
  EXPECT_EQ(joinPath("a\\b", "c"), "a\\b/c");
  EXPECT_EQ(cleanPath("a\\.."), "a\\..");
  EXPECT_EQ(lastElement("a\\b"), "a\\b");
#endif
}

}  // namespace
}  // namespace imgb64::platform
