/*
 * Runs the native system layer against real files, folders, links, pipes and devices. Tests make
 * their own System with makeNativeSystem() and use it to list folders, probe paths, peek at file
 * heads or open inputs. An opened input is read either whole with readAll() or through
 * openBytes(), whose result is read by offset and closed off with finish(). Both accept a callback
 * that is told of memory amounts, and an empty one is allowed. Failures are compared by their full
 * text: operation, path and reason.
 */
#include "platform/system.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "platform/input_bytes.h"
#include "platform/whole_read.h"
#include "support/allocation_limit.h"
#include "support/files.h"
#include "support/input_reads.h"
#include "support/peak_memory.h"

namespace imgb64::platform {
namespace {

using imgb64::testing::readFrom;

namespace fs = std::filesystem;
using imgb64::testing::ScratchFolder;
using imgb64::testing::writeFile;

TEST(PosixListing, SortsByteWiseAndNeverTakesALinkForAFolder) {
  ScratchFolder root;
  for (const char* name : {"foto2.jpg", "foto10.jpg", "a.jpg", "B.jpg", "ñandú.png", ".oculto"}) {
    writeFile(root / name, "x");
  }
  fs::create_directory(root / "viejas");
  // The target is relative to the link's own folder, so this link does lead to a real folder and
  // would be listed as one if links were followed.
  fs::create_directory_symlink("viejas", root / "enlace.jpg");
  const std::unique_ptr<System> system = makeNativeSystem();
  Result<std::vector<DirEntry>> entries = system->listFolder(root.path().string());
  ASSERT_TRUE(entries.ok()) << entries.error().text();
  // The order follows byte values: '.' is 0x2E, 'B' 0x42, 'a' 0x61, and 'ñ' begins with 0xC3 in
  // UTF-8, so it comes after 'v'. "foto10" precedes "foto2" because '1' is below '2'; numbers are
  // not compared as such. The link has false for folder and true in the third field.
  const std::vector<DirEntry> expected = {
      {".oculto", false},    {"B.jpg", false},     {"a.jpg", false},  {"enlace.jpg", false, true},
      {"foto10.jpg", false}, {"foto2.jpg", false}, {"viejas", true},  {"ñandú.png", false},
  };
  EXPECT_EQ(*entries, expected);
}

TEST(PosixListing, AFileFailsAtReaddirAndAMissingPathAtOpen) {
  ScratchFolder root;
  writeFile(root / "notas.txt", "x");
  const std::unique_ptr<System> system = makeNativeSystem();
  const std::string file = (root / "notas.txt").string();
  Result<std::vector<DirEntry>> listed = system->listFolder(file);
  ASSERT_FALSE(listed.ok());
  // Opening a regular file succeeds, so the error appears only when its entries are read, and the
  // message names that step.
  EXPECT_EQ(listed.error().text(), "readdir " + file + ": not a directory");
  const std::string missing = (root / "nada").string();
  listed = system->listFolder(missing);
  ASSERT_FALSE(listed.ok());
  EXPECT_EQ(listed.error().text(), "open " + missing + ": no such file or directory");
}

TEST(PosixProbe, OnlyAMissingPathCountsAsMissing) {
  ScratchFolder root;
  writeFile(root / "notas.txt", "x");
  fs::create_symlink("nada", root / "roto");
  const std::unique_ptr<System> system = makeNativeSystem();
  EXPECT_EQ(system->probe(root.path().string()), PathProbe::kPresent);
  EXPECT_EQ(system->probe((root / "notas.txt").string()), PathProbe::kPresent);
  EXPECT_EQ(system->probe((root / "nada").string()), PathProbe::kMissing);
  // The link itself exists, but the probe follows it and finds no target.
  EXPECT_EQ(system->probe((root / "roto").string()), PathProbe::kMissing);
  // Going through a regular file fails with "not a directory", not with "no such file", so the
  // probe does not claim that the path is missing.
  EXPECT_EQ(system->probe((root / "notas.txt/x").string()), PathProbe::kUnknown);
}

TEST(PosixInput, ReadsTheWholeFileAndReportsAMissingOne) {
  ScratchFolder root;
  writeFile(root / "foto.jpg", std::string(100000, 'x'));
  const std::unique_ptr<System> system = makeNativeSystem();
  Result<std::unique_ptr<InputFile>> file = system->openInput((root / "foto.jpg").string());
  ASSERT_TRUE(file.ok());
  Result<std::vector<uint8_t>> content = (*file)->readAll({});
  ASSERT_TRUE(content.ok());
  EXPECT_EQ(content->size(), 100000u);
  const std::string missing = (root / "nada.jpg").string();
  Result<std::unique_ptr<InputFile>> none = system->openInput(missing);
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().text(), "open " + missing + ": no such file or directory");
}

// A file of /proc tells a size of 0 but has content: it is read whole.
TEST(PosixInput, ReadsAFileThatTellsNoSize) {
  struct stat st {};
  // These checks make sure that the file really is regular with a size of 0; otherwise the test
  // would not exercise that case.
  ASSERT_EQ(::stat("/proc/self/status", &st), 0);
  ASSERT_TRUE(S_ISREG(st.st_mode));
  ASSERT_EQ(st.st_size, 0);
  const std::unique_ptr<System> system = makeNativeSystem();
  Result<std::unique_ptr<InputFile>> file = system->openInput("/proc/self/status");
  ASSERT_TRUE(file.ok());
  Result<std::vector<uint8_t>> content = (*file)->readAll({});
  ASSERT_TRUE(content.ok()) << content.error().text();
  const std::string text(content->begin(), content->end());
  // Searching backwards from position 0 can only match at the very start, so this is a "starts
  // with" test.
  EXPECT_EQ(text.rfind("Name:\t", 0), 0u) << text;
  // The leading newline keeps "PPid:" and "TracerPid:" from matching. The process's own number
  // shows that the content comes from this process and goes past the first line.
  EXPECT_NE(text.find("\nPid:\t" + std::to_string(::getpid()) + "\n"), std::string::npos) << text;
}

// A regular file is read where it lies, at any offset, its windows counted
// first; a file that has shrunk gives what it has, and one that has grown by
// the end of the decoding fails then.
TEST(PosixInput, AFileIsReadInPlaceAndItsGrowthToldWhenFinished) {
  ScratchFolder root;
  const std::string path = (root / "foto.jpg").string();
  std::string content(200000, 'x');
  // A marker far into the file, so that a read at the wrong offset would return only 'x' and be
  // noticed.
  content.replace(150000, 4, "abcd");
  writeFile(path, content);
  const std::unique_ptr<System> system = makeNativeSystem();
  Result<std::unique_ptr<InputFile>> file = system->openInput(path);
  ASSERT_TRUE(file.ok());
  std::vector<size_t> taken;
  Result<std::unique_ptr<InputBytes>> bytes =
      (*file)->openBytes([&](size_t n) { taken.push_back(n); });
  ASSERT_TRUE(bytes.ok()) << bytes.error().text();
  // One call with the fixed amount for reading in place, and none for the 200000 bytes of the
  // file.
  EXPECT_EQ(taken, std::vector<size_t>{kInPlaceReadBytes});
  EXPECT_EQ((*bytes)->size(), 200000u);
  // Starts two bytes before the marker at 150000: two 'x', the four letters, then two 'x' make the
  // 8 bytes.
  EXPECT_EQ(readFrom(**bytes, 149998, 8), "xxabcdxx");
  // Only 200000 - 199998 = 2 bytes remain, so a read past the end comes back short instead of
  // failing.
  EXPECT_EQ(readFrom(**bytes, 199998, 8), "xx");
  EXPECT_TRUE((*bytes)->finish());
  ASSERT_EQ(::truncate(path.c_str(), 199999), 0);
  // With the file cut to 199999 bytes, two are left from 199997. This read comes before the size
  // check, which expects the shorter length.
  EXPECT_EQ(readFrom(**bytes, 199997, 8), "xx");
  EXPECT_EQ((*bytes)->size(), 199999u);
  EXPECT_TRUE((*bytes)->finish());
  // Now 200001 bytes, one more than at opening. The growth is reported by finish(), so a caller
  // has to check it before relying on what was decoded.
  writeFile(path, content + "y");
  const Status grown = (*bytes)->finish();
  ASSERT_FALSE(grown);
  EXPECT_EQ(grown.error().text(), "read " + path + ": file grew while being read");
}

// What tells no size (a pipe) or a size of 0 is read whole and held.
TEST(PosixInput, WhatTellsNoSizeIsHeldWhole) {
  ScratchFolder root;
  writeFile(root / "vacía.png", "");
  // Nobody opens this pipe for writing. An ordinary blocking open for reading would wait for a
  // writer, so openInput() has to return without one, and the content is then empty.
  ASSERT_EQ(::mkfifo((root / "tubo.jpg").c_str(), 0600), 0);
  const std::unique_ptr<System> system = makeNativeSystem();
  const struct {
    std::string path;
    std::string start;
  } cases[] = {{(root / "vacía.png").string(), ""},
               {(root / "tubo.jpg").string(), ""},
               {"/proc/self/status", "Name:\t"}};
  for (const auto& c : cases) {
    Result<std::unique_ptr<InputFile>> file = system->openInput(c.path);
    ASSERT_TRUE(file.ok()) << c.path;
    Result<std::unique_ptr<InputBytes>> bytes = (*file)->openBytes({});
    ASSERT_TRUE(bytes.ok()) << bytes.error().text();
    // Asks for one byte more than the expected start and cuts the answer back to it: 7 bytes for
    // the 6 of "Name:\t". For the empty cases the size check that follows is the one that tells.
    EXPECT_EQ(readFrom(**bytes, 0, c.start.size() + 1).substr(0, c.start.size()), c.start);
    EXPECT_EQ((*bytes)->size() > 0, !c.start.empty()) << c.path;
    EXPECT_TRUE((*bytes)->finish()) << c.path;
  }
}

// The buffer of a whole file that cannot be allocated fails the read with the
// system's own words, as the runs report it.
TEST(PosixInput, ABufferThatCannotBeAllocatedFailsTheRead) {
  ScratchFolder root;
  const std::string path = (root / "foto.png").string();
  writeFile(path, std::string(300000, 'x'));
  const std::unique_ptr<System> system = makeNativeSystem();
  Result<std::unique_ptr<InputFile>> file = system->openInput(path);
  ASSERT_TRUE(file.ok());
  // Set up after the file is opened, so that it bears on the read: the 300000 bytes need a buffer
  // above the 200000 given here. It stays in force until the test ends.
  const imgb64::testing::LargeAllocationsFail fail(200000);
  Result<std::vector<uint8_t>> content = (*file)->readAll({});
  ASSERT_FALSE(content.ok());
  EXPECT_EQ(content.error().text(), "read " + path + ": cannot allocate memory");
}

// A device never ends: its content is read in a buffer that grows up to the
// limit, never beyond it, and is then refused. The largest buffer is counted
// before it is allocated, as is the one it replaces, which is held while its
// bytes are copied (half a limit); the peak stays below two limits.
TEST(PosixInput, ADeviceIsReadUpToTheLimitAndRefusedBeyondIt) {
  const std::unique_ptr<System> system = makeNativeSystem();
  Result<std::unique_ptr<InputFile>> file = system->openInput("/dev/zero");
  ASSERT_TRUE(file.ok());
  size_t largest = 0;
  // Keeps the largest single amount, not the sum, because a growing buffer is announced anew at
  // each size.
  const MemoryTake take = [&](size_t bytes) { largest = std::max(largest, bytes); };
  Result<std::vector<uint8_t>> content = (*file)->readAll(take);
  ASSERT_FALSE(content.ok());
  EXPECT_EQ(content.error().text(), "read /dev/zero: file too large");
  EXPECT_EQ(largest, kMaxInputBytes);
  EXPECT_LT(imgb64::testing::peakResidentBytes(), 2 * kMaxInputBytes);
}

TEST(PosixHeadHint, GivesAFileSizeAndFirstBytesAndNothingForAnythingElse) {
  ScratchFolder root;
  // 10 digits and 12335 fillers make the 12345 bytes expected below, well beyond the 10 bytes
  // asked for, so size and head are told apart.
  const std::string content = "0123456789" + std::string(12335, 'x');
  writeFile(root / "foto.jpg", content);
  writeFile(root / "corta.jpg", "0123");
  writeFile(root / "vacía.png", "");
  fs::create_directory(root / "viejas");
  ASSERT_EQ(::mkfifo((root / "tubo.jpg").c_str(), 0600), 0);
  const std::unique_ptr<System> system = makeNativeSystem();
  // A hint carries no error: a folder, a pipe, a missing path and a path through a file all give
  // size 0 and no bytes, just like an empty file. A file shorter than the 10 bytes asked for gives
  // what it has, here 4.
  const struct {
    const char* name;
    uint64_t size;
    std::string bytes;
  } cases[] = {{"foto.jpg", 12345, "0123456789"}, {"corta.jpg", 4, "0123"},
               {"vacía.png", 0, ""},             {"viejas", 0, ""},
               {"tubo.jpg", 0, ""},              {"nada.jpg", 0, ""},
               {"foto.jpg/x", 0, ""}};
  for (const auto& [name, size, bytes] : cases) {
    const FileHead head = system->headHint((root / name).string(), 10);
    EXPECT_EQ(head.size, size) << name;
    EXPECT_EQ(std::string(head.bytes.begin(), head.bytes.end()), bytes) << name;
  }
}

}  // namespace
}  // namespace imgb64::platform
