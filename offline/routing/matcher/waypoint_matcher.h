// WaypointMatcher: turns the locations of one waypoint into the weighted start points of the
// route search. For each location it visits the road graph's tiles nearest first and, inside
// each tile block, walks the block's spatial index best first, keeping the segments within
// 2 m of the nearest (at most 100), optionally filtered by the direction of travel; a second,
// wider pass adds fallbacks when every match is a weak one. Distances are angles on the unit
// sphere (meters / 6371010). Bound to one request's road graph; not thread-safe.
#ifndef ZUD_OFFLINE_ROUTING_MATCHER_WAYPOINT_MATCHER_H_
#define ZUD_OFFLINE_ROUTING_MATCHER_WAYPOINT_MATCHER_H_

#include <cstdint>
#include <set>
#include <tuple>
#include <vector>

#include "offline/routing/matcher/matcher_angles.h"
#include "offline/routing/store/road_graph.h"
#include "offline/routing/tile/road_segment_handle.h"
#include "offline/routing/tile/waypoint_location_record.h"
#include "util/geometry/s1interval.h"
#include "util/geometry/s2latlngrect.h"
#include "util/geometry/s2point.h"

namespace zud {

constexpr int kMaxSegmentMatches = 100;
constexpr double kWeakMatchPenalty = 100000.0;

// A location from degrees (the record's direction +infinity, its tile the no-tile key).
WaypointLocationRecord MakeWaypointLocationRecord(double latitude_degrees,
                                                  double longitude_degrees);
WaypointLocationRecord MakeWaypointLocationRecordFromRadians(double latitude, double longitude);

double LongitudeToColumn(int level, double longitude_degrees);
// Row 0 is the north edge; -infinity at and above the north pole, +infinity at the south.
double LatitudeToMercatorRow(int level, double latitude);
double MercatorRowToLatitude(int level, double row);
// The row, between y0 and y1 - 1, of the point of column `column`'s meridian segment from row
// y0 to row y1 nearest to `p`.
int32_t NearestRowOnMeridian(const S2Point& p, int32_t column, int32_t y0, int32_t y1, int level);
// The latitude-longitude rectangle of cell (x, y) at `level`.
S2LatLngRect CellRect(int level, int32_t x, int32_t y);

struct SegmentMatch {
  RoadSegmentHandle handle;
  double fraction = 0;
  double distance = 0;
};

// Matches sorted by distance, within `limit`.
struct SegmentMatchList {
  std::vector<SegmentMatch> matches;
  double limit = 0;
  double CurrentRadius() const;
  // Inserts by distance; a new nearest drops the entries more than the tie radius behind it.
  // Keeps at most kMaxSegmentMatches. True when the match went first.
  bool Insert(SegmentMatch match);
};

struct SearchCandidate {
  std::vector<RoadSegmentId> segments;
  double fraction = 0;
  double penalty = 0;
  int32_t location_index = 0;
};

// One node of a block's spatial index; byte ranges index the block data.
struct SpatialIndexNode {
  S2LatLngRect rect;
  uint8_t leaf = 0;
  int32_t first_child = -1;
  int32_t second_child = -1;
  uint32_t segments_begin = 0, segments_end = 0;
  uint32_t refs_begin = 0, refs_end = 0;
};
// Splits nested deeper than this are refused (the walk would recurse that deep).
constexpr int kMaxSpatialIndexDepth = 64;
// Decodes a block's spatial index; false on malformed bytes (no tree).
bool DecodeSegmentSpatialIndex(const char* data, size_t size, std::vector<SpatialIndexNode>* out);

// The compass bearings of the polyline's edges at the projected point q (next vertex k).
S1Interval SegmentBearingInterval(const std::vector<S2Point>& vertices, const S2Point& q, int k,
                                  double radius);

class WaypointMatcher {
 public:
  explicit WaypointMatcher(RoadGraph* graph) : graph_(graph) {}
  virtual ~WaypointMatcher() = default;

  // The candidates of all locations; empty when nothing matched. Never fails.
  virtual std::vector<SearchCandidate> Match(const std::vector<WaypointLocationRecord>& locations);

  bool FindSegmentMatches(const WaypointLocationRecord& location, int pass, SegmentMatchList* list);
  using VisitedBlocks = std::set<std::tuple<uint32_t, uint32_t, int32_t>>;
  bool MatchTileBlock(const S2Point& p, RoadGraphTile* tile, int32_t block, int pass,
                      VisitedBlocks* visited, SegmentMatchList* list, double direction);
  bool BuildSearchCandidates(const SegmentMatchList& list, int32_t location_index,
                             std::vector<SearchCandidate>* out, double penalty);

  // Spatial-index nodes popped by the walks so far (for benchmarks).
  int64_t nodes_visited() const { return nodes_visited_; }

 private:
  RoadGraph* graph_;
  int32_t cost_mode_ = 0;
  int64_t nodes_visited_ = 0;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_MATCHER_WAYPOINT_MATCHER_H_
