#include "resample/fit.h"

namespace imgb64::resample {
namespace {

// -2^63 and 2^63 are exact doubles; a truncated value fits int64 exactly when
// it lies in [-2^63, 2^63). NaN fails both comparisons.
constexpr double kInt64Low = -9223372036854775808.0;
constexpr double kInt64High = 9223372036854775808.0;

bool fitsInt64(double value) { return value >= kInt64Low && value < kInt64High; }

struct Extent {
  int64_t value = 0;
  bool representable = true;
};

// Truncation toward zero, without undefined behaviour for infinities, NaN or
// values beyond the 64-bit range.
Extent truncated(double value) {
  if (!fitsInt64(value)) return Extent{0, false};
  return Extent{static_cast<int64_t>(value), true};
}

FitTarget targetOf(int64_t width, Extent height) {
  FitTarget target;
  target.width = width;
  target.height = height.value;
  target.representable = height.representable;
  return target;
}

FitTarget targetOf(Extent width, int64_t height) {
  FitTarget target;
  target.width = width.value;
  target.height = height;
  target.representable = width.representable;
  return target;
}

}  // namespace

FitTarget fitImage(int64_t width, int64_t height, int64_t maxWidth, int64_t maxHeight) {
  const double w = static_cast<double>(width);
  const double h = static_cast<double>(height);
  const double maxW = static_cast<double>(maxWidth);
  const double maxH = static_cast<double>(maxHeight);

  FitTarget target;
  if (maxWidth > 0 && maxHeight == 0) {
    const double ratio = h / w;
    target = targetOf(maxWidth, truncated(maxW * ratio));
  } else if (maxHeight > 0 && maxWidth == 0) {
    const double ratio = w / h;
    target = targetOf(truncated(maxH * ratio), maxHeight);
  } else {
    const double ratio = w / h;
    target = targetOf(maxWidth, truncated(maxW / ratio));
  }
  target.resize = !target.representable || target.width < width || target.height < height;
  return target;
}

}  // namespace imgb64::resample
