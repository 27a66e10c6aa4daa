// Not a benchmark: how much converting the colour after resampling (on the
// canvas, as the tool does) differs from converting every source pixel before
// it, on real photographs. Each JPEG named is tagged, in memory, with Display
// P3 and with Adobe RGB (APP2 chunks; its own data unchanged), decoded and
// resampled to 800 pixels wide both ways, and the two canvases compared: the
// largest and the mean difference per channel, in 8-bit levels.
//   colour_order PHOTO.jpg...
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "codec/codecs.h"
#include "colour/converted_rows.h"
#include "colour/to_srgb.h"
#include "convert/plan.h"
#include "image/image.h"
#include "resample/resampler.h"
#include "test_profiles.h"

namespace {

using namespace imgb64;

image::Image canvasOf(const std::vector<uint8_t>& content, colour::Stage stage) {
  const image::Format format = codec::detectFormat(content).value();
  base::MemoryBytes bytes(content);
  std::unique_ptr<image::RowSource> source = codec::codecFor(format).open(bytes).value();
  const convert::ConversionPlan plan = convert::planConversion(source->info(), {800, 0, 80});
  std::unique_ptr<colour::ToSrgb> toSrgb = colour::prepareToSrgb(source->info(), stage).value();
  if (!toSrgb) {
    std::fprintf(stderr, "no conversion for the tagged photo\n");
    std::exit(1);
  }
  const colour::ToSrgb* onCanvas = nullptr;
  if (stage == colour::Stage::kRows) {
    source = colour::convertedRows(std::move(source), std::move(toSrgb));
  } else {
    onCanvas = toSrgb.get();
  }
  image::Image canvas = resample::resampleToCanvas(*source, plan.width, plan.height).value();
  if (onCanvas != nullptr) onCanvas->convertCanvas(canvas);
  return canvas;
}

}  // namespace

int main(int argc, char** argv) {
  const struct {
    const char* name;
    std::vector<uint8_t> profile;
  } profiles[] = {{"Display P3", bench::displayP3Profile()},
                  {"Adobe RGB", bench::adobeRgbProfile()}};
  std::printf("%-34s %-10s %15s %24s\n", "photo", "profile", "largest R G B", "mean R G B");
  for (int i = 1; i < argc; ++i) {
    std::ifstream file(argv[i], std::ios::binary);
    const std::vector<uint8_t> photo{std::istreambuf_iterator<char>(file),
                                     std::istreambuf_iterator<char>()};
    for (const auto& p : profiles) {
      const std::vector<uint8_t> tagged = bench::withProfile(photo, p.profile);
      const image::Image before = canvasOf(tagged, colour::Stage::kRows);
      const image::Image after = canvasOf(tagged, colour::Stage::kCanvas);
      int largest[3] = {0, 0, 0};
      double sum[3] = {0, 0, 0};
      for (size_t k = 0; k < before.pixels.size(); k += 4) {
        for (int c = 0; c < 3; ++c) {
          const int d = std::abs(before.pixels[k + c] - after.pixels[k + c]);
          largest[c] = std::max(largest[c], d);
          sum[c] += d;
        }
      }
      const double pixels = static_cast<double>(before.pixels.size() / 4);
      std::string name = argv[i];
      name = name.substr(name.find_last_of('/') + 1);
      std::printf("%-34s %-10s %5d %3d %3d %12.3f %6.3f %6.3f\n", name.c_str(), p.name, largest[0],
                  largest[1], largest[2], sum[0] / pixels, sum[1] / pixels, sum[2] / pixels);
    }
  }
}
