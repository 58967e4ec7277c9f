// TokenPathSampler: the thinned-out trace of one route part that the trip's requery token
// carries: waypoints at the part's start and end, at the middle of the segments where maneuver
// notes begin, part and end, and in between at most `spacing` metres apart, each stretch
// between two waypoints with its kind. One sampler per part; not thread-safe.
#ifndef ZUD_OFFLINE_ROUTING_DESCRIBER_TOKEN_PATH_SAMPLER_H_
#define ZUD_OFFLINE_ROUTING_DESCRIBER_TOKEN_PATH_SAMPLER_H_

#include <cstdint>
#include <utility>
#include <vector>

#include "offline/routing/describer/expanded_path.h"
#include "offline/routing/tile/road_segment_handle.h"
#include "offline/routing/tile/routile_note_cursor.h"
#include "proto/routing/describer.pb.h"
#include "util/geometry/s2point.h"

namespace zud {

// The heading value that stands for "no heading" (2 pi).
constexpr double kNoHeading = 6.283185307179586;

// The point at fraction `fraction` of the segment's polyline and the direction there, in radians
// clockwise from north in (-pi, pi] (the direction of the polyline edge the point lies on, the
// last edge at the end), or kNoHeading for a single-point polyline. Precondition: the polyline
// has at least one point.
std::pair<S2Point, double> PointAndHeadingAt(RoadSegmentHandle& handle, double fraction);

// Appends one waypoint: position in 1e-7 degree and heading in whole degrees 0 to 359 (both
// rounded to nearest, ties to even); the intermediate flag only when true, the distance only
// when not 0, the heading only when known.
void AppendTokenWaypoint(const S2Point& point, bool intermediate, int32_t distance,
                         corvid::TripRequeryToken_Version3_Path* token_path, double heading);

// The segment at each position of the current note's pattern, in position order.
std::vector<int32_t> NotePatternSegments(NoteCursor& pattern);

// The end index of the earliest-ending maneuver note beginning at segment i that lies on the
// path whole, ends before the path's end and by `limit`, and has an item that is not optional;
// -1 when there is none. *last_segment (when given) becomes the segment at that note's last
// pattern position (the first such note in cursor order among equally early ones). Notes of
// fewer than two positions never qualify: they would not lead past their own segment.
int32_t FindManeuverNoteEnd(ExpandedPath& path, int32_t i, int32_t limit,
                            int32_t* last_segment);

class TokenPathSampler {
 public:
  static constexpr double kSpacingMeters = 4500.0;
  static constexpr int32_t kMaxWaypoints = 200;
  static constexpr double kMaxDistanceMeters = 250000.0;

  // Reads the segment lengths of `path` (not owned; it must outlive the sampler).
  explicit TokenPathSampler(ExpandedPath* path, double spacing = kSpacingMeters,
                            int32_t max_waypoints = kMaxWaypoints,
                            double max_distance = kMaxDistanceMeters);

  // Appends the part's waypoints (field 1) and stretch kinds (field 2, one per waypoint after
  // the first) to `token_path`. A path without segments, or with a segment whose polyline has
  // no point, appends nothing.
  void Sample(corvid::TripRequeryToken_Version3_Path* token_path);

  // The distance in metres from the part's start to fraction f of segment i.
  double DistanceAt(int32_t i, double f) const;

  const std::vector<double>& lengths() const { return lengths_; }
  const std::vector<double>& cumulative() const { return cumulative_; }

 private:
  struct Position {
    double distance = 0.0;
    int32_t segment = 0;
    double fraction = 0.0;
  };

  // Appends the waypoint at fraction f of segment i (no stretch kind) and returns its distance.
  double AddWaypoint(int32_t i, double f, bool intermediate,
                     corvid::TripRequeryToken_Version3_Path* token_path);
  // Spaces waypoints from *position up to fraction ft of segment t, then appends the waypoint
  // there, each with stretch kind `kind`; false when a limit stopped it before that waypoint.
  bool AdvanceTo(int32_t t, double ft, int32_t kind, bool intermediate, Position* position,
                 corvid::TripRequeryToken_Version3_Path* token_path);
  bool AtLimit(const Position& position,
               const corvid::TripRequeryToken_Version3_Path& token_path) const;

  ExpandedPath* path_;
  double spacing_;
  int32_t max_waypoints_;
  double max_distance_;
  std::vector<double> lengths_;
  std::vector<double> cumulative_;
};

// The token path of one route part: its sampled waypoints and stretch kinds, then flag 4 when
// the part runs along some polyline twice in the same direction and flag 5 when it runs along
// one in both directions (each written only when true).
void FillTokenPath(ExpandedPath& path, corvid::TripRequeryToken_Version3_Path* token_path);

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_DESCRIBER_TOKEN_PATH_SAMPLER_H_
