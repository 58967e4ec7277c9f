#include "offline/routing/testing/road_network.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <thread>

#include "offline/common/io/cipher_factories.h"
#include "offline/common/io/zlib_util.h"
#include "offline/routing/store/columnar_test_encoder.h"
#include "offline/routing/store/routile_block_writer.h"
#include "offline/routing/testing/block_shortcuts.h"
#include "proto/client/offline_api_protos.pb.h"
#include "strings/stringprintf.h"
#include "util/coding/prefix_varint.h"

namespace zud {
namespace roadnet {
namespace {

uint32_t ZigZag(int32_t value) {
  return (static_cast<uint32_t>(value) << 1) ^ static_cast<uint32_t>(value >> 31);
}

}  // namespace

std::vector<Segment> Segments(const RoadNetwork& network) {
  std::vector<Segment> segments;
  for (size_t r = 0; r < network.roads.size(); ++r) {
    const Road& road = network.roads[r];
    const int id = static_cast<int>(2 * r);
    segments.push_back({id, static_cast<int>(r), false, road.from, road.to, road.cost});
    if (!road.one_way) segments.push_back({id + 1, static_cast<int>(r), true, road.to, road.from,
                                           road.cost});
  }
  return segments;
}

std::vector<Arc> Arcs(const RoadNetwork& network) {
  const std::vector<Segment> segments = Segments(network);
  // The segments leaving each intersection, by id (Segments() lists them by id).
  std::vector<size_t> leaving_begin(network.intersections.size() + 1, 0);
  for (const Segment& s : segments) ++leaving_begin[s.from + 1];
  for (size_t i = 0; i < network.intersections.size(); ++i) {
    leaving_begin[i + 1] += leaving_begin[i];
  }
  std::vector<const Segment*> leaving(segments.size());
  {
    std::vector<size_t> next(leaving_begin.begin(), leaving_begin.end() - 1);
    for (const Segment& s : segments) leaving[next[s.from]++] = &s;
  }
  std::vector<Arc> arcs;
  for (const Segment& s : segments) {
    for (size_t k = leaving_begin[s.to]; k < leaving_begin[s.to + 1]; ++k) {
      const Segment* t = leaving[k];
      if (network.restricted_turns.count({s.id, t->id}) != 0) continue;
      const bool u_turn = t->road == s.road;
      arcs.push_back({s.id, t->id, u_turn ? network.u_turn_cost : network.turn_cost});
    }
  }
  return arcs;
}

RoadNetwork MakeGrid(int n, int32_t spacing5, uint32_t seed, int32_t lat5, int32_t lng5) {
  RoadNetwork network;
  network.countries = {"CH", "AT"};
  std::mt19937 random(seed);
  for (int row = 0; row < n; ++row) {
    for (int col = 0; col < n; ++col) {
      network.intersections.push_back({lat5 + row * spacing5, lng5 + col * spacing5});
    }
  }
  auto at = [n](int row, int col) { return row * n + col; };
  for (int row = 0; row < n; ++row) {
    for (int col = 0; col < n; ++col) {
      for (int direction = 0; direction < 2; ++direction) {
        const int r2 = row + direction, c2 = col + 1 - direction;
        if (r2 >= n || c2 >= n) continue;
        Road road;
        road.from = at(row, col);
        road.to = at(r2, c2);
        road.cost = static_cast<int32_t>(10 + random() % 100);
        road.one_way = network.roads.size() % 7 == 3;
        road.country = col * 2 >= n ? 1 : 0;
        network.roads.push_back(road);
      }
    }
  }
  return network;
}

RoadNetwork MakeZeroCostGrid(int n, uint32_t seed) {
  RoadNetwork network = MakeGrid(n, 2500, seed);
  network.turn_cost = 0;
  network.u_turn_cost = 0;
  for (size_t r = 0; r < network.roads.size(); r += 3) network.roads[r].cost = 0;
  return network;
}

namespace {

corvid::RoutileNote NoteOfKind(int32_t kind) {
  corvid::RoutileNote note;
  note.set_kind(static_cast<corvid::RoutileNoteKind>(kind));
  return note;
}

corvid::PDataName EnglishName(const std::string& text) {
  corvid::PDataName name;
  name.set_text(text);
  name.set_language("en");
  return name;
}

}  // namespace

corvid::RoutileNote TollNote(int32_t toll_value) {
  corvid::RoutileNote note = NoteOfKind(4);
  note.mutable_toll()->set_toll(static_cast<corvid::TollValue>(toll_value));
  return note;
}

corvid::RoutileNote FerryNote() { return NoteOfKind(6); }
corvid::RoutileNote CarTransportNote() { return NoteOfKind(7); }
corvid::RoutileNote RestrictedNote() { return NoteOfKind(16); }

corvid::RoutileNote BorderNote(const std::string& country, const std::string& region) {
  corvid::RoutileNote note = NoteOfKind(3);
  *note.mutable_border_location_name()->add_name() = EnglishName(country);
  if (!region.empty()) {
    *note.mutable_border_location_name()->add_secondary_name() = EnglishName(region);
  }
  return note;
}

void PlaceRoads(RoadNetwork* network, const std::vector<int>& roads, int country,
                const std::string& country_name, const std::string& region) {
  for (int r : roads) {
    Road& road = network->roads[static_cast<size_t>(r)];
    road.country = country;
    road.notes.push_back(BorderNote(country_name, region));
  }
}

std::string EdgeList(const RoadNetwork& network) {
  std::string out = "# segment <id> <cost> <lat>,<lng>... (1e-5 degree); arc <from> <to> <cost>\n";
  for (const Segment& s : Segments(network)) {
    const Intersection& a = network.intersections[s.from];
    const Intersection& b = network.intersections[s.to];
    out += StringPrintf("segment s%d %d %d,%d %d,%d\n", s.id, s.cost, a.lat5, a.lng5, b.lat5,
                        b.lng5);
  }
  for (const Arc& arc : Arcs(network)) {
    out += StringPrintf("arc s%d s%d %d\n", arc.from_segment, arc.to_segment, arc.cost);
  }
  for (const Shortcut& shortcut : network.shortcuts) {
    if (shortcut.middle_segment >= 0) continue;
    const int32_t cost = ShortcutCost(network, shortcut);
    if (cost < 0) continue;
    out += StringPrintf("shortcut s%d s%d %d", shortcut.chain.front(), shortcut.chain.back(), cost);
    for (int id : shortcut.chain) out += StringPrintf(" s%d", id);
    out += "\n";
  }
  return out;
}

std::pair<int32_t, int32_t> TileOf(const Intersection& at, int level) {
  const double scale = std::ldexp(1.0, level);
  const double lng = at.lng5 * 1e-5;
  const double column = scale * (lng / 360 + 0.5 - std::floor(lng / 360 + 0.5));
  const double lat = at.lat5 * 1e-5 * M_PI / 180;
  const double row = (0.5 - std::log(std::tan(lat / 2 + M_PI / 4)) / (2 * M_PI)) * scale;
  return {static_cast<int32_t>(column), static_cast<int32_t>(row)};
}

std::vector<Arc> TiledArcs(const RoadNetwork& network) {
  std::vector<Arc> arcs = Arcs(network);
  if (network.closed_restrictions) {
    const std::vector<Segment> segments = Segments(network);
    std::map<int, const Segment*> by_id;
    for (const Segment& s : segments) by_id[s.id] = &s;
    for (const auto& [from, to] : network.restricted_turns) {
      auto a = by_id.find(from), b = by_id.find(to);
      if (a == by_id.end() || b == by_id.end() || a->second->to != b->second->from) continue;
      Arc arc{from, to, a->second->road == b->second->road ? network.u_turn_cost
                                                            : network.turn_cost};
      arc.closed = true;
      arcs.push_back(arc);
    }
  }
  for (size_t k = 0; k < network.shortcuts.size(); ++k) {
    const Shortcut& shortcut = network.shortcuts[k];
    const int32_t cost = ShortcutCost(network, shortcut);
    if (cost < 0) continue;
    Arc arc{shortcut.chain.front(), shortcut.chain.back(), cost};
    arc.shortcut = static_cast<int>(k);
    arcs.push_back(arc);
  }
  // By source segment, each source's arcs in the order above.
  std::vector<size_t> begin(2 * network.roads.size() + 1, 0);
  for (const Arc& arc : arcs) ++begin[arc.from_segment + 1];
  for (size_t id = 0; id + 1 < begin.size(); ++id) begin[id + 1] += begin[id];
  std::vector<Arc> sorted(arcs.size());
  for (const Arc& arc : arcs) sorted[begin[arc.from_segment]++] = arc;
  return sorted;
}

int32_t ShortcutCost(const RoadNetwork& network, const Shortcut& shortcut) {
  if (shortcut.cost >= 0) return shortcut.cost;
  if (shortcut.chain.size() < 2) return -1;
  std::map<std::pair<int, int>, int32_t> arc_cost;
  for (const Arc& arc : Arcs(network)) arc_cost[{arc.from_segment, arc.to_segment}] = arc.cost;
  std::map<int, int32_t> segment_cost;
  for (const Segment& s : Segments(network)) segment_cost[s.id] = s.cost;
  int64_t cost = 0;
  for (size_t i = 0; i + 1 < shortcut.chain.size(); ++i) {
    auto found = arc_cost.find({shortcut.chain[i], shortcut.chain[i + 1]});
    if (found == arc_cost.end()) return -1;
    cost += found->second;
    if (i > 0) cost += segment_cost[shortcut.chain[i]];
  }
  return cost > (1 << 20) - 1 ? -1 : static_cast<int32_t>(cost);
}

std::vector<Intersection> SegmentPolyline(const RoadNetwork& network, const Segment& segment) {
  const Road& road = network.roads[segment.road];
  std::vector<Intersection> points = {network.intersections[road.from]};
  points.insert(points.end(), road.shape.begin(), road.shape.end());
  points.push_back(network.intersections[road.to]);
  if (segment.reversed) std::reverse(points.begin(), points.end());
  return points;
}

namespace {

constexpr double kE5ToRadians = 1e-5 * 0.017453292519943295;

struct Rect {
  double lat_lo, lat_hi, lng_lo, lng_hi;
};

struct Box {
  double lat_lo, lat_hi, lng_lo, lng_hi;
};

// Appends the subtree of `members` within `rect` in pre-order; returns its node count.
int EncodeIndexNode(const std::vector<Box>& boxes, std::vector<int> members, const Rect& rect,
                    int depth, std::string* out) {
  if (members.size() > 8 && depth < 24) {
    const bool by_lng = rect.lng_hi - rect.lng_lo > rect.lat_hi - rect.lat_lo;
    std::vector<double> centres;
    for (int m : members) {
      centres.push_back(by_lng ? (boxes[m].lng_lo + boxes[m].lng_hi) / 2
                               : (boxes[m].lat_lo + boxes[m].lat_hi) / 2);
    }
    std::nth_element(centres.begin(), centres.begin() + centres.size() / 2, centres.end());
    const double lo = by_lng ? rect.lng_lo : rect.lat_lo, hi = by_lng ? rect.lng_hi : rect.lat_hi;
    const double centre = by_lng ? 0.5 * (lo + hi) : (lo + hi) / 2;
    const double z = std::nearbyint((centres[centres.size() / 2] - centre) * 1048576.0);
    const double m = centre + z * std::ldexp(1.0, -20);
    // First child: east of a longitude split is second; north of a latitude split is first.
    std::vector<int> low_side, high_side;
    for (int k : members) {
      const double b_lo = by_lng ? boxes[k].lng_lo : boxes[k].lat_lo;
      const double b_hi = by_lng ? boxes[k].lng_hi : boxes[k].lat_hi;
      const bool low = b_lo < m, high = b_hi > m;
      if (low) low_side.push_back(k);
      if (high || !low) high_side.push_back(k);
    }
    if (m > lo && m < hi && low_side.size() < members.size() &&
        high_side.size() < members.size()) {
      const int32_t zi = static_cast<int32_t>(z);
      PrefixVarint::Append32(out, (ZigZag(zi) << 2) | (by_lng ? 1u : 0u));
      Rect first = rect, second = rect;
      if (by_lng) {
        first.lng_hi = m;
        second.lng_lo = m;
        return 1 + EncodeIndexNode(boxes, low_side, first, depth + 1, out) +
               EncodeIndexNode(boxes, high_side, second, depth + 1, out);
      }
      first.lat_lo = m;
      second.lat_hi = m;
      return 1 + EncodeIndexNode(boxes, high_side, first, depth + 1, out) +
             EncodeIndexNode(boxes, low_side, second, depth + 1, out);
    }
  }
  std::sort(members.begin(), members.end());
  std::string list;
  int previous = -1;
  for (int k : members) {
    PrefixVarint::Append32(&list, static_cast<uint32_t>(k - previous - 1));
    previous = k;
  }
  PrefixVarint::Append32(out, (static_cast<uint32_t>(list.size()) << 2) | 2);
  *out += list;
  PrefixVarint::Append32(out, 0);  // no external references
  return 1;
}

void AppendDouble(std::string* out, double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof(bits));
  for (int i = 0; i < 8; ++i) out->push_back(static_cast<char>(bits >> (8 * i)));
}

}  // namespace

std::string EncodeSpatialIndex(const std::vector<std::vector<Intersection>>& polylines) {
  if (polylines.empty()) return std::string();
  std::vector<Box> boxes;
  Rect root{1e9, -1e9, 1e9, -1e9};
  for (const std::vector<Intersection>& line : polylines) {
    Box box{1e9, -1e9, 1e9, -1e9};
    for (const Intersection& p : line) {
      const double lat = p.lat5 * kE5ToRadians, lng = p.lng5 * kE5ToRadians;
      box = {std::min(box.lat_lo, lat), std::max(box.lat_hi, lat), std::min(box.lng_lo, lng),
             std::max(box.lng_hi, lng)};
    }
    root = {std::min(root.lat_lo, box.lat_lo), std::max(root.lat_hi, box.lat_hi),
            std::min(root.lng_lo, box.lng_lo), std::max(root.lng_hi, box.lng_hi)};
    boxes.push_back(box);
  }
  std::vector<int> members(polylines.size());
  for (size_t k = 0; k < members.size(); ++k) members[k] = static_cast<int>(k);
  std::string nodes;
  const int count = EncodeIndexNode(boxes, members, root, 0, &nodes);
  std::string out;
  PrefixVarint::Append32(&out, static_cast<uint32_t>(count));
  for (double v : {root.lat_lo, root.lat_hi, root.lng_lo, root.lng_hi}) AppendDouble(&out, v);
  return out + nodes;
}

namespace {

// Which records an arc has (at its source, at its target) and their access bits.
struct ArcPlacement {
  bool outgoing = false;
  bool outgoing_forward = false;
  bool outgoing_reverse = false;
  bool incoming = false;
  bool incoming_forward = false;
  bool incoming_reverse = false;
};

}  // namespace

std::vector<TiledCell> TileNetwork(const RoadNetwork& network, int level,
                                   int32_t dataset_version) {
  return TileNetwork(network, level, dataset_version, TileOptions());
}

void ForEachTiledCell(const RoadNetwork& network, int level, int32_t dataset_version,
                      const TileOptions& options, int threads,
                      const std::function<void(size_t, TiledCell&&)>& consume) {
  const int slots = std::max(1, options.slot_count);
  const std::vector<Segment> segments = Segments(network);
  const size_t ids = 2 * network.roads.size();
  // Tiles in key order; each segment's tile (its index in key order) and tile-wide index.
  std::vector<std::pair<int32_t, int32_t>> segment_tile(segments.size());
  for (size_t k = 0; k < segments.size(); ++k) {
    segment_tile[k] = TileOf(network.intersections[network.roads[segments[k].road].from], level);
  }
  std::vector<std::pair<int32_t, int32_t>> tile_keys = segment_tile;
  std::sort(tile_keys.begin(), tile_keys.end());
  tile_keys.erase(std::unique(tile_keys.begin(), tile_keys.end()), tile_keys.end());
  std::vector<std::vector<int>> tile_segments(tile_keys.size());
  std::vector<int> where_tile(ids, -1), where_index(ids, -1);
  std::vector<const Segment*> by_id(ids, nullptr);
  for (size_t k = 0; k < segments.size(); ++k) {
    const Segment& s = segments[k];
    const int t = static_cast<int>(
        std::lower_bound(tile_keys.begin(), tile_keys.end(), segment_tile[k]) - tile_keys.begin());
    where_tile[s.id] = t;
    where_index[s.id] = static_cast<int>(tile_segments[t].size());
    tile_segments[t].push_back(s.id);
    by_id[s.id] = &s;
  }
  std::vector<std::pair<int32_t, int32_t>>().swap(segment_tile);
  // The arcs by source (TiledArcs' order), and by target (in that order per target).
  const std::vector<Arc> arcs = TiledArcs(network);
  std::vector<size_t> from_begin(ids + 1, 0), to_begin(ids + 1, 0);
  for (const Arc& arc : arcs) {
    ++from_begin[arc.from_segment + 1];
    ++to_begin[arc.to_segment + 1];
  }
  for (size_t id = 0; id < ids; ++id) {
    from_begin[id + 1] += from_begin[id];
    to_begin[id + 1] += to_begin[id];
  }
  std::vector<uint32_t> to_order(arcs.size());
  {
    std::vector<size_t> next(to_begin.begin(), to_begin.end() - 1);
    for (size_t k = 0; k < arcs.size(); ++k) {
      to_order[next[arcs[k].to_segment]++] = static_cast<uint32_t>(k);
    }
  }
  const bool hierarchy = !network.segment_block.empty();
  if (hierarchy) {
    // One routile per block: a tile's segments in block order.
    for (std::vector<int>& ids_of_tile : tile_segments) {
      std::stable_sort(ids_of_tile.begin(), ids_of_tile.end(), [&network](int a, int b) {
        return network.segment_block[a] < network.segment_block[b];
      });
      for (size_t i = 0; i < ids_of_tile.size(); ++i) {
        where_index[ids_of_tile[i]] = static_cast<int>(i);
      }
    }
  }
  // The block (routile slot) of a segment.
  const auto block_of = [&](int segment_id) {
    if (hierarchy) return std::min<int>(network.segment_block[segment_id], slots - 1);
    const int index = where_index[segment_id];
    const int64_t local = static_cast<int64_t>(tile_segments[where_tile[segment_id]].size());
    int slot = 0;
    while (slot + 1 < slots && local * (slot + 1) / slots <= index) ++slot;
    return slot;
  };
  // Which ways the search may take an arc: forward from its source, backward from its target.
  // Without a hierarchy both; with one towards the higher rank, and both inside the core.
  const auto open_ways = [&network, hierarchy](const Arc& arc) {
    if (!hierarchy) return std::make_pair(true, true);
    const int32_t from = network.segment_rank[arc.from_segment];
    const int32_t to = network.segment_rank[arc.to_segment];
    const bool core = from >= network.core_rank && to >= network.core_rank;
    return std::make_pair(core || to > from, core || from > to);
  };
  // Where an arc is stored. Within a tile it is stored once, at the end in the earlier block
  // (at its source when both share a block): the owner's iteration yields it as its own arc,
  // the other end's as a reverse arc through the tile's reverse index, which holds arcs of
  // owners in blocks up to the target's. Between tiles the reverse index cannot serve (it
  // holds local targets only), so the arc is stored at both ends; a shortcut only at the ends
  // the search may take it from.
  const auto place_arc = [&](const Arc& arc) {
    ArcPlacement placement;
    const auto [forward, backward] = open_ways(arc);
    if (where_tile[arc.from_segment] != where_tile[arc.to_segment]) {
      const bool plain = arc.shortcut < 0;
      placement.outgoing = plain || forward;
      placement.outgoing_forward = forward;
      placement.incoming = plain || backward;
      placement.incoming_forward = backward;
    } else if (block_of(arc.from_segment) <= block_of(arc.to_segment)) {
      placement.outgoing = true;
      placement.outgoing_forward = forward;
      placement.outgoing_reverse = backward;
    } else {
      placement.incoming = true;
      placement.incoming_forward = backward;
      placement.incoming_reverse = forward;
    }
    return placement;
  };
  // Per shortcut: the block it names in place of its middle segment, or -1.
  const std::vector<int> shortcut_blocks =
      options.block_shortcuts && hierarchy ? BlockShortcutValues(network, level, slots)
                                           : std::vector<int>();
  // The road whose geometry (shared segment) a road's segments use.
  const auto geometry_road = [&network](int road) {
    const int twin = network.roads[road].twin_of;
    return twin >= 0 ? twin : road;
  };

  // One tile's cell; reads only what is shared above.
  const auto build_cell = [&](int t) {
    const std::pair<int32_t, int32_t>& tile = tile_keys[t];
    TiledCell cell;
    cell.segment_ids = tile_segments[t];
    cell.key.mutable_cell_id()->set_x(tile.first);
    cell.key.mutable_cell_id()->set_y(tile.second);
    cell.key.set_level(level);
    cell.key.set_dataset_version(dataset_version);
    cell.key.set_field_4(slots);
    corvid::RoutileCellHeader* header = cell.cell.mutable_cell_header();
    header->mutable_cell_id()->set_x(tile.first);
    header->mutable_cell_id()->set_y(tile.second);
    header->set_level(level);
    const int local = static_cast<int>(cell.segment_ids.size());
    header->set_field_3(local);
    if (options.zlib_slots > 0) header->set_field_6(std::min(options.zlib_slots, slots));

    // Tile-wide tables: shared segments (one per geometry road, in first-use order), notes and
    // note sets (one of each per road name), external references.
    std::map<int, int> shared_of_road;
    std::map<std::string, int> note_set_of_name;
    // Per road with notes of its own: its name set and its set of other notes (-1 for none).
    std::map<int, std::pair<int, int>> own_note_sets;
    int notes = 0;
    int note_sets = 0;
    int external_refs = 0;
    std::map<std::pair<std::pair<int32_t, int32_t>, int>, int> external_index;
    // The first tile-wide index of each slot (and the end).
    std::vector<int> slot_begin(slots + 1, local);
    for (int slot = 0; slot <= slots; ++slot) {
      if (!hierarchy) {
        slot_begin[slot] = static_cast<int>(static_cast<int64_t>(local) * slot / slots);
        continue;
      }
      for (int i = 0; i < local; ++i) {
        if (block_of(cell.segment_ids[i]) >= slot) {
          slot_begin[slot] = i;
          break;
        }
      }
    }
    for (int slot = 0; slot < slots; ++slot) {
      const int begin = slot_begin[slot];
      const int end = slot_begin[slot + 1];
      corvid::Routile* routile = cell.cell.add_routile();
      routile->mutable_header()->set_routile_index(slot);
      if (slot == 0) {
        for (size_t k = 0; k < network.countries.size(); ++k) {
          corvid::RoutileCountry* country = routile->add_country();
          country->set_country_code(network.countries[k]);
          if (network.left_hand_traffic.count(static_cast<int>(k)) != 0) country->set_field_3(false);
        }
      }
      std::vector<int> roads;
      for (int g = begin; g < end; ++g) {
        const int road = geometry_road(by_id[cell.segment_ids[g]]->road);
        if (shared_of_road.count(road) == 0) {
          const int index = static_cast<int>(shared_of_road.size());
          shared_of_road[road] = index;
          roads.push_back(road);
          routile->add_shared_segment()->set_country_index(network.roads[road].country);
        }
      }
      // One polyline over the slot's shared segments (their end points and shape points),
      // zig-zag deltas in 1e-5 degree.
      if (!roads.empty()) {
        corvid::RoutileMultiPolyline* polyline = routile->add_multi_polyline();
        std::string points;
        int32_t last_lat = 0, last_lng = 0;
        for (size_t k = 0; k < roads.size(); ++k) {
          const Road& road = network.roads[roads[k]];
          std::vector<Intersection> line = {network.intersections[road.from]};
          line.insert(line.end(), road.shape.begin(), road.shape.end());
          line.push_back(network.intersections[road.to]);
          for (const Intersection& p : line) {
            PrefixVarint::Append32(&points, ZigZag(p.lat5 - last_lat));
            PrefixVarint::Append32(&points, ZigZag(p.lng5 - last_lng));
            last_lat = p.lat5;
            last_lng = p.lng5;
          }
          if (k + 1 < roads.size()) polyline->add_vertex_value(static_cast<int32_t>(line.size()));
        }
        polyline->set_encoded_polyline(points);
      }

      // The tile-wide index of a target segment, through an external reference when it lies
      // in another tile.
      auto target_of = [&](int segment_id) {
        const int target_index = where_index[segment_id];
        if (where_tile[segment_id] == t) return target_index;
        const std::pair<int32_t, int32_t>& target_tile = tile_keys[where_tile[segment_id]];
        auto found = external_index.find({target_tile, target_index});
        if (found == external_index.end()) {
          corvid::RoutileExternalRef* ref = routile->add_external_ref();
          ref->mutable_cell_id()->set_x(target_tile.first);
          ref->mutable_cell_id()->set_y(target_tile.second);
          ref->set_index(target_index);
          found = external_index.insert({{target_tile, target_index}, external_refs++}).first;
        }
        return local + found->second;
      };
      // One record of `arc` whose other end is `other`, open to travel from its owner with
      // `forward` (forward access) and from its other end through the reverse index with
      // `reverse` (reverse access). A closed restricted turn is open neither way.
      auto write_arc = [&](const Arc& arc, int other, bool forward, bool reverse,
                           corvid::RoutileArc* packed) {
        packed->set_target_index(target_of(other));
        packed->set_cost(arc.cost);
        if (arc.closed) {
          packed->set_class_range(0);
          corvid::RoutileCostModifier* closing = packed->add_cost_modifier();
          closing->set_kind(15);
          closing->set_value(0);
        } else {
          if (!forward) packed->set_class_range(0);
          if (reverse) packed->set_second_class_range(1);
        }
        if (arc.shortcut >= 0) {
          const Shortcut& shortcut = network.shortcuts[arc.shortcut];
          if (!shortcut_blocks.empty() && shortcut_blocks[arc.shortcut] >= 0) {
            packed->set_flag_code(shortcut_blocks[arc.shortcut] + 1);
          } else if (shortcut.middle_segment >= 0) {
            packed->set_flag_index(target_of(shortcut.middle_segment));
          } else if (shortcut.middle) {
            packed->set_flag_index(target_of(shortcut.chain[shortcut.chain.size() / 2]));
          } else {
            packed->set_flag_code((shortcut.block >= 0 ? shortcut.block : slots - 1) + 1);
          }
        }
      };
      for (int g = begin; g < end; ++g) {
        const int id = cell.segment_ids[g];
        const Segment& s = *by_id[id];
        const Road& road = network.roads[s.road];
        corvid::RoutileSegment* segment = routile->add_segment();
        segment->set_shared_segment_index(shared_of_road[geometry_road(s.road)]);
        segment->set_reversed(s.reversed);
        if (road.twin_of >= 0) segment->set_field_2(0);
        std::vector<const corvid::RoutileNote*> extra_names, others;
        for (const corvid::RoutileNote& note : road.notes) {
          (note.kind() == corvid::ROUTILE_NOTE_KIND_1 ? extra_names : others).push_back(&note);
        }
        if (!extra_names.empty() || !others.empty()) {
          // The road's own note sets, made once for its first segment in this tile.
          auto [owned, fresh] = own_note_sets.try_emplace(s.road, std::make_pair(-1, -1));
          if (fresh) {
            auto add_set = [&](const std::vector<const corvid::RoutileNote*>& notes_of_set,
                               bool with_name) {
              corvid::RoutileNoteSet* set = routile->add_note_set();
              if (with_name) {
                corvid::RoutileNote* note = routile->add_note();
                note->set_kind(corvid::ROUTILE_NOTE_KIND_1);
                note->mutable_name()->set_text(road.name);
                set->add_note_index(notes++);
              }
              for (const corvid::RoutileNote* from : notes_of_set) {
                *routile->add_note() = *from;
                set->add_note_index(notes++);
              }
              return note_sets++;
            };
            if (!extra_names.empty()) owned->second.first = add_set(extra_names, !road.name.empty());
            if (!others.empty()) owned->second.second = add_set(others, false);
          }
          if (owned->second.second >= 0) segment->set_note_set_other(owned->second.second);
          if (owned->second.first >= 0) segment->set_note_set_kind_1(owned->second.first);
        }
        if (!road.name.empty() && !segment->has_note_set_kind_1()) {
          auto named = note_set_of_name.find(road.name);
          if (named == note_set_of_name.end()) {
            corvid::RoutileNote* note = routile->add_note();
            note->set_kind(corvid::ROUTILE_NOTE_KIND_1);
            note->mutable_name()->set_text(road.name);
            routile->add_note_set()->add_note_index(notes++);
            named = note_set_of_name.insert({road.name, note_sets++}).first;
          }
          segment->set_note_set_kind_1(named->second);
        }
        // The segment's maneuver notes: one kind-22 note set of its own.
        corvid::RoutileNoteSet* maneuver_set = nullptr;
        for (const ManeuverNote& maneuver : network.maneuvers) {
          if (maneuver.segment != id) continue;
          if (maneuver_set == nullptr) {
            maneuver_set = routile->add_note_set();
            segment->set_note_set_kind_22(note_sets++);
          }
          corvid::RoutileNote* note = routile->add_note();
          note->set_kind(corvid::ROUTILE_NOTE_KIND_22);
          note->add_field_1(g);
          for (int next : maneuver.path) note->add_field_1(target_of(next));
          for (const corvid::ManeuverAttributes& attributes : maneuver.attributes) {
            *note->add_maneuver_attributes() = attributes;
          }
          maneuver_set->add_note_index(notes++);
        }
        corvid::RoutileNode* node = routile->add_node();
        // A stored cost of 0 means "cannot be travelled": a road of cost 0 is stored as 1 with
        // a mode-0 delta of -1, so that it is travelled at cost 0 as the edge list has it.
        if (s.cost == 0) {
          node->set_segment_cost(1);
          node->set_mode_0_cost_delta(-1);
        } else {
          node->set_segment_cost(s.cost);
        }
        // Outgoing records: arcs into this tile's same or later blocks, and into other tiles.
        // Incoming records: arcs from this tile's later blocks, and from other tiles.
        for (size_t k = from_begin[id]; k < from_begin[id + 1]; ++k) {
          const Arc& arc = arcs[k];
          const ArcPlacement placement = place_arc(arc);
          if (placement.outgoing) {
            write_arc(arc, arc.to_segment, placement.outgoing_forward, placement.outgoing_reverse,
                      node->add_outgoing_arc());
          }
        }
        for (size_t k = to_begin[id]; k < to_begin[id + 1]; ++k) {
          const Arc& arc = arcs[to_order[k]];
          const ArcPlacement placement = place_arc(arc);
          if (placement.incoming) {
            write_arc(arc, arc.from_segment, placement.incoming_forward, placement.incoming_reverse,
                      node->add_incoming_arc());
          }
        }
      }
      if (slot == slots - 1 && options.spatial_index) {
        std::vector<std::vector<Intersection>> polylines;
        for (int id : cell.segment_ids) polylines.push_back(SegmentPolyline(network, *by_id[id]));
        routile->set_raw_data(EncodeSpatialIndex(polylines));
      }
    }
    return cell;
  };
  // The tiles in turn, on the threads asked for.
  const size_t count = tile_keys.size();
  std::atomic<size_t> next{0};
  const auto work = [&] {
    for (size_t t = next++; t < count; t = next++) consume(t, build_cell(static_cast<int>(t)));
  };
  std::vector<std::thread> workers;
  for (int k = 1; k < threads && static_cast<size_t>(k) < count; ++k) workers.emplace_back(work);
  work();
  for (std::thread& worker : workers) worker.join();
}

std::vector<TiledCell> TileNetwork(const RoadNetwork& network, int level, int32_t dataset_version,
                                   const TileOptions& options) {
  std::vector<TiledCell> out;
  ForEachTiledCell(network, level, dataset_version, options, 1,
                   [&out](size_t, TiledCell&& cell) { out.push_back(std::move(cell)); });
  return out;
}

corvid::RoutileDatasetMetadata DatasetMetadata(int level, int32_t dataset_version,
                                               const TileOptions& options) {
  corvid::RoutileDatasetMetadata metadata;
  metadata.set_dataset_version(dataset_version);
  metadata.mutable_tiling()->set_tile_level(level);
  metadata.mutable_tiling()->set_level_limit(std::max(1, options.slot_count));
  if (options.block_threshold >= 0) metadata.mutable_tiling()->set_field_6(options.block_threshold);
  if (options.cost_scale > 0) metadata.add_cost_model_metadata()->set_field_1(options.cost_scale);
  return metadata;
}

corvid::RoutileDatasetMetadata DatasetMetadata(int level, int32_t dataset_version,
                                               int slot_count) {
  TileOptions options;
  options.slot_count = slot_count;
  return DatasetMetadata(level, dataset_version, options);
}

RoadNetwork ParseAsciiMap(const std::vector<std::string>& rows, int32_t spacing5,
                          std::map<char, int>* names, int32_t lat5, int32_t lng5) {
  RoadNetwork network;
  std::map<std::pair<int, int>, int> at;
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t c = 0; c < rows[r].size(); ++c) {
      if (!std::isalpha(static_cast<unsigned char>(rows[r][c]))) continue;
      at[{static_cast<int>(r), static_cast<int>(c)}] = static_cast<int>(network.intersections.size());
      if (names != nullptr) (*names)[rows[r][c]] = static_cast<int>(network.intersections.size());
      network.intersections.push_back({lat5 - static_cast<int32_t>(r) * spacing5,
                                       lng5 + static_cast<int32_t>(c) * spacing5});
    }
  }
  auto char_at = [&rows](int r, int c) {
    return r >= 0 && r < static_cast<int>(rows.size()) && c >= 0 &&
                   c < static_cast<int>(rows[r].size())
               ? rows[r][c]
               : ' ';
  };
  for (const auto& [position, from] : at) {
    for (int down = 0; down < 2; ++down) {
      const int dr = down, dc = 1 - down;
      const char line = down ? '|' : '-';
      const char forward = down ? 'v' : '>';
      const char backward = down ? '^' : '<';
      int r = position.first + dr, c = position.second + dc;
      std::string digits;
      bool one_way = false, reversed = false;
      int length = 1;
      for (;; r += dr, c += dc, ++length) {
        const char ch = char_at(r, c);
        if (ch == line) continue;
        if (std::isdigit(static_cast<unsigned char>(ch))) {
          digits += ch;
        } else if (ch == forward) {
          one_way = true;
        } else if (ch == backward) {
          one_way = reversed = true;
        } else {
          break;
        }
      }
      auto end = at.find({r, c});
      if (length == 1 || end == at.end()) continue;
      Road road;
      road.from = reversed ? end->second : from;
      road.to = reversed ? from : end->second;
      road.cost = digits.empty() ? 10 * length : std::atoi(digits.c_str());
      road.one_way = one_way;
      network.roads.push_back(road);
    }
  }
  return network;
}

