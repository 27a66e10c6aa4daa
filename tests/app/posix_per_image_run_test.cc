// The per-image road: module texts, and runs on several workers that are
// indistinguishable from one-by-one runs.
#include "app/per_image_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "app/tool.h"
#include "codec/png/encoder.h"
#include "image/image.h"
#include "support/cli_runner.h"
#include "support/sample_folder.h"

namespace imgb64::testing {
namespace {

namespace fs = std::filesystem;

TEST(PerImageRun, TypeScriptModulesHoldOneExportEach) {
  SampleFolder folder;
  const CliOutcome outcome = runCli(folder.root.path(), {"-dir", "imagenes", "-ts"});
  EXPECT_EQ(outcome.out,
            "Procesando: 2024 viaje.png\n  ✓ Generado: 2024 viaje.b64.ts\n"
            "Procesando: foto-1.jpg\n  ✓ Generado: foto-1.b64.ts\n"
            "\n2 imágenes procesadas correctamente\n");
  EXPECT_EQ(readFile(folder.root / "imagenes/foto-1.b64.ts"),
            "export const foto_1 = \"data:image/jpeg;base64," + folder.foto + "\"\n");
  EXPECT_EQ(readFile(folder.root / "imagenes/2024 viaje.b64.ts"),
            "export const img_2024_viaje = \"data:image/jpeg;base64," + folder.viaje + "\"\n");
}

// A staged file whose commit is recorded, in the order of the commits.
class RecordedCommit : public platform::StagedFile {
 public:
  RecordedCommit(std::string path, std::unique_ptr<platform::StagedFile> staged,
                 std::vector<std::string>& commits)
      : path_(std::move(path)), staged_(std::move(staged)), commits_(commits) {}
  Status commit() override {
    commits_.push_back(path_);
    return staged_->commit();
  }

 private:
  std::string path_;
  std::unique_ptr<platform::StagedFile> staged_;
  std::vector<std::string>& commits_;
};

// The native system with the console captured; `writes` lists the outputs in
// the order in which they were put in place.
class CapturingSystem : public platform::System {
 public:
  void writeOut(std::string_view text) override { out.append(text).append("\x1F"); }
  void writeErr(std::string_view text) override { err.append(text); }
  platform::PathProbe probe(const std::string& path) override { return native_->probe(path); }
  Result<std::vector<platform::DirEntry>> listFolder(const std::string& path) override {
    return native_->listFolder(path);
  }
  Result<std::unique_ptr<platform::InputFile>> openInput(const std::string& path) override {
    return native_->openInput(path);
  }
  platform::FileHead headHint(const std::string& path, size_t maxBytes) override {
    sized.push_back(path);
    return native_->headHint(path, maxBytes);
  }
  std::unique_ptr<platform::StagedFile> stageFile(const std::string& path,
                                                  std::string_view content) override {
    return std::make_unique<RecordedCommit>(path, native_->stageFile(path, content), writes);
  }
  void syncFolder(const std::string& path) override { native_->syncFolder(path); }

  std::string out, err;
  std::vector<std::string> writes;
  std::vector<std::string> sized;

 private:
  std::unique_ptr<platform::System> native_ = platform::makeNativeSystem();
};

std::map<std::string, std::string> contents(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file()) files[entry.path().filename().string()] = readFile(entry.path());
  }
  return files;
}

// A grey picture of 1800 x 1200, far costlier to convert than the others.
std::string largePicture() {
  const std::vector<uint8_t> png =
      codec::encodePng(image::makeImage(1800, 1200, image::Layout::kGray8)).value();
  return std::string(png.begin(), png.end());
}

// A folder of many images, some colliding on one output name, some failing,
// small ones and large ones, and links: to an image, and to outputs written
// earlier in the same run (which a one-by-one run reads as they are then).
void fillMixedFolder(const fs::path& folder) {
  fs::create_directories(folder);
  for (int i = 0; i < 24; ++i) {
    const std::string n = std::to_string(i);
    writeFile(folder / ("foto" + n + ".jpg"), fixture("cli/foto.jpg"));
    writeFile(folder / ("logo" + n + ".png"), fixture("cli/logo.png"));
    if (i % 5 == 0) writeFile(folder / ("roto" + n + ".jpg"), "no es una imagen");
    if (i % 7 == 0) writeFile(folder / ("logo" + n + ".jpeg"), fixture("cli/ancha.jpg"));
    if (i % 8 == 3) writeFile(folder / ("grande" + n + ".png"), largePicture());
  }
  fs::create_symlink("foto5.base64", folder / "foto5z.png");
  fs::create_symlink("logo2.b64.ts", folder / "logo2z.jpg");
  fs::create_symlink("foto7.jpg", folder / "foto7z.jpeg");
}

