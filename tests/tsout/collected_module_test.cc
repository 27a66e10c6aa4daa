#include "tsout/collected_module.h"

#include <gtest/gtest.h>

namespace imgb64::tsout {
namespace {

const std::string kHeader = "// Im\xC3\xA1genes generadas autom\xC3\xA1ticamente\n\n";

TEST(CollectedModule, ExportsEachImageFollowedByAnEmptyLine) {
  CollectedModule module(CollectedKind::kExports);
  EXPECT_EQ(*module.add("img_2024_viaje", "QUJD"), "img_2024_viaje");
  EXPECT_EQ(*module.add("foto_1", "REVG"), "foto_1");
  EXPECT_EQ(std::move(module).finish(),
            kHeader +
                "export const img_2024_viaje = \"data:image/jpeg;base64,QUJD\"\n\n"
                "export const foto_1 = \"data:image/jpeg;base64,REVG\"\n\n");
}

TEST(CollectedModule, RecordHoldsEveryImageAndIsClosed) {
  CollectedModule module(CollectedKind::kRecord);
  ASSERT_TRUE(module.add("foto_1", "QUJD").ok());
  EXPECT_EQ(std::move(module).finish(),
            kHeader +
                "export const images: Record<string, string> = {\n"
                "  foto_1: \"data:image/jpeg;base64,QUJD\",\n"
                "}\n");
}

TEST(CollectedModule, ConstantsAvoidReservedWordsAndRepeats) {
  CollectedModule module(CollectedKind::kExports);
  EXPECT_EQ(*module.add("class", "AA=="), "class_");
  EXPECT_EQ(*module.add("class", "AA=="), "class__2");
  EXPECT_EQ(*module.add("foto_1", "AA=="), "foto_1");
  EXPECT_EQ(*module.add("foto_1", "AA=="), "foto_1_2");
}

TEST(CollectedModule, RecordKeysKeepReservedWordsButNotRepeats) {
  CollectedModule module(CollectedKind::kRecord);
  EXPECT_EQ(*module.add("class", "AA=="), "class");
  EXPECT_EQ(*module.add("class", "AA=="), "class_2");
}

}  // namespace
}  // namespace imgb64::tsout
