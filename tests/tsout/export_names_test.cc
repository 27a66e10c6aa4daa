/*
 * Checks the steps that turn a file name into a name for the module. generateVarName makes an
 * identifier of the file name, bindableName alters it if it cannot name a constant, and
 * UniqueNames tells repeats apart, remembering what it has handed out.
 */
#include "tsout/export_names.h"

#include <gtest/gtest.h>

#include <vector>

namespace imgb64::tsout {
namespace {

struct NameCase {
  const char* file;
  const char* exportName;
};

// Only the last extension goes, and each character left that is not an ASCII letter, digit or
// underscore becomes one underscore. A leading digit then gets "img_", so "3" gives "img_3" but
// "é1" gives "_1"; an empty rest gives "image". Literals such as "a\x80" "b.png" are split because
// the escape would otherwise take in the next hex digit.
const NameCase kNames[] = {
    {"foto-1.jpg", "foto_1"},
    {"2024 viaje.PNG", "img_2024_viaje"},
    {"ñandú.jpeg", "_and_"},
    {".png", "image"},
    {".JPEG", "image"},
    {"Mi Foto (2).JPG", "Mi_Foto__2_"},
    {"3.png", "img_3"},
    {"foto.final.jpg", "foto_final"},
    {"1é.png", "img_1_"},
    {"é1.png", "_1"},
    {"-.png", "_"},
    {"..jpg", "_"},
    {"class.png", "class"},
    {"FOTO.JPG", "FOTO"},
    {"Foto.Jpeg", "Foto"},
    {"foto_1.png", "foto_1"},
    {"٣.png", "_"},
    {"日本.png", "__"},
    {"emoji😀.png", "emoji_"},
    {"noext", "noext"},
    {"foto.", "foto"},
    // Bytes outside valid UTF-8 count one character each: a lone continuation
    // byte, a truncated sequence, an overlong form, and an unpaired surrogate
    // in its generalised three-byte form.
    {"a\x80" "b.png", "a_b"},
    {"a\xC3.png", "a_"},
    {"\xC0\xAF.png", "__"},
    {"x\xED\xA0\x80.png", "x___"},
    {"\xFF" "9.png", "_9"},
};

TEST(GenerateVarName, MapsFileNamesToIdentifiers) {
  for (const NameCase& c : kNames) EXPECT_EQ(generateVarName(c.file), c.exportName) << c.file;
}

TEST(BindableName, ReservedWordsGetAnUnderscore) {
  // Matching is case-sensitive, and "eval" counts because strict mode, which modules use, forbids
  // binding it.
  const std::pair<const char*, const char*> cases[] = {
      {"class", "class_"}, {"new", "new_"},     {"await", "await_"}, {"yield", "yield_"},
      {"let", "let_"},     {"eval", "eval_"},   {"Class", "Class"},  {"foto", "foto"},
      {"type", "type"},    {"class_", "class_"}, {"image", "image"},
  };
  for (const auto& [name, bindable] : cases) EXPECT_EQ(bindableName(name), bindable) << name;
}

TEST(UniqueNames, RepeatsTakeTheFirstFreeSuffix) {
  UniqueNames names;
  // The order matters: "a_2" is claimed outright, so the second "a" skips to "a_3", and after
  // "a_4" the next one gets "a_5".
  const std::vector<std::pair<const char*, const char*>> claims = {
      {"foto_1", "foto_1"}, {"foto_1", "foto_1_2"}, {"a_2", "a_2"},
      {"a", "a"},           {"a", "a_3"},           {"foto_1", "foto_1_3"},
      {"a_4", "a_4"},       {"a", "a_5"},           {"a", "a_6"},
  };
  for (const auto& [name, claimed] : claims) EXPECT_EQ(names.claim(name), claimed) << name;
}

}  // namespace
}  // namespace imgb64::tsout
