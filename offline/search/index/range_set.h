// RangeSet: a set of 32-bit values (document numbers or ranks) held as runs of consecutive
// values, with the translation between ranks and values that posting-list merges and
// attachment builders need.
//
// Adding values in ascending order only ever looks at the last run; a value or run that arrives
// out of order clears `normalized()` and Normalize sorts and merges. The rank of a value is its
// 0-based position among all values of the set in ascending order. Not thread-safe.
#ifndef ZUD_OFFLINE_SEARCH_INDEX_RANGE_SET_H_
#define ZUD_OFFLINE_SEARCH_INDEX_RANGE_SET_H_

#include <cstdint>
#include <functional>
#include <vector>

namespace zud {

class RangeSet {
 public:
  struct Range {
    uint32_t start;
    uint32_t length;
    friend bool operator==(const Range&, const Range&) = default;
  };

  RangeSet() = default;

  // Adds one value: extends the last run when it touches it, else appends a run of one.
  void Add(uint32_t v);
  // Adds the values start .. start + length - 1 (a length running past 2^32 - 1 stops there);
  // a run that overlaps or touches the last one merges with it at once.
  void AddRange(uint32_t start, uint32_t length);

  // Sorts the runs by start and merges overlapping and touching ones; empties the rank index.
  // Nothing when already normalized.
  void Normalize();
  // Normalizes and computes the running sums of the run lengths (entry i: the number of
  // values in runs 0 .. i - 1). Nothing when both are current.
  void BuildRankIndex();

  // Adds to `out` the values of ranks rank .. rank + count - 1 of this set, as runs. Ranks past
  // the last value are not there and add nothing.
  void Select(uint32_t rank, uint32_t count, RangeSet* out);

  // For each run (start, length) of `subset`, in order, calls `callback` with
  // rank | (length << 32), rank being the rank of `start` in this set. Returns false, having
  // stopped, when a run of the subset is not wholly in this set. `callback` must not be empty.
  bool ForEachRankRun(RangeSet* subset, const std::function<void(uint64_t)>& callback);

  // Empties the set (it is then normalized).
  void Clear();

  const std::vector<Range>& ranges() const { return ranges_; }
  bool normalized() const { return normalized_; }
  bool empty() const { return ranges_.empty(); }
  // The number of values, counting a value held by two runs of an unnormalized set twice.
  uint64_t size() const;

 private:
  // Index of the run of a normalized set holding `rank`, with the rank index built.
  size_t RunOfRank(uint32_t rank) const;

  std::vector<Range> ranges_;
  std::vector<uint32_t> rank_index_;
  bool normalized_ = true;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_INDEX_RANGE_SET_H_