RoadNetwork MakeRandomGeometric(int count, int degree, int32_t extent5, uint32_t seed,
                                int32_t lat5, int32_t lng5) {
  RoadNetwork network;
  std::mt19937 random(seed);
  for (int i = 0; i < count; ++i) {
    network.intersections.push_back({lat5 + static_cast<int32_t>(random() % extent5),
                                     lng5 + static_cast<int32_t>(random() % extent5)});
  }
  auto distance = [&network](int a, int b) {
    const double dlat = network.intersections[a].lat5 - network.intersections[b].lat5;
    const double dlng = network.intersections[a].lng5 - network.intersections[b].lng5;
    return std::sqrt(dlat * dlat + dlng * dlng);
  };
  // A bucket grid of side x side cells, about two intersections each, listed by cell in index
  // order (counting sort).
  const int side = std::max(1, static_cast<int>(std::sqrt(count / 2.0)));
  const int32_t cell_size = (extent5 + side - 1) / side;
  auto cell_of = [&](int32_t offset) { return std::min(side - 1, offset / cell_size); };
  std::vector<int> cell_row(count), cell_column(count);
  std::vector<int> cell_start(static_cast<size_t>(side) * side + 1, 0);
  for (int i = 0; i < count; ++i) {
    cell_row[i] = cell_of(network.intersections[i].lat5 - lat5);
    cell_column[i] = cell_of(network.intersections[i].lng5 - lng5);
    ++cell_start[static_cast<size_t>(cell_row[i]) * side + cell_column[i] + 1];
  }
  for (size_t c = 1; c < cell_start.size(); ++c) cell_start[c] += cell_start[c - 1];
  std::vector<int> in_cell(count);
  {
    std::vector<int> next(cell_start.begin(), cell_start.end() - 1);
    for (int i = 0; i < count; ++i) {
      in_cell[next[static_cast<size_t>(cell_row[i]) * side + cell_column[i]]++] = i;
    }
  }
  const int wanted = std::min(degree, count - 1);
  std::set<std::pair<int, int>> joined;
  std::vector<std::pair<double, int>> others;
  for (int a = 0; a < count; ++a) {
    // Rings of cells around a's cell, until the `wanted` nearest (by distance, then index) are
    // certain: after ring r every intersection not yet seen lies more than r cells away in
    // latitude or longitude, so at least r * cell_size + 1 away.
    others.clear();
    const int row = cell_row[a], column = cell_column[a];
    for (int r = 0;; ++r) {
      for (int y = row - r; y <= row + r; ++y) {
        if (y < 0 || y >= side) continue;
        const bool edge_row = y == row - r || y == row + r;
        for (int x = column - r; x <= column + r; x += edge_row ? 1 : 2 * r) {
          if (x >= 0 && x < side) {
            const size_t c = static_cast<size_t>(y) * side + x;
            for (int i = cell_start[c]; i < cell_start[c + 1]; ++i) {
              if (in_cell[i] != a) others.push_back({distance(a, in_cell[i]), in_cell[i]});
            }
          }
          if (r == 0) break;
        }
      }
      if (static_cast<int>(others.size()) < wanted && r < side) continue;
      if (r >= side) break;
      if (wanted == 0) break;
      std::nth_element(others.begin(), others.begin() + (wanted - 1), others.end());
      if (others[wanted - 1].first < static_cast<double>(r) * cell_size + 1) break;
    }
    std::partial_sort(others.begin(), others.begin() + wanted, others.end());
    for (int k = 0; k < wanted; ++k) {
      const int b = others[k].second;
      if (!joined.insert({std::min(a, b), std::max(a, b)}).second) continue;
      Road road;
      road.from = a;
      road.to = b;
      road.cost = static_cast<int32_t>(1 + others[k].first / 10);
      road.one_way = random() % 9 == 0;
      network.roads.push_back(road);
    }
  }
  return network;
}

