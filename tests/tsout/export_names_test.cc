/*
 * Checks how names become usable as constants, reserved words being matched by exact case, and how
 * repeated names are told apart.
 */
#include "tsout/export_names.h"

#include <gtest/gtest.h>

#include <vector>

namespace imgb64::tsout {
namespace {

TEST(BindableName, ReservedWordsGetAnUnderscore) {
  const std::pair<const char*, const char*> cases[] = {
      {"class", "class_"}, {"new", "new_"},     {"await", "await_"}, {"yield", "yield_"},
      {"let", "let_"},     {"eval", "eval_"},   {"Class", "Class"},  {"foto", "foto"},
      {"type", "type"},    {"class_", "class_"}, {"image", "image"},
  };
  for (const auto& [name, bindable] : cases) EXPECT_EQ(bindableName(name), bindable) << name;
}

TEST(UniqueNames, RepeatsTakeTheFirstFreeSuffix) {
  UniqueNames names;
  // One object takes the claims in this order. With a_2 and a taken, the next a gets a_3; once a_4
  // is claimed outright, a skips it for a_5.
  const std::vector<std::pair<const char*, const char*>> claims = {
      {"foto_1", "foto_1"}, {"foto_1", "foto_1_2"}, {"a_2", "a_2"},
      {"a", "a"},           {"a", "a_3"},           {"foto_1", "foto_1_3"},
      {"a_4", "a_4"},       {"a", "a_5"},           {"a", "a_6"},
  };
  for (const auto& [name, claimed] : claims) EXPECT_EQ(names.claim(name), claimed) << name;
}

}  // namespace
}  // namespace imgb64::tsout