TEST(PerImageRun, SeveralWorkersGiveTheBytesOfAOneByOneRun) {
  for (const char* mode : {"", "-ts", "-tsgroup", "-tsgrouparray"}) {
    std::map<std::string, std::string> firstFiles;
    std::string firstOut;
    std::vector<std::string> firstWrites;
    for (const size_t workers : {size_t{1}, size_t{3}, size_t{8}}) {
      ScratchFolder root;
      fillMixedFolder(root / "imagenes");
      const std::string dir = (root / "imagenes").string();
      std::vector<std::string> args = {"imgb64", "-dir", dir};
      if (*mode != 0) args.push_back(mode);
      std::vector<std::string> sizable;
      for (const auto& entry : fs::directory_iterator(root / "imagenes")) {
        if (!entry.is_symlink())
          sizable.push_back(std::string("/").append(entry.path().filename().string()));
      }
      std::sort(sizable.begin(), sizable.end());
      CapturingSystem system;
      EXPECT_EQ(app::runTool(args, system, workers), 0);
      EXPECT_EQ(system.err, "");
      const std::map<std::string, std::string> files = contents(root / "imagenes");
      for (std::string& path : system.writes) path = path.substr(dir.size());
      for (std::string& path : system.sized) path = path.substr(dir.size());
      // Several workers ask once for the size of each image but the links, in
      // listing order; one asks for none.
      EXPECT_EQ(system.sized, workers == 1 ? std::vector<std::string>{} : sizable) << mode;
      // Error lines name the folder, which is another one in each run.
      for (size_t at; (at = system.out.find(dir)) != std::string::npos;) {
        system.out.replace(at, dir.size(), "DIR");
      }
      if (workers == 1) {
        firstFiles = files;
        firstOut = system.out;
        firstWrites = system.writes;
        continue;
      }
      EXPECT_EQ(system.out, firstOut) << mode << " with " << workers << " workers";
      EXPECT_EQ(system.writes, firstWrites) << mode << " with " << workers << " workers";
      EXPECT_EQ(files, firstFiles) << mode << " with " << workers << " workers";
    }
  }
}

// Opens the image `held` only once its "Procesando" line has been written (or
// after five seconds, which it records as late).
class OpensOnceAnnounced : public CapturingSystem {
 public:
  explicit OpensOnceAnnounced(std::string held) : held_(std::move(held)) {}
  void writeOut(std::string_view text) override {
    {
      std::lock_guard lock(mutex_);
      CapturingSystem::writeOut(text);
    }
    written_.notify_all();
  }
  Result<std::unique_ptr<platform::InputFile>> openInput(const std::string& path) override {
    if (path.ends_with("/" + held_)) {
      std::unique_lock lock(mutex_);
      const std::string line = "Procesando: " + held_ + "\n";
      late = !written_.wait_for(lock, std::chrono::seconds(5),
                                [&] { return out.find(line) != std::string::npos; });
    }
    return CapturingSystem::openInput(path);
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
      ScratchFolder root;
      fillMixedFolder(root / "imagenes");
      std::vector<std::string> args = {"imgb64", "-dir", (root / "imagenes").string()};
      if (*mode != 0) args.push_back(mode);
      // One worker may reach a later image before the caller has taken it up,
      // and held there it would hold up the whole run: with one worker only
      // the first image shows the rule.
      for (const char* held : {"foto0.jpg", "logo5.png"}) {
        if (workers == 1 && std::string_view(held) != "foto0.jpg") continue;
        OpensOnceAnnounced system(held);
        EXPECT_EQ(app::runTool(args, system, workers), 0);
        EXPECT_FALSE(system.late) << held << " " << mode << " with " << workers << " workers";
      }
    }
  }
}

// A low open-file limit fails no image that a one-by-one run converts, on
// every road, with the workers the machine has.
TEST(PerImageRun, AnOpenFileLimitFailsNoImage) {
  for (const char* mode : {"", "-ts", "-tsgroup"}) {
    std::string outs[2];
    std::map<std::string, std::string> files[2];
    for (const long limit : {-1L, 20L}) {
      ScratchFolder root;
      fillMixedFolder(root / "imagenes");
      std::vector<std::string> args = {"-dir", "imagenes"};
      if (*mode != 0) args.push_back(mode);
      const CliOutcome outcome = runCli(root.path(), args, CliLimits{.openFileLimit = limit});
      EXPECT_EQ(outcome.status, 0) << mode << " limit " << limit;
      outs[limit > 0] = outcome.out;
      files[limit > 0] = contents(root / "imagenes");
    }
    EXPECT_EQ(outs[1], outs[0]) << mode;
    EXPECT_EQ(files[1], files[0]) << mode;
    EXPECT_EQ(outs[0].find("too many open files"), std::string::npos) << mode;
  }
}

}  // namespace
}  // namespace imgb64::testing