std::vector<GeneratedResource> MakeResources(const RoadNetwork& network, int level,
                                             int32_t dataset_version, int cells_per_group,
                                             const ResourceFileSpec& spec, bool columnar,
                                             const TileOptions& options) {
  const std::vector<TiledCell> cells = TileNetwork(network, level, dataset_version, options);
  std::vector<GeneratedResource> out;
  for (size_t begin = 0; begin < cells.size(); begin += cells_per_group) {
    GeneratedResource generated;
    lumo_zud_offline::routing::RoutingResourceIdentifier identifier;
    auto* group = identifier.mutable_routile_group();
    group->set_level(level);
    group->set_dataset_version(dataset_version);
    group->set_field_4(std::max(1, options.slot_count));
    generated.resource.add_format_version(kRoutileFormatVersion);
    for (size_t i = begin; i < cells.size() && i < begin + cells_per_group; ++i) {
      *group->add_cell_id() = cells[i].key.cell_id();
      *generated.resource.add_routiles_for_cell() = cells[i].cell;
    }
    generated.identifier = identifier.SerializeAsString();
    out.push_back(std::move(generated));
  }
  GeneratedResource metadata;
  lumo_zud_offline::routing::RoutingResourceIdentifier identifier;
  identifier.mutable_routing_metadata()->set_dataset_version(dataset_version);
  metadata.identifier = identifier.SerializeAsString();
  metadata.resource.add_format_version(kRoutileFormatVersion);
  *metadata.resource.mutable_metadata()->mutable_dataset_metadata() =
      DatasetMetadata(level, dataset_version, options);
  out.push_back(std::move(metadata));
  for (GeneratedResource& generated : out) {
    ResourceFileSpec file_spec = spec;
    file_spec.content = generated.resource.SerializeAsString();
    if (columnar) {
      ColumnarMessage tree;
      ColumnarTreeOf(file_spec.content, &tree);
      file_spec.content = EncodeColumnarPayload(tree);
      lumo_zud_offline::ResourceResponseHeader continuation;
      continuation.mutable_payload_encoding()->set_field_3(true);
      file_spec.continuation = continuation.SerializeAsString();
    }
    generated.file = BuildResourceFile(file_spec);
  }
  return out;
}

