/*
 * Samples an expanded path into the waypoints of a trip requery token. TokenPathSampler measures
 * the segments once, then Sample() walks from maneuver note to maneuver note while AdvanceTo()
 * fills the way to each target with evenly spaced waypoints. A Position carries the last placed
 * waypoint from call to call, so targets have to come in path order. The waypoint and distance
 * limits end the walk early, though the end of the path is still written. FillTokenPath() runs the
 * sampler and adds the repeat flags.
 */
#include "offline/routing/describer/token_path_sampler.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "util/geometry/s1angle.h"
#include "util/geometry/s2latlng.h"
#include "util/geometry/s2polyline.h"
#include "util/geometry/s2predicates.h"

namespace zud {
namespace {

// The note kind number of maneuver notes (kind byte 22).
constexpr int32_t kManeuverNotes = 10;
constexpr double kRadiansToDegrees = 57.29577951308232;

// Stretch kinds of the token path.
constexpr int32_t kStretchPlain = 0;
constexpr int32_t kStretchNote = 1;
// Marks an end waypoint that Sample() adds after a limit kept AdvanceTo() from placing it.
constexpr int32_t kStretchForcedEnd = 2;

// Nearest integer, ties to even (the default rounding mode); saturated to int32, NaN as 0.
int32_t RoundToInt32(double value) {
  // NaN passes through std::clamp unchanged, and casting it to an integer is undefined, so it is
  // handled first.
  if (std::isnan(value)) return 0;
  constexpr double kMax = std::numeric_limits<int32_t>::max();
  constexpr double kMin = std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(std::nearbyint(std::clamp(value, kMin, kMax)));
}

// The first index k >= 1 at which the two lists differ, or the shorter one's length.
size_t CommonPrefix(const std::vector<int32_t>& a, const std::vector<int32_t>& b) {
  // {4, 7, 9} and {4, 7, 8, 2} give 2. Element 0 is not compared.
  const size_t n = std::min(a.size(), b.size());
  for (size_t k = 1; k < n; ++k) {
    if (a[k] != b[k]) return k;
  }
  return n;
}

}  // namespace

std::pair<S2Point, double> PointAndHeadingAt(RoadSegmentHandle& handle, double fraction) {
  std::vector<std::pair<double, double>> points;
  handle.GetPolyline(&points);
  if (points.empty()) return {S2Point(), kNoHeading};
  std::vector<S2Point> vertices;
  vertices.reserve(points.size());
  for (const auto& [lat, lng] : points) {
    vertices.push_back(S2LatLng::FromRadians(lat, lng).ToPoint());
  }
  const S2Polyline polyline(vertices);
  int next = 0;
  const S2Point point = polyline.GetSuffix(fraction, &next);
  const int n = polyline.num_vertices();
  if (n == 1) return {point, kNoHeading};
  // At the end of the line GetSuffix() gives n, one past the last vertex. Clamping picks the last
  // edge: with 3 vertices, 3 becomes 2 and the edge from vertex 1 to 2 gives the heading.
  next = std::clamp(next, 1, n - 1);
  // The turn from the direction due north (arriving from the south pole) onto the edge,
  // negated: clockwise from north.
  const S2Point south(0.0, 0.0, -1.0);
  // TurnAngle() is positive to the left, so an edge due east gives -pi/2 and, negated, a heading
  // of 90 degrees.
  const double turn = S2::TurnAngle(south, polyline.vertex(next - 1), polyline.vertex(next));
  return {point, S1Angle::Radians(-turn).Normalized().radians()};
}

void AppendTokenWaypoint(const S2Point& point, bool intermediate, int32_t distance,
                         corvid::TripRequeryToken_Version3_Path* token_path, double heading) {
  corvid::TripRequeryToken_Version3_TokenWaypoint* waypoint = token_path->add_waypoint();
  if (intermediate) waypoint->set_is_via(true);
  if (distance != 0) waypoint->set_distance_along_path(distance);
  const S2LatLng latlng = S2LatLng::FromPoint(point);
  // Degrees times 1e7 fit int32: 180 degrees is 1800000000.
  waypoint->set_lat_e7(RoundToInt32(latlng.lat().radians() * kRadiansToDegrees * 1e7));
  waypoint->set_lng_e7(RoundToInt32(latlng.lng().radians() * kRadiansToDegrees * 1e7));
  // A degenerate edge can give no finite direction; it counts as none.
  if (heading != kNoHeading && std::isfinite(heading)) {
    int32_t degrees = RoundToInt32(heading * kRadiansToDegrees);
    // Normalized headings run from -180 to 180, so due west arrives as -90 and is stored as 270.
    if (degrees < 0) degrees += 360;
    waypoint->set_heading(degrees);
  }
}

std::vector<int32_t> NotePatternSegments(NoteCursor& pattern) {
  std::vector<int32_t> segments;
  const int32_t n = pattern.PatternSize();
  if (n > 0) segments.reserve(static_cast<size_t>(n));
  for (int32_t k = 0; k < n; ++k) segments.push_back(pattern.PatternSegment(k));
  return segments;
}

// Returns the path index of the last segment of the shortest matching maneuver note that starts at
// `i`, or -1 if none ends by `limit`. A pattern of 3 segments at i = 3 ends at 5.
int32_t FindManeuverNoteEnd(ExpandedPath& path, int32_t i, int32_t limit,
                            int32_t* last_segment) {
  // Starting one past the limit lets a note that ends exactly on it count. The 64-bit type keeps
  // the addition from overflowing.
  int64_t best = int64_t{limit} + 1;
  std::unique_ptr<NoteCursor> cursor = path.At(i).NewNoteCursor(kManeuverNotes);
  if (cursor == nullptr) return -1;
  for (; !cursor->Done(); cursor->Next()) {
    const int32_t length = cursor->PatternSize();
    if (length < 2) continue;
    const int64_t end = int64_t{i} + length - 1;
    if (end >= path.Size() || end >= best || !path.MatchesAt(i, *cursor, 0, false)) continue;
    for (const corvid::ManeuverAttributes& item : cursor->ManeuverAttributes()) {
      // A note counts only if at least one of its items is not a name change.
      if (item.name_change()) continue;
      best = end;
      if (last_segment != nullptr) *last_segment = cursor->PatternSegment(length - 1);
      break;
    }
  }
  return best <= limit ? static_cast<int32_t>(best) : -1;
}

TokenPathSampler::TokenPathSampler(ExpandedPath* path, double spacing, int32_t max_waypoints,
                                   double max_distance)
    : path_(path), spacing_(spacing), max_waypoints_(max_waypoints), max_distance_(max_distance) {
  // cumulative_[i] is the distance from the path's start to the beginning of segment i. Lengths
  // 100, 50 and 80 with a start fraction of 0.25 give 0, 75 and 125.
  const int32_t size = path_->Size();
  lengths_.reserve(static_cast<size_t>(std::max(size, 0)));
  cumulative_.reserve(lengths_.capacity());
  for (int32_t i = 0; i < size; ++i) {
    lengths_.push_back(path_->At(i).GetLengthMeters());
    if (i == 0) {
      cumulative_.push_back(0.0);
    } else if (i == 1) {
      cumulative_.push_back(lengths_[0] * (1.0 - path_->StartFraction()));
    } else {
      cumulative_.push_back(cumulative_[i - 1] + lengths_[i - 1]);
    }
  }
}

double TokenPathSampler::DistanceAt(int32_t i, double f) const {
  double x = f;
  if (i == 0) {
    // The first segment counts only from the start fraction, and a fraction before it counts as
    // distance 0.
    x = f - path_->StartFraction();
    if (!(x > 0)) x = 0;
  }
  const size_t k = static_cast<size_t>(i);
  return cumulative_[k] + lengths_[k] * x;
}

double TokenPathSampler::AddWaypoint(int32_t i, double f, bool intermediate,
                                     corvid::TripRequeryToken_Version3_Path* token_path) {
  const auto [point, heading] = PointAndHeadingAt(path_->At(i), f);
  const double d = DistanceAt(i, f);
  AppendTokenWaypoint(point, intermediate, RoundToInt32(d), token_path, heading);
  return d;
}

bool TokenPathSampler::AtLimit(const Position& position,
                               const corvid::TripRequeryToken_Version3_Path& token_path) const {
  // The negated comparison makes a NaN distance count as reaching the limit.
  return token_path.waypoint_size() >= max_waypoints_ || !(position.distance < max_distance_);
}

// Places spaced waypoints up to the target and then the target itself. On false the target was not
// placed, and `position` stays at the last waypoint that was.
bool TokenPathSampler::AdvanceTo(int32_t t, double ft, int32_t kind, bool intermediate,
                                 Position* position,
                                 corvid::TripRequeryToken_Version3_Path* token_path) {
  const double target = DistanceAt(t, ft);
  const auto stretch = static_cast<corvid::TokenWaypointKind>(kind);
  for (;;) {
    const double gap = target - position->distance;
    const double n = std::trunc(gap / spacing_);
    if (!(n >= 1) || position->segment > t || AtLimit(*position, *token_path)) break;
    // The gap is split evenly and measured again after each waypoint. With spacing 100 and a gap
    // of 350, n is 3 and the step 87.5; the next gaps of 262.5 and 175 give the same step, and at
    // 87.5 the loop ends.
    double step = gap / (n + 1);
    int32_t k = position->segment;
    double f0 = position->fraction;
    bool placed = false;
    for (; k <= t; ++k) {
      const double length = lengths_[static_cast<size_t>(k)];
      const double f = f0 + step / std::max(length, 1.0);
      if (f <= 1.0) {
        position->distance = AddWaypoint(k, std::max(f, 0.0), true, token_path);
        token_path->add_waypoint_kind(stretch);
        position->segment = k;
        position->fraction = f;
        placed = true;
        break;
      }
      // What is left of this segment is used up and the rest of the step carries over. From the
      // middle of a 50 m segment, a step of 87.5 goes on with 62.5.
      step -= length * (1.0 - f0);
      f0 = 0.0;
    }
    // Segments shorter than a metre count as a metre above, so the walk can run past t
    // without placing a waypoint; spacing then ends rather than starting over forever.
    if (!placed) break;
  }
  if (AtLimit(*position, *token_path)) return false;
  const auto [point, heading] = PointAndHeadingAt(path_->At(t), ft);
  AppendTokenWaypoint(point, intermediate, RoundToInt32(target), token_path, heading);
  token_path->add_waypoint_kind(stretch);
  *position = Position{target, t, ft};
  return true;
}

void TokenPathSampler::Sample(corvid::TripRequeryToken_Version3_Path* token_path) {
  const int32_t size = path_->Size();
  if (size <= 0) return;
  // Tile data may give a segment no polyline point: such a part has no trace at all.
  for (int32_t i = 0; i < size; ++i) {
    std::vector<std::pair<double, double>> points;
    path_->At(i).GetPolyline(&points);
    if (points.empty()) return;
  }
  const double start = path_->StartFraction();
  AddWaypoint(0, start, false, token_path);
  Position position{0.0, 0, start};
  int32_t last_note_end = 0;
  int32_t final_kind = kStretchPlain;
  int32_t i = 0;
  while (i + 1 < size && !AtLimit(position, *token_path)) {
    int32_t last_segment = -1;
    const int32_t end = FindManeuverNoteEnd(*path_, i, size, &last_segment);
    if (end == -1) {
      ++i;
      continue;
    }
    // A note beginning inside this one that ends no later is taken instead.
    bool nested = false;
    // If one note covers segments 2 to 6 and another 4 to 6, the first is passed over and i steps
    // on to 4.
    for (int32_t j = i + 1; j < end && !nested; ++j) {
      nested = FindManeuverNoteEnd(*path_, j, end, nullptr) != -1;
    }
    if (nested) {
      ++i;
      continue;
    }
    // How far the alternatives of the note (its notes with the same last segment) run
    // together.
    std::vector<std::vector<int32_t>> alternatives;
    std::unique_ptr<NoteCursor> cursor = path_->At(i).NewNoteCursor(kManeuverNotes);
    for (; cursor != nullptr && !cursor->Done(); cursor->Next()) {
      const int32_t n = cursor->PatternSize();
      if (n <= 0 || cursor->PatternSegment(n - 1) != last_segment) continue;
      alternatives.push_back(NotePatternSegments(*cursor));
    }
    // Stays 0 when there is only one alternative, as there is no pair to compare.
    int64_t common = 0;
    for (size_t a = 0; a < alternatives.size(); ++a) {
      for (size_t b = a + 1; b < alternatives.size(); ++b) {
        common = std::max(common,
                          static_cast<int64_t>(CommonPrefix(alternatives[a], alternatives[b])));
      }
    }
    // A note at segment 0, or one that begins where the last note ended, needs no waypoint here,
    // because that segment was already given one.
    if (i > last_note_end) AdvanceTo(i, 0.5, kStretchPlain, true, &position, token_path);
    // Waypoints go on the segments after i, up to the first one past the shared part. With i = 3,
    // common = 2 and end = 7, those are segments 4 and 5.
    for (int32_t j = i + 1; j - i <= common && j < end && j + 1 < size; ++j) {
      AdvanceTo(j, 0.5, kStretchNote, true, &position, token_path);
    }
    // The stretch to the note's end is plain only if a segment lies between the split and the end.
    // With i = 3 and common = 2, end = 7 gives plain and end = 6 gives note.
    const int32_t kind =
        (common == 0 || i + common + 1 >= end) ? kStretchNote : kStretchPlain;
    if (end + 1 < size) {
      AdvanceTo(end, 0.5, kind, true, &position, token_path);
    } else {
      // A note that ends on the last segment gets no midpoint waypoint; its kind passes to the
      // path's end waypoint.
      final_kind = kind;
    }
    last_note_end = end;
    // The search resumes on the note's last segment, since the next note may begin there.
    i = end;
  }
  if (!AdvanceTo(size - 1, path_->EndFraction(), final_kind, false, &position, token_path)) {
    // The end is written even past the limits, so the token still reaches the path's end.
    AddWaypoint(size - 1, path_->EndFraction(), false, token_path);
    token_path->add_waypoint_kind(static_cast<corvid::TokenWaypointKind>(kStretchForcedEnd));
  }
}

void FillTokenPath(ExpandedPath& path, corvid::TripRequeryToken_Version3_Path* token_path) {
  TokenPathSampler(&path).Sample(token_path);
  bool same_direction = false;
  bool both_directions = false;
  // The repeat flags do not depend on the sampling: they are set even when Sample() adds no
  // waypoint.
  path.FindRepeats(&same_direction, &both_directions);
  if (same_direction) token_path->set_path_flag_4(true);
  if (both_directions) token_path->set_path_flag_5(true);
}

}  // namespace zud
