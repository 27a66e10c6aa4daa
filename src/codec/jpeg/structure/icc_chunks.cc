/*
 * Joins the chunks in a single pass, without sorting: `next` is both the number expected and, less
 * one, the count of chunks accepted so far. The first chunk that breaks the sequence discards what
 * was gathered.
 */
#include "codec/jpeg/structure/icc_chunks.h"

#include <algorithm>
#include <array>

namespace imgb64::codec {
namespace {

constexpr std::array<uint8_t, 12> kName = {'I', 'C', 'C', '_', 'P', 'R',
                                           'O', 'F', 'I', 'L', 'E', 0};
constexpr size_t kHeaderBytes = kName.size() + 2;  // the name, the number, the count

}  // namespace

bool isIccChunk(std::span<const uint8_t> payload) {
  return payload.size() >= kName.size() && std::equal(kName.begin(), kName.end(), payload.begin());
}

std::vector<uint8_t> reassembleIccProfile(std::span<const std::span<const uint8_t>> payloads,
                                          size_t limit) {
  std::vector<uint8_t> profile;
  size_t count = 0;  // N, from the first chunk
  size_t next = 1;   // the number that the next chunk must have
  for (std::span<const uint8_t> payload : payloads) {
    if (!isIccChunk(payload)) continue;
    if (payload.size() < kHeaderBytes) return {};
    const size_t number = payload[kName.size()];
    const size_t declared = payload[kName.size() + 1];
    if (next == 1) count = declared;
    // Since `next` starts at 1, this also refuses a chunk numbered 0 and a declared count of 0.
    if (declared != count || number != next || next > count) return {};
    const std::span<const uint8_t> data = payload.subspan(kHeaderBytes);
    // The profile never outgrows `limit`, so the subtraction cannot wrap.
    if (data.size() > limit - profile.size()) return {};
    profile.insert(profile.end(), data.begin(), data.end());
    ++next;
  }
  // With no chunks at all, `next` is 1 and `count` 0, which passes the first test; the second
  // covers that case.
  if (next != count + 1 || profile.empty()) return {};
  return profile;
}

}  // namespace imgb64::codec