std::vector<GeneratedRegion> MakeRegions(const std::vector<GeneratedResource>& resources,
                                         int count) {
  std::vector<GeneratedRegion> regions(std::max(1, count));
  for (size_t r = 0; r < regions.size(); ++r) regions[r].region_id = StringPrintf("region-%zu", r);
  if (resources.empty()) return regions;
  for (size_t k = 0; k + 1 < resources.size(); ++k) {
    regions[k % regions.size()].identifiers.push_back(resources[k].identifier);
  }
  for (GeneratedRegion& region : regions) region.identifiers.push_back(resources.back().identifier);
  return regions;
}

Status AddRegionToStore(const GeneratedRegion& region,
                        const std::vector<GeneratedResource>& resources, RoutingDataStore* store) {
  const std::set<std::string> listed(region.identifiers.begin(), region.identifiers.end());
  for (const GeneratedResource& resource : resources) {
    if (listed.count(resource.identifier) == 0) continue;
    lumo_zud_offline::routing::RoutingResourceIdentifier identifier;
    if (!identifier.ParseFromString(resource.identifier) || !identifier.has_routile_group()) {
      continue;
    }
    const auto& group = identifier.routile_group();
    for (const corvid::RoutileCellIdProto& cell : group.cell_id()) {
      lumo_zud_offline::routing::RoutilePrimaryKeyProto key;
      *key.mutable_cell_id() = cell;
      key.set_level(group.level());
      key.set_dataset_version(group.dataset_version());
      key.set_field_4(group.field_4());
      ZUD_RETURN_IF_ERROR(store->index()->AddRegionToCellEntry(region.region_id, key));
    }
  }
  return Status();
}

