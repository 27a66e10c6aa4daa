// The PNG decode floor of the comparison script: decodes every file named on
// the command line with libspng into one buffer, in the file's own sample
// format, checking every checksum as the tool does, and keeps nothing.
#include <spng.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

bool decode(const char* path, std::vector<unsigned char>& pixels) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<char> png((std::istreambuf_iterator<char>(file)),
                              std::istreambuf_iterator<char>());
  spng_ctx* ctx = spng_ctx_new(0);
  if (ctx == nullptr) return false;
  size_t size = 0;
  int ret = spng_set_crc_action(ctx, SPNG_CRC_ERROR, SPNG_CRC_ERROR);
  if (ret == 0) ret = spng_set_png_buffer(ctx, png.data(), png.size());
  if (ret == 0) ret = spng_decoded_image_size(ctx, SPNG_FMT_PNG, &size);
  if (ret == 0) {
    pixels.resize(size);
    ret = spng_decode_image(ctx, pixels.data(), size, SPNG_FMT_PNG, 0);
  }
  spng_ctx_free(ctx);
  return ret == 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<unsigned char> pixels;
  for (int i = 1; i < argc; ++i) {
    if (!decode(argv[i], pixels)) {
      std::fprintf(stderr, "png_decode_floor: cannot decode %s\n", argv[i]);
      return 1;
    }
  }
  return 0;
}
