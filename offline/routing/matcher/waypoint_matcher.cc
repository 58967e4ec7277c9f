/*
 * Finds the road segments nearest a location and folds them into search candidates. Match runs
 * FindSegmentMatches per location; that pops tiles nearest first and hands each to MatchTileBlock,
 * which decodes the block's spatial index, measures its segments and follows references into
 * further blocks. They all feed one SegmentMatchList, whose shrinking radius cuts the tile, node
 * and reference loops short. BuildSearchCandidates then turns the finished list into output
 * entries.
 */
#include "offline/routing/matcher/waypoint_matcher.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <queue>

#include "offline/routing/tile/packed_arc.h"
#include "util/coding/prefix_varint.h"
#include "util/geometry/s1angle.h"
#include "util/geometry/s2.h"
#include "util/geometry/s2edgeutil.h"
#include "util/geometry/s2latlng.h"
#include "util/geometry/s2polyline.h"
#include "util/geometry/s2predicates.h"

namespace zud {
namespace {

constexpr double kPi = 3.14159265358979323846;

S2Point E5Point(std::pair<int32_t, int32_t> e5) {
  return S2LatLng::FromE5(e5.first, e5.second).ToPoint();
}

// Compass bearing of edge (a, b) at a, clockwise from north.
double Bearing(const S2Point& a, const S2Point& b) {
  // TurnAngle is the turn at a, positive to the left, on the way from the south pole through a to
  // b. Arriving from there means heading north, so the negated turn is the bearing: due east gives
  // +pi/2.
  return -S2::TurnAngle(S2Point(0, 0, -1), a, b);
}

}  // namespace

double LongitudeToColumn(int level, double longitude_degrees) {
  const double x = longitude_degrees / 360.0 + 0.5;
  return std::ldexp(1.0, level) * (x - std::floor(x));
}

double LatitudeToMercatorRow(int level, double latitude) {
  if (latitude >= kPi / 2) return -std::numeric_limits<double>::infinity();
  if (latitude <= -kPi / 2) return std::numeric_limits<double>::infinity();
  const double scale = std::ldexp(1.0, level);
  if (latitude == 0) return scale / 2;
  return (0.5 - std::log(std::tan(latitude / 2 + kPi / 4)) / (2 * kPi)) * scale;
}

double MercatorRowToLatitude(int level, double row) {
  return 2 * (std::atan(std::exp((0.5 - row / std::ldexp(1.0, level)) * 2 * kPi)) - kPi / 4);
}

S2LatLngRect CellRect(int level, int32_t x, int32_t y) {
  const double half = std::ldexp(1.0, level - 1);
  const double lng0 = (x / half - 1) * kPi;
  const double lng1 = ((x + 1) / half - 1) * kPi;
  return S2LatLngRect(R1Interval(MercatorRowToLatitude(level, y + 1), MercatorRowToLatitude(level, y)),
                      S1Interval(lng0, lng1));
}

WaypointLocationRecord MakeWaypointLocationRecord(double latitude_degrees,
                                                  double longitude_degrees) {
  WaypointLocationRecord record;
  // Position and level 15 cell are both derived from the coordinates rounded to 1e-7 degree, so
  // they agree with each other. 47.123456789 becomes 47.1234568.
  const double lat7 = std::nearbyint(latitude_degrees * 1e7);
  const double lng7 = std::nearbyint(longitude_degrees * 1e7);
  constexpr double kDegreesToRadians = 0.017453292519943295;
  record.latitude = lat7 / 1e7 * kDegreesToRadians;
  record.longitude = lng7 / 1e7 * kDegreesToRadians;
  const double column = LongitudeToColumn(15, lng7 / 1e7);
  const double row = LatitudeToMercatorRow(15, record.latitude);
  int32_t x = std::isfinite(column) ? static_cast<int32_t>(column) : -1;
  int32_t y;
  // The negated test also catches NaN, which must not reach the integer cast. Latitudes above
  // about 85.05 degrees give a negative row and land here too.
  if (!(row >= 0)) {
    y = -1;
  } else if (row >= 32768) {
    y = 32768;
  } else {
    y = static_cast<int32_t>(row);
  }
  if (x < 0 || x >= 32768 || y < 0 || y >= 32768) x = y = -1;
  record.x = x;
  record.y = y;
  return record;
}

WaypointLocationRecord MakeWaypointLocationRecordFromRadians(double latitude, double longitude) {
  return MakeWaypointLocationRecord(latitude * 57.29577951308232, longitude * 57.29577951308232);
}

int32_t NearestRowOnMeridian(const S2Point& p, int32_t column, int32_t y0, int32_t y1, int level) {
  const double lng = (column / std::ldexp(1.0, level - 1) - 1) * kPi;
  const S2Point a = S2LatLng::FromRadians(MercatorRowToLatitude(level, y0), lng).ToPoint();
  const S2Point b = S2LatLng::FromRadians(MercatorRowToLatitude(level, y1), lng).ToPoint();
  const S2Point q = S2::GetClosestPoint(p, a, b, S2::RobustCrossProd(a, b));
  const double row = LatitudeToMercatorRow(level, S2LatLng::FromPoint(q).lat().radians());
  int32_t r = std::isfinite(row) ? static_cast<int32_t>(std::trunc(row)) : y0;
  // Rounding can push an end point just outside the range, and the south end itself is row y1.
  // With y0 = 4 and y1 = 8, 3.9999 truncates to 3 and becomes 4, and 8.0 becomes 7.
  if (r == y0 - 1) r = y0;
  if (r == y1) r = y1 - 1;
  return r;
}

double SegmentMatchList::CurrentRadius() const {
  if (matches.empty()) return limit;
  // The front is the nearest match: one at 10 m narrows the radius to 12 m, still capped by the
  // limit. Inserts only bring the front nearer, so the radius never grows.
  return std::min(limit, matches.front().distance + GetMatcherAngles().tie_radius);
}

// Doesn't check the match against the radius; the caller has to compare with CurrentRadius first,
// as MatchTileBlock does.
bool SegmentMatchList::Insert(SegmentMatch match) {
  bool first = false;
  if (matches.empty()) {
    matches.push_back(std::move(match));
    first = true;
  } else if (match.distance >= matches.front().distance) {
    auto at = std::upper_bound(matches.begin(), matches.end(), match.distance,
                               [](double d, const SegmentMatch& m) { return d < m.distance; });
    matches.insert(at, std::move(match));
  } else {
    // With matches at 10, 11.5 and 12 m, a new one at 9 m keeps up to 11 m, so 9 and 10 remain.
    // The list is sorted, so popping from the back is enough.
    const double keep = match.distance + GetMatcherAngles().tie_radius;
    while (!matches.empty() && matches.back().distance > keep) matches.pop_back();
    matches.insert(matches.begin(), std::move(match));
    first = true;
  }
  if (matches.size() > kMaxSegmentMatches) matches.resize(kMaxSegmentMatches);
  return first;
}

namespace {

// Reads a tree stored in pre-order: a varint node count, four doubles for the root rectangle, then
// the nodes. The low two bits of a node's varint pick its kind (2 leaf, 1 longitude split,
// otherwise latitude split); the rest is a leaf's segment byte length or a split's offset.
class IndexDecoder {
 public:
  IndexDecoder(const char* data, size_t size, std::vector<SpatialIndexNode>* out)
      : data_(data), end_(data + size), out_(out) {}

