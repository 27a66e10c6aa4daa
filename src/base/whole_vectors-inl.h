// Walking a row in whole vectors, for per-pixel work that writes its results
// apart from its inputs, so that doing some pixels twice changes nothing.
// Included by the vector kernels after hwy/highway.h, once per instruction
// set, so that the steps inline into the loop.

// Per-target include guard, as Highway's own -inl.h headers have.
#if defined(IMGB64_BASE_WHOLE_VECTORS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef IMGB64_BASE_WHOLE_VECTORS_INL_H_
#undef IMGB64_BASE_WHOLE_VECTORS_INL_H_
#else
#define IMGB64_BASE_WHOLE_VECTORS_INL_H_
#endif

#include <cstddef>

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace imgb64::base::HWY_NAMESPACE {

// Calls step(x) for x = 0, lanes, 2 * lanes, ... and, when `width` is no
// multiple of `lanes`, once more for a last vector that overlaps the one
// before, starting at a multiple of `align`. Returns how many pixels from the
// start are done: 0 for a row shorter than one vector, and up to align - 1
// fewer than `width` when the last start had to be moved down.
// Flattened, so that the step is inlined at both its calls however large.
template <class Step>
HWY_INLINE HWY_FLATTEN size_t forEachVector(size_t width, size_t lanes, size_t align,
                                            const Step& step) {
  if (width < lanes) return 0;
  size_t x = 0;
  for (; x + lanes <= width; x += lanes) step(x);
  if (x == width) return width;
  const size_t last = (width - lanes) / align * align;
  step(last);
  return last + lanes;
}

}  // namespace imgb64::base::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif  // IMGB64_BASE_WHOLE_VECTORS_INL_H_
