#include "offline/routing/search/path_expander.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "offline/routing/search/route_search.h"
#include "offline/routing/search/search_test_store_internal.h"
#include "offline/routing/search/shortcut_search.h"
#include "offline/routing/testing/road_hierarchy.h"
#include "offline/routing/testing/road_network.h"
#include "offline/routing/tile/packed_arc.h"

namespace zud {
namespace {

using search_testing::kLevel;
using search_testing::kVersion;
using search_testing::Point;
using search_testing::SearchStore;

constexpr int kSlots = 3;

std::vector<RoadSegmentId> Ids(const SearchStore& s, const std::vector<int>& segments) {
  std::vector<RoadSegmentId> out;
  for (int id : segments) out.push_back(s.ids.at(id));
  return out;
}

std::vector<int> NetworkIds(const SearchStore& s, const std::vector<RoadSegmentId>& path) {
  std::vector<int> out;
  for (RoadSegmentId id : path) out.push_back(s.network_ids.at(id));
  return out;
}

std::vector<int> ParseRoute(const std::string& route) {
  std::vector<int> out;
  std::istringstream words(route);
  std::string word;
  while (words >> word) out.push_back(std::stoi(word.substr(1)));
  return out;
}

// Chains of a network for its shortcuts: random walks without U-turns inside one tile (for
// middle shortcuts, nested ones included) and unique cheapest routes inside one tile (for
// block shortcuts, confined to the lowest block that holds them).
struct ChainPicker {
  const SearchStore& plain;
  std::map<int, std::vector<int>> successors;
  std::mt19937 random;

  ChainPicker(const SearchStore& s, uint32_t seed) : plain(s), random(seed) {
    for (const roadnet::Arc& arc : roadnet::Arcs(s.network)) {
      if (s.segments.at(arc.from_segment).road == s.segments.at(arc.to_segment).road) continue;
      successors[arc.from_segment].push_back(arc.to_segment);
    }
  }
  TileKey TileOfSegment(int id) const { return SegmentTileKey(plain.ids.at(id)); }
  std::vector<int> Walk(int length) {
    std::vector<int> ids;
    for (const auto& [id, unused] : plain.segments) ids.push_back(id);
    for (int attempt = 0; attempt < 1000; ++attempt) {
      std::vector<int> chain = {ids[random() % ids.size()]};
      while (static_cast<int>(chain.size()) < length) {
        const auto& next = successors[chain.back()];
        if (next.empty()) break;
        const int n = next[random() % next.size()];
        if (TileOfSegment(n) != TileOfSegment(chain[0]) ||
            std::count(chain.begin(), chain.end(), n)) {
          break;
        }
        chain.push_back(n);
      }
      if (static_cast<int>(chain.size()) == length) return chain;
    }
    return {};
  }
  uint32_t BlockOf(int id) {
    uint32_t index;
    RoadGraphTile* tile = LookupSegment(plain.graph.get(), plain.ids.at(id), &index);
    return tile->array(kArraySegments).Locate(index).first;
  }
  // A unique cheapest route of at least three segments from a walk's start (left at its end)
  // to its end (entered at its start), inside the tile that holds the first one's end point.
  std::vector<int> CheapestInTile() {
    for (int attempt = 0; attempt < 40; ++attempt) {
      const std::vector<int> walk = Walk(4);
      if (walk.empty()) continue;
      const roadnet::Segment& first = plain.segments.at(walk.front());
      const auto [x, y] = roadnet::TileOf(plain.network.intersections[first.to], kLevel);
      const TileKey tile = TileOfSegment(walk.front());
      if (static_cast<uint32_t>(x) != TileKeyX(tile) || static_cast<uint32_t>(y) != TileKeyY(tile)) {
        continue;
      }
      const auto [cost, route] =
          const_cast<SearchStore&>(plain).Oracle(Point(walk.front(), 1.0), Point(walk.back(), 0.0));
      const std::vector<int> chain = ParseRoute(route);
      if (cost == "none" || chain.size() < 3) continue;
      bool inside = true;
      for (int id : chain) inside &= TileOfSegment(id) == tile;
      if (inside) return chain;
    }
    return {};
  }
};

// A grid over several tiles with middle shortcuts (single and nested) and block shortcuts.
struct ShortcutFixture {
  std::unique_ptr<SearchStore> plain;
  std::unique_ptr<SearchStore> with;
  std::vector<roadnet::Shortcut> shortcuts;