  bool Run() {
    uint32_t count;
    const char* p = PrefixVarint::Decode32WithLimit(data_, end_, &count);
    if (p == nullptr || end_ - p < 32) return false;
    double bounds[4];
    std::memcpy(bounds, p, 32);
    p += 32;
    out_->clear();
    // A node takes at least one byte, so the bytes left bound the node count, and a huge stated
    // count can't force a matching reservation.
    out_->reserve(std::min<size_t>(count, static_cast<size_t>(end_ - p)));
    const S2LatLngRect root(R1Interval(bounds[0], bounds[1]), S1Interval(bounds[2], bounds[3]));
    return Node(&p, root, 0);
  }

 private:
  bool Node(const char** p, const S2LatLngRect& rect, int depth) {
    if (depth > kMaxSpatialIndexDepth) return false;
    uint32_t v;
    const char* q = PrefixVarint::Decode32WithLimit(*p, end_, &v);
    if (q == nullptr) return false;
    // Held as an index, not a reference: the recursive calls append to the same vector and may
    // move its storage.
    const int32_t index = static_cast<int32_t>(out_->size());
    out_->push_back(SpatialIndexNode());
    (*out_)[index].rect = rect;
    if ((v & 3) == 2) {
      const uint32_t n = v >> 2;
      // The segment list must end before the data does: the reference length follows.
      if (n >= static_cast<size_t>(end_ - q)) return false;
      SpatialIndexNode& node = (*out_)[index];
      node.leaf = 1;
      node.segments_begin = static_cast<uint32_t>(q - data_);
      node.segments_end = node.segments_begin + n;
      q += n;
      uint32_t length;
      q = PrefixVarint::Decode32WithLimit(q, end_, &length);
      if (q == nullptr || length > static_cast<size_t>(end_ - q)) return false;
      node.refs_begin = static_cast<uint32_t>(q - data_);
      node.refs_end = node.refs_begin + length;
      *p = q + length;
      return true;
    }
    const uint32_t u = v >> 2;
    // The offset counts steps of 2^-20 radian from the middle of the rectangle. For v = 9 the kind
    // is 1 and u = 2, which decodes to +1 step, about 6 m along the equator.
    const double z = static_cast<double>(ZigZagDecode32(u)) * std::ldexp(1.0, -20);
    S2LatLngRect first, second;
    if ((v & 3) == 1) {
      double m = rect.lng().GetCenter() + z;
      if (m > kPi) m -= 2 * kPi;
      if (m <= -kPi) m += 2 * kPi;
      first = S2LatLngRect(rect.lat(), S1Interval(rect.lng().lo(), m));
      second = S2LatLngRect(rect.lat(), S1Interval(m, rect.lng().hi()));
    } else {
      const double m = (rect.lat().lo() + rect.lat().hi()) / 2 + z;
      first = S2LatLngRect(R1Interval(m, rect.lat().hi()), rect.lng());
      second = S2LatLngRect(R1Interval(rect.lat().lo(), m), rect.lng());
    }
    *p = q;
    (*out_)[index].first_child = index + 1;
    // The first subtree is appended whole behind its parent and moves *p past its bytes, so on
    // return the vector's size is the second child's index.
    if (!Node(p, first, depth + 1)) return false;
    (*out_)[index].second_child = static_cast<int32_t>(out_->size());
    return Node(p, second, depth + 1);
  }

