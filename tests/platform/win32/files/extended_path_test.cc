#include "platform/win32/files/extended_path.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/files.h"

namespace imgb64::platform {
namespace {

namespace fs = std::filesystem;
using imgb64::testing::ScratchFolder;

// What the system makes of `path` (GetFullPathNameW), put in the extended-length
// form, with no separator at its end but after a drive.
std::wstring systemFullPathExtended(const std::wstring& path) {
  std::wstring full(32768, L'\0');
  full.resize(
      GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr));
  if (full.size() > 3 && full.back() == L'\\' && full[full.size() - 2] != L':') full.pop_back();
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// Runs in a scratch folder made the current one, which it then gives back.
class Win32ExtendedPath : public ::testing::Test {
 protected:
  void SetUp() override { fs::current_path(root_.path()); }
  void TearDown() override { fs::current_path(previous_); }

  ScratchFolder root_;
  fs::path previous_ = fs::current_path();
};

TEST_F(Win32ExtendedPath, MakesEveryKindOfPathAbsoluteAsTheSystemDoes) {
  const std::wstring cwd = fs::current_path().wstring();
  const std::wstring drive = cwd.substr(0, 2);
  const std::wstring longName(300, L'n');
  // A rooted path with "/" first is left out: wine takes it for a Unix path.
  const std::wstring paths[] = {
      L"foto.jpg",
      L"fotos\\foto.jpg",
      L"a/b\\c",
      L".",
      L"..",
      L"..\\..\\x",
      L"\\x",
      L"\\x//y/",
      drive + L"x",
      drive,
      drive + L"\\x\\..\\y",
      drive + L"/x/./y",
      L"\\\\host\\share\\x",
      L"//host/share/y/../z",
      L"foto.jpg.",
      L"foto. .",
      L"fotos \\",
      L"fotos.\\",
      L"a.\\b",
      L"a..\\b",
      L"a\\...",
      L" a",
      cwd + L"\\" + longName + L"\\" + longName,
  };
  for (const std::wstring& path : paths) {
    const std::string utf8 = imgb64::testing::utf8Of(fs::path(path));
    EXPECT_EQ(extendedPath(utf8), systemFullPathExtended(path)) << utf8;
  }
}

// The current folder of another drive is the one that a command shell keeps
// for it in the environment, else its root. (Wine's GetFullPathNameW gives
// nonsense for a relative path on such a drive, so it cannot serve here.)
TEST_F(Win32ExtendedPath, TakesADriveRelativePathFromTheCurrentFolderOfItsDrive) {
  const std::wstring drive = fs::current_path().wstring().substr(0, 2);
  const std::wstring kept = drive == L"Q:" ? L"R:" : L"Q:";
  const std::wstring bare = drive == L"S:" ? L"T:" : L"S:";
  ASSERT_TRUE(SetEnvironmentVariableW((L"=" + kept).c_str(), (kept + L"\\viajes").c_str()));
  const struct {
    std::wstring path;
    std::wstring extended;
  } cases[] = {
      {kept + L"foto.jpg", L"\\\\?\\" + kept + L"\\viajes\\foto.jpg"},
      {kept, L"\\\\?\\" + kept + L"\\viajes"},
      {kept + L"..\\..\\x", L"\\\\?\\" + kept + L"\\x"},
      {bare + L"foto.jpg", L"\\\\?\\" + bare + L"\\foto.jpg"},
      {bare, L"\\\\?\\" + bare + L"\\"},
  };
  for (const auto& c : cases) {
    const std::string utf8 = imgb64::testing::utf8Of(fs::path(c.path));
    EXPECT_EQ(extendedPath(utf8), c.extended) << utf8;
  }
  SetEnvironmentVariableW((L"=" + kept).c_str(), nullptr);
}

// GetFullPathNameW itself gives "\\.\aux" and the like for these.
TEST_F(Win32ExtendedPath, KeepsNamesOfDevicesInTheirFolder) {
  const std::wstring cwd = fs::current_path().wstring();
  for (const wchar_t* name :
       {L"aux.png", L"com1.jpg", L"con.png", L"nul.png", L"lpt1.png", L"prn.png", L"CON", L"nul"}) {
    const std::string utf8 = imgb64::testing::utf8Of(fs::path(name));
    EXPECT_EQ(extendedPath(utf8), L"\\\\?\\" + cwd + L"\\" + name) << utf8;
    EXPECT_EQ(extendedPath("fotos/" + utf8), L"\\\\?\\" + cwd + L"\\fotos\\" + name) << utf8;
  }
}

}  // namespace
}  // namespace imgb64::platform
