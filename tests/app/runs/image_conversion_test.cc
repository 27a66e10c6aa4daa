// One image's conversion as the runs perform it: memory that cannot be
// allocated, in whichever step, is the image's error and never an exception.
#include "app/runs/image_conversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/work/run_capacity.h"
#include "base/byte_source.h"
#include "codec/codecs.h"
#include "codec/png/encoder.h"
#include "image/image.h"
#include "platform/input_bytes.h"
#include "support/allocation_limit.h"
#include "support/fake_system.h"
#include "support/fixtures.h"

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

// A file of the picture read in place whose reads from `failAt` on fail, or
// which has grown by a byte once `growAfter` reads are done.
class ChangingInput : public platform::InputFile {
 public:
  ChangingInput(std::string content, std::optional<uint64_t> failAt, std::optional<int> growAfter)
      : content_(std::move(content)), failAt_(failAt), growAfter_(growAfter) {}

  Result<std::vector<uint8_t>> readAll(const platform::MemoryTake&) override {
    return Error("not read whole");
  }
  Result<std::unique_ptr<platform::InputBytes>> openBytes(
      const platform::MemoryTake& take) override {
    const auto readAt = [this](uint64_t offset, std::span<uint8_t> into) -> Result<size_t> {
      if (growAfter_ && reads_++ == *growAfter_) content_ += '\0';
      if (failAt_ && offset >= *failAt_) return Error("read x.png: broken");
      if (offset >= content_.size()) return size_t{0};
      const size_t count = std::min<uint64_t>(into.size(), content_.size() - offset);
      std::copy_n(content_.begin() + static_cast<std::ptrdiff_t>(offset), count, into.begin());
      return count;
    };
    const platform::ReadFailures failures{
        .tooLarge = [] { return Error("read x.png: file too large"); },
        .grew = [] { return Error("read x.png: file grew while being read"); },
        .noMemory = [] { return Error("read x.png: cannot allocate memory"); },
    };
    return platform::readInPlace(content_.size(), readAt, take, failures);
  }

 private:
  std::string content_;
  std::optional<uint64_t> failAt_;
  std::optional<int> growAfter_;
  int reads_ = 0;
};

class ChangingInputSystem : public FakeSystem {
 public:
  ChangingInputSystem(std::optional<uint64_t> failAt, std::optional<int> growAfter)
      : failAt_(failAt), growAfter_(growAfter) {}

  Result<std::unique_ptr<platform::InputFile>> openInput(const std::string&) override {
    return std::unique_ptr<platform::InputFile>(
        std::make_unique<ChangingInput>(plainPicture(), failAt_, growAfter_));
  }

 private:
  std::optional<uint64_t> failAt_;
  std::optional<int> growAfter_;
};

// A read that fails while the image is decoded, or a file found grown once it
// is, is the image's error, told in the decoding's context whatever the
// decoder made of the content that the failure ended.
TEST(ImageConversion, AReadThatFailsOrAFileThatGrewWhileDecodedIsTheImagesError) {
  const struct {
    const char* what;
    std::optional<uint64_t> failAt;
    std::optional<int> growAfter;
    std::string error;
  } cases[] = {
      {"the first read fails", 0, std::nullopt, "error al decodificar imagen: read x.png: broken"},
      {"a read within the image data fails", 60, std::nullopt,
       "error al decodificar imagen: read x.png: broken"},
      {"grown after the first read", std::nullopt, 0,
       "error al decodificar imagen: read x.png: file grew while being read"},
  };
  const Config cfg{.dir = ".", .width = 800};
  for (const auto& c : cases) {
    ChangingInputSystem system(c.failAt, c.growAfter);
    MemoryBudget budget(kRunMemoryBudget);
    const Result<ConvertedImage> converted = convertImageFile("x.png", cfg, system, budget);
    ASSERT_FALSE(converted.ok()) << c.what;
    EXPECT_EQ(converted.error().text(), c.error) << c.what;
  }
  ChangingInputSystem unchanged(std::nullopt, std::nullopt);
  MemoryBudget budget(kRunMemoryBudget);
  EXPECT_TRUE(convertImageFile("x.png", cfg, unchanged, budget).ok());
}

