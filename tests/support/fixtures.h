// The committed test fixtures under tests/fixtures.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace imgb64::testing {

// The bytes of tests/fixtures/RELATIVE; empty when the file is missing.
inline std::vector<uint8_t> fixtureBytes(const std::string& relative) {
  std::ifstream file(std::string(IMGB64_FIXTURES) + "/" + relative, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline std::string fixture(const std::string& relative) {
  const std::vector<uint8_t> bytes = fixtureBytes(relative);
  return {bytes.begin(), bytes.end()};
}

// The bytes of tests/fixtures/FOLDER/NAME, which the test needs: a missing or
// empty file fails it.
inline std::vector<uint8_t> readFixture(const std::string& folder, const std::string& name) {
  std::vector<uint8_t> bytes = fixtureBytes(folder + "/" + name);
  EXPECT_FALSE(bytes.empty()) << folder << "/" << name;
  return bytes;
}

}  // namespace imgb64::testing
