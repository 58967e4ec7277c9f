/*
 * Keeps a set of 32-bit values as runs and translates between values and ranks. Adding compares
 * only with the last run in ranges_ and clears normalized_ when a start falls below it, so the
 * runs may stay unsorted until Normalize. Select and ForEachRankRun call BuildRankIndex first,
 * which normalizes and then fills rank_index_ with the number of values before each run.
 */
#include "offline/search/index/range_set.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "base/logging.h"

namespace zud {
namespace {

constexpr uint64_t kValueLimit = uint64_t{1} << 32;  // one past the largest value

// Exclusive end, in 64 bits: for the run {0xFFFFFFFF, 1} it is 2^32, which would wrap to 0 in 32
// bits.
uint64_t End(const RangeSet::Range& r) { return uint64_t{r.start} + r.length; }

}  // namespace

void RangeSet::Add(uint32_t v) {
  if (!ranges_.empty()) {
    Range& last = ranges_.back();
    if (v >= last.start) {
      if (v < End(last)) return;
      if (v == End(last)) {
        ++last.length;
        return;
      }
    } else {
      normalized_ = false;
    }
  }
  ranges_.push_back({v, 1});
}

void RangeSet::AddRange(uint32_t start, uint32_t length) {
  if (length == 0) return;
  const uint64_t end = std::min(uint64_t{start} + length, kValueLimit);
  length = static_cast<uint32_t>(end - start);
  if (!ranges_.empty()) {
    Range& last = ranges_.back();
    if (start < last.start) {
      normalized_ = false;
    } else if (start <= End(last)) {
      last.length = static_cast<uint32_t>(std::max(End(last), end) - last.start);
      return;
    }
  }
  ranges_.push_back({start, length});
}

void RangeSet::Normalize() {
  if (normalized_) return;
  normalized_ = true;
  // Merging can change the run count and the sums, so an old index that happened to match in size
  // must not pass as current in BuildRankIndex.
  rank_index_.clear();
  std::sort(ranges_.begin(), ranges_.end(),
            [](const Range& a, const Range& b) { return a.start < b.start; });
  size_t built = 0;
  for (size_t i = 1; i < ranges_.size(); ++i) {
    Range& current = ranges_[built];
    const Range& next = ranges_[i];
    if (next.start <= End(current)) {
      current.length = static_cast<uint32_t>(std::max(End(current), End(next)) - current.start);
    } else {
      ranges_[++built] = next;
    }
  }
  if (!ranges_.empty()) ranges_.resize(built + 1);
}

void RangeSet::BuildRankIndex() {
  // Equal sizes are enough of a check: extending the last run leaves the sums before it unchanged,
  // and appending a run makes the sizes differ.
  if (normalized_ && rank_index_.size() == ranges_.size()) return;
  Normalize();
  rank_index_.resize(ranges_.size());
  uint32_t sum = 0;  // a normalized set has at most 2^32 values; ranks fit below that
  for (size_t i = 0; i < ranges_.size(); ++i) {
    rank_index_[i] = sum;
    sum += ranges_[i].length;
  }
}

uint64_t RangeSet::size() const {
  uint64_t n = 0;
  for (const Range& r : ranges_) n += r.length;
  return n;
}

// Needs a non-empty set: rank_index_[0] is 0, so upper_bound then lands past the first entry and
// the subtraction cannot wrap. With sums {0, 3, 5}, rank 4 gives run 1.
size_t RangeSet::RunOfRank(uint32_t rank) const {
  // The last run whose first rank is <= rank.
  auto it = std::upper_bound(rank_index_.begin(), rank_index_.end(), rank);
  return static_cast<size_t>(it - rank_index_.begin()) - 1;
}

void RangeSet::Select(uint32_t rank, uint32_t count, RangeSet* out) {
  if (count == 0) return;
  BuildRankIndex();
  if (ranges_.empty() || rank >= uint64_t{rank_index_.back()} + ranges_.back().length) return;
  size_t i = RunOfRank(rank);
  uint32_t offset = rank - rank_index_[i];
  while (count > 0 && i < ranges_.size()) {
    const Range& r = ranges_[i];
    const uint32_t take = std::min(count, r.length - offset);
    out->AddRange(r.start + offset, take);
    count -= take;
    // Only the first run is entered part-way; later ones are taken from their start.
    offset = 0;
    ++i;
  }
}

bool RangeSet::ForEachRankRun(RangeSet* subset, const std::function<void(uint64_t)>& callback) {
  CHECK(callback);
  BuildRankIndex();
  subset->Normalize();
  // Both sets are sorted, so i only moves forward. Runs here neither overlap nor touch, so a
  // subset run must fit inside a single one.
  size_t i = 0;
  for (const Range& run : subset->ranges()) {
    while (i < ranges_.size() && End(ranges_[i]) <= run.start) ++i;
    if (i == ranges_.size() || run.start < ranges_[i].start || End(run) > End(ranges_[i])) {
      return false;
    }
    const uint64_t rank = rank_index_[i] + (run.start - ranges_[i].start);
    callback(rank | (uint64_t{run.length} << 32));
  }
  return true;
}

void RangeSet::Clear() {
  ranges_.clear();
  rank_index_.clear();
  normalized_ = true;
}

}  // namespace zud
