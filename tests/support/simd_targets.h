// Test helper: runs a parameterised test once for every instruction set that
// the vector code was compiled for and that this processor has, so that each
// of them is held to the same expected results.
#pragma once

#include <cstdint>
#include <string>

#include <gtest/gtest.h>
#include <hwy/highway.h>

namespace imgb64::simd_testing {

// Makes the dispatched functions take the test's instruction set while it runs.
class OnEveryTarget : public ::testing::TestWithParam<int64_t> {
 protected:
  void SetUp() override { hwy::SetSupportedTargetsForTest(GetParam()); }
  void TearDown() override { hwy::SetSupportedTargetsForTest(0); }
};

inline auto everyTarget() { return ::testing::ValuesIn(hwy::SupportedAndGeneratedTargets()); }

inline std::string targetName(const ::testing::TestParamInfo<int64_t>& info) {
  return hwy::TargetName(info.param);
}

}  // namespace imgb64::simd_testing
