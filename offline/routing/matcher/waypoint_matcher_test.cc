/*
 * Checks the waypoint matcher against a plain scan of a synthetic road network. MatcherStore cuts
 * a network into tiles, gives each a spatial index written by the encoder here, and opens a
 * RoadGraph over the result. Tests then place a location in a tile, run the matcher and translate
 * its segment handles back to network ids, which are compared with BruteForce or with hand-worked
 * sets. The remaining tests exercise the match list, the coordinate conversions and the index
 * decoder without a store.
 */
#include "offline/routing/matcher/waypoint_matcher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "offline/routing/store/road_graph_test_store.h"
#include "offline/routing/testing/road_network.h"
#include "util/coding/prefix_varint.h"
#include "util/geometry/s2latlng.h"
#include "util/geometry/s2polyline.h"

namespace zud {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kLevel = 12;
constexpr int kVersion = 5;

// Network segments run straight between two intersections, so the box of the two end points stands
// for the segment. FromPointPair spans the shorter way round in longitude, which keeps the box
// narrow across the antimeridian.
S2LatLngRect SegmentRect(const roadnet::RoadNetwork& network, const roadnet::Segment& s) {
  const auto& a = network.intersections[s.from];
  const auto& b = network.intersections[s.to];
  return S2LatLngRect::FromPointPair(S2LatLng::FromE5(a.lat5, a.lng5), S2LatLng::FromE5(b.lat5, b.lng5));
}

// Folds the sign into the lowest bit so that small displacements of either sign stay small for the
// varint: 0, -1, 1, -2 become 0, 1, 2, 3.
uint32_t ZigZag(int32_t v) { return (static_cast<uint32_t>(v) << 1) ^ static_cast<uint32_t>(v >> 31); }

// Segments of other tiles by their tile's displacement.
struct Foreign {
  // Counted in tiles, from the tile that holds the index to the tile that owns the segment.
  int32_t dx, dy;
  S2LatLngRect rect;
};

// A spatial index of alternating latitude and longitude halvings (offset 0), a leaf listing
// every segment whose rectangle meets it and referencing block 0 of every other tile with a
// segment meeting it.
void EncodeNode(const S2LatLngRect& rect, const std::vector<std::pair<uint32_t, S2LatLngRect>>& items,
                const std::vector<Foreign>& foreign, int depth, std::string* out) {
  // Splitting ends at two items or at depth 4, so a tree has at most 16 leaves. A segment that
  // meets several leaves is listed in each of them.
  if (depth == 4 || items.size() <= 2) {
    std::string list;
    int64_t previous = -1;
    for (const auto& [index, r] : items) {
      // Stores the gap to the previous index less one. Starting from -1, the indexes 0, 1, 4 are
      // written as 0, 0, 2. This needs strictly ascending indexes, an order the splits below
      // preserve.
      PrefixVarint::Append32(&list, static_cast<uint32_t>(index - previous - 1));
      previous = index;
    }
    // The low two bits hold the node kind, 2 for a leaf, and the rest holds the byte length of the
    // list: a 2-byte list gives 2 << 2 | 2 = 10.
    PrefixVarint::Append32(out, static_cast<uint32_t>(list.size() << 2 | 2));
    *out += list;
    // The set reduces many segments of one neighbour tile to a single reference, written as three
    // varints: dx, dy and block 0.
    std::set<std::pair<int32_t, int32_t>> tiles;
    for (const Foreign& f : foreign) {
      if (rect.Intersects(f.rect)) tiles.insert({f.dx, f.dy});
    }
    std::string refs;
    for (auto [dx, dy] : tiles) {
      PrefixVarint::Append32(&refs, ZigZag(dx));
      PrefixVarint::Append32(&refs, ZigZag(dy));
      PrefixVarint::Append32(&refs, 0);
    }
    // The length is written even when it is 0, because a leaf's references always follow its
    // segment list.
    PrefixVarint::Append32(out, static_cast<uint32_t>(refs.size()));
    *out += refs;
    return;
  }
  S2LatLngRect first, second;
  // Even depths halve the latitude with the northern half first, odd depths halve the longitude
  // with the western half first. The children are written in that same order, so swapping them
  // would attach segments to the wrong half.
  if (depth % 2 == 0) {
    const double m = (rect.lat().lo() + rect.lat().hi()) / 2;
    first = S2LatLngRect(R1Interval(m, rect.lat().hi()), rect.lng());
    second = S2LatLngRect(R1Interval(rect.lat().lo(), m), rect.lng());
    PrefixVarint::Append32(out, 0);
  } else {
    // GetCenter stays inside an interval that crosses the antimeridian, where the plain mean of lo
    // and hi would fall on the opposite side of the globe.
    const double m = rect.lng().GetCenter();
    first = S2LatLngRect(rect.lat(), S1Interval(rect.lng().lo(), m));
    second = S2LatLngRect(rect.lat(), S1Interval(m, rect.lng().hi()));
    PrefixVarint::Append32(out, 1);
  }
  for (const S2LatLngRect& child : {first, second}) {
    std::vector<std::pair<uint32_t, S2LatLngRect>> in;
    for (const auto& item : items) {
      // Rectangles are closed, so an item that touches the dividing line goes into both halves.
      // The foreign list is passed down whole, since each leaf tests it against its own rectangle.
      if (child.Intersects(item.second)) in.push_back(item);
    }
    EncodeNode(child, in, foreign, depth + 1, out);
  }
}

std::string EncodeIndex(const std::vector<std::pair<uint32_t, S2LatLngRect>>& items,
                        const std::vector<Foreign>& foreign = {},
                        S2LatLngRect root = S2LatLngRect::Empty()) {
  // The root grows to hold every item, even one that leaves the tile, and then gains a margin of
  // 0.0001 degrees on each side.
  for (const auto& item : items) root = root.Union(item.second);
  root = root.Expanded(S2LatLng::FromE5(10, 10));
  std::string out;
  PrefixVarint::Append32(&out, 64);
  // Four doubles in radians, in the order south, north, west, east, copied as raw bytes: 4 * 8 =
  // 32.
  const double bounds[4] = {root.lat().lo(), root.lat().hi(), root.lng().lo(), root.lng().hi()};
  out.append(reinterpret_cast<const char*>(bounds), 32);
  EncodeNode(root, items, foreign, 0, &out);
  return out;
}

// A store of the tiled network with a spatial index per tile; `weak` segments carry the
// weak-match flag.
struct MatcherStore {
  // Members are destroyed in reverse order, so the graph goes before the store whose directory and
  // index it was opened on. Keep the store declared first.
  TestStore store;
  roadnet::RoadNetwork network;
  std::vector<roadnet::TiledCell> cells;
  std::unique_ptr<RoadGraph> graph;
  int32_t layer = 0;

