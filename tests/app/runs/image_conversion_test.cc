// One image's conversion as the runs perform it: memory that cannot be
// allocated, in whichever step, is the image's error and never an exception.
#include "app/runs/image_conversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <string>

#include "app/work/run_capacity.h"
#include "codec/png/encoder.h"
#include "image/image.h"
#include "support/allocation_limit.h"
#include "support/fake_system.h"

namespace imgb64::app {
namespace {

using imgb64::testing::FakeSystem;
using imgb64::testing::LargeAllocationsFail;

// An input whose read throws, as a lower layer that let an allocation failure
// escape would.
class ThrowingInput : public platform::InputFile {
 public:
  Result<std::vector<uint8_t>> readAll(const platform::MemoryTake&) override {
    throw std::bad_alloc();
  }
  Result<std::unique_ptr<platform::InputBytes>> openBytes(const platform::MemoryTake&) override {
    throw std::bad_alloc();
  }
};

// Every input read throws.
class ThrowingReadSystem : public FakeSystem {
 public:
  Result<std::unique_ptr<platform::InputFile>> openInput(const std::string&) override {
    return std::unique_ptr<platform::InputFile>(std::make_unique<ThrowingInput>());
  }
};

// A grey picture of 200 x 200 (a raster of 40,000 bytes) in a file of a few
// hundred bytes.
std::string plainPicture() {
  const std::vector<uint8_t> png =
      codec::encodePng(image::makeImage(200, 200, image::Layout::kGray8)).value();
  return std::string(png.begin(), png.end());
}

TEST(ImageConversion, AnAllocationFailureInAnyStepIsTheImagesError) {
  FakeSystem system;
  system.addFile("plain.png", plainPicture());
  // 300,000 bytes that nobody decodes after the picture: only a read of the
  // whole file needs a large buffer, as one that tells no size is read.
  system.addUnsizedFile("padded.png", plainPicture() + std::string(300000, '\0'));
  ThrowingReadSystem throwing;
  const struct {
    const char* step;
    std::string path;
    platform::System& system;
    size_t failingSize;
    std::string error;
  } cases[] = {
      {"reading", "padded.png", system, 200000,
       "error al decodificar imagen: read padded.png: cannot allocate memory"},
      {"decoding", "plain.png", system, 10000, "error al decodificar imagen: out of memory"},
      {"a read that throws", "plain.png", throwing, SIZE_MAX,
       "error al decodificar imagen: out of memory"},
  };
  const Config cfg{.dir = ".", .width = 800};
  for (const auto& c : cases) {
    MemoryBudget budget(kRunMemoryBudget);
    const LargeAllocationsFail fail(c.failingSize);
    const Result<ConvertedImage> converted = convertImageFile(c.path, cfg, c.system, budget);
    ASSERT_FALSE(converted.ok()) << c.step;
    EXPECT_EQ(converted.error().text(), c.error) << c.step;
  }
}

// A file that tells its size is read as it is decoded: the padding that a
// whole read would hold needs no memory, and only the windows are counted.
TEST(ImageConversion, AFileThatTellsItsSizeIsNotHeldWhole) {
  FakeSystem system;
  const std::string padded = plainPicture() + std::string(300000, '\0');
  system.addFile("padded.png", padded);
  const Config cfg{.dir = ".", .width = 800};
  MemoryBudget budget(kRunMemoryBudget);
  Result<ConvertedImage> converted = Error("not run");
  {
    const LargeAllocationsFail fail(200000);
    converted = convertImageFile("padded.png", cfg, system, budget);
  }
  ASSERT_TRUE(converted.ok()) << converted.error().text();
  system.addUnsizedFile("unsized.png", padded);
  EXPECT_EQ(converted->base64, convertImageFile("unsized.png", cfg, system, budget)->base64);
}

// Calls `onOpen` with the count of inputs opened so far, before each opening.
class OpenWatchingSystem : public FakeSystem {
 public:
  explicit OpenWatchingSystem(std::function<void(int)> onOpen) : onOpen_(std::move(onOpen)) {}

  Result<std::unique_ptr<platform::InputFile>> openInput(const std::string& path) override {
    onOpen_(opened_++);
    return FakeSystem::openInput(path);
  }

  int opened() const { return opened_; }

 private:
  std::function<void(int)> onOpen_;
  int opened_ = 0;
};

// A conversion that runs short of memory while another holds some is tried
// again once the other is done, alone, as in a one-by-one run; one that ran
// short alone fails at once, since nothing would change.
TEST(ImageConversion, AConversionShortOfMemoryBesideAnotherIsTriedAgainAlone) {
  const Config cfg{.dir = ".", .width = 800};
  for (const bool crowded : {true, false}) {
    MemoryBudget budget(kRunMemoryBudget);
    auto other = std::make_unique<MemoryBudget::Share>(budget);
    if (crowded) other->take(1);
    std::unique_ptr<LargeAllocationsFail> fail;
    // The second opening is the second attempt, which waits alone until the
    // other conversion is done: here that ends the shortage too.
    OpenWatchingSystem system([&](int opened) {
      if (opened == 1) {
        fail.reset();
        other.reset();
      }
    });
    system.addFile("plain.png", plainPicture());
    fail = std::make_unique<LargeAllocationsFail>(10000);
    const Result<ConvertedImage> converted = convertImageFile("plain.png", cfg, system, budget);
    fail.reset();
    if (crowded) {
      EXPECT_TRUE(converted.ok()) << converted.error().text();
      EXPECT_EQ(system.opened(), 2);
    } else {
      ASSERT_FALSE(converted.ok());
      EXPECT_EQ(converted.error().text(), "error al decodificar imagen: out of memory");
      EXPECT_EQ(system.opened(), 1);
    }
  }
}

TEST(ImageConversion, AModuleTextThatCannotBeAllocatedIsTheImagesError) {
  FakeSystem system;
  ConvertedImage image{nullptr, std::string(200000, 'A')};
  const LargeAllocationsFail fail(100000);
  const Result<StagedImage> staged =
      stageImageOutput(std::move(image), "foto.jpg", "foto.b64.ts", PerImageFile::kModule, system);
  ASSERT_FALSE(staged.ok());
  EXPECT_EQ(staged.error().text(), "error al codificar imagen: out of memory");
  EXPECT_EQ(system.filesIn("."), (std::map<std::string, std::string>{}));
}

}  // namespace
}  // namespace imgb64::app
