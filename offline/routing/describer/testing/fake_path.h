// Test helper: route parts drawn as polylines, with maneuver notes given as segment patterns.
//
//   FakePath path({FakeSegment(1, StraightLine({47.0, 8.0}, 0.0, 3000.0, 4))}, 0.0, 1.0);
//
// A FakeSegment is a road segment of no tile: its id is the handle's index, and a note pattern
// names segments by id. Lengths are those of the polylines unless given. Test-only; not
// thread-safe.
#ifndef ZUD_OFFLINE_ROUTING_DESCRIBER_TESTING_FAKE_PATH_H_
#define ZUD_OFFLINE_ROUTING_DESCRIBER_TESTING_FAKE_PATH_H_

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "offline/routing/describer/expanded_path.h"
#include "offline/routing/tile/road_segment_handle.h"
#include "offline/routing/tile/routile_note_cursor.h"

namespace zud {

// (latitude, longitude) in degrees.
using Degrees = std::pair<double, double>;

// `points` points (at least 2) from `from` along the great circle of initial bearing
// `bearing` (degrees clockwise from north), `meters` long in all.
std::vector<Degrees> StraightLine(Degrees from, double bearing, double meters, int points);

// A maneuver note: the segment ids of its pattern, and one item per entry of `optional_items`
// (true: an optional item).
struct FakeNote {
  std::vector<int32_t> pattern;
  std::vector<bool> optional_items = {false};
};

class FakeSegment : public RoadSegmentHandle {
 public:
  // A negative length stands for the polyline's own.
  FakeSegment(uint32_t id, const std::vector<Degrees>& polyline, double length = -1.0,
              std::vector<FakeNote> notes = {});

  void GetPolyline(std::vector<std::pair<double, double>>* out) override;
  float GetLengthMeters() override { return length_; }
  // Maneuver notes (number 10) only.
  std::unique_ptr<NoteCursor> NewNoteCursor(int32_t number) override;

  std::vector<FakeNote>& notes() { return notes_; }

 private:
  std::vector<std::pair<double, double>> radians_;
  float length_;
  std::vector<FakeNote> notes_;
};

class FakePath : public ExpandedPath {
 public:
  FakePath(std::vector<FakeSegment> segments, double start_fraction, double end_fraction)
      : ExpandedPath({}, start_fraction, end_fraction), segments_(std::move(segments)) {}

  RoadSegmentHandle& At(int32_t i) override { return segments_[static_cast<size_t>(i)]; }
  int32_t Size() const override { return static_cast<int32_t>(segments_.size()); }

 private:
  std::vector<FakeSegment> segments_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_DESCRIBER_TESTING_FAKE_PATH_H_
