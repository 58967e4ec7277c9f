#include "offline/routing/testing/road_hierarchy.h"

#include <algorithm>
#include <limits>
#include <queue>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zud {
namespace roadnet {
namespace {

// An arc of the graph being contracted: its other end, its weight (from the exit of its source
// to the exit of its target: the arc's cost plus the target's cost) and the contracted segment
// it passes (-1 for a plain arc).
struct Edge {
  int other;
  int64_t weight;
  int middle;
};

class Contraction {
 public:
  Contraction(const RoadNetwork& network, const HierarchyOptions& options)
      : options_(options) {
    const int n = static_cast<int>(2 * network.roads.size());
    exists_.assign(n, false);
    cost_.assign(n, 0);
    out_.resize(n);
    in_.resize(n);
    contracted_.assign(n, false);
    depth_.assign(n, 0);
    distance_.assign(n, 0);
    visited_.assign(n, 0);
    for (const Segment& s : Segments(network)) {
      exists_[s.id] = true;
      cost_[s.id] = s.cost;
      ++live_;
    }
    for (const Arc& arc : Arcs(network)) {
      if (arc.from_segment == arc.to_segment) continue;
      AddEdge(arc.from_segment, arc.to_segment, arc.cost + cost_[arc.to_segment], -1);
      ++stats_.arcs;
    }
    stats_.segments = live_;
  }

  HierarchyStats Run(RoadNetwork* network) {
    const int n = static_cast<int>(exists_.size());
    using Entry = std::pair<int64_t, int>;  // (priority, segment), smallest first
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
    std::vector<int64_t> current(n, 0);  // each segment's latest priority; older entries are stale
    for (int v = 0; v < n; ++v) {
      if (!exists_[v]) continue;
      current[v] = Priority(v);
      queue.push({current[v], v});
    }
    std::vector<int32_t> rank(n, 0);
    int32_t next_rank = 0;
    const int core = std::max(0, std::min(options_.core_size, live_));
    while (live_ > core && !queue.empty()) {
      const auto [priority, v] = queue.top();
      queue.pop();
      if (contracted_[v] || priority != current[v]) continue;
      // Lazy update: contract v only while its fresh priority is still the smallest.
      const int64_t fresh = Priority(v);
      if (!queue.empty() && fresh > queue.top().first) {
        current[v] = fresh;
        queue.push({fresh, v});
        continue;
      }
      if (Degree(v) > options_.max_degree) break;
      Contract(v, false);
      // The neighbours' priorities change with the contraction.
      neighbours_.clear();
      for (const Edge& e : ins_) neighbours_.push_back(e.other);
      for (const Edge& e : outs_) neighbours_.push_back(e.other);
      contracted_[v] = true;
      rank[v] = next_rank++;
      --live_;
      std::sort(neighbours_.begin(), neighbours_.end());
      neighbours_.erase(std::unique(neighbours_.begin(), neighbours_.end()), neighbours_.end());
      for (int x : neighbours_) {
        current[x] = Priority(x);
        queue.push({current[x], x});
      }
    }
    network->core_rank = next_rank;
    network->segment_rank.assign(n, 0);
    network->segment_block.assign(n, 0);
    const int32_t contracted = next_rank;
    for (int v = 0; v < n; ++v) {
      if (!exists_[v]) continue;
      if (!contracted_[v]) {
        network->segment_rank[v] = next_rank++;
        ++stats_.core;
        continue;
      }
      network->segment_rank[v] = rank[v];
      network->segment_block[v] = static_cast<int8_t>(
          1 + static_cast<int64_t>(rank[v]) * options_.levels / std::max(1, contracted));
    }
    network->shortcuts.clear();
    for (const auto& [key, shortcut] : shortcuts_) {
      Shortcut out;
      out.chain = {shortcut.from, shortcut.to};
      out.middle_segment = shortcut.middle;
      out.cost = static_cast<int32_t>(shortcut.weight - cost_[shortcut.to]);
      network->shortcuts.push_back(out);
    }
    // Deterministic order: by source, then target.
    std::sort(network->shortcuts.begin(), network->shortcuts.end(),
              [](const Shortcut& a, const Shortcut& b) { return a.chain < b.chain; });
    stats_.shortcuts = static_cast<int64_t>(network->shortcuts.size());
    return stats_;
  }

 private:
  struct ShortcutRecord {
    int from;
    int to;
    int middle;
    int64_t weight;
  };

