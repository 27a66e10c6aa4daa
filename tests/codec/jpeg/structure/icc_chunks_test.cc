/*
 * Checks how an ICC profile is put together from APP2 payloads and how such a payload is
 * recognised. Each table row is one list of payloads with the profile it must yield. A broken
 * chunk rule gives an empty result, not the part collected so far, while APP2 payloads of other
 * kinds are passed over.
 */
#include "codec/jpeg/structure/icc_chunks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace imgb64::codec {
namespace {

using Bytes = std::vector<uint8_t>;

// An APP2 payload holding chunk `number` of `count` with `data`.
Bytes chunk(int number, int count, const std::string& data) {
  // The name with its zero is 12 bytes, and number and count bring the header to 14. Neither is
  // checked, so that the tests can build invalid chunks.
  Bytes out = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
  out.push_back(static_cast<uint8_t>(number));
  out.push_back(static_cast<uint8_t>(count));
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// A plain literal ends at its first zero when it becomes a std::string, so the cut-short headers
// pass an explicit length.
Bytes bytes(const std::string& text) { return {text.begin(), text.end()}; }

struct Case {
  const char* name;
  std::vector<Bytes> payloads;
  std::string profile;  // empty: no profile
};

class Reassembly : public ::testing::TestWithParam<Case> {};

TEST_P(Reassembly, FollowsTheChunkRules) {
  const Case& c = GetParam();
  std::vector<std::span<const uint8_t>> payloads(c.payloads.begin(), c.payloads.end());
  // The limit of 64 counts profile bytes without chunk headers: 60 + 4 is accepted and 60 + 5
  // gives nothing.
  EXPECT_EQ(reassembleIccProfile(payloads, 64), bytes(c.profile));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Reassembly,
    ::testing::Values(
        Case{"one_chunk", {chunk(1, 1, "abc")}, "abc"},
        Case{"three_in_order", {chunk(1, 3, "ab"), chunk(2, 3, "cd"), chunk(3, 3, "e")}, "abcde"},
        Case{"other_app2_between",
             {chunk(1, 2, "ab"), bytes("MPF\0xyz"), chunk(2, 2, "cd")},
             "abcd"},
        Case{"none", {bytes("MPF\0xyz")}, ""},
        Case{"missing_last", {chunk(1, 3, "ab"), chunk(2, 3, "cd")}, ""},
        Case{"missing_first", {chunk(2, 2, "cd")}, ""},
        Case{"missing_middle", {chunk(1, 3, "ab"), chunk(3, 3, "e")}, ""},
        Case{"repeated", {chunk(1, 2, "ab"), chunk(1, 2, "ab"), chunk(2, 2, "cd")}, ""},
        Case{"repeated_after_all", {chunk(1, 1, "ab"), chunk(1, 1, "ab")}, ""},
        Case{"out_of_order", {chunk(2, 2, "cd"), chunk(1, 2, "ab")}, ""},
        Case{"counts_disagree", {chunk(1, 2, "ab"), chunk(2, 3, "cd")}, ""},
        Case{"count_zero", {chunk(1, 0, "ab")}, ""},
        Case{"number_zero", {chunk(0, 1, "ab")}, ""},
        Case{"header_cut_short", {bytes(std::string("ICC_PROFILE\0\1", 13))}, ""},
        Case{"empty_profile", {chunk(1, 1, "")}, ""},
        Case{"at_the_limit", {chunk(1, 2, std::string(60, 'a')), chunk(2, 2, "bcde")},
             std::string(60, 'a') + "bcde"},
        Case{"over_the_limit", {chunk(1, 2, std::string(60, 'a')), chunk(2, 2, "bcdef")}, ""}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(IccChunk, IsRecognisedByItsName) {
  EXPECT_TRUE(isIccChunk(chunk(1, 1, "")));
  EXPECT_FALSE(isIccChunk(bytes("ICC_PROFILE")));  // no terminating zero
  // 14 bytes long like a complete header, so the wrong letter is the only reason to refuse it.
  EXPECT_FALSE(isIccChunk(bytes(std::string("ICC_PROFILX\0\1\1", 14))));
}

}  // namespace
}  // namespace imgb64::codec