  explicit ShortcutFixture(uint32_t seed) {
    roadnet::TileOptions options;
    options.slot_count = kSlots;
    roadnet::RoadNetwork network = roadnet::MakeGrid(8, 2500, seed);
    plain = std::make_unique<SearchStore>(network, options);
    ChainPicker picker(*plain, seed);
    std::set<std::pair<int, int>> ends;
    auto add = [&](const roadnet::Shortcut& shortcut) {
      if (shortcut.chain.size() < 2 ||
          !ends.insert({shortcut.chain.front(), shortcut.chain.back()}).second) {
        return false;
      }
      shortcuts.push_back(shortcut);
      return true;
    };
    for (int k = 0; k < 6; ++k) add({picker.Walk(3)});
    for (int k = 0; k < 3; ++k) {
      // [a b c d e] over its middle c, with [a b c] and [c d e] beneath it.
      const std::vector<int> chain = picker.Walk(5);
      if (chain.empty()) continue;
      const roadnet::Shortcut low{{chain[0], chain[1], chain[2]}};
      const roadnet::Shortcut high{{chain[2], chain[3], chain[4]}};
      if (ends.count({chain[0], chain[2]}) || ends.count({chain[2], chain[4]}) ||
          ends.count({chain[0], chain[4]})) {
        continue;
      }
      add(low);
      add(high);
      add({chain});
    }
    {
      // [a b c d] over its middle c: a nested shortcut on one side only.
      const std::vector<int> chain = picker.Walk(4);
      if (!chain.empty() && !ends.count({chain[0], chain[2]}) && !ends.count({chain[0], chain[3]})) {
        add({{chain[0], chain[1], chain[2]}});
        add({chain});
      }
    }
    for (int k = 0; k < 4; ++k) {
      const std::vector<int> chain = picker.CheapestInTile();
      if (chain.empty()) continue;
      uint32_t block = 0;
      for (int id : chain) block = std::max(block, picker.BlockOf(id));
      add({chain, false, static_cast<int>(block)});
    }
    network.shortcuts = shortcuts;
    with = std::make_unique<SearchStore>(network, options);
  }
};

TEST(PathExpanderTest, ShortcutsUnfoldToTheirChains) {
  ShortcutFixture f(21);
  int middle = 0, block = 0, nested = 0;
  for (const roadnet::Shortcut& shortcut : f.shortcuts) {
    ASSERT_GE(roadnet::ShortcutCost(f.with->network, shortcut), 0);
    std::string trace = shortcut.middle ? "middle" : "block " + std::to_string(shortcut.block);
    for (int id : shortcut.chain) trace += " s" + std::to_string(id);
    SCOPED_TRACE(trace);
    std::vector<RoadSegmentId> out;
    EXPECT_TRUE(PathExpander::ExpandAll(
        f.with->graph.get(), Ids(*f.with, {shortcut.chain.front(), shortcut.chain.back()}), &out));
    EXPECT_EQ(NetworkIds(*f.with, out), shortcut.chain);
    (shortcut.middle ? middle : block) += 1;
    nested += shortcut.middle && shortcut.chain.size() > 3;
  }
  EXPECT_GE(middle, 6);
  EXPECT_GE(nested, 2);
  EXPECT_GE(block, 2);
}

// The route search over shortcut arcs finds the cost of the search over plain arcs, and the
// expanded path is a plain path, equal to the oracle's route where that is unique.
TEST(PathExpanderTest, SearchOverShortcutsExpandsToPlainRoutes) {
  ShortcutFixture f(22);
  std::set<std::pair<int, int>> plain_arcs;
  for (const roadnet::Arc& arc : roadnet::Arcs(f.with->network)) {
    plain_arcs.insert({arc.from_segment, arc.to_segment});
  }
  std::vector<std::pair<int, int>> queries;
  for (const roadnet::Shortcut& shortcut : f.shortcuts) {
    queries.push_back({shortcut.chain.front(), shortcut.chain.back()});
  }
  std::mt19937 random(5);
  std::vector<int> ids;
  for (const auto& [id, unused] : f.with->segments) ids.push_back(id);
  for (int k = 0; k < 8; ++k) queries.push_back({ids[random() % ids.size()], ids[random() % ids.size()]});
  RouteSearch over_shortcuts, over_plain;
  over_shortcuts.SetGraph(f.with->graph.get());
  over_plain.SetGraph(f.plain->graph.get());
  int used = 0;
  for (const auto& [src, dst] : queries) {
    SCOPED_TRACE(Point(src, 0.5) + " -> " + Point(dst, 0.5));
    over_shortcuts.Reset();
    over_shortcuts.AddSource(0, {f.with->ids.at(src)}, 0, 0, 0.5);
    over_shortcuts.AddSource(1, {f.with->ids.at(dst)}, 0, 1, 0.5);
    over_plain.Reset();
    over_plain.AddSource(0, {f.plain->ids.at(src)}, 0, 0, 0.5);
    over_plain.AddSource(1, {f.plain->ids.at(dst)}, 0, 1, 0.5);
    SearchLegResult a, b;
    const bool found = over_shortcuts.Run(&a);
    ASSERT_EQ(found, over_plain.Run(&b));
    if (!found) continue;
    EXPECT_EQ(a.total, b.total);
    std::vector<RoadSegmentId> out;
    ASSERT_TRUE(PathExpander::ExpandAll(f.with->graph.get(), a.path, &out));
    const std::vector<int> expanded = NetworkIds(*f.with, out);
    used += expanded.size() > a.path.size();
    for (size_t k = 0; k + 1 < expanded.size(); ++k) {
      EXPECT_TRUE(plain_arcs.count({expanded[k], expanded[k + 1]})) << expanded[k] << " " << expanded[k + 1];
    }
    const auto [cost, route] = f.with->Oracle(Point(src, 0.5), Point(dst, 0.5));
    EXPECT_EQ(std::to_string(a.total), cost);
    if (!route.empty()) {
      EXPECT_EQ(expanded, ParseRoute(route));
    }
  }
  EXPECT_GT(used, 0);
}

TEST(PathExpanderTest, EdgeCases) {
  SearchStore s(roadnet::MakeGrid(4, 2500, 3));
  const roadnet::Arc arc = roadnet::Arcs(s.network).front();
  const RoadSegmentId a = s.ids.at(arc.from_segment);
  const RoadSegmentId b = s.ids.at(arc.to_segment);
  // A segment not joined to `a` by any arc.
  std::set<int> joined;
  for (const roadnet::Arc& other : roadnet::Arcs(s.network)) {
    if (other.from_segment == arc.from_segment) joined.insert(other.to_segment);
  }
  int unjoined = -1;
  for (const auto& [id, unused] : s.segments) {
    if (!joined.count(id) && id != arc.from_segment) unjoined = id;
  }
  ASSERT_NE(unjoined, -1);
  const RoadSegmentId absent = MakeRoadSegmentId(SegmentTileKey(a), 100000);
  const struct {
    const char* name;
    std::vector<RoadSegmentId> route;
    bool ok;
    std::vector<RoadSegmentId> out;
  } cases[] = {
      {"empty route", {}, true, {}},
      {"one segment", {a}, true, {a}},
      {"plain join", {a, b}, true, {a, b}},
      {"absent first segment", {absent}, false, {}},
      {"absent later segment", {a, absent}, false, {a}},
      {"no join", {a, s.ids.at(unjoined)}, false, {a}},
  };
  for (const auto& c : cases) {
    std::vector<RoadSegmentId> out;
    EXPECT_EQ(PathExpander::ExpandAll(s.graph.get(), c.route, &out), c.ok) << c.name;
    EXPECT_EQ(out, c.out) << c.name;
  }
  PathExpander failed(s.graph.get(), {a, absent});
  failed.Advance();
  EXPECT_TRUE(failed.failed());
  EXPECT_TRUE(failed.done());
}

// Shortcuts of a damaged tile that unfold into one another, on the line A-B-C-D-E whose road
// C-D has the segments M (C to D) and M2 (D to C), joined by U-turns at both ends:
// (a) e -> t over M, e -> M over M2 and e -> M2 over M: each join is again a shortcut, so one
//     Advance would push middles forever;
// (b) M -> T over M2 and M2 -> T over M: the stack stays at two entries while the outputs
//     alternate M2, M, M2, ... forever.
// Each fails within the bound: outputs no more than the route's length plus twice the
// segments of the tiles met (here at most every segment of the network), also where the tiles'
// headers count far more segments than they hold, or add a segment block of 0x55555555
// segments over [0, 2^32 - 1) (three bytes each, as many as such a range could hold) in a
// slice of a few hundred bytes. Where that block's slice record claims a range past its file
// (found out only when it is read), the fixed cap on a part's outputs ends the part instead.
// The run is counted, not stored, and stops at a cap of its own.
TEST(PathExpanderTest, CyclesOfMiddlesFailWithinTheBound) {
  std::map<char, int> at;
  const roadnet::RoadNetwork line = roadnet::ParseAsciiMap({"A-B-C-D-E"}, 500, &at);
  const std::vector<roadnet::Segment> segments = roadnet::Segments(line);
  auto segment = [&](char from, char to) {
    for (const roadnet::Segment& s : segments) {
      if (s.from == at.at(from) && s.to == at.at(to)) return s.id;
    }
    ADD_FAILURE() << from << to;
    return -1;
  };
  const int e = segment('A', 'B'), m = segment('C', 'D'), m2 = segment('D', 'C');
  const int t = segment('D', 'E'), far = segment('B', 'A');
  auto over = [](int from, int to, int middle) {
    return roadnet::Shortcut{{from, to}, true, -1, middle, 5};
  };
  enum HugeBlock { kNone, kInTheTilesSlice, kInASliceRunningPastItsFile };
  const struct {
    const char* name;
    std::vector<roadnet::Shortcut> shortcuts;
    std::vector<int> route;
    uint32_t header_count;  // 0: the count the tiles hold
    HugeBlock huge_block;
  } cases[] = {
      {"(a) joins over the same middles", {over(e, t, m), over(e, m, m2), over(e, m2, m)},
       {e, t}, 0, kNone},
      {"(b) middles that alternate", {over(m, far, m2), over(m2, far, m)}, {m, far}, 0, kNone},
      {"(b) under headers that count 2^31 segments", {over(m, far, m2), over(m2, far, m)}, {m, far},
       0x80000000u, kNone},
      {"(b) under a block of 0x55555555 segments past the tile's slice",
       {over(m, far, m2), over(m2, far, m)}, {m, far}, 0x80000000u, kInTheTilesSlice},
      {"(b) under a block of 0x55555555 segments in a slice running past its file",
       {over(m, far, m2), over(m2, far, m)}, {m, far}, 0x80000000u, kInASliceRunningPastItsFile},
  };
  constexpr size_t kRunCap = 4 * PathExpander::kMaxOutputs;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    roadnet::RoadNetwork network = line;
    network.shortcuts = c.shortcuts;
    auto edit_header = [&c](lumo_zud_offline::routing::RCellHeader* header) {
      if (c.huge_block == kNone) return;
      int32_t slice = 0;
      if (c.huge_block == kInASliceRunningPastItsFile) {
        // A plain slice of the tile's first file, 2^32 bytes from 2^32 on.
        lumo_zud_offline::routing::RCellSliceProto* record = header->add_slice();
        *record = header->slice(0);
        record->clear_compression();
        record->clear_uncompressed_size();
        record->set_start_offset(int64_t{1} << 32);
        record->set_end_offset(int64_t{1} << 33);
        slice = header->slice_size() - 1;
      }
      lumo_zud_offline::routing::MemoryRegionProto* region = header->mutable_region_3();
      ASSERT_EQ(region->block_record_count_size(), region->block_start_size());
      while (region->block_slice_size() < region->block_start_size()) region->add_block_slice(0);
      region->add_block_start(0);
      region->add_block_end(0xFFFFFFFFu);
      region->add_block_record_count(0x55555555);
      region->add_block_slice(slice);
    };
    SearchStore s(
        network, roadnet::TileOptions(),
        [&c](std::vector<roadnet::TiledCell>* cells) {
          for (roadnet::TiledCell& cell : *cells) {
            if (c.header_count != 0) cell.cell.mutable_cell_header()->set_field_3(c.header_count);
          }
        },
        edit_header);
    PathExpander expander(s.graph.get(), Ids(s, c.route));
    size_t outputs = 0;
    while (!expander.done() && !expander.failed() && outputs < kRunCap) {
      ++outputs;
      expander.Advance();
    }
    EXPECT_TRUE(expander.failed());
    EXPECT_TRUE(expander.done());
    EXPECT_LE(outputs, c.huge_block == kInASliceRunningPastItsFile
                           ? PathExpander::kMaxOutputs
                           : c.route.size() + 2 * s.segments.size());
  }
}

// A grid with its shortcut hierarchy, stored one block per level: tiles of many blocks.
std::unique_ptr<SearchStore> HierarchyStore() {
  roadnet::RoadNetwork network = roadnet::MakeGrid(12, 2500, 23);
  roadnet::BuildHierarchy(&network, roadnet::HierarchyOptions());
  return std::make_unique<SearchStore>(network, roadnet::HierarchyTileOptions(network));
}

std::set<TileKey> TileKeys(const SearchStore& s) {
  std::set<TileKey> keys;
  for (const auto& [id, unused] : s.network_ids) keys.insert(SegmentTileKey(id));
  return keys;
}

// Routes over a hierarchy unfolded on a road graph that nothing has read: each join arc is
// looked up at its two ends, so the expander builds no reverse index (which reads every block
// of a tile up to the one asked for) and decodes no segment block that holds none of the
// unfolded segments, leaving blocks unread below ones it reads.
TEST(PathExpanderTest, HierarchyUnfoldingReadsOnlyTheBlocksOfItsSegments) {
  const std::unique_ptr<SearchStore> s = HierarchyStore();
  const std::set<TileKey> keys = TileKeys(*s);
  std::vector<int> ids;
  for (const auto& [id, unused] : s->segments) ids.push_back(id);
  std::mt19937 random(7);
  int unfolded = 0, unread_below = 0;
  for (int q = 0; q < 20; ++q) {
    const int src = ids[random() % ids.size()];
    const int dst = ids[random() % ids.size()];
    SCOPED_TRACE(Point(src, 1.0) + " -> " + Point(dst, 0.0));
    RouteSearch search;
    search.SetGraph(s->graph.get());
    search.AddSource(0, {s->ids.at(src)}, 0, 0, 1.0);
    search.AddSource(1, {s->ids.at(dst)}, 0, 1, 0.0);
    SearchLegResult leg;
    if (!search.Run(&leg)) continue;
    RoadGraph fresh(s->store.dir(), s->store.index());
    int32_t layer = 0;
    ASSERT_TRUE(fresh.AddDataset(kVersion, &layer).ok());
    std::vector<RoadSegmentId> out;
    ASSERT_TRUE(PathExpander::ExpandAll(&fresh, leg.path, &out));
    unfolded += out.size() > leg.path.size();
    std::set<std::pair<TileKey, uint32_t>> held;  // the (tile, block) of each output segment
    for (RoadSegmentId id : out) {
      uint32_t index;
      RoadGraphTile* tile = LookupSegment(&fresh, id, &index);
      ASSERT_NE(tile, nullptr);
      held.insert({tile->key(), tile->array(kArraySegments).Locate(index).first});
    }
    for (TileKey key : keys) {
      RoadGraphTile* tile = fresh.GetTile(key);
      ASSERT_NE(tile, nullptr);
      EXPECT_EQ(tile->reverse_index().blocks_indexed, 0u);
      const LazyBlockArray& segments = tile->array(kArraySegments);
      bool read_above = false;
      for (uint32_t k = segments.block_count(); k-- > 0;) {
        if (!segments.decoded(k)) {
          unread_below += read_above;
          continue;
        }
        EXPECT_TRUE(held.count({key, k})) << "block " << k << " of tile " << key;
        read_above = true;
      }
    }
  }
  EXPECT_GT(unfolded, 10);
  EXPECT_GT(unread_below, 0);
}

// FindCheapestArc reads the reverse arcs at their owners; on every segment of a hierarchy's
// tiles (shortcuts open one way, arcs between blocks and between tiles), both ways and for
// every target, it keeps the arc that the cheapest of ArcIterator's arcs gives, with its cost.
TEST(FindCheapestArcTest, AgreesWithArcIteratorOnHierarchyTiles) {
  const std::unique_ptr<SearchStore> s = HierarchyStore();
  int reverse_kept = 0;
  for (TileKey key : TileKeys(*s)) {
    RoadGraphTile* tile = s->graph->GetTile(key);
    ASSERT_NE(tile, nullptr);
    ASSERT_GT(tile->array(kArraySegments).block_count(), 2u);
    for (uint32_t i = 0; i < tile->local_segment_count(); ++i) {
      for (int d = 0; d < 2; ++d) {
        // Per target: the first arc, then any strictly cheaper one, and the number matched.
        struct Kept {
          int32_t owner;
          const char* arc;
          int32_t cost;
          int matched;
        };
        std::map<RoadSegmentId, Kept> expected;
        for (ArcIterator it(tile, i, d); !it.done(); it.Next()) {
          RoadSegmentId id;
          const uint32_t other = it.owner() >= 0 ? static_cast<uint32_t>(it.owner())
                                                 : PackedArcRecord::IndexField(it.arc());
          if (!tile->ResolveSegment(other, &id)) continue;
          int32_t cost = 0;
          RoadGraphArc::Decode(0, tile, it.arc(), it.owner(), &cost);
          auto [at, fresh] = expected.insert({id, {it.owner(), it.arc(), cost, 1}});
          if (fresh) continue;
          ++at->second.matched;
          if (cost < at->second.cost) at->second = {it.owner(), it.arc(), cost, at->second.matched};
        }
        for (const auto& [target, want] : expected) {
          int32_t cost = 0;
          const auto [owner, arc] = FindCheapestArc(0, tile, i, target, d, &cost);
          EXPECT_EQ(owner, want.owner) << "segment " << i << " direction " << d;
          EXPECT_EQ(arc, want.arc) << "segment " << i << " direction " << d;
          EXPECT_EQ(cost, want.matched == 1 ? static_cast<int32_t>(kUnreachedCost) : want.cost);
          reverse_kept += want.owner >= 0;
        }
      }
    }
  }
  EXPECT_GT(reverse_kept, 100);
}

TEST(ShortcutSearchTest, TargetsOnTheSourceSegment) {
  SearchStore s(roadnet::MakeGrid(4, 2500, 3));
  const int seg = s.segments.begin()->first;
  const RoadSegmentId id = s.ids.at(seg);
  const int32_t c = s.segments.at(seg).cost;
  auto part = [c](double f) { return static_cast<int32_t>(std::llrint(f * c)); };
  ShortcutSearch search;
  search.SetGraph(s.graph.get());
  search.AddSource(0, {id}, 4, 7, 0.5);
  search.AddSource(1, {id}, 6, 8, 0.75);
  SearchLegResult ahead;
  ASSERT_TRUE(search.Run(&ahead));
  EXPECT_EQ(ahead.path, std::vector<RoadSegmentId>{id});
  EXPECT_EQ(ahead.total, 4 - part(0.5) + 6 + part(0.75));
  EXPECT_EQ(ahead.meeting_index, 0);
  EXPECT_EQ(ahead.source_candidate, 7);
  EXPECT_EQ(ahead.destination_candidate, 8);
  // The only target is taken: a second run finds nothing and leaves the result alone.
  SearchLegResult next = ahead;
  EXPECT_FALSE(search.Run(&next));
  EXPECT_EQ(next.total, ahead.total);
  EXPECT_EQ(search.GetStats()->runs, 2);

  // A target behind the source is reached only by leaving the segment and coming back.
  search.SetGraph(s.graph.get());
  search.AddSource(0, {id}, 0, 0, 0.75);
  search.AddSource(1, {id}, 0, 1, 0.25);
  SearchLegResult behind;
  const bool found = search.Run(&behind);
  const auto [cost, unused] = s.Oracle(Point(seg, 0.75), Point(seg, 0.25));
  ASSERT_EQ(found, cost != "none");
  if (found) {
    EXPECT_EQ(std::to_string(behind.total), cost);
    EXPECT_GT(behind.path.size(), 1u);
    EXPECT_EQ(behind.path.front(), id);
    EXPECT_EQ(behind.path.back(), id);
  }

  // Two segments joined by an arc: the result is only the two end segments.
  const roadnet::Arc arc = roadnet::Arcs(s.network).front();
  search.SetGraph(s.graph.get());
  search.AddSource(0, {s.ids.at(arc.from_segment)}, 0, 0, 1.0);
  search.AddSource(1, {s.ids.at(arc.to_segment)}, 0, 0, 0.0);
  SearchLegResult two;
  ASSERT_TRUE(search.Run(&two));
  const auto [two_cost, two_route] = s.Oracle(Point(arc.from_segment, 1.0), Point(arc.to_segment, 0.0));
  EXPECT_EQ(std::to_string(two.total), two_cost);
  if (two_route ==
      "s" + std::to_string(arc.from_segment) + " s" + std::to_string(arc.to_segment)) {
    EXPECT_EQ(two.path, Ids(s, {arc.from_segment, arc.to_segment}));
  }

  // A missing source segment only counts missing; a restriction to nothing but the targets
  // still reaches a target one arc away.
  search.SetGraph(s.graph.get());
  search.AddSource(0, {MakeRoadSegmentId(SegmentTileKey(id), 100000)}, 0, 0, 0.0);
  EXPECT_EQ(search.GetStats()->missing, 1);
  search.AddSource(0, {s.ids.at(arc.from_segment)}, 0, 0, 1.0);
  search.AddSource(1, {s.ids.at(arc.to_segment)}, 0, 0, 0.0);
  search.SetRestriction(SegmentTileKey(id), 0);
  SearchLegResult restricted;
  ASSERT_TRUE(search.Run(&restricted));
  EXPECT_EQ(restricted.path, Ids(s, {arc.from_segment, arc.to_segment}));
  search.SetRestriction(kNoTileKey, -1);
}

// Two routes of equal cost around a square: the one whose chain, walked back from the
// target, meets the smaller segment id first wins.
TEST(ShortcutSearchTest, EqualCostsPreferSmallerSegmentChains) {
  std::map<char, int> at;
  roadnet::RoadNetwork network = roadnet::ParseAsciiMap({"E-A-B",
                                                         "  | |",
                                                         "  C-D-F"},
                                                        500, &at);
  for (roadnet::Road& road : network.roads) road.cost = 10;
  network.turn_cost = 0;
  SearchStore s(network);
  auto segment = [&](char from, char to) {
    for (const auto& [id, seg] : s.segments) {
      if (seg.from == at.at(from) && seg.to == at.at(to)) return id;
    }
    ADD_FAILURE() << from << to;
    return -1;
  };
  const std::vector<int> north = {segment('E', 'A'), segment('A', 'B'), segment('B', 'D'),
                                  segment('D', 'F')};
  const std::vector<int> south = {segment('E', 'A'), segment('A', 'C'), segment('C', 'D'),
                                  segment('D', 'F')};
  // Walk both back from the target: the first differing segment decides.
  bool north_wins = false;
  for (int k = 3; k >= 0; --k) {
    if (north[k] == south[k]) continue;
    north_wins = RoadSegmentIdLess(s.ids.at(north[k]), s.ids.at(south[k]));
    break;
  }
  ShortcutSearch search;
  search.SetGraph(s.graph.get());
  search.AddSource(0, {s.ids.at(north.front())}, 0, 0, 1.0);
  search.AddSource(1, {s.ids.at(north.back())}, 0, 0, 0.0);
  SearchLegResult result;
  ASSERT_TRUE(search.Run(&result));
  EXPECT_EQ(result.total, 20);
  EXPECT_EQ(NetworkIds(s, result.path), north_wins ? north : south);
}

// Steps of cost 0 (roads and turns) leave the parent chains free of cycles: between random
// segments of a grid of them the search ends with the oracle's cost, on a path from the source
// to the target. Turns that close a cycle of negative cost end the search with no target.
TEST(ShortcutSearchTest, ZeroCostsMatchOracleAndNegativeCyclesEnd) {
  SearchStore s(roadnet::MakeZeroCostGrid(6, 19));
  std::vector<int> segment_ids;
  for (const auto& [id, unused] : s.segments) segment_ids.push_back(id);
  std::mt19937 random(23);
  std::vector<std::pair<int, int>> pairs;
  std::vector<std::pair<std::string, std::string>> points;
  for (int q = 0; q < 40; ++q) {
    pairs.push_back({segment_ids[random() % segment_ids.size()],
                     segment_ids[random() % segment_ids.size()]});
    points.push_back({Point(pairs.back().first, 1.0), Point(pairs.back().second, 0.0)});
  }
  const auto answers = s.Oracles(points);
  int routes = 0;
  for (size_t q = 0; q < pairs.size(); ++q) {
    SCOPED_TRACE(points[q].first + " -> " + points[q].second);
    ShortcutSearch search;
    search.SetGraph(s.graph.get());
    search.AddSource(0, {s.ids.at(pairs[q].first)}, 0, 0, 1.0);
    search.AddSource(1, {s.ids.at(pairs[q].second)}, 0, 1, 0.0);
    SearchLegResult result;
    const bool found = search.Run(&result);
    ASSERT_EQ(found, answers[q].first != "none");
    if (!found) continue;
    ++routes;
    EXPECT_EQ(std::to_string(result.total), answers[q].first);
    EXPECT_EQ(result.path.front(), s.ids.at(pairs[q].first));
    EXPECT_EQ(result.path.back(), s.ids.at(pairs[q].second));
  }
  EXPECT_GT(routes, 20);

  // A segment of negative cost closes a cycle as negative turns do (the search reads a
  // segment's cost signed, as the route search does).
  for (bool turns : {false, true}) {
    SCOPED_TRACE(turns ? "negative turns" : "negative segment");
    SearchLegResult result;
    EXPECT_FALSE(search_testing::RunAcrossNegativeCycle<ShortcutSearch>(turns, &result));
    EXPECT_TRUE(result.path.empty());
  }
}

// The shortcut search across a square of roads of cost 0 between two corridors
// (search_testing::ZeroCostSquareStore): the labels its chain walks take are the same for a
// corridor four times as long.
TEST(ShortcutSearchTest, ZeroCostTiesDoNotWalkTheCorridor) {
  const uint64_t steps = search_testing::ZeroCostCorridorChainSteps<ShortcutSearch>(60);
  EXPECT_GT(steps, 0u);
  EXPECT_EQ(search_testing::ZeroCostCorridorChainSteps<ShortcutSearch>(240), steps);
}

}  // namespace
}  // namespace zud