  static uint64_t Key(int from, int to) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(from)) << 32) | static_cast<uint32_t>(to);
  }

  // Adds u -> w or lowers an existing one; false when an existing arc is at least as cheap.
  bool AddEdge(int u, int w, int64_t weight, int middle) {
    for (Edge& e : out_[u]) {
      if (e.other != w) continue;
      if (e.weight <= weight) return false;
      e.weight = weight;
      e.middle = middle;
      for (Edge& f : in_[w]) {
        if (f.other == u) {
          f.weight = weight;
          f.middle = middle;
        }
      }
      return true;
    }
    out_[u].push_back({w, weight, middle});
    in_[w].push_back({u, weight, middle});
    return true;
  }

  // The cheapest path from `source` avoiding `avoid` and contracted segments, settling at most
  // the witness limit and nothing beyond `bound`; distance_[x] holds it where visited_[x] is
  // the current round.
  void WitnessSearch(int source, int avoid, int64_t bound, int limit) {
    ++round_;
    heap_.clear();
    visited_[source] = round_;
    distance_[source] = 0;
    heap_.push_back({0, source});
    const auto later = [](const std::pair<int64_t, int>& a, const std::pair<int64_t, int>& b) {
      return a > b;
    };
    int settled = 0;
    while (!heap_.empty() && settled < limit) {
      std::pop_heap(heap_.begin(), heap_.end(), later);
      const auto [d, x] = heap_.back();
      heap_.pop_back();
      if (d > distance_[x]) continue;
      if (d > bound) break;
      ++settled;
      for (const Edge& e : out_[x]) {
        if (e.other == avoid || contracted_[e.other]) continue;
        const int64_t next = d + e.weight;
        if (next > bound) continue;
        if (visited_[e.other] != round_ || next < distance_[e.other]) {
          visited_[e.other] = round_;
          distance_[e.other] = next;
          heap_.push_back({next, e.other});
          std::push_heap(heap_.begin(), heap_.end(), later);
        }
      }
    }
  }

  int64_t Reached(int x) const {
    return visited_[x] == round_ ? distance_[x] : std::numeric_limits<int64_t>::max();
  }

  // The shortcuts that contracting v needs (added unless `simulate`).
  int Contract(int v, bool simulate) {
    std::vector<Edge>& ins = ins_;
    std::vector<Edge>& outs = outs_;
    ins.clear();
    outs.clear();
    for (const Edge& e : in_[v]) {
      if (!contracted_[e.other] && e.other != v) ins.push_back(e);
    }
    for (const Edge& e : out_[v]) {
      if (!contracted_[e.other] && e.other != v) outs.push_back(e);
    }
    int added = 0;
    for (const Edge& in : ins) {
      int64_t bound = 0;
      for (const Edge& out : outs) {
        if (out.other != in.other) bound = std::max(bound, in.weight + out.weight);
      }
      if (bound == 0) continue;
      WitnessSearch(in.other, v, bound,
                    simulate ? options_.simulation_settle_limit : options_.witness_settle_limit);
      for (const Edge& out : outs) {
        if (out.other == in.other) continue;
        const int64_t through = in.weight + out.weight;
        if (Reached(out.other) <= through) continue;
        ++added;
        if (simulate) continue;
        if (AddEdge(in.other, out.other, through, v)) {
          shortcuts_[Key(in.other, out.other)] = {in.other, out.other, v, through};
        }
      }
    }
    if (!simulate) {
      for (const Edge& e : ins) ++depth_[e.other];
      for (const Edge& e : outs) ++depth_[e.other];
    }
    return added;
  }

  int Degree(int v) const {
    int degree = 0;
    for (const Edge& e : in_[v]) degree += contracted_[e.other] ? 0 : 1;
    for (const Edge& e : out_[v]) degree += contracted_[e.other] ? 0 : 1;
    return degree;
  }

  int64_t Priority(int v) { return int64_t{Contract(v, true)} - Degree(v) + depth_[v]; }

  HierarchyOptions options_;
  std::vector<bool> exists_;
  std::vector<int64_t> cost_;
  std::vector<std::vector<Edge>> out_, in_;
  std::vector<bool> contracted_;
  std::vector<int> depth_;
  std::vector<int64_t> distance_;
  std::vector<uint32_t> visited_;
  std::vector<std::pair<int64_t, int>> heap_;
  std::vector<Edge> ins_, outs_;
  std::vector<int> neighbours_;
  uint32_t round_ = 0;
  int live_ = 0;
  std::unordered_map<uint64_t, ShortcutRecord> shortcuts_;
  HierarchyStats stats_;
};

}  // namespace

HierarchyStats BuildHierarchy(RoadNetwork* network, const HierarchyOptions& options) {
  network->shortcuts.clear();
  network->segment_rank.clear();
  network->segment_block.clear();
  Contraction contraction(*network, options);
  return contraction.Run(network);
}

TileOptions HierarchyTileOptions(const RoadNetwork& network, TileOptions options) {
  int blocks = 1;
  for (int8_t block : network.segment_block) blocks = std::max(blocks, block + 1);
  options.slot_count = blocks;
  options.block_threshold = 1;
  return options;
}

}  // namespace roadnet
}  // namespace zud