  const char* data_;
  const char* end_;
  std::vector<SpatialIndexNode>* out_;
};

}  // namespace

bool DecodeSegmentSpatialIndex(const char* data, size_t size, std::vector<SpatialIndexNode>* out) {
  return IndexDecoder(data, size, out).Run();
}

// Vertex k follows q, so q lies on edge (k - 1, k); past the last vertex the last edge is used.
// Near a corner the adjoining edge counts too: 1 m from a corner between bearings 0 and 90
// degrees, the interval spans both.
S1Interval SegmentBearingInterval(const std::vector<S2Point>& v, const S2Point& q, int k,
                                  double radius) {
  const int n = static_cast<int>(v.size());
  const int j = k == n ? k - 1 : k;
  S1Interval interval = S1Interval::Empty();
  if (j < 1 || j >= n) return interval;
  interval.AddPoint(Bearing(v[j - 1], v[j]));
  if (j + 1 < n && q.Angle(v[j]) < radius) interval.AddPoint(Bearing(v[j], v[j + 1]));
  if (j > 1 && q.Angle(v[j - 1]) < radius) interval.AddPoint(Bearing(v[j - 2], v[j - 1]));
  return interval;
}

// True means the block is finished, even if there was nothing to do. False means tile data
// couldn't be loaded or decoded, and FindSegmentMatches then gives up.
bool WaypointMatcher::MatchTileBlock(const S2Point& p, RoadGraphTile* tile, int32_t block,
                                     int pass, VisitedBlocks* visited, SegmentMatchList* list,
                                     double direction) {
  const MatcherAngles& a = GetMatcherAngles();
  // Marked before any work, so blocks that refer to each other can't recurse forever. The key
  // omits the layer because references stay within the tile's own.
  if (!visited->insert({TileKeyX(tile->key()), TileKeyY(tile->key()), block}).second) return true;
  if (block < 0) return true;
  const uint32_t b = static_cast<uint32_t>(block);
  LazyBlockArray& segments = tile->array(kArraySegments);
  if (b >= segments.block_count() || segments.LoadBlock(b) == nullptr) return false;
  const auto& region = tile->header().region_10();
  if (block >= region.block_start_size()) return true;
  const uint32_t start = region.block_start(block);
  const uint32_t end = block < region.block_end_size() ? region.block_end(block) : start;
  if (start >= end) return true;
  const int slice = block < region.block_slice_size() ? region.block_slice(block) : 0;
  const SliceEntry* entry = tile->source()->LoadTile(tile, slice, block);
  if (entry == nullptr || entry->bytes == nullptr || end > entry->size) return false;
  const char* data = entry->bytes.get() + start;
  const size_t size = end - start;
  std::vector<SpatialIndexNode> nodes;
  if (!DecodeSegmentSpatialIndex(data, size, &nodes)) return false;

  const S2LatLng point = S2LatLng::FromPoint(p);
  using Item = std::pair<double, int32_t>;
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> heap;
  heap.push({0.0, 0});
  std::set<uint32_t> examined;
  std::map<std::tuple<int32_t, int32_t, int32_t>, double> refs;
  double radius = list->CurrentRadius();
  while (!heap.empty()) {
    const auto [distance, index] = heap.top();
    heap.pop();
    // The heap yields the nearest node first, so everything left is at least as far. The 1 mm
    // slack keeps rounding from dropping a node at the edge.
    if (distance > radius + a.cut_slack) break;
    ++nodes_visited_;
    const SpatialIndexNode& node = nodes[index];
    if (!node.leaf) {
      for (int32_t child : {node.first_child, node.second_child}) {
        if (child >= 0 && child < static_cast<int32_t>(nodes.size())) {
          heap.push({nodes[child].rect.GetDistance(point).radians(), child});
        }
      }
      continue;
    }
    const char* q = data + node.segments_begin;
    const char* q_end = data + node.segments_end;
    // Ids are stored as gaps minus one, starting from -1: the values 4, 0, 2 give segments 4, 5
    // and 8. The 64-bit sum lets the range check catch an overlong id before it wraps.
    int64_t previous = -1;
    while (q < q_end) {
      uint32_t d;
      q = PrefixVarint::Decode32WithLimit(q, q_end, &d);
      if (q == nullptr) break;
      previous += int64_t{d} + 1;
      if (previous > 0xFFFFFFFE) break;
      const uint32_t s = static_cast<uint32_t>(previous);
      if (!examined.insert(s).second) continue;
      if (!SegmentCost(cost_mode_, tile, s).first) continue;
      RoadSegmentHandle handle(tile, s);
      const SegmentDetail* detail = handle.GetRecord();
      // Pass 1 leaves out the flag2 segments, the weak ones that made Match start that pass.
      if (detail == nullptr || (pass == 1 && detail->flag2)) continue;
      std::vector<std::pair<int32_t, int32_t>> e5;
      if (!handle.GetPolylineE5(&e5) || e5.empty()) continue;
      std::vector<S2Point> vertices;
      vertices.reserve(e5.size());
      for (auto v : e5) vertices.push_back(E5Point(v));
      const S2Polyline polyline(vertices);
      int next = 0;
      const S2Point projected = polyline.Project(p, &next);
      // The share of the polyline's length before the projection. On edges of 30 m and 10 m, a
      // point 5 m into the second has next = 2, so before is 30 + 5 and the fraction 35 / 40 =
      // 0.875.
      double fraction = 0.0;
      if (vertices.size() >= 2) {
        double total = 0, before = 0;
        for (size_t i = 1; i < vertices.size(); ++i) {
          const double length = vertices[i - 1].Angle(vertices[i]);
          total += length;
          if (static_cast<int>(i) < next) before += length;
        }
        const int from = std::clamp(next - 1, 0, static_cast<int>(vertices.size()) - 1);
        before += vertices[from].Angle(projected);
        // A polyline of zero length gives fraction 0.
        fraction = total > 0 ? std::min(1.0, before / total) : 0.0;
      }
      const double match_distance = p.Angle(projected);
      // An infinite direction means no filter. Otherwise travel must be within 120 degrees of the
      // edge bearings: on a road heading north, 100 degrees is kept and 150 dropped.
      if (!std::isinf(direction) && vertices.size() >= 2) {
        const S1Interval bearings =
            SegmentBearingInterval(vertices, projected, next, a.tie_radius).Expanded(2 * kPi / 3);
        if (!bearings.Contains(direction == -kPi ? kPi : direction)) continue;
      }
      if (match_distance <= list->CurrentRadius()) {
        list->Insert({handle, fraction, match_distance});
      }
      radius = list->CurrentRadius();
    }
    // External references: (zig-zag dx, zig-zag dy, block) triples.
    const char* r = data + node.refs_begin;
    const char* r_end = data + node.refs_end;
    while (r < r_end) {
      uint32_t dx, dy, ref_block;
      r = PrefixVarint::Decode32WithLimit(r, r_end, &dx);
      if (r != nullptr) r = PrefixVarint::Decode32WithLimit(r, r_end, &dy);
      if (r != nullptr) r = PrefixVarint::Decode32WithLimit(r, r_end, &ref_block);
      if (r == nullptr) break;
      const auto key = std::make_tuple(ZigZagDecode32(dx), ZigZagDecode32(dy),
                                       static_cast<int32_t>(ref_block));
      auto found = refs.find(key);
      if (found == refs.end() || distance < found->second) refs[key] = distance;
    }
  }
  std::vector<std::pair<double, std::tuple<int32_t, int32_t, int32_t>>> sorted;
  for (const auto& [key, distance] : refs) sorted.push_back({distance, key});
  // References are followed only after this block's own segments have narrowed the radius, nearest
  // leaf first, so blocks beyond it aren't loaded.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& x, const auto& y) { return x.first < y.first; });
  const int level = std::clamp<int>(
      graph_->datasets()[tile->layer()].routile_metadata().tiling().tile_level(), 0, 15);
  for (const auto& [distance, key] : sorted) {
    if (distance > radius) break;
    const auto [dx, dy, ref_block] = key;
    const int64_t side = int64_t{1} << level;
    const int64_t y = int64_t{TileKeyY(tile->key())} + dy;
    TileKey displaced = PackTileKey(0, 0, tile->layer());
    if (y >= 0 && y < side) {
      // Columns wrap at the 180 degree meridian, and % keeps the sign: column 1 with dx = -3 on a
      // side of 8 gives -2, then 6.
      int64_t x = (int64_t{TileKeyX(tile->key())} + dx) % side;
      if (x < 0) x += side;
      displaced = PackTileKey(static_cast<uint32_t>(x), static_cast<uint32_t>(y), tile->layer());
    }
    RoadGraphTile* other = graph_->GetTile(displaced);
    if (other == nullptr) return false;
    if (!MatchTileBlock(p, other, ref_block, pass, visited, list, direction)) return false;
    radius = list->CurrentRadius();
  }
  return true;
}

// The caller must set list->limit first, since it is the starting radius, and location.tile must
// name a layer of the graph. After false the list may hold partial matches.
bool WaypointMatcher::FindSegmentMatches(const WaypointLocationRecord& location, int pass,
                                         SegmentMatchList* list) {
  const MatcherAngles& a = GetMatcherAngles();
  const uint32_t layer = TileKeyLayer(location.tile);
  if (layer == kNoTileLayer || layer >= graph_->datasets().size()) return false;
  const auto& tiling = graph_->datasets()[layer].routile_metadata().tiling();
  const int m = tiling.tile_level();
  const int32_t blocks = tiling.level_limit();
  if (m < 1 || m > 15) return false;
  const S2Point p = S2LatLng::FromRadians(location.latitude, location.longitude).ToPoint();
  struct Entry {
    double distance;
    int32_t x, y;
    bool operator>(const Entry& o) const { return distance > o.distance; }
  };
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
  std::set<std::pair<int32_t, int32_t>> cells;
  const int32_t x0 = static_cast<int32_t>(TileKeyX(location.tile));
  const int32_t y0 = static_cast<int32_t>(TileKeyY(location.tile));
  queue.push({0.0, x0, y0});
  cells.insert({x0, y0});
  VisitedBlocks visited;
  while (!queue.empty()) {
    const Entry entry = queue.top();
    queue.pop();
    const double cut = list->CurrentRadius() + a.cut_slack;
    if (entry.distance > cut) return true;
    RoadGraphTile* tile = graph_->FindTileAt(entry.x, entry.y, layer);
    if (tile == nullptr) return false;
    const int32_t tx = static_cast<int32_t>(TileKeyX(tile->key()));
    const int32_t ty = static_cast<int32_t>(TileKeyY(tile->key()));
    // FindTileAt may return a tile that begins at another cell, so several cells can lead to one
    // tile; recording its own corner lets only the first through.
    if ((tx != entry.x || ty != entry.y) && !cells.insert({tx, ty}).second) continue;
    const int l = std::clamp<int>(static_cast<int>(tile->tile_level()), 1, 15);
    const auto& cell_header = tile->header().cell_header();
    const int e = cell_header.has_covering_level() ? cell_header.covering_level() : l;
    // A tile of level 12 with covering level 10 spans 4 cells a side, columns tx to tx + 3;
    // without a covering level it spans one.
    const int32_t s = l - e >= 0 && l - e < 16 ? 1 << (l - e) : 1;
    const int32_t width = 1 << l;
    const int32_t column = location.x >> (15 - l);
    // North and south neighbours use the tile's column nearest the location, measured the short
    // way round. With 8 columns, a tile on 6 and 7 and the location in 0, the gaps are 2 and 1, so
    // 7 is taken.
    int32_t c = column;
    if (column < tx || column > tx + s - 1) {
      auto wrap = [width](int32_t d) {
        d %= width;
        if (d >= width / 2) d -= width;
        if (d < -width / 2) d += width;
        return d;
      };
      const int32_t west = std::abs(wrap(column - tx));
      const int32_t east = std::abs(wrap(column - (tx + s - 1)));
      c = west < east ? tx : tx + s - 1;
    }
    std::vector<std::pair<int32_t, int32_t>> neighbours;
    // One cell per side is queued; tiles popped later add their own neighbours. East and west wrap
    // round the globe, north and south stop at the grid's edge.
    if (ty > 0) neighbours.push_back({c, ty - 1});
    if (ty + s < width) neighbours.push_back({c, ty + s});
    neighbours.push_back({((tx - 1) % width + width) % width, NearestRowOnMeridian(p, tx, ty, ty + s, l)});
    neighbours.push_back({(tx + s) % width, NearestRowOnMeridian(p, tx + s, ty, ty + s, l)});
    for (const auto& [nx, ny] : neighbours) {
      // A cell is marked even when it proves too far to queue: the radius never grows, so it
      // couldn't qualify later.
      if (ny < 0 || ny >= width || !cells.insert({nx, ny}).second) continue;
      const double distance = CellRect(m, nx, ny).GetDistance(S2LatLng::FromPoint(p)).radians();
      if (distance <= cut) queue.push({distance, nx, ny});
    }
    // The search enters a tile at block level_limit - 1 and reaches others through references; -1
    // does nothing. Matching may shrink the radius after neighbours were queued, hence the fresh
    // cut at each pop.
    if (!MatchTileBlock(p, tile, blocks - 1, pass, &visited, list, location.direction)) {
      return false;
    }
  }
  return true;
}

// Segments without has_twin make the candidates first; twins then join the one with the same
// shared_segment and direction, whatever their order in the list. A twin without a partner gives
// false, but candidates already added stay in *out.
bool WaypointMatcher::BuildSearchCandidates(const SegmentMatchList& list, int32_t location_index,
                                            std::vector<SearchCandidate>* out, double penalty) {
  out->reserve(out->size() + list.matches.size());
  std::map<std::pair<int32_t, uint8_t>, size_t> by_key;
  for (const SegmentMatch& m : list.matches) {
    const SegmentDetail* detail = m.handle.GetRecord();
    if (detail == nullptr || detail->has_twin) continue;
    SearchCandidate candidate{{m.handle.PackedId()}, m.fraction, penalty, location_index};
    RoadSegmentHandle handle = m.handle;
    if (handle.HasNoteOfKind(9)) {
      const auto& metadata = graph_->datasets()[m.handle.tile()->layer()].routile_metadata();
      // Only a cost-model entry with a positive scale gives the penalty.
      if (metadata.cost_model_metadata_size() > 0 && metadata.cost_model_metadata(0).field_1() > 0) {
        candidate.penalty += static_cast<double>(metadata.cost_model_metadata(0).field_2()) /
                             static_cast<double>(metadata.cost_model_metadata(0).field_1());
      }
    }
    by_key[{static_cast<int32_t>(detail->shared_segment), detail->direction}] = out->size();
    out->push_back(std::move(candidate));
  }
  for (const SegmentMatch& m : list.matches) {
    const SegmentDetail* detail = m.handle.GetRecord();
    if (detail == nullptr || !detail->has_twin) continue;
    auto found = by_key.find({static_cast<int32_t>(detail->shared_segment), detail->direction});
    if (found == by_key.end()) return false;
    (*out)[found->second].segments.push_back(m.handle.PackedId());
  }
  return true;
}

std::vector<SearchCandidate> WaypointMatcher::Match(
    const std::vector<WaypointLocationRecord>& locations) {
  const MatcherAngles& a = GetMatcherAngles();
  std::vector<SearchCandidate> out;
  for (size_t i = 0; i < locations.size(); ++i) {
    SegmentMatchList first;
    first.limit = a.search_radius;
    if (!FindSegmentMatches(locations[i], 0, &first) || first.matches.empty()) continue;
    BuildSearchCandidates(first, static_cast<int32_t>(i), &out, 0.0);
    bool all_weak = true;
    for (const SegmentMatch& m : first.matches) {
      const SegmentDetail* detail = m.handle.GetRecord();
      if (detail != nullptr && !detail->flag2) all_weak = false;
    }
    if (!all_weak) continue;
    SegmentMatchList second;
    // The second pass reaches 500 m past the farthest first match, at most 5,000 m: 40 m gives 540
    // m, 4,800 m gives 5,000 m.
    second.limit =
        std::min(a.search_radius, first.matches.back().distance + a.second_pass_margin);
    if (FindSegmentMatches(locations[i], 1, &second)) {
      // These join the weak candidates already in the output rather than replacing them; the added
      // penalty marks them as fallbacks.
      BuildSearchCandidates(second, static_cast<int32_t>(i), &out, kWeakMatchPenalty);
    }
  }
  return out;
}

}  // namespace zud
