// The per-image road: module texts, an image whose step fails, and runs on
// several workers that are indistinguishable from one-by-one runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "support/fake_system.h"
#include "support/mixed_folder.h"
#include "support/sample_folder.h"
#include "support/tool_run.h"

namespace imgb64::testing {
namespace {

using platform::joinPath;

TEST(PerImageRun, TypeScriptModulesHoldOneExportEach) {
  SampleFolder folder;
  EXPECT_EQ(runToolOn(folder.system, {"-dir", "imagenes", "-ts"}), 0);
  EXPECT_EQ(folder.system.out(),
            "Procesando: 2024 viaje.png\n  ✓ Generado: 2024 viaje.b64.ts\n"
            "Procesando: foto-1.jpg\n  ✓ Generado: foto-1.b64.ts\n"
            "\n2 imágenes procesadas correctamente\n");
  EXPECT_EQ(folder.system.file(joinPath("imagenes", "foto-1.b64.ts")),
            "export const foto_1 = \"data:image/jpeg;base64," + folder.foto + "\"\n");
  EXPECT_EQ(folder.system.file(joinPath("imagenes", "2024 viaje.b64.ts")),
            "export const img_2024_viaje = \"data:image/jpeg;base64," + folder.viaje + "\"\n");
}

// Whichever step of an image fails, its error line takes the place of the
// line of its output, and the run goes on with the next image. The folder is
// flushed once, since another image was written.
TEST(PerImageRun, AFailedStepIsTheImagesErrorAndTheRunGoesOn) {
  const std::string input = joinPath("imagenes", "foto-1.jpg");
  const std::string output = joinPath("imagenes", "foto-1.base64");
  const struct {
    FakeOp op;
    std::string path;
    std::string description;
    std::string line;
  } cases[] = {
      {FakeOp::kOpen, input, "permission denied",
       "  Error: error al abrir archivo: open " + input + ": permission denied\n"},
      {FakeOp::kRead, input, "input/output error",
       "  Error: error al decodificar imagen: read " + input + ": input/output error\n"},
      {FakeOp::kWrite, output, "no space left on device",
       "  Error: error al guardar archivo: write " + output + ": no space left on device\n"},
      {FakeOp::kOpen, output, "permission denied",
       "  Error: error al guardar archivo: open " + output + ": permission denied\n"},
      {FakeOp::kRename, output, "read-only file system",
       "  Error: error al guardar archivo: rename " + output + ": read-only file system\n"},
  };
  for (const auto& c : cases) {
    SampleFolder folder;
    folder.system.failOn(c.op, c.path, c.description);
    EXPECT_EQ(runToolOn(folder.system, {"-dir", "imagenes"}), 0);
    EXPECT_EQ(folder.system.out(),
              "Procesando: 2024 viaje.png\n  ✓ Generado: 2024 viaje.base64\n"
              "Procesando: foto-1.jpg\n" +
                  c.line + "\n1 imágenes procesadas correctamente\n");
    EXPECT_EQ(folder.system.file(output), std::nullopt) << c.line;
    EXPECT_EQ(folder.system.file(joinPath("imagenes", "2024 viaje.base64")), folder.viaje);
    EXPECT_EQ(folder.system.synced(), std::vector<std::string>{"imagenes"}) << c.line;
  }
}

// With nothing written there is nothing to make last.
TEST(PerImageRun, AFolderWithNothingWrittenIsNotFlushed) {
  FakeSystem system;
  system.addFile(joinPath("imagenes", "roto.jpg"), "no es una imagen");
  EXPECT_EQ(runToolOn(system, {"-dir", "imagenes"}), 0);
  EXPECT_EQ(system.out(),
            "Procesando: roto.jpg\n  Error: error al decodificar imagen: image: unknown format\n"
            "\n0 imágenes procesadas correctamente\n");
  EXPECT_EQ(system.synced(), std::vector<std::string>{});
}

TEST(PerImageRun, SeveralWorkersGiveTheBytesOfAOneByOneRun) {
  // Several workers ask once for the size of each image but the links, in
  // listing order; one asks for none.
  std::vector<std::string> sizable;
  for (const FolderEntry& entry : mixedFolder()) {
    if (entry.linkTarget.empty()) sizable.push_back(joinPath("imagenes", entry.name));
  }
  std::sort(sizable.begin(), sizable.end());
  for (const char* mode : {"", "-ts", "-tsgroup", "-tsgrouparray"}) {
    std::vector<ConsoleWrite> firstConsole;
    std::vector<std::string> firstCommits;
    std::map<std::string, std::string> firstFiles;
    for (const size_t workers : {size_t{1}, size_t{3}, size_t{8}}) {
      FakeSystem system;
      addMixedFolder(system, "imagenes");
      std::vector<std::string> args = {"-dir", "imagenes"};
      if (*mode != 0) args.push_back(mode);
      EXPECT_EQ(runToolOn(system, args, workers), 0);
      EXPECT_EQ(system.err(), "");
      EXPECT_EQ(system.hinted(), workers == 1 ? std::vector<std::string>{} : sizable) << mode;
      if (workers == 1) {
        firstConsole = system.console();
        firstCommits = system.commits();
        firstFiles = system.filesIn("imagenes");
        continue;
      }
      EXPECT_EQ(system.console(), firstConsole) << mode << " with " << workers << " workers";
      EXPECT_EQ(system.commits(), firstCommits) << mode << " with " << workers << " workers";
      EXPECT_EQ(system.filesIn("imagenes"), firstFiles)
          << mode << " with " << workers << " workers";
    }
  }
}

// Opens the image `held` only once its "Procesando" line has been written (or
// after five seconds, which it records as late).
class OpensOnceAnnounced : public FakeSystem {
 public:
  explicit OpensOnceAnnounced(std::string held) : held_(std::move(held)) {}
  void writeOut(std::string_view text) override {
    {
      std::lock_guard lock(mutex_);
      FakeSystem::writeOut(text);
    }
    written_.notify_all();
  }
  Result<std::unique_ptr<platform::InputFile>> openInput(const std::string& path) override {
    if (platform::lastElement(path) == held_) {
      std::unique_lock lock(mutex_);
      const std::string line = "Procesando: " + held_ + "\n";
      late = !written_.wait_for(lock, std::chrono::seconds(5),
                                [&] { return out().find(line) != std::string::npos; });
    }
    return FakeSystem::openInput(path);
  }

  bool late = false;

 private:
  std::string held_;
  std::mutex mutex_;
  std::condition_variable written_;
};

// The line that takes an image up comes when the image becomes the next to be
// written, before its conversion ends: here the image is not even read before.
TEST(PerImageRun, AnImageIsAnnouncedBeforeItsConversionEnds) {
  for (const char* mode : {"", "-tsgroup"}) {
    for (const size_t workers : {size_t{1}, size_t{3}, size_t{8}}) {
      std::vector<std::string> args = {"-dir", "imagenes"};
      if (*mode != 0) args.push_back(mode);
      // One worker may reach a later image before the caller has taken it up,
      // and held there it would hold up the whole run: with one worker only
      // the first image shows the rule.
      for (const char* held : {"foto0.jpg", "logo5.png"}) {
        if (workers == 1 && std::string_view(held) != "foto0.jpg") continue;
        OpensOnceAnnounced system(held);
        addMixedFolder(system, "imagenes");
        EXPECT_EQ(runToolOn(system, args, workers), 0);
        EXPECT_FALSE(system.late) << held << " " << mode << " with " << workers << " workers";
      }
    }
  }
}

}  // namespace
}  // namespace imgb64::testing
