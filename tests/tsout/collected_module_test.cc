/*
 * Checks how CollectedModule gathers many images into one TypeScript module. Each test passes file
 * names and Base64 text to add, which returns the name it gave the entry, and some then compare
 * the whole text from finish, called last because it consumes the module. Both kinds start with
 * the same header; they differ in layout and in how they treat reserved words.
 */
#include "tsout/collected_module.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/allocation_limit.h"

namespace imgb64::tsout {
namespace {

// The accented letters are spelled as UTF-8 bytes; each escape ends where it should because the
// letter after it is no hex digit.
const std::string kHeader = "// Im\xC3\xA1genes generadas autom\xC3\xA1ticamente\n\n";

TEST(CollectedModule, ExportsEachImageFollowedByAnEmptyLine) {
  CollectedModule module(CollectedKind::kExports);
  EXPECT_EQ(*module.add("2024 viaje.PNG", "QUJD"), "img_2024_viaje");
  EXPECT_EQ(*module.add("foto-1.jpg", "REVG"), "foto_1");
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
  EXPECT_EQ(*module.add("class.png", "AA=="), "class_");
  // The repeat is counted on the name already made bindable: "class" becomes "class_", which is
  // taken, so "_2" follows it.
  EXPECT_EQ(*module.add("class.jpg", "AA=="), "class__2");
  EXPECT_EQ(*module.add("foto_1.png", "AA=="), "foto_1");
  EXPECT_EQ(*module.add("foto 1.jpeg", "AA=="), "foto_1_2");
}

// A reserved word is valid as a property key, so "class" needs no underscore here.
TEST(CollectedModule, RecordKeysKeepReservedWordsButNotRepeats) {
  CollectedModule module(CollectedKind::kRecord);
  EXPECT_EQ(*module.add("class.png", "AA=="), "class");
  EXPECT_EQ(*module.add("class.JPG", "AA=="), "class_2");
}

// An entry that cannot be allocated leaves neither text nor name behind.
TEST(CollectedModule, AnEntryThatCannotBeAllocatedLeavesTheModuleAsItWas) {
  CollectedModule module(CollectedKind::kRecord);
  ASSERT_TRUE(module.add("foto_1", "QUJD").ok());
  const std::string large(200000, 'A');
  // Set only after the large text exists, and held in an optional so that reset lifts the limit
  // before the later calls allocate.
  std::optional<imgb64::testing::LargeAllocationsFail> fail(std::in_place, 100000);
  const Result<std::string> added = module.add("foto_1", large);
  fail.reset();
  ASSERT_FALSE(added.ok());
  EXPECT_EQ(added.error().text(), "out of memory");
  // The failed call wanted "foto_1" too; getting "foto_1_2" and not "foto_1_3" shows that it kept
  // no claim.
  EXPECT_EQ(*module.add("foto_1", "REVG"), "foto_1_2");
  EXPECT_EQ(std::move(module).finish(),
            kHeader +
                "export const images: Record<string, string> = {\n"
                "  foto_1: \"data:image/jpeg;base64,QUJD\",\n"
                "  foto_1_2: \"data:image/jpeg;base64,REVG\",\n"
                "}\n");
}

}  // namespace
}  // namespace imgb64::tsout
