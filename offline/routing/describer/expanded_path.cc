/*
 * Checks a route part's segment list for shared segments travelled more than once, and for note
 * patterns lying around a given segment. Both checks go through the handles in path order.
 */
#include "offline/routing/describer/expanded_path.h"

#include <map>
#include <utility>

namespace zud {

void ExpandedPath::FindRepeats(bool* same_direction, bool* both_directions) {
  *same_direction = false;
  *both_directions = false;
  // Holds the first direction seen and is not updated: directions 0, 1, 1 set both_directions
  // twice and leave same_direction false.
  std::map<std::pair<TileKey, uint32_t>, uint8_t> first_direction;
  for (RoadSegmentHandle& handle : handles_) {
    const SegmentDetail* detail = handle.GetRecord();
    if (detail == nullptr) continue;
    const auto key = std::make_pair(handle.tile()->key(), detail->shared_segment);
    auto [it, inserted] = first_direction.emplace(key, detail->direction);
    if (inserted) continue;
    if (it->second == detail->direction) {
      *same_direction = true;
    } else {
      *both_directions = true;
    }
  }
}

bool ExpandedPath::MatchesAt(int32_t i, NoteCursor& pattern, int32_t k, bool allow_partial) {
  const int32_t n = pattern.PatternSize();
  if (n <= 0) return true;
  // With n = 4, k = -1 becomes 3; k = -5 stays negative and is rejected below.
  if (k < 0) k += n;
  const int32_t size = Size();
  if (k < 0 || k >= n || i < 0 || i >= size) return false;
  // In 64 bits: pattern sizes come from tile data.
  if (!allow_partial && (int64_t{i} - k < 0 || int64_t{i} + (n - 1 - k) >= size)) return false;
  // Position k itself is not compared in either loop, so a caller that needs segment i to match it
  // must check that separately.
  for (int32_t p = k + 1; p < n; ++p) {
    const int64_t j = int64_t{i} + (p - k);
    if (j >= size) break;
    if (!pattern.PatternMatches(At(static_cast<int32_t>(j)), p, true)) return false;
  }
  for (int32_t p = k - 1; p >= 0; --p) {
    const int64_t j = int64_t{i} - (k - p);
    if (j < 0) break;
    if (!pattern.PatternMatches(At(static_cast<int32_t>(j)), p, false)) return false;
  }
  return true;
}

}  // namespace zud
