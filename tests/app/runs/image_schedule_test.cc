/*
 * Checks the size of the pending window against a table of worker counts, spare descriptors and
 * descriptors per item.
 */
#include "app/runs/image_schedule.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace imgb64::app {
namespace {

// The limited cases leave four descriptors aside: 100 spare at 2 per item give (100 - 4) / 2 = 48,
// and 4 or none give 0.
TEST(PendingWindow, TwoPerWorkerAtLeastSixtyFourWithinTheOpenFileLimit) {
  const struct {
    size_t workers;
    size_t spare;
    size_t perItem;
    size_t window;
  } cases[] = {
      {1, SIZE_MAX, 2, 64},  {15, SIZE_MAX, 2, 64}, {40, SIZE_MAX, 2, 80},
      {15, 1021, 2, 64},     {15, 100, 2, 48},      {15, 17, 2, 6},
      {15, 17, 1, 13},       {4, 7, 2, 1},          {4, 4, 2, 0},
      {4, 0, 2, 0},          {8, 3, 0, 64},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pendingWindow(c.workers, c.spare, c.perItem), c.window)
        << c.workers << " workers, " << c.spare << " spare descriptors, " << c.perItem
        << " per item";
  }
}

}  // namespace
}  // namespace imgb64::app
