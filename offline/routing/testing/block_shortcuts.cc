#include "offline/routing/testing/block_shortcuts.h"

#include <algorithm>
#include <cmath>

#include "offline/routing/matcher/waypoint_matcher.h"

namespace zud {
namespace roadnet {
namespace {

// Block values a shortcut field holds; larger values name a middle segment.
constexpr int kLastBlock = 254;
// The local search's labels count costs below its unreached cost.
constexpr int64_t kUnreachedCost = 0xFFFFF;
constexpr double kE5ToRadians = 1e-5 * 0.017453292519943295;

uint64_t PairKey(int a, int b) {
  return static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32 | static_cast<uint32_t>(b);
}

// Compressed rows of arcs by source segment: row s is [begin[s], begin[s + 1]).
template <typename T, typename Arcs, typename Value>
void BuildRows(size_t n, const Arcs& arcs, Value value, std::vector<size_t>* begin,
               std::vector<T>* rows) {
  begin->assign(n + 1, 0);
  for (const Arc& arc : arcs) ++(*begin)[static_cast<size_t>(arc.from_segment) + 1];
  for (size_t s = 0; s < n; ++s) (*begin)[s + 1] += (*begin)[s];
  rows->resize(begin->back());
  std::vector<size_t> next(begin->begin(), begin->end() - 1);
  for (const Arc& arc : arcs) (*rows)[next[static_cast<size_t>(arc.from_segment)]++] = value(arc);
}

}  // namespace

BlockShortcuts::BlockShortcuts(const RoadNetwork& network, int level, int slot_count)
    : network_(network),
      level_(level),
      slot_count_(std::max(1, slot_count)),
      blocks_(network.shortcuts.size(), -1) {
  if (network.segment_block.empty()) return;
  const size_t n = 2 * network.roads.size();
  cost_.assign(n, 0);
  end_.assign(n, 0);
  tile_.assign(n, {0, 0});
  for (const Segment& s : Segments(network)) {
    cost_[s.id] = s.cost;
    end_[s.id] = s.to;
    // The tiling puts both segments of a road in the tile of the road's start.
    tile_[s.id] = TileOf(network.intersections[network.roads[s.road].from], level);
  }
  BuildRows(n, Arcs(network), [](const Arc& arc) { return std::make_pair(arc.to_segment, arc.cost); },
            &plain_begin_, &plain_);
  std::vector<Arc> tiled = TiledArcs(network);
  tiled.erase(std::remove_if(tiled.begin(), tiled.end(),
                             [](const Arc& arc) { return arc.shortcut >= 0; }),
              tiled.end());
  BuildRows(n, tiled, [](const Arc& arc) { return arc.to_segment; }, &tiled_begin_, &tiled_);
  for (size_t k = 0; k < network.shortcuts.size(); ++k) {
    const Shortcut& shortcut = network.shortcuts[k];
    if (shortcut.chain.size() < 2) continue;
    // Other shortcuts (their chains spelled out) leave the path between their ends unknown.
    shortcut_of_[PairKey(shortcut.chain.front(), shortcut.chain.back())] =
        shortcut.middle_segment >= 0 ? static_cast<int>(k) : -1;
  }
  stamp_.assign(n, 0);
  distance_.assign(n, 0);
  paths_.assign(n, 0);
  target_.assign(n, 0);

  // The candidates: shortcuts whose path lies in the tile the expander searches, with the
  // highest block of the path; grouped by source and block for the confined searches.
  struct Candidate {
    int source;
    int block;
    size_t shortcut;
    Tile tile;
  };
  std::vector<Candidate> candidates;
  std::vector<int> interior;
  for (size_t k = 0; k < network.shortcuts.size(); ++k) {
    const Shortcut& shortcut = network.shortcuts[k];
    if (shortcut.middle_segment < 0 || shortcut.chain.size() < 2 || shortcut.cost < 0 ||
        shortcut.cost >= kUnreachedCost) {
      continue;
    }
    const int u = shortcut.chain.front(), m = shortcut.middle_segment, w = shortcut.chain.back();
    Tile tile;
    if (!SearchTile(u, &tile) || tile_[m] != tile) continue;
    interior.clear();
    if (!AppendInterior(u, m, &tile, &interior)) continue;
    interior.push_back(m);
    if (!AppendInterior(m, w, &tile, &interior)) continue;
    int block = 0;
    for (int x : interior) block = std::max(block, BlockOf(x));
    if (block <= kLastBlock) candidates.push_back({u, block, k, tile});
  }
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    return a.source != b.source ? a.source < b.source
                                : (a.block != b.block ? a.block < b.block : a.shortcut < b.shortcut);
  });
  std::vector<size_t> group;
  for (size_t i = 0; i < candidates.size();) {
    size_t j = i;
    group.clear();
    while (j < candidates.size() && candidates[j].source == candidates[i].source &&
           candidates[j].block == candidates[i].block) {
      group.push_back(candidates[j++].shortcut);
    }
    ConfinedSearch(candidates[i].source, candidates[i].tile, candidates[i].block, group);
    i = j;
  }
  for (int block : blocks_) count_ += block >= 0 ? 1 : 0;
}

int BlockShortcuts::BlockOf(int segment) const {
  return std::min<int>(network_.segment_block[segment], slot_count_ - 1);
}

int BlockShortcuts::ShortcutIndex(int a, int b) const {
  const auto found = shortcut_of_.find(PairKey(a, b));
  return found == shortcut_of_.end() ? -1 : (found->second < 0 ? -2 : found->second);
}

int64_t BlockShortcuts::PlainArcCost(int a, int b) const {
  int64_t best = -1;
  for (size_t i = plain_begin_[a]; i < plain_begin_[a + 1]; ++i) {
    if (plain_[i].first == b && (best < 0 || plain_[i].second < best)) best = plain_[i].second;
  }
  return best;
}