  // Order matters: each cell gets its flags and index before AddTile takes it, and the graph is
  // opened only once every tile and the dataset are in the store.
  explicit MatcherStore(roadnet::RoadNetwork n, std::set<int> weak = {}) : network(std::move(n)) {
    cells = roadnet::TileNetwork(network, kLevel, kVersion);
    std::map<int, roadnet::Segment> segments;
    for (const roadnet::Segment& segment : roadnet::Segments(network)) segments[segment.id] = segment;
    for (auto& cell : cells) {
      const int32_t x = cell.key.cell_id().x();
      const int32_t y = cell.key.cell_id().y();
      std::vector<std::pair<uint32_t, S2LatLngRect>> items;
      for (uint32_t i = 0; i < cell.segment_ids.size(); ++i) {
        items.push_back({i, SegmentRect(network, segments.at(cell.segment_ids[i]))});
        // `weak` names network ids while i is the segment's index within this tile. The position
        // in segment_ids links the two.
        if (weak.count(cell.segment_ids[i])) {
          cell.cell.mutable_routile(0)->mutable_segment(i)->set_segment_flag_2(true);
        }
      }
      std::vector<Foreign> foreign;
      for (const auto& other : cells) {
        if (&other == &cell) continue;
        for (int id : other.segment_ids) {
          // Displacements take the short way round the antimeridian.
          int32_t dx = other.key.cell_id().x() - x;
          // At level 12 there are 4096 columns. From column 0 to column 4095 the raw difference
          // 4095 is at least 2048 and becomes -1, one tile west.
          if (dx >= (1 << (kLevel - 1))) dx -= 1 << kLevel;
          if (dx < -(1 << (kLevel - 1))) dx += 1 << kLevel;
          foreign.push_back({dx, other.key.cell_id().y() - y, SegmentRect(network, segments.at(id))});
        }
      }
      // Starting from the cell's own rectangle makes the index cover the whole tile, including
      // parts without segments of its own, so neighbours' segments there are still referenced.
      cell.cell.mutable_routile(0)->set_raw_data(EncodeIndex(items, foreign, CellRect(kLevel, x, y)));
      store.AddTile(cell.cell, kVersion, 1);
    }
    store.AddDataset(kVersion, kLevel, 1);
    graph = std::make_unique<RoadGraph>(store.dir(), store.index());
    FixtureCheck(graph->AddDataset(kVersion, &layer));
  }

