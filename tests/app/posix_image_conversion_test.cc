// One image's conversion as the runs perform it: memory that cannot be
// allocated, in whichever step, is the image's error and never an exception.
#include "app/image_conversion.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

#include "codec/png/encoder.h"
#include "image/image.h"
#include "support/allocation_limit.h"
#include "support/files.h"

namespace imgb64::app {
namespace {

using imgb64::testing::LargeAllocationsFail;
using imgb64::testing::ScratchFolder;

// An input whose read throws, as a lower layer that let an allocation failure
// escape would.
class ThrowingInput : public platform::InputFile {
 public:
  Result<std::vector<uint8_t>> readAll(const platform::MemoryTake&) override {
    throw std::bad_alloc();
  }
};

// The native system, but every input read throws.
class ThrowingReadSystem : public platform::System {
 public:
  void writeOut(std::string_view text) override { native_->writeOut(text); }
  void writeErr(std::string_view text) override { native_->writeErr(text); }
  platform::PathProbe probe(const std::string& path) override { return native_->probe(path); }
  Result<std::vector<platform::DirEntry>> listFolder(const std::string& path) override {
    return native_->listFolder(path);
  }
  Result<std::unique_ptr<platform::InputFile>> openInput(const std::string&) override {
    return std::unique_ptr<platform::InputFile>(std::make_unique<ThrowingInput>());
  }
  platform::FileHead headHint(const std::string& path, size_t maxBytes) override {
    return native_->headHint(path, maxBytes);
  }
  std::unique_ptr<platform::StagedFile> stageFile(const std::string& path,
                                                  std::string_view content) override {
    return native_->stageFile(path, content);
  }
  void syncFolder(const std::string& path) override { native_->syncFolder(path); }

 private:
  std::unique_ptr<platform::System> native_ = platform::makeNativeSystem();
};

// A grey picture of 200 x 200 (a raster of 40,000 bytes) in a file of a few
// hundred bytes.
std::string plainPicture() {
  const std::vector<uint8_t> png =
      codec::encodePng(image::makeImage(200, 200, image::Layout::kGray8)).value();
  return std::string(png.begin(), png.end());
}

TEST(ImageConversion, AnAllocationFailureInAnyStepIsTheImagesError) {
  ScratchFolder root;
  const std::string plain = (root / "plain.png").string();
  imgb64::testing::writeFile(plain, plainPicture());
  // 300,000 bytes that nobody decodes after the picture: only the read needs
  // a large buffer.
  const std::string padded = (root / "padded.png").string();
  imgb64::testing::writeFile(padded, plainPicture() + std::string(300000, '\0'));
  const std::unique_ptr<platform::System> native = platform::makeNativeSystem();
  ThrowingReadSystem throwing;
  const struct {
    const char* step;
    std::string path;
    platform::System& system;
    size_t failingSize;
    std::string error;
  } cases[] = {
      {"reading", padded, *native, 200000,
       "error al decodificar imagen: read " + padded + ": cannot allocate memory"},
      {"decoding", plain, *native, 10000, "error al decodificar imagen: out of memory"},
      {"a read that throws", plain, throwing, SIZE_MAX,
       "error al decodificar imagen: out of memory"},
  };
  const Config cfg{.dir = root.path().string(), .width = 800};
  for (const auto& c : cases) {
    MemoryBudget budget(kRunMemoryBudget);
    const LargeAllocationsFail fail(c.failingSize);
    const Result<ConvertedImage> converted = convertImageFile(c.path, cfg, c.system, budget);
    ASSERT_FALSE(converted.ok()) << c.step;
    EXPECT_EQ(converted.error().text(), c.error) << c.step;
  }
}

TEST(ImageConversion, AModuleTextThatCannotBeAllocatedIsTheImagesError) {
  ScratchFolder root;
  const std::unique_ptr<platform::System> system = platform::makeNativeSystem();
  ConvertedImage image{nullptr, std::string(200000, 'A')};
  const std::string output = (root / "foto.b64.ts").string();
  const LargeAllocationsFail fail(100000);
  const Result<StagedImage> staged = stageImageOutput(
      std::move(image), (root / "foto.jpg").string(), output, PerImageFile::kModule, *system);
  ASSERT_FALSE(staged.ok());
  EXPECT_EQ(staged.error().text(), "error al codificar imagen: out of memory");
  EXPECT_EQ(imgb64::testing::listNames(root.path()), std::vector<std::string>{});
  EXPECT_FALSE(std::filesystem::exists(output));
}

}  // namespace
}  // namespace imgb64::app
