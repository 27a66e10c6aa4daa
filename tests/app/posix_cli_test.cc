// The tool as users run it, where a run needs more than a command line: a
// limit on the file size or the address space, a closed output pipe, a umask,
// fewer processors. The plain command-line cases (a set-up, arguments, the
// exact outputs, status and files) are data, in tests/cli/cases.txt, run by
// tests/cli/run.sh.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/cli_runner.h"

namespace imgb64::testing {
namespace {

namespace fs = std::filesystem;

// Set-up steps, one per line: "d PATH" makes a folder, "f PATH FIXTURE" copies a
// fixture, "t PATH TEXT" writes a text.
void setUp(const ScratchFolder& root, const std::vector<std::string>& steps) {
  for (const std::string& step : steps) {
    const char op = step[0];
    const std::string rest = step.substr(2);
    const size_t blank = rest.find(' ');
    const fs::path path = root / rest.substr(0, blank);
    const std::string arg = blank == std::string::npos ? "" : rest.substr(blank + 1);
    switch (op) {
      case 'd': fs::create_directories(path); break;
      case 'f': writeFile(path, fixture(arg)); break;
      case 't': writeFile(path, arg); break;
      default: FAIL() << "unknown set-up step " << step;
    }
  }
}

const std::string kCount0 = "\n0 imágenes procesadas correctamente\n";

TEST(CliWrite, FailedWriteKeepsThePreviousContentAndLeavesNoTemporaryFile) {
  ScratchFolder root;
  setUp(root, {"d imagenes", "f imagenes/ancha.jpg cli/ancha.jpg", "t imagenes/ancha.base64 viejo"});
  const CliOutcome outcome = runCli(root.path(), {"-dir", "imagenes"}, {.fileSizeLimit = 512});
  EXPECT_EQ(outcome.out,
            "Procesando: ancha.jpg\n  Error: error al guardar archivo: write imagenes/ancha.base64: "
            "file too large\n" +
                kCount0);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(readFile(root / "imagenes/ancha.base64"), "viejo");
  EXPECT_EQ(listNames(root / "imagenes"), (std::vector<std::string>{"ancha.base64", "ancha.jpg"}));
}

TEST(CliConsole, AClosedOutputPipeDoesNotEndTheRun) {
  ScratchFolder root;
  setUp(root, {"d imagenes", "f imagenes/a.jpg cli/foto.jpg", "f imagenes/b.png cli/logo.png"});
  const CliOutcome outcome = runCli(root.path(), {"-dir", "imagenes"}, {.closedStdout = true});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(listNames(root / "imagenes"),
            (std::vector<std::string>{"a.base64", "a.jpg", "b.base64", "b.png"}));
}

TEST(CliWrite, ExistingFileKeepsItsModeAndNewFileFollowsTheUmask) {
  ScratchFolder root;
  setUp(root, {"d imagenes", "f imagenes/foto.jpg cli/foto.jpg", "f imagenes/logo.png cli/logo.png",
               "t imagenes/foto.base64 viejo"});
  fs::permissions(root / "imagenes/foto.base64", fs::perms::owner_read | fs::perms::owner_write);
  const mode_t previous = ::umask(022);
  const CliOutcome outcome = runCli(root.path(), {"-dir", "imagenes"});
  ::umask(previous);
  ASSERT_EQ(outcome.status, 0);
  EXPECT_EQ(fs::status(root / "imagenes/foto.base64").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(root / "imagenes/logo.base64").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
}

#if defined(__SANITIZE_ADDRESS__)
#define IMGB64_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define IMGB64_ADDRESS_SANITIZER 1
#endif
#endif

// The outputs a run left in `folder`, by name.
std::map<std::string, std::string> outputsIn(const fs::path& folder) {
  std::map<std::string, std::string> outputs;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".base64") {
      outputs[entry.path().filename().string()] = readFile(entry.path());
    }
  }
  return outputs;
}

// Pictures followed by 520 MiB that nobody decodes (holes of sparse files,
// read as zeros): each conversion holds its whole input, more than half the
// run's memory budget. Under an address space of 1 GiB, which holds one such
// input but not two, a run on two processors converts both, one after the
// other, as a one-by-one run does: every input is counted in the budget before
// it is read. Were the inputs read outside the budget, both workers would read
// at once and the second allocation would fail.
TEST(CliMemory, LargeInputsConvertUnderAnAddressSpaceLimitAsOneByOne) {
#ifdef IMGB64_ADDRESS_SANITIZER
  GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space for its shadow memory: "
                  "a sanitized tool cannot run under an address-space limit";
#endif
  if (allowedProcessors() < 2) GTEST_SKIP() << "two processors are needed for two workers";
  constexpr uintmax_t kInputBytes = uintmax_t{520} << 20;
  constexpr long kAddressSpace = long{1} << 30;
  ScratchFolder root;
  setUp(root, {"d imagenes", "f imagenes/a.png cli/logo.png", "f imagenes/b.jpg cli/foto.jpg"});
  for (const char* name : {"a.png", "b.jpg"}) {
    fs::resize_file(root / ("imagenes/" + std::string(name)), kInputBytes);
  }
  const fs::path folder = root / "imagenes";
  const CliOutcome oneByOne = runCli(root.path(), {"-dir", "imagenes"},
                                     {.addressSpaceLimit = kAddressSpace, .processors = 1});
  ASSERT_EQ(oneByOne.out,
            "Procesando: a.png\n  ✓ Generado: a.base64\n"
            "Procesando: b.jpg\n  ✓ Generado: b.base64\n"
            "\n2 imágenes procesadas correctamente\n");
  const std::map<std::string, std::string> expected = outputsIn(folder);
  for (const auto& [name, content] : expected) fs::remove(folder / name);
  const CliOutcome parallel = runCli(root.path(), {"-dir", "imagenes"},
                                     {.addressSpaceLimit = kAddressSpace, .processors = 2});
  EXPECT_EQ(parallel.status, 0);
  EXPECT_EQ(parallel.err, "");
  EXPECT_EQ(parallel.out, oneByOne.out);
  EXPECT_EQ(outputsIn(folder), expected);
}

// Sixty small images under an address-space limit. Each worker thread maps a
// stack of its own, and the allocator would map an arena for each, from the
// same limit as the conversions' memory: a run on every processor must still
// convert what a one-by-one run converts, at every limit, and never end for
// want of memory outside an image.
TEST(CliMemory, ManySmallImagesOnEveryProcessorGiveTheOneByOneRunUnderEveryLimit) {
#ifdef IMGB64_ADDRESS_SANITIZER
  GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space for its shadow memory: "
                  "a sanitized tool cannot run under an address-space limit";
#endif
  if (allowedProcessors() < 2) GTEST_SKIP() << "several processors are needed for several workers";
  ScratchFolder root;
  std::vector<std::string> steps = {"d imagenes"};
  for (int i = 10; i < 40; ++i) {
    steps.push_back("f imagenes/a" + std::to_string(i) + ".jpg cli/foto.jpg");
    steps.push_back("f imagenes/b" + std::to_string(i) + ".png cli/logo.png");
  }
  setUp(root, steps);
  const fs::path folder = root / "imagenes";
  const fs::path module = root / "imagenes.b64.ts";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-dir", "imagenes"},
        std::vector<std::string>{"-dir", "imagenes", "-tsgroup"}}) {
    const auto removeOutputs = [&] {
      for (const auto& [name, content] : outputsIn(folder)) fs::remove(folder / name);
      fs::remove(module);
    };
    removeOutputs();
    const CliOutcome oneByOne = runCli(root.path(), args, {.processors = 1});
    ASSERT_EQ(oneByOne.status, 0);
    const std::map<std::string, std::string> outputs = outputsIn(folder);
    const std::string moduleText = fs::exists(module) ? readFile(module) : "";
    for (long kib = 60000; kib <= 400000; kib += 10000) {
      removeOutputs();
      const CliOutcome parallel = runCli(root.path(), args, {.addressSpaceLimit = kib * 1024});
      const std::string where = args.back() + " at " + std::to_string(kib) + " KiB";
      EXPECT_EQ(parallel.status, 0) << where;
      EXPECT_EQ(parallel.err, "") << where;
      EXPECT_EQ(parallel.out, oneByOne.out) << where;
      EXPECT_TRUE(outputsIn(folder) == outputs) << where;
      EXPECT_TRUE((fs::exists(module) ? readFile(module) : "") == moduleText) << where;
    }
  }
}

}  // namespace
}  // namespace imgb64::testing
