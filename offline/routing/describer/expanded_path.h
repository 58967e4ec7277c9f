// ExpandedPath: the full list of road segments of one route part (its searched segment ids
// expanded through the shortcuts), with the part's start and end fractions, and the matching
// of note patterns against the path. Owns its handles, not the tiles they name. Not
// thread-safe.
#ifndef ZUD_OFFLINE_ROUTING_DESCRIBER_EXPANDED_PATH_H_
#define ZUD_OFFLINE_ROUTING_DESCRIBER_EXPANDED_PATH_H_

#include <cstdint>
#include <utility>
#include <vector>

#include "offline/routing/tile/road_segment_handle.h"
#include "offline/routing/tile/routile_note_cursor.h"

namespace zud {

class ExpandedPath {
 public:
  ExpandedPath() = default;
  ExpandedPath(std::vector<RoadSegmentHandle> handles, double start_fraction,
               double end_fraction)
      : handles_(std::move(handles)),
        start_fraction_(start_fraction),
        end_fraction_(end_fraction) {}
  virtual ~ExpandedPath() = default;

  // Precondition: i < Size().
  virtual RoadSegmentHandle& At(int32_t i) { return handles_[static_cast<size_t>(i)]; }
  virtual int32_t Size() const { return static_cast<int32_t>(handles_.size()); }
  virtual double StartFraction() const { return start_fraction_; }
  virtual double EndFraction() const { return end_fraction_; }

  // Whether the current note pattern of `pattern` lies on the path with its position k at
  // segment i (a negative k counts from the pattern's end): positions after k are compared
  // with the segments after i, forwards, those before k with the segments before i,
  // backwards. An empty pattern matches. Without `allow_partial` the whole pattern must fit
  // inside the path; with it, comparison stops at either end of the path.
  virtual bool MatchesAt(int32_t i, NoteCursor& pattern, int32_t k, bool allow_partial);
  // Whether the path runs along some shared segment twice in the same direction, and whether
  // it runs along one in both directions (each compared with the first segment seen on it).
  // Shared segments are told apart by tile as well as by index. Unreadable segments count for
  // neither.
  virtual void FindRepeats(bool* same_direction, bool* both_directions);

  void Append(const RoadSegmentHandle& handle) { handles_.push_back(handle); }
  void set_fractions(double start, double end) {
    start_fraction_ = start;
    end_fraction_ = end;
  }

 private:
  std::vector<RoadSegmentHandle> handles_;
  double start_fraction_ = 0.0;
  double end_fraction_ = 1.0;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_DESCRIBER_EXPANDED_PATH_H_