namespace {

// One encoded payload of a reroute tile; false when a step fails.
bool EncodePayload(const std::string& message, const RerouteTileForm& form,
                   corvid::RoadGraphTileProto::EncodedPayload* payload) {
  std::string bytes = message;
  if (form.columnar) {
    ColumnarMessage tree;
    if (!ColumnarTreeOf(bytes, &tree)) return false;
    bytes = EncodeColumnarPayload(tree);
    payload->set_transcoded(true);
  }
  payload->set_compression(static_cast<corvid::PayloadCompression>(form.compression));
  if (form.compression != 1) {
    payload->set_uncompressed_size(static_cast<int64_t>(bytes.size()));
    bytes = form.compression == 2
                ? XzCompressBlock(bytes.data(), bytes.size())
                : DeflateToString(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (bytes.empty()) return false;
  }
  if (!form.key.empty()) {
    EncryptionParams params;
    params.key = form.key;
    params.nonce = form.nonce;
    params.kind = kEncryptionCtr;
    StatusOr<std::unique_ptr<ResourceEncryptor>> encryptor = CreateEncryptorWithKey(params);
    if (!encryptor.ok()) return false;
    StatusOr<int64_t> sealed = encryptor.value()->Transform(
        static_cast<int64_t>(bytes.size()), bytes.data(), static_cast<int64_t>(bytes.size()),
        bytes.data());
    if (!sealed.ok()) return false;
    payload->set_encryption(corvid::PAYLOAD_ENCRYPTION_AES_GCM);
    payload->set_encryption_parameters(form.nonce);
  }
  payload->set_data(bytes);
  return true;
}

}  // namespace

std::string MakeRerouteTile(const TiledCell& cell, const corvid::RoutileDatasetMetadata& metadata,
                            const RerouteTileForm& form) {
  corvid::RoadGraphTileProto tile;
  tile.set_tile_type(corvid::ROAD_GRAPH_TILE_ROUTILES);
  if (!EncodePayload(metadata.SerializeAsString(), form, tile.mutable_dataset_metadata()) ||
      !EncodePayload(cell.cell.SerializeAsString(), form, tile.mutable_payload())) {
    return std::string();
  }
  return tile.SerializeAsString();
}

corvid::Snaptile SnapTileOf(const TiledCell& cell) {
  corvid::Snaptile snap;
  const corvid::RoutileCellHeader& header = cell.cell.cell_header();
  snap.mutable_header()->mutable_id()->set_x(header.cell_id().x());
  snap.mutable_header()->mutable_id()->set_y(header.cell_id().y());
  snap.mutable_header()->set_tile_level(header.level());
  snap.mutable_header()->set_cell_field_3(header.field_3());
  for (const corvid::Routile& routile : cell.cell.routile()) {
    for (int i = 0; i < routile.segment_size(); ++i) {
      const corvid::RoutileSegment& from = routile.segment(i);
      corvid::SnaptileSegment* segment = snap.add_segment();
      segment->set_shared_segment_index(from.shared_segment_index());
      segment->set_reversed(from.reversed());
      if (from.note_set_kind_1() >= 0) segment->set_name_set_index(from.note_set_kind_1());
      if (i < routile.node_size()) {
        for (const corvid::RoutileArc& arc : routile.node(i).outgoing_arc()) {
          segment->add_arc()->set_target_index(arc.target_index());
        }
      }
    }
    for (const corvid::RoutileSharedSegment& from : routile.shared_segment()) {
      snap.add_shared_segment()->set_country_index(from.country_index());
    }
    for (const corvid::RoutileExternalRef& from : routile.external_ref()) {
      corvid::SnaptileExternalRef* ref = snap.add_external_ref();
      ref->mutable_id()->set_x(from.cell_id().x());
      ref->mutable_id()->set_y(from.cell_id().y());
      ref->set_index(from.index());
    }
    for (const corvid::RoutileNoteSet& from : routile.note_set()) {
      corvid::SnaptileNameSet* names = snap.add_name_set();
      for (int note : from.note_index()) {
        // Note indexes are tile-wide; find the note among the slots.
        int base = 0;
        for (const corvid::Routile& owner : cell.cell.routile()) {
          if (note < base + owner.note_size()) {
            corvid::SnaptileName* name = names->add_name();
            name->set_text(owner.note(note - base).name().text());
            name->add_language(owner.note(note - base).name().language());
            break;
          }
          base += owner.note_size();
        }
      }
    }
    for (const corvid::RoutileMultiPolyline& from : routile.multi_polyline()) {
      corvid::SnaptileMultiPolyline* polyline = snap.add_multi_polyline();
      polyline->set_encoded_polyline(from.encoded_polyline());
      for (int32_t v : from.vertex_value()) polyline->add_vertex_value(v);
    }
    for (const corvid::RoutileCountry& from : routile.country()) {
      snap.add_country()->set_country_code(from.country_code());
    }
  }
  return snap;
}

std::string MakeSnapRerouteTile(const TiledCell& cell, int32_t dataset_version,
                                const RerouteTileForm& form) {
  corvid::SnaptileDatasetMetadata metadata;
  metadata.set_dataset_version(dataset_version);
  metadata.mutable_tiling()->set_tile_level(cell.cell.cell_header().level());
  corvid::RoadGraphTileProto tile;
  tile.set_tile_type(corvid::ROAD_GRAPH_TILE_SNAPTILE);
  if (!EncodePayload(metadata.SerializeAsString(), form, tile.mutable_dataset_metadata()) ||
      !EncodePayload(SnapTileOf(cell).SerializeAsString(), form, tile.mutable_payload())) {
    return std::string();
  }
  return tile.SerializeAsString();
}

Status WriteStore(const RoadNetwork& network, int level, int32_t dataset_version,
                  RoutingDataStore* store, const TileOptions& options) {
  ZUD_RETURN_IF_ERROR(store->BeginTransaction());
  // Cell by cell, so that only one is held at a time.
  Status built;
  ForEachTiledCell(network, level, dataset_version, options, 1, [&](size_t, TiledCell&& cell) {
    if (built.ok()) built = store->BuildTile(cell.key, cell.cell, 0);
  });
  if (!built.ok()) return built;
  ZUD_RETURN_IF_ERROR(store->index()->PutDataset(DatasetMetadata(level, dataset_version, options)));
  return store->CommitTransaction();
}

}  // namespace roadnet
}  // namespace zud
