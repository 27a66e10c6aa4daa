#include "colour/to_srgb.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include <lcms2.h>
#include <lcms2_plugin.h>

#include "image/colour.h"

namespace imgb64::colour {
namespace {

// ---- Little CMS's memory, through operator new, and its failures ----

// Set when an allocation of the library failed on this thread, as opposed to
// one that it refused itself for its size (which a damaged profile can ask for).
thread_local bool allocationFailed = false;

// What the library refuses to allocate in one piece, as its own allocator does.
constexpr cmsUInt32Number kMaxLibraryAllocation = 512u << 20;
// Room before each block for its size, which reallocating needs; it keeps
// the blocks aligned for any type.
constexpr size_t kSizeHeader = alignof(std::max_align_t);

void* libraryMalloc(cmsContext, cmsUInt32Number size) {
  if (size == 0 || size > kMaxLibraryAllocation) return nullptr;
  uint8_t* block = nullptr;
  try {
    // The throwing form, caught here: the library is C, and the plain form is
    // the one that a replaced operator new (and its delete) pair with.
    block = static_cast<uint8_t*>(::operator new(size + kSizeHeader));
  } catch (const std::bad_alloc&) {
    allocationFailed = true;
    return nullptr;
  }
  std::memcpy(block, &size, sizeof size);
  return block + kSizeHeader;
}

void libraryFree(cmsContext, void* p) {
  if (p != nullptr) ::operator delete(static_cast<uint8_t*>(p) - kSizeHeader);
}

void* libraryRealloc(cmsContext context, void* p, cmsUInt32Number size) {
  void* moved = libraryMalloc(context, size);
  if (moved == nullptr || p == nullptr) return moved;
  cmsUInt32Number old = 0;
  std::memcpy(&old, static_cast<uint8_t*>(p) - kSizeHeader, sizeof old);
  std::memcpy(moved, p, std::min(old, size));
  libraryFree(context, p);
  return moved;
}

// Errors of damaged profiles are results here, never printed.
void ignoreLibraryError(cmsContext, cmsUInt32Number, const char*) {}

// One context for every conversion: it holds only the allocator and the error
// handler, which never change, so threads may share it.
cmsContext libraryContext() {
  static cmsPluginMemHandler memory{};
  static cmsContext context = [] {
    memory.base.Magic = cmsPluginMagicNumber;
    memory.base.ExpectedVersion = 2000;
    memory.base.Type = cmsPluginMemHandlerSig;
    memory.MallocPtr = libraryMalloc;
    memory.FreePtr = libraryFree;
    memory.ReallocPtr = libraryRealloc;
    cmsContext made = cmsCreateContext(&memory, nullptr);
    if (made != nullptr) cmsSetLogErrorHandlerTHR(made, ignoreLibraryError);
    return made;
  }();
  return context;
}

struct ProfileCloser {
  void operator()(void* p) const { cmsCloseProfile(p); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;

struct TransformDeleter {
  void operator()(void* t) const { cmsDeleteTransform(t); }
};
using LibraryTransform = std::unique_ptr<void, TransformDeleter>;

struct CurveFreer {
  void operator()(cmsToneCurve* c) const { cmsFreeToneCurve(c); }
};

// Why a step of the preparation gave nothing: the memory ran out, or the
// profile is of no use.
Error outOfMemory() { return Error(std::string(kOutOfMemory)); }

// sRGB's grey: the D65 white and sRGB's tone curve, so that grey images stay
// grey and read like the grey of sRGB.
Profile srgbGray(cmsContext context) {
  const cmsFloat64Number params[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
  const std::unique_ptr<cmsToneCurve, CurveFreer> curve(
      cmsBuildParametricToneCurve(context, 4, params));
  if (!curve) return nullptr;
  cmsCIExyY d65{0.3127, 0.3290, 1.0};
  return Profile(cmsCreateGrayProfileTHR(context, &d65, curve.get()));
}

cmsColorSpaceSignature spaceOf(image::ColourModel model) {
  switch (model) {
    case image::ColourModel::kGray:
      return cmsSigGrayData;
    case image::ColourModel::kRgb:
      return cmsSigRgbData;
    case image::ColourModel::kCmyk:
      return cmsSigCmykData;
  }
  return cmsSigRgbData;
}

// Device links, abstract and named-colour profiles do not describe the colours
// of an image.
bool describesImages(cmsHPROFILE profile) {
  switch (cmsGetDeviceClass(profile)) {
    case cmsSigInputClass:
    case cmsSigDisplayClass:
    case cmsSigOutputClass:
    case cmsSigColorSpaceClass:
      return true;
    default:
      return false;
  }
}

constexpr cmsUInt32Number kFlags = cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_NOCACHE;

// How far, on the scale 0..1, a profile may move colours and still count as
// sRGB: two levels of 8 bits. The sRGB profile that cameras and editors embed
// ("sRGB IEC61966-2.1", 3 KiB) has colorants that differ from Little CMS's own
// sRGB in their last digits; where one channel is near zero and another high,
// sRGB's steep curve near black makes that up to 1.4 levels, while Display P3
// and Adobe RGB move saturated colours by tens of levels.
constexpr double kIdentityTolerance = 2.0 / 255;

// Whether converting by the profile leaves every colour where it is, measured
// in floating point without the library's optimisations: the grey levels of
// 8 bits for grey, a grid of 17 x 17 x 17 colours and the greys for RGB.
Result<bool> leavesColoursAsTheyAre(cmsContext context, cmsHPROFILE source, cmsHPROFILE srgb,
                                    image::ColourModel model, cmsUInt32Number intent) {
  const bool gray = model == image::ColourModel::kGray;
  const cmsUInt32Number format = gray ? TYPE_GRAY_FLT : TYPE_RGB_FLT;
  const LibraryTransform probe(cmsCreateTransformTHR(context, source, format, srgb, format, intent,
                                                     kFlags | cmsFLAGS_NOOPTIMIZE));
  if (!probe) {
    if (allocationFailed) return outOfMemory();
    return false;
  }
  std::vector<float> colours;
  for (int v = 0; v < 256; ++v) {
    const auto level = static_cast<float>(v / 255.0);
    colours.insert(colours.end(), gray ? 1 : 3, level);
  }
  if (!gray) {
    for (int r = 0; r <= 16; ++r) {
      for (int g = 0; g <= 16; ++g) {
        for (int b = 0; b <= 16; ++b) {
          colours.insert(colours.end(), {r / 16.0f, g / 16.0f, b / 16.0f});
        }
      }
    }
  }
  std::vector<float> converted(colours.size());
  const size_t pixels = colours.size() / (gray ? 1 : 3);
  cmsDoTransform(probe.get(), colours.data(), converted.data(),
                 static_cast<cmsUInt32Number>(pixels));
  for (size_t i = 0; i < colours.size(); ++i) {
    if (!(std::fabs(converted[i] - colours[i]) < kIdentityTolerance)) return false;
  }
  return true;
}

}  // namespace

// What converts the colour of one image: for grey, tables of every grey
// level (8 or 16 bits); otherwise a transform of the library.
//
// RGB with 8-bit samples goes through `affine` where the conversion is affine
// in linear light, which it is for matrix-and-curves profiles (Display P3,
// Adobe RGB and most others): linear sRGB is a base plus one term per channel
// and sample, tables that the library fills from its own floating-point
// transform into a linear-light copy of sRGB, and sRGB's curve is a table of
// 65536 linear steps. That gives the library's colours within a level, and
// converts a canvas of 800 x 600 in 3.5 ms where the library's own 8-bit
// transform takes 13 ms (bench/colour_bench.cc, BM_CanvasCopyAndColour).
class Transform {
 public:
  // Linear light in steps of 1 / 65535, a step being what the table of
  // sRGB's curve resolves: adding the terms as integers rounds each by half
  // a step at most, a twentieth of an 8-bit level where sRGB is steepest.
  struct Affine {
    std::array<int32_t, 3> base;
    std::array<std::array<int32_t, 3 * 256>, 3> terms;  // [channel][3 * sample + output]
    std::vector<uint8_t> encode;                        // linear 0..65535 to sRGB
  };

  // `pixels` RGBA pixels of `in` to `out` (which may be `in`), alpha kept.
  void convertRgba8(const uint8_t* in, uint8_t* out, size_t pixels) const {
    if (!affine) {
      cmsDoTransform(library.get(), in, out, static_cast<cmsUInt32Number>(pixels));
      return;
    }
    const Affine& a = *affine;
    const uint8_t* const encode = a.encode.data();
    const auto encoded = [encode](int32_t linear) {
      return encode[std::clamp<int32_t>(linear, 0, 65535)];
    };
    for (size_t x = 0; x < pixels; ++x) {
      const int32_t* r = &a.terms[0][3 * size_t{in[4 * x]}];
      const int32_t* g = &a.terms[1][3 * size_t{in[4 * x + 1]}];
      const int32_t* b = &a.terms[2][3 * size_t{in[4 * x + 2]}];
      const int32_t lr = a.base[0] + r[0] + g[0] + b[0];
      const int32_t lg = a.base[1] + r[1] + g[1] + b[1];
      const int32_t lb = a.base[2] + r[2] + g[2] + b[2];
      out[4 * x] = encoded(lr);
      out[4 * x + 1] = encoded(lg);
      out[4 * x + 2] = encoded(lb);
      out[4 * x + 3] = in[4 * x + 3];
    }
  }

  LibraryTransform library;
  std::optional<Affine> affine;
  std::vector<uint8_t> gray8;    // 256 entries
  std::vector<uint16_t> gray16;  // 65536 entries
};

namespace {

// The grey table of `bits` (8 or 16) through a transform of the library.
template <typename Sample>
Result<std::vector<Sample>> grayTable(cmsContext context, cmsHPROFILE source, cmsHPROFILE target,
                                      cmsUInt32Number intent) {
  constexpr bool kWide = sizeof(Sample) == 2;
  const cmsUInt32Number format = kWide ? TYPE_GRAY_16 : TYPE_GRAY_8;
  const LibraryTransform transform(
      cmsCreateTransformTHR(context, source, format, target, format, intent, kFlags));
  if (!transform) {
    if (allocationFailed) return outOfMemory();
    return std::vector<Sample>();
  }
  constexpr size_t kLevels = kWide ? 65536 : 256;
  std::vector<Sample> levels(kLevels);
  for (size_t v = 0; v < kLevels; ++v) levels[v] = static_cast<Sample>(v);
  std::vector<Sample> table(kLevels);
  cmsDoTransform(transform.get(), levels.data(), table.data(), static_cast<cmsUInt32Number>(kLevels));
  return table;
}

// The library's pixel formats for a layout's rows and what they become.
struct Formats {
  cmsUInt32Number in;
  cmsUInt32Number out;
  cmsUInt32Number flags;
};

Formats formatsOf(image::Layout layout, image::ColourModel model, Stage stage) {
  if (model == image::ColourModel::kCmyk) return {TYPE_CMYK_8, TYPE_RGBA_8, 0};
  // The canvas is converted in place where it is opaque, and its alpha kept
  // by the caller where it is not: the library writes colour alone.
  if (stage == Stage::kCanvas) return {TYPE_RGBA_8, TYPE_RGBA_8, 0};
  switch (layout) {
    case image::Layout::kRgba16:
      return {TYPE_RGBA_16, TYPE_RGBA_16, cmsFLAGS_COPY_ALPHA};
    case image::Layout::kYCbCr:
      return {TYPE_RGB_16, TYPE_RGBA_8, 0};
    default:
      return {TYPE_RGBA_8, TYPE_RGBA_8, cmsFLAGS_COPY_ALPHA};
  }
}

// sRGB's tone curve, as Little CMS's own sRGB has it.
std::unique_ptr<cmsToneCurve, CurveFreer> srgbCurve(cmsContext context) {
  const cmsFloat64Number params[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
  return std::unique_ptr<cmsToneCurve, CurveFreer>(cmsBuildParametricToneCurve(context, 4, params));
}

// The tables of Transform::Affine for the profile, or none when its conversion
// is not affine in linear light (a profile of tables, say): the sum of the
// terms must give the library's own colour for a grid of 9 x 9 x 9 samples.
Result<std::optional<Transform::Affine>> affineRgb(cmsContext context, cmsHPROFILE source,
                                                   cmsUInt32Number intent) {
  using None = std::optional<Transform::Affine>;
  const std::unique_ptr<cmsToneCurve, CurveFreer> linear(cmsBuildGamma(context, 1.0));
  const std::unique_ptr<cmsToneCurve, CurveFreer> curve = srgbCurve(context);
  if (!linear || !curve) return outOfMemory();
  // sRGB's curve takes samples to linear light; the table goes back.
  const std::unique_ptr<cmsToneCurve, CurveFreer> encoding(cmsReverseToneCurve(curve.get()));
  if (!encoding) return outOfMemory();
  cmsToneCurve* curves[3] = {linear.get(), linear.get(), linear.get()};
  cmsCIExyY d65{0.3127, 0.3290, 1.0};
  cmsCIExyYTRIPLE rec709{{0.6400, 0.3300, 1.0}, {0.3000, 0.6000, 1.0}, {0.1500, 0.0600, 1.0}};
  const Profile linearSrgb(cmsCreateRGBProfileTHR(context, &d65, &rec709, curves));
  if (!linearSrgb) return outOfMemory();
  const LibraryTransform toLinear(cmsCreateTransformTHR(context, source, TYPE_RGB_FLT,
                                                        linearSrgb.get(), TYPE_RGB_FLT, intent,
                                                        kFlags | cmsFLAGS_NOOPTIMIZE));
  if (!toLinear) {
    if (allocationFailed) return outOfMemory();
    return None();
  }
  const auto convert = [&](float r, float g, float b) {
    const float in[3] = {r, g, b};
    std::array<float, 3> out{};
    cmsDoTransform(toLinear.get(), in, out.data(), 1);
    return out;
  };
  // Terms far outside 0..1 (a broken profile) could overflow the sums.
  const auto steps = [](float v) {
    return static_cast<int32_t>(std::lround(std::clamp(v, -4.0f, 4.0f) * 65535.0f));
  };
  const std::array<float, 3> base = convert(0, 0, 0);
  std::array<std::array<float, 3 * 256>, 3> terms;
  for (size_t c = 0; c < 3; ++c) {
    for (size_t v = 0; v < 256; ++v) {
      float in[3] = {0, 0, 0};
      in[c] = static_cast<float>(v / 255.0);
      const std::array<float, 3> out = convert(in[0], in[1], in[2]);
      for (size_t k = 0; k < 3; ++k) terms[c][3 * v + k] = out[k] - base[k];
    }
  }
  for (size_t r = 0; r < 256; r += 32) {
    for (size_t g = 0; g < 256; g += 32) {
      for (size_t b = 0; b < 256; b += 32) {
        const std::array<float, 3> out = convert(r / 255.0f, g / 255.0f, b / 255.0f);
        for (size_t k = 0; k < 3; ++k) {
          const float sum = base[k] + terms[0][3 * r + k] + terms[1][3 * g + k] + terms[2][3 * b + k];
          if (!(std::fabs(sum - out[k]) < 1e-4f)) return None();
        }
      }
    }
  }
  Transform::Affine affine;
  for (size_t k = 0; k < 3; ++k) affine.base[k] = steps(base[k]);
  for (size_t c = 0; c < 3; ++c) {
    for (size_t i = 0; i < 3 * 256; ++i) affine.terms[c][i] = steps(terms[c][i]);
  }
  affine.encode.resize(65536);
  for (size_t i = 0; i < affine.encode.size(); ++i) {
    const float value = cmsEvalToneCurveFloat(encoding.get(), static_cast<float>(i / 65535.0));
    affine.encode[i] = static_cast<uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
  }
  return std::optional<Transform::Affine>(std::move(affine));
}

bool wide(image::Layout layout) {
  return layout == image::Layout::kGray16 || layout == image::Layout::kRgba16;
}

Result<std::unique_ptr<Transform>> makeTransform(cmsContext context, cmsHPROFILE source,
                                                 cmsHPROFILE target, const image::ImageInfo& info,
                                                 Stage stage, cmsUInt32Number intent) {
  auto transform = std::make_unique<Transform>();
  if (info.colourModel == image::ColourModel::kGray) {
    if (stage == Stage::kRows && wide(info.layout)) {
      Result<std::vector<uint16_t>> table = grayTable<uint16_t>(context, source, target, intent);
      if (!table) return table.error();
      transform->gray16 = std::move(*table);
      if (transform->gray16.empty()) return std::unique_ptr<Transform>();
    } else {
      Result<std::vector<uint8_t>> table = grayTable<uint8_t>(context, source, target, intent);
      if (!table) return table.error();
      transform->gray8 = std::move(*table);
      if (transform->gray8.empty()) return std::unique_ptr<Transform>();
    }
    return transform;
  }
  const Formats formats = formatsOf(info.layout, info.colourModel, stage);
  if (formats.in == TYPE_RGBA_8 && formats.out == TYPE_RGBA_8) {
    Result<std::optional<Transform::Affine>> affine = affineRgb(context, source, intent);
    if (!affine) return affine.error();
    transform->affine = std::move(*affine);
  }
  transform->library.reset(cmsCreateTransformTHR(context, source, formats.in, target, formats.out,
                                                 intent, kFlags | formats.flags));
  if (!transform->library) {
    if (allocationFailed) return outOfMemory();
    return std::unique_ptr<Transform>();
  }
  return transform;
}

bool layoutFits(image::Layout layout, image::ColourModel model) {
  switch (model) {
    case image::ColourModel::kGray:
      return layout == image::Layout::kGray8 || layout == image::Layout::kGray16 ||
             layout == image::Layout::kRgba8 || layout == image::Layout::kRgba16;
    case image::ColourModel::kRgb:
      return layout == image::Layout::kYCbCr || layout == image::Layout::kRgba8 ||
             layout == image::Layout::kRgba16 || layout == image::Layout::kPaletted;
    case image::ColourModel::kCmyk:
      return layout == image::Layout::kCmyk;
  }
  return false;
}

using SharedTransform = std::shared_ptr<const Transform>;

// The transform for the image at the stage, or none (null).
Result<SharedTransform> prepare(const image::ImageInfo& info, Stage stage) {
  const cmsContext context = libraryContext();
  if (context == nullptr) return outOfMemory();
  const Profile source(cmsOpenProfileFromMemTHR(context, info.iccProfile.data(),
                                                static_cast<cmsUInt32Number>(info.iccProfile.size())));
  if (!source) {
    if (allocationFailed) return outOfMemory();
    return SharedTransform();
  }
  if (cmsGetColorSpace(source.get()) != spaceOf(info.colourModel) || !describesImages(source.get())) {
    return SharedTransform();
  }
  cmsUInt32Number intent = INTENT_PERCEPTUAL;
  if (!cmsIsIntentSupported(source.get(), intent, LCMS_USED_AS_INPUT)) {
    intent = INTENT_RELATIVE_COLORIMETRIC;
    if (!cmsIsIntentSupported(source.get(), intent, LCMS_USED_AS_INPUT)) {
      return SharedTransform();
    }
  }
  const Profile target(info.colourModel == image::ColourModel::kGray
                           ? srgbGray(context)
                           : Profile(cmsCreate_sRGBProfileTHR(context)));
  if (!target) return outOfMemory();
  if (info.colourModel != image::ColourModel::kCmyk) {
    Result<bool> identity =
        leavesColoursAsTheyAre(context, source.get(), target.get(), info.colourModel, intent);
    if (!identity) return identity.error();
    if (*identity) return SharedTransform();
  }
  Result<std::unique_ptr<Transform>> transform =
      makeTransform(context, source.get(), target.get(), info, stage, intent);
  if (!transform) return transform.error();
  return SharedTransform(std::move(*transform));
}

// The outcomes of the last few profiles, with or without a transform: the
// photos of one folder mostly share their camera's or phone's profile, which
// is then read, checked and made into a transform once. The library's
// transforms are made without their cache of the last colour, so that threads
// may use one at once. Profiles above kMaxCachedProfile, which hardly repeat,
// are not kept.
class TransformCache {
 public:
  static constexpr size_t kEntries = 8;
  static constexpr size_t kMaxCachedProfile = size_t{1} << 20;

  std::optional<SharedTransform> find(const image::ImageInfo& info, Stage stage) {
    const std::lock_guard<std::mutex> lock(mutex_);
    for (const Entry& e : entries_) {
      if (e.layout == info.layout && e.model == info.colourModel && e.stage == stage &&
          e.profile == info.iccProfile) {
        return e.transform;
      }
    }
    return std::nullopt;
  }

  void keep(const image::ImageInfo& info, Stage stage, SharedTransform transform) {
    if (info.iccProfile.size() > kMaxCachedProfile) return;
    Entry entry{info.iccProfile, info.layout, info.colourModel, stage, std::move(transform)};
    const std::lock_guard<std::mutex> lock(mutex_);
    if (entries_.size() == kEntries) entries_.erase(entries_.begin());
    entries_.push_back(std::move(entry));
  }

 private:
  struct Entry {
    std::vector<uint8_t> profile;
    image::Layout layout;
    image::ColourModel model;
    Stage stage;
    SharedTransform transform;
  };
  std::mutex mutex_;
  std::vector<Entry> entries_;  // oldest first
};

TransformCache& transformCache() {
  static TransformCache cache;
  return cache;
}

uint16_t load16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

void store16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, sizeof v); }

// Straight colour from premultiplied as the PNG encoder writes it:
// (c * 65535 / a) >> 8, and all zeros for a fully transparent pixel.
uint8_t straight(uint8_t c, uint8_t a) {
  if (a == 255) return c;
  if (a == 0) return 0;
  return static_cast<uint8_t>(std::min<uint32_t>(c * 65535u / a >> 8, 255));
}

uint8_t premultiplied(uint8_t c, uint8_t a) {
  if (a == 255) return c;
  return static_cast<uint8_t>(std::min<uint32_t>((c * uint32_t{a} + 127) / 255, a));
}

// Rows of a layout converted by the ToSrgb, with the info of what they become.
class ConvertedRows final : public image::RowSource {
 public:
  ConvertedRows(std::unique_ptr<image::RowSource> source, std::unique_ptr<ToSrgb> toSrgb)
      : source_(std::move(source)), toSrgb_(std::move(toSrgb)), info_(source_->info()) {
    info_.layout = toSrgb_->rowLayout();
    if (info_.layout != source_->info().layout) {
      info_.opaque = true;  // YCbCr and CMYK have no alpha
      stored_.resize(static_cast<size_t>(info_.width) * image::bytesPerPixel(source_->info().layout));
    }
    toSrgb_->convertPalette(info_.palette);
    if (info_.colourModel != image::ColourModel::kGray) info_.colourModel = image::ColourModel::kRgb;
    info_.iccProfile.clear();
  }

  const image::ImageInfo& info() const override { return info_; }

  Status readRow(uint8_t* out) override {
    uint8_t* row = stored_.empty() ? out : stored_.data();
    if (Status status = source_->readRow(row); !status) return status;
    toSrgb_->convertRow(row, info_.width, out);
    return Status::success();
  }

 private:
  std::unique_ptr<image::RowSource> source_;
  std::unique_ptr<ToSrgb> toSrgb_;
  image::ImageInfo info_;
  std::vector<uint8_t> stored_;  // a row as the source stores it, when it changes layout
};

}  // namespace

Stage stageFor(image::Layout layout, bool resized) {
  if (!resized || layout == image::Layout::kCmyk || layout == image::Layout::kPaletted) {
    return Stage::kRows;
  }
  return Stage::kCanvas;
}

ToSrgb::ToSrgb(std::shared_ptr<const Transform> transform, image::Layout layout,
               image::ColourModel model)
    : transform_(std::move(transform)), layout_(layout), model_(model) {}

ToSrgb::~ToSrgb() = default;

image::Layout ToSrgb::rowLayout() const {
  if (layout_ == image::Layout::kYCbCr || layout_ == image::Layout::kCmyk) {
    return image::Layout::kRgba8;
  }
  return layout_;
}

void ToSrgb::convertRow(const uint8_t* in, int64_t width, uint8_t* out) const {
  const auto pixels = static_cast<size_t>(width);
  const auto count = static_cast<cmsUInt32Number>(pixels);
  if (model_ == image::ColourModel::kGray) {
    const std::vector<uint8_t>& gray8 = transform_->gray8;
    const std::vector<uint16_t>& gray16 = transform_->gray16;
    switch (layout_) {
      case image::Layout::kGray8:
        for (size_t x = 0; x < pixels; ++x) out[x] = gray8[in[x]];
        return;
      case image::Layout::kGray16:
        for (size_t x = 0; x < pixels; ++x) store16(out + 2 * x, gray16[load16(in + 2 * x)]);
        return;
      case image::Layout::kRgba8:
        for (size_t x = 0; x < pixels; ++x) {
          const uint8_t v = gray8[in[4 * x]];
          const uint8_t a = in[4 * x + 3];
          out[4 * x] = out[4 * x + 1] = out[4 * x + 2] = v;
          out[4 * x + 3] = a;
        }
        return;
      default:  // kRgba16
        for (size_t x = 0; x < pixels; ++x) {
          const uint16_t v = gray16[load16(in + 8 * x)];
          const uint16_t a = load16(in + 8 * x + 6);
          for (size_t c = 0; c < 3; ++c) store16(out + 8 * x + 2 * c, v);
          store16(out + 8 * x + 6, a);
        }
        return;
    }
  }
  if (layout_ == image::Layout::kPaletted) {
    if (in != out) std::memcpy(out, in, pixels);
    return;
  }
  const void* source = in;
  if (layout_ == image::Layout::kYCbCr) {
    scratch_.resize(pixels * 3 * sizeof(uint16_t));
    for (size_t x = 0; x < pixels; ++x) {
      const image::Rgba16 rgb = image::ycbcrToRgba16(in[3 * x], in[3 * x + 1], in[3 * x + 2]);
      std::memcpy(scratch_.data() + 6 * x, rgb.data(), 6);
    }
    source = scratch_.data();
  } else if (in == out) {
    const size_t bytes = pixels * image::bytesPerPixel(layout_);
    scratch_.assign(in, in + bytes);
    source = scratch_.data();
  }
  if (layout_ == image::Layout::kRgba8) {
    transform_->convertRgba8(in, out, pixels);
    return;
  }
  // Outputs without alpha in the source get it opaque; the library writes colour alone.
  if (layout_ == image::Layout::kYCbCr || layout_ == image::Layout::kCmyk) {
    std::memset(out, 0xff, pixels * 4);
  }
  cmsDoTransform(transform_->library.get(), source, out, count);
}

void ToSrgb::convertPalette(std::vector<image::PaletteEntry>& palette) const {
  if (layout_ != image::Layout::kPaletted || palette.empty()) return;
  std::vector<uint8_t> colours;
  for (const image::PaletteEntry& e : palette) colours.insert(colours.end(), {e.r, e.g, e.b, e.a});
  std::vector<uint8_t> converted(colours.size());
  transform_->convertRgba8(colours.data(), converted.data(), palette.size());
  for (size_t i = 0; i < palette.size(); ++i) {
    palette[i].r = converted[4 * i];
    palette[i].g = converted[4 * i + 1];
    palette[i].b = converted[4 * i + 2];
  }
}

void ToSrgb::convertCanvas(image::Image& canvas) const {
  const auto pixels = static_cast<size_t>(canvas.width);
  scratch_.resize(pixels * 8);
  uint8_t* const straightRow = scratch_.data();
  uint8_t* const convertedRow = scratch_.data() + pixels * 4;
  for (int64_t y = 0; y < canvas.height; ++y) {
    uint8_t* row = canvas.row(y);
    if (model_ == image::ColourModel::kGray) {
      for (size_t x = 0; x < pixels; ++x) {
        uint8_t* p = row + 4 * x;
        const uint8_t v = premultiplied(transform_->gray8[straight(p[0], p[3])], p[3]);
        p[0] = p[1] = p[2] = v;
      }
      continue;
    }
    bool opaque = true;
    for (size_t x = 0; x < pixels && opaque; ++x) opaque = row[4 * x + 3] == 255;
    if (opaque) {
      transform_->convertRgba8(row, row, pixels);
      continue;
    }
    for (size_t x = 0; x < pixels; ++x) {
      const uint8_t* p = row + 4 * x;
      for (size_t c = 0; c < 3; ++c) straightRow[4 * x + c] = straight(p[c], p[3]);
      straightRow[4 * x + 3] = p[3];
    }
    transform_->convertRgba8(straightRow, convertedRow, pixels);
    for (size_t x = 0; x < pixels; ++x) {
      uint8_t* p = row + 4 * x;
      for (size_t c = 0; c < 3; ++c) p[c] = premultiplied(convertedRow[4 * x + c], p[3]);
    }
  }
}

Result<std::unique_ptr<ToSrgb>> prepareToSrgb(const image::ImageInfo& info, Stage stage) {
  if (info.iccProfile.empty() || !layoutFits(info.layout, info.colourModel)) {
    return std::unique_ptr<ToSrgb>();
  }
  if (info.colourModel == image::ColourModel::kCmyk) stage = Stage::kRows;
  if (info.layout == image::Layout::kPaletted) stage = Stage::kRows;
  std::optional<SharedTransform> transform = transformCache().find(info, stage);
  if (!transform) {
    allocationFailed = false;
    Result<SharedTransform> prepared = prepare(info, stage);
    // The library carries on after some failed allocations (without its
    // optimised tables, say), so any failure fails the image.
    const bool failed = allocationFailed;
    allocationFailed = false;
    if (failed) return outOfMemory();
    if (!prepared) return prepared.error();
    transformCache().keep(info, stage, *prepared);
    transform = std::move(*prepared);
  }
  if (!*transform) return std::unique_ptr<ToSrgb>();
  return std::make_unique<ToSrgb>(std::move(*transform), info.layout, info.colourModel);
}

std::unique_ptr<image::RowSource> convertedRows(std::unique_ptr<image::RowSource> source,
                                                std::unique_ptr<ToSrgb> toSrgb) {
  return std::make_unique<ConvertedRows>(std::move(source), std::move(toSrgb));
}

}  // namespace imgb64::colour