  // Takes degrees for the position but radians for the direction, where infinity means no heading.
  // The tile key is set here for this store's layer.
  WaypointLocationRecord Location(double lat_deg, double lng_deg, double direction) {
    WaypointLocationRecord r = MakeWaypointLocationRecord(lat_deg, lng_deg);
    r.tile = PackTileKey(static_cast<uint32_t>(r.x >> (15 - kLevel)),
                         static_cast<uint32_t>(r.y >> (15 - kLevel)), static_cast<uint32_t>(layer));
    r.direction = direction;
    return r;
  }

  // The network id of a matched segment.
  int NetworkId(const RoadSegmentHandle& h) const {
    // Relies on a segment's index in its tile being its position in segment_ids. An unknown tile
    // gives -1, which equals no expected id.
    for (const auto& cell : cells) {
      if (PackTileKey(cell.key.cell_id().x(), cell.key.cell_id().y(), layer) == h.tile()->key()) {
        return cell.segment_ids[h.index()];
      }
    }
    return -1;
  }

  // Every segment scanned: (network id) -> (distance, fraction), within 2 m of the nearest and
  // the search radius, heading rule applied.
  std::map<int, std::pair<double, double>> BruteForce(const WaypointLocationRecord& loc, int pass,
                                                      double limit) {
    const MatcherAngles& a = GetMatcherAngles();
    const S2Point p = S2LatLng::FromRadians(loc.latitude, loc.longitude).ToPoint();
    std::map<int, std::pair<double, double>> all;
    for (const roadnet::Segment& s : roadnet::Segments(network)) {
      const auto& u = network.intersections[s.from];
      const auto& v = network.intersections[s.to];
      std::vector<S2Point> pts = {S2LatLng::FromE5(u.lat5, u.lng5).ToPoint(),
                                  S2LatLng::FromE5(v.lat5, v.lng5).ToPoint()};
      int next;
      const S2Point q = S2Polyline(pts).Project(p, &next);
      if (!std::isinf(loc.direction)) {
        // Widening by 2 * pi / 3 accepts headings up to 120 degrees off the bearing. On a straight
        // road the opposite direction is 180 degrees off and is rejected.
        const S1Interval b = SegmentBearingInterval(pts, q, next, a.tie_radius).Expanded(2 * kPi / 3);
        if (!b.Contains(loc.direction)) continue;
      }
      bool weak = false;
      for (const auto& cell : cells) {
        for (size_t i = 0; i < cell.segment_ids.size(); ++i) {
          if (cell.segment_ids[i] == s.id) {
            weak = cell.cell.routile(0).segment(i).segment_flag_2();
          }
        }
      }
      // Pass 1 leaves weak segments out entirely, so they cannot set the nearest distance either.
      // Pass 0 keeps them.
      if (pass == 1 && weak) continue;
      const double total = pts[0].Angle(pts[1]);
      // The fraction is the angle travelled from the start over the segment's whole angle. The cap
      // absorbs rounding past the end, and a segment of no length gets 0 instead of a division by
      // zero.
      all[s.id] = {p.Angle(q), total > 0 ? std::min(1.0, pts[0].Angle(q) / total) : 0.0};
    }
    // The nearest distance must be known before anything is kept, hence two loops. Starting at the
    // limit also covers an empty set.
    double best = limit;
    for (const auto& [id, m] : all) best = std::min(best, m.first);
    std::map<int, std::pair<double, double>> kept;
    for (const auto& [id, m] : all) {
      if (m.first <= std::min(limit, best + a.tie_radius)) kept[id] = m;
    }
    return kept;
  }
};

TEST(WaypointMatcherTest, MatchesEqualABruteForceScan) {
  MatcherStore s(roadnet::MakeGrid(6, 3000, 9));
  WaypointMatcher matcher(s.graph.get());
  std::mt19937 random(5);
  std::uniform_real_distribution<double> lat(47.0, 47.15), lng(8.5, 8.65), heading(-kPi, kPi);
  int compared = 0;
  int located = 0;
  for (int trial = 0; trial < 60; ++trial) {
    // Every third trial, 20 of the 60, has no heading and so expects both directions of a road.
    const double direction = trial % 3 == 0 ? std::numeric_limits<double>::infinity() : heading(random);
    WaypointLocationRecord loc = s.Location(lat(random), lng(random), direction);
    SegmentMatchList list;
    list.limit = GetMatcherAngles().search_radius;
    // A location beside a tile that stores no roads finds no tile there: no matches.
    if (!matcher.FindSegmentMatches(loc, 0, &list)) continue;
    ++located;
    std::map<int, std::pair<double, double>> found;
    for (const SegmentMatch& m : list.matches) found[s.NetworkId(m.handle)] = {m.distance, m.fraction};
    const auto expected = s.BruteForce(loc, 0, list.limit);
    std::string seen;
    for (const auto& [id, m] : found) seen += " " + std::to_string(id) + "@" + std::to_string(m.first * 6371010.0);
    std::string wanted;
    for (const auto& [id, m] : expected) wanted += " " + std::to_string(id) + "@" + std::to_string(m.first * 6371010.0);
    ASSERT_EQ(found.size(), expected.size()) << trial << " found" << seen << " expected" << wanted;
    for (const auto& [id, m] : expected) {
      ASSERT_TRUE(found.count(id)) << trial << " found" << seen << " expected" << wanted;
      EXPECT_NEAR(found[id].first, m.first, 1e-12) << trial;
      EXPECT_NEAR(found[id].second, m.second, 1e-9) << trial;
    }
    compared += static_cast<int>(expected.size());
  }
  // These lower bounds stop the test from passing because nearly every trial was skipped or
  // matched nothing.
  EXPECT_GT(located, 45);
  EXPECT_GT(compared, 60);
  EXPECT_GT(matcher.nodes_visited(), 0);
}

// Three parallel east-west roads 0, 1.1 m and 3.3 m north of the location, and a far one.
roadnet::RoadNetwork Parallel() {
  // Each road runs from 8.500 to 8.502 degrees east, so a location at 8.501 projects to fraction
  // 0.5. Road i yields segment 2i eastward and 2i + 1 westward.
  roadnet::RoadNetwork n;
  for (int32_t dlat : {0, 1, 3, 20}) {
    const int a = static_cast<int>(n.intersections.size());
    n.intersections.push_back({4700000 + dlat, 850000});
    n.intersections.push_back({4700000 + dlat, 850200});
    roadnet::Road road;
    road.from = a;
    road.to = a + 1;
    road.cost = 10;
    n.roads.push_back(road);
  }
  return n;
}

TEST(WaypointMatcherTest, TieRadiusHeadingAndWeakMatches) {
  const double east = kPi / 2;
  // Without a heading both directions of the roads at 0 and 1.1 m match, ids 0 to 3; heading east
  // leaves 0 and 2. When those four are weak they still match at no penalty, and segment 4, the
  // nearest eastward one that is not weak, joins them with the penalty.
  struct Case {
    const char* name;
    std::set<int> weak;
    double direction;
    std::multiset<std::pair<int, double>> expected;  // (segment, penalty)
  } cases[] = {
      {"1 m kept, 3 m dropped", {}, std::numeric_limits<double>::infinity(),
       {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
      {"heading excludes the reversed road", {}, east, {{0, 0}, {2, 0}}},
      {"all weak: fallbacks at 100000", {0, 1, 2, 3}, east,
       {{0, 0}, {2, 0}, {4, kWeakMatchPenalty}}},
  };
  for (const Case& c : cases) {
    // Weak flags are part of the stored tiles, so each case needs its own store.
    MatcherStore s(Parallel(), c.weak);
    WaypointMatcher matcher(s.graph.get());
    const auto candidates = matcher.Match({s.Location(47.0, 8.501, c.direction)});
    std::multiset<std::pair<int, double>> got;
    for (const SearchCandidate& candidate : candidates) {
      ASSERT_EQ(candidate.segments.size(), 1u);
      RoadSegmentHandle h(s.graph->GetTile(SegmentTileKey(candidate.segments[0])),
                          static_cast<uint32_t>(SegmentIndexOf(candidate.segments[0])));
      // A multiset keeps repeated candidates visible, where a set would merge them.
      got.insert({s.NetworkId(h), candidate.penalty});
      EXPECT_EQ(candidate.location_index, 0);
      EXPECT_NEAR(candidate.fraction, 0.5, 0.01) << c.name;
    }
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

// A twin of the nearest road (same intersections, its data held by the original): the twin's
// segment joins the original's candidate instead of making one of its own.
TEST(WaypointMatcherTest, TwinsJoinTheirOriginalsCandidate) {
  roadnet::RoadNetwork network = Parallel();
  roadnet::Road twin = network.roads[0];
  twin.twin_of = 0;
  network.roads.push_back(twin);  // road 4: segments 8 and 9
  MatcherStore s(network);
  WaypointMatcher matcher(s.graph.get());
  const auto candidates = matcher.Match({s.Location(47.0, 8.501, kPi / 2)});
  std::map<int, std::multiset<int>> got;  // first segment -> all segments
  for (const SearchCandidate& candidate : candidates) {
    std::multiset<int> ids;
    for (RoadSegmentId id : candidate.segments) {
      ids.insert(s.NetworkId(RoadSegmentHandle(s.graph->GetTile(SegmentTileKey(id)),
                                               static_cast<uint32_t>(SegmentIndexOf(id)))));
    }
    // Keying by the lowest id makes the comparison independent of the order of segments within a
    // candidate. Segment 9 is missing from the expected groups because it runs west, against the
    // heading.
    got[*ids.begin()] = ids;
  }
  const std::map<int, std::multiset<int>> expected = {{0, {0, 8}}, {2, {2}}};
  EXPECT_EQ(got, expected);
}

// A location just east of the antimeridian (column 0) beside a road just west of it (the last
// column): the west neighbour of column 0 wraps to the last column and the road matches.
TEST(WaypointMatcherTest, WestNeighbourOfColumnZeroWraps) {
  roadnet::RoadNetwork network;
  // The first road ends at 179.99999 degrees and the location lies at 180.00005 going east, so
  // they are 0.00006 degrees apart, about 4.55 m at this latitude.
  network.intersections = {{4700000, 17999900}, {4700000, 17999999},   // last column
                           {4700000, -17995000}, {4700000, -17993000}};  // column 0, 3 km east
  network.roads = {{0, 1, 10}, {2, 3, 10}};
  MatcherStore s(network);
  // Both columns must hold a tile: the location's own tile has to exist for the search to start,
  // and the road lies in the other.
  ASSERT_EQ(s.cells.size(), 2u);
  WaypointMatcher matcher(s.graph.get());
  const WaypointLocationRecord loc =
      s.Location(47.0, -179.99995, std::numeric_limits<double>::infinity());
  EXPECT_EQ(TileKeyX(loc.tile), 0u);
  SegmentMatchList list;
  list.limit = GetMatcherAngles().search_radius;
  ASSERT_TRUE(matcher.FindSegmentMatches(loc, 0, &list));
  std::set<int> found;
  for (const SegmentMatch& m : list.matches) found.insert(s.NetworkId(m.handle));
  EXPECT_EQ(found, (std::set<int>{0, 1}));
  const auto expected = s.BruteForce(loc, 0, list.limit);
  // Compares the raw list, not the set above, so a segment reported twice would fail here.
  ASSERT_EQ(expected.size(), list.matches.size());
  for (const SegmentMatch& m : list.matches) {
    EXPECT_NEAR(m.distance, expected.at(s.NetworkId(m.handle)).first, 1e-12);
    EXPECT_NEAR(m.distance * 6371010.0, 0.00006 * kPi / 180 * std::cos(47.0 * kPi / 180) * 6371010.0,
                0.05);
  }
}

// Distances are multiples of the tie radius. The inserts at 10, 9 and 8.2 each bring a new nearest
// match and return true, while 10.5 does not. With 8.2 nearest the radius is 8.2 + 1 = 9.2, which
// keeps 9 and drops 10.
TEST(SegmentMatchListTest, NearerMatchEvictsAndCapAt100) {
  const double tie = GetMatcherAngles().tie_radius;
  SegmentMatchList list;
  list.limit = 1.0;
  EXPECT_TRUE(list.Insert({RoadSegmentHandle(), 0, 10 * tie}));
  EXPECT_FALSE(list.Insert({RoadSegmentHandle(), 0, 10.5 * tie}));
  EXPECT_TRUE(list.Insert({RoadSegmentHandle(), 0, 9 * tie}));
  ASSERT_EQ(list.matches.size(), 2u);  // 10.5 is more than the tie radius behind 9
  EXPECT_TRUE(list.Insert({RoadSegmentHandle(), 0, 8.2 * tie}));
  ASSERT_EQ(list.matches.size(), 2u);  // and 10 behind 8.2
  EXPECT_DOUBLE_EQ(list.matches[1].distance, 9 * tie);
  EXPECT_DOUBLE_EQ(list.CurrentRadius(), 9.2 * tie);
  // 8.5 lies within the radius of 9.2, so only the cap stops the list from reaching 2 + 120
  // entries.
  for (int i = 0; i < 120; ++i) list.Insert({RoadSegmentHandle(), 0, 8.5 * tie});
  EXPECT_EQ(list.matches.size(), 100u);
}

TEST(WaypointMatcherTest, LocationsAndMercatorRows) {
  const WaypointLocationRecord r = MakeWaypointLocationRecord(0.0, 0.0);
  // Longitude 0 and the equator fall in the middle of the 2^15 grid, at 16384.
  EXPECT_EQ(r.x, 16384);
  EXPECT_EQ(r.y, 16384);
  EXPECT_EQ(r.tile, kNoTileKey);
  EXPECT_TRUE(std::isinf(r.direction));
  // The square Mercator map ends near 85.05 degrees, so this latitude has no row, and both
  // coordinates become -1.
  const WaypointLocationRecord polar = MakeWaypointLocationRecord(89.9, 10.0);
  EXPECT_EQ(polar.x, -1);
  EXPECT_EQ(polar.y, -1);
  // Level 3 has 8 rows, which puts the equator at 4. The row functions take radians, the column
  // function degrees.
  EXPECT_EQ(LatitudeToMercatorRow(3, 0.0), 4.0);
  EXPECT_NEAR(MercatorRowToLatitude(12, LatitudeToMercatorRow(12, 0.8)), 0.8, 1e-12);
  // 180 degrees is the same meridian as -180 and wraps to column 0. At level 2, -90 gives (-90 +
  // 180) / 360 * 4 = 1.
  EXPECT_DOUBLE_EQ(LongitudeToColumn(2, 180.0), 0.0);
  EXPECT_DOUBLE_EQ(LongitudeToColumn(2, -90.0), 1.0);
}

TEST(DecodeSegmentSpatialIndexTest, RejectsTruncatedTrees) {
  // Three items exceed the two a leaf may hold above depth 4, so the root is certain to be a
  // split.
  std::vector<std::pair<uint32_t, S2LatLngRect>> items = {
      {0, S2LatLngRect::FromPointPair(S2LatLng::FromE5(1, 1), S2LatLng::FromE5(2, 2))},
      {1, S2LatLngRect::FromPointPair(S2LatLng::FromE5(3, 3), S2LatLng::FromE5(4, 4))},
      {2, S2LatLngRect::FromPointPair(S2LatLng::FromE5(5, 5), S2LatLng::FromE5(6, 6))}};
  const std::string bytes = EncodeIndex(items);
  std::vector<SpatialIndexNode> nodes;
  ASSERT_TRUE(DecodeSegmentSpatialIndex(bytes.data(), bytes.size(), &nodes));
  EXPECT_GT(nodes.size(), 1u);
  EXPECT_FALSE(nodes[0].leaf);
  // Every proper prefix has to fail, the empty one included, wherever the cut falls.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    EXPECT_FALSE(DecodeSegmentSpatialIndex(bytes.data(), cut, &nodes)) << cut;
  }
  // Splits nested past the depth bound.
  std::string deep = bytes.substr(0, 33) + std::string(200, '\0');
  EXPECT_FALSE(DecodeSegmentSpatialIndex(deep.data(), deep.size(), &nodes));
}

}  // namespace
}  // namespace zud
