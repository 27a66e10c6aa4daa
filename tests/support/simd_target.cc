// Prints the instruction set that Highway's dispatch picks on this processor
// for code compiled as the tool's vector code is, for example AVX2 or NEON: the
// package tests run it on each emulated processor before the command-line cases,
// so that each run is known to exercise the instruction set it is meant to.
// Built a second time as simd_target_attainable, for every instruction set that
// Highway can compile for here, it tells the best one that the processor has.
#include <cstdint>
#include <cstdio>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "support/simd_target.cc"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace imgb64::simd_testing {
namespace HWY_NAMESPACE {

int64_t compiledTarget() { return HWY_TARGET; }

}  // namespace HWY_NAMESPACE
}  // namespace imgb64::simd_testing
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace imgb64::simd_testing {
namespace {

HWY_EXPORT(compiledTarget);

int64_t dispatchedTarget() { return HWY_DYNAMIC_DISPATCH(compiledTarget)(); }

}  // namespace
}  // namespace imgb64::simd_testing

int main() { std::puts(hwy::TargetName(imgb64::simd_testing::dispatchedTarget())); }
#endif