bool BlockShortcuts::AppendInterior(int a, int b, const Tile* within,
                                    std::vector<int>* out) const {
  const int k = ShortcutIndex(a, b);
  const int64_t plain = PlainArcCost(a, b);
  if (k == -2) return false;
  if (k < 0) return plain >= 0;
  const int64_t cost = network_.shortcuts[k].cost;
  // The expander takes the cheapest arc between the two; at equal costs its choice depends on
  // the records' order, so the path is not known here.
  if (plain >= 0 && plain <= cost) return plain < cost;
  const int m = network_.shortcuts[k].middle_segment;
  if (within != nullptr && tile_[m] != *within) return false;
  if (!AppendInterior(a, m, within, out)) return false;
  out->push_back(m);
  return AppendInterior(m, b, within, out);
}

std::vector<int> BlockShortcuts::Chain(size_t k) const {
  const Shortcut& shortcut = network_.shortcuts[k];
  if (network_.segment_block.empty() || shortcut.middle_segment < 0) return {};
  std::vector<int> chain = {shortcut.chain.front()};
  if (!AppendInterior(shortcut.chain.front(), shortcut.middle_segment, nullptr, &chain)) return {};
  chain.push_back(shortcut.middle_segment);
  if (!AppendInterior(shortcut.middle_segment, shortcut.chain.back(), nullptr, &chain)) return {};
  chain.push_back(shortcut.chain.back());
  return chain;
}

bool BlockShortcuts::SearchTile(int u, Tile* tile) const {
  // The cell of u's last geometry point (its end intersection), computed as the expander does.
  const Intersection& end = network_.intersections[end_[u]];
  const double size = std::ldexp(1.0, level_);
  const double column = LongitudeToColumn(level_, end.lng5 * 1e-5);
  double row = LatitudeToMercatorRow(level_, end.lat5 * kE5ToRadians);
  row = row < 0 ? -1 : (row >= size ? size : std::trunc(row));
  const int32_t x = static_cast<int32_t>(column);
  const int32_t y = static_cast<int32_t>(row);
  if (x < 0 || x >= size || y < 0 || y >= size) return false;
  const Tile cell = {x, y};
  if (tile_[u] == cell) {
    *tile = cell;
    return true;
  }
  // Otherwise a tile that one arc without shortcut field leads to. Arcs from u into other
  // tiles are stored at u, so its iteration yields every one of them.
  for (size_t i = tiled_begin_[u]; i < tiled_begin_[u + 1]; ++i) {
    if (tile_[tiled_[i]] == cell) {
      *tile = cell;
      return true;
    }
  }
  return false;
}

void BlockShortcuts::ConfinedSearch(int u, const Tile& tile, int block,
                                    const std::vector<size_t>& group) {
  if (++round_ == 0) {
    std::fill(stamp_.begin(), stamp_.end(), 0);
    std::fill(target_.begin(), target_.end(), 0);
    round_ = 1;
  }
  int64_t bound = 0;
  size_t targets = 0;
  for (size_t k : group) {
    const int w = network_.shortcuts[k].chain.back();
    bound = std::max<int64_t>(bound, network_.shortcuts[k].cost);
    if (target_[w] != round_) ++targets;
    target_[w] = round_;
  }
  auto inside = [&](int x) { return tile_[x] == tile && BlockOf(x) <= block; };
  const auto later = [](const std::pair<int64_t, int>& a, const std::pair<int64_t, int>& b) {
    return a.first > b.first;
  };
  heap_.clear();
  // Each (segment, distance) is queued once, so a segment is expanded once, after all of its
  // cheapest predecessors (weights are positive).
  auto reach = [&](int x, int64_t d, int paths) {
    if (stamp_[x] != round_ || d < distance_[x]) {
      stamp_[x] = round_;
      distance_[x] = d;
      paths_[x] = static_cast<uint8_t>(paths);
      heap_.push_back({d, x});
      std::push_heap(heap_.begin(), heap_.end(), later);
    } else if (d == distance_[x]) {
      paths_[x] = static_cast<uint8_t>(std::min(2, paths_[x] + paths));
    }
  };
  reach(u, 0, 1);
  bool zero_step = false;
  while (!heap_.empty() && targets > 0) {
    const auto [d, x] = heap_.front();
    std::pop_heap(heap_.begin(), heap_.end(), later);
    heap_.pop_back();
    if (d > distance_[x]) continue;
    // The local search ends once the best target total is not above the next label's cost.
    if (d > bound) break;
    if (target_[x] == round_) {
      --targets;
      // An end outside the restriction is only ever reached, never left.
      if (!inside(x)) continue;
    }
    // The search starts at u's exit, so u's own cost is not counted there.
    const int64_t through = x == u ? 0 : cost_[x];
    for (size_t i = plain_begin_[x]; i < plain_begin_[x + 1]; ++i) {
      const int y = plain_[i].first;
      if (target_[y] != round_ && !inside(y)) continue;
      const int64_t weight = through + plain_[i].second;
      // Zero-cost steps would let equal-cost paths be counted out of order.
      if (weight <= 0) zero_step = true;
      reach(y, d + weight, paths_[x]);
    }
  }
  if (zero_step) return;
  for (size_t k : group) {
    const int w = network_.shortcuts[k].chain.back();
    if (stamp_[w] == round_ && distance_[w] == network_.shortcuts[k].cost && paths_[w] == 1) {
      blocks_[k] = block;
    }
  }
}

std::vector<int> BlockShortcutValues(const RoadNetwork& network, int level, int slot_count) {
  return BlockShortcuts(network, level, slot_count).blocks();
}

}  // namespace roadnet
}  // namespace zud