// What a decoder gives of an image: its description and every row.
struct Decoded {
  int64_t width = 0;
  int64_t height = 0;
  image::Layout layout = image::Layout::kGray8;
  std::vector<uint8_t> iccProfile;
  std::vector<uint8_t> pixels;
};

Result<Decoded> decodeAll(base::ByteSource& content) {
  Result<image::Format> format = codec::detectFormat(content);
  if (!format) return format.error();
  Result<std::unique_ptr<image::RowSource>> source = codec::codecFor(*format).open(content);
  if (!source) return source.error();
  const image::ImageInfo& info = (*source)->info();
  Decoded decoded{info.width, info.height, info.layout, info.iccProfile, {}};
  const size_t rowBytes = static_cast<size_t>(info.width) * image::bytesPerPixel(info.layout);
  decoded.pixels.resize(rowBytes * static_cast<size_t>(info.height));
  for (int64_t y = 0; y < info.height; ++y) {
    if (Status status =
            (*source)->readRow(decoded.pixels.data() + static_cast<size_t>(y) * rowBytes);
        !status) {
      return status.error();
    }
  }
  return decoded;
}

// Files larger than two windows, whose segments, chunks and image data lie
// across window boundaries (tests/fixtures/straddling/make.py), read in place
// by reads that give at most a few bytes each, as a read of a file may: each
// decodes to the same pixels and profile as from memory.
TEST(ImageConversion, AFileReadInPlaceInShortReadsDecodesAsFromMemory) {
  const char* const files[] = {"baseline.jpg", "progressive.jpg", "plain.png", "interlaced.png",
                               "iccp.png"};
  for (const char* name : files) {
    const std::vector<uint8_t> content = imgb64::testing::readFixture("straddling", name);
    ASSERT_GT(content.size(), 2 * base::kByteWindowBytes) << name;
    base::MemoryBytes held(content);
    const Result<Decoded> expected = decodeAll(held);
    ASSERT_TRUE(expected.ok()) << name << ": " << expected.error().text();
    for (const size_t most : {size_t{1}, size_t{7}, size_t{4096}}) {
      const auto readAt = [&](uint64_t offset, std::span<uint8_t> into) -> Result<size_t> {
        if (offset >= content.size()) return size_t{0};
        const size_t count = std::min<uint64_t>({into.size(), content.size() - offset, most});
        std::copy_n(content.begin() + static_cast<std::ptrdiff_t>(offset), count, into.begin());
        return count;
      };
      const platform::ReadFailures failures{
          .tooLarge = [] { return Error("too large"); },
          .grew = [] { return Error("grew"); },
          .noMemory = [] { return Error("no memory"); },
      };
      Result<std::unique_ptr<platform::InputBytes>> inPlace =
          platform::readInPlace(content.size(), readAt, {}, failures);
      ASSERT_TRUE(inPlace.ok());
      const Result<Decoded> decoded = decodeAll(**inPlace);
      ASSERT_TRUE(decoded.ok()) << name << " " << most << ": " << decoded.error().text();
      EXPECT_TRUE((*inPlace)->finish()) << name << " " << most;
      EXPECT_EQ(decoded->width, expected->width) << name << " " << most;
      EXPECT_EQ(decoded->height, expected->height) << name << " " << most;
      EXPECT_EQ(decoded->layout, expected->layout) << name << " " << most;
      EXPECT_EQ(decoded->iccProfile, expected->iccProfile) << name << " " << most;
      EXPECT_TRUE(decoded->pixels == expected->pixels) << name << " " << most;
    }
  }
  // The profile is found across the boundary.
  const std::vector<uint8_t> iccp = imgb64::testing::readFixture("straddling", "iccp.png");
  base::MemoryBytes iccpBytes(iccp);
  EXPECT_EQ(decodeAll(iccpBytes)->iccProfile,
            imgb64::testing::readFixture("colour", "display-p3.icc"));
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
