#include "offline/routing/testing/road_hierarchy.h"

#include <algorithm>
#include <limits>
#include <thread>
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

// A shortcut that contracting a segment needs.
struct Needed {
  int from;
  int to;
  int64_t weight;
};

// The state of one witness search; one per thread.
struct Witness {
  std::vector<int64_t> distance;
  std::vector<int> hops;
  std::vector<uint32_t> visited;
  std::vector<std::pair<int64_t, int>> heap;
  std::vector<Needed> needed;
  uint32_t round = 0;

  explicit Witness(int n) : distance(n, 0), hops(n, 0), visited(n, 0) {}
  int64_t Reached(int x) const {
    return visited[x] == round ? distance[x] : std::numeric_limits<int64_t>::max();
  }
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
    level_.assign(n, 0);
    const int threads = std::max(1, options.threads);
    for (int t = 0; t < threads; ++t) witnesses_.emplace_back(n);
    batch_mark_.assign(n, 0);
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
    std::vector<double> priority(n, 0);
    std::vector<int> live;
    for (int v = 0; v < n; ++v) {
      if (exists_[v]) live.push_back(v);
    }
    UpdatePriorities(live, &priority);
    std::vector<int32_t> rank(n, 0);
    int32_t next_rank = 0;
    const int core = std::max(0, std::min(options_.core_size, live_));
    // Rounds: every live segment of less priority than each of its neighbours (ties by id) is
    // contracted, in id order, then the neighbours' priorities are updated.
    std::vector<int> batch, touched;
    std::vector<uint32_t> mark(n, 0);
    uint32_t round = 0;
    const auto before = [&](int a, int b) {
      return priority[a] < priority[b] || (priority[a] == priority[b] && a < b);
    };
    while (live_ > core) {
      batch.clear();
      for (int v : live) {
        if (static_cast<int>(in_[v].size() + out_[v].size()) > options_.max_degree) continue;
        bool least = true;
        for (const Edge& e : in_[v]) least = least && before(v, e.other);
        for (const Edge& e : out_[v]) least = least && before(v, e.other);
        if (least) batch.push_back(v);
      }
      if (batch.empty()) break;
      // Keep the core its size: the least of the batch first.
      std::sort(batch.begin(), batch.end(), before);
      if (static_cast<int>(batch.size()) > live_ - core) batch.resize(live_ - core);
      std::sort(batch.begin(), batch.end());
      ++round;
      batch_round_ = round;
      for (int v : batch) batch_mark_[v] = round;
      // The batch's shortcuts, found on the graph before the batch with witnesses that avoid
      // every segment of the batch (so each stays a path once the batch is contracted).
      std::vector<std::vector<Needed>> needed(batch.size());
      ForEach(batch.size(), [&](size_t i, Witness& w) {
        NeededShortcuts(batch[i], options_.witness_settle_limit, options_.witness_hop_limit, w);
        needed[i] = w.needed;
      });
      touched.clear();
      for (size_t b = 0; b < batch.size(); ++b) {
        const int v = batch[b];
        const size_t first = touched.size();
        for (const Edge& e : in_[v]) touched.push_back(e.other);
        for (const Edge& e : out_[v]) touched.push_back(e.other);
        for (size_t i = first; i < touched.size(); ++i) {
          level_[touched[i]] = std::max(level_[touched[i]], level_[v] + 1);
        }
        Contract(v, needed[b]);
        rank[v] = next_rank++;
        --live_;
      }
      std::vector<int> update;
      for (int x : touched) {
        if (contracted_[x] || mark[x] == round) continue;
        mark[x] = round;
        ++depth_[x];
        update.push_back(x);
      }
      UpdatePriorities(update, &priority);
      live.erase(std::remove_if(live.begin(), live.end(), [&](int v) { return contracted_[v]; }),
                 live.end());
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
      // The more important a segment, the lower its block: a search that reaches a tile only
      // through its important segments reads only its low blocks.
      network->segment_block[v] = static_cast<int8_t>(
          1 + static_cast<int64_t>(contracted - 1 - rank[v]) * options_.levels /
                  std::max(1, contracted));
    }
    network->shortcuts.clear();
    network->shortcuts.reserve(shortcuts_.size());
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
      e = {w, weight, middle};
      for (Edge& f : in_[w]) {
        if (f.other == u) f = {u, weight, middle};
      }
      return true;
    }
    out_[u].push_back({w, weight, middle});
    in_[w].push_back({u, weight, middle});
    return true;
  }

  static void EraseEdge(std::vector<Edge>* edges, int other) {
    for (size_t i = 0; i < edges->size(); ++i) {
      if ((*edges)[i].other != other) continue;
      (*edges)[i] = edges->back();
      edges->pop_back();
      return;
    }
  }

  // The cheapest path from `source` avoiding `avoid` (the graph holds only uncontracted
  // segments), settling at most `limit` labels, none beyond `bound` and none more than
  // `hop_limit` arcs away; distance_[x] holds it where visited_[x] is the current round.
  void WitnessSearch(int source, int avoid, int64_t bound, int limit, int hop_limit,
                     Witness& w) const {
    // Contracted segments have no arcs left, so this avoids the batch only while it is
    // being contracted.
    const uint32_t batch_round = batch_round_;
    ++w.round;
    w.heap.clear();
    w.visited[source] = w.round;
    w.distance[source] = 0;
    w.hops[source] = 0;
    w.heap.push_back({0, source});
    const auto later = [](const std::pair<int64_t, int>& a, const std::pair<int64_t, int>& b) {
      return a > b;
    };
    int settled = 0;
    while (!w.heap.empty() && settled < limit) {
      std::pop_heap(w.heap.begin(), w.heap.end(), later);
      const auto [d, x] = w.heap.back();
      w.heap.pop_back();
      if (d > w.distance[x]) continue;
      if (d > bound) break;
      ++settled;
      if (w.hops[x] >= hop_limit) continue;
      for (const Edge& e : out_[x]) {
        if (e.other == avoid || batch_mark_[e.other] == batch_round) continue;
        const int64_t next = d + e.weight;
        if (next > bound) continue;
        if (w.visited[e.other] != w.round || next < w.distance[e.other]) {
          w.visited[e.other] = w.round;
          w.distance[e.other] = next;
          w.hops[e.other] = w.hops[x] + 1;
          w.heap.push_back({next, e.other});
          std::push_heap(w.heap.begin(), w.heap.end(), later);
        }
      }
    }
  }

  // The shortcuts u -> w that contracting v needs: those of the pairs u -> v -> w that no
  // bounded witness search finds a path around v for, at most as costly.
  void NeededShortcuts(int v, int limit, int hop_limit, Witness& w) const {
    std::vector<Needed>* needed = &w.needed;
    needed->clear();
    const std::vector<Edge>& outs = out_[v];
    for (const Edge& in : in_[v]) {
      int64_t bound = 0;
      for (const Edge& out : outs) {
        if (out.other != in.other) bound = std::max(bound, in.weight + out.weight);
      }
      if (bound == 0) continue;
      WitnessSearch(in.other, v, bound, limit, hop_limit, w);
      for (const Edge& out : outs) {
        if (out.other == in.other) continue;
        const int64_t through = in.weight + out.weight;
        if (w.Reached(out.other) <= through) continue;
        needed->push_back({in.other, out.other, through});
      }
    }
  }

  // Takes v out of the graph and adds the shortcuts that keep its neighbours' distances.
  void Contract(int v, const std::vector<Needed>& needed) {
    for (const Edge& e : in_[v]) EraseEdge(&out_[e.other], v);
    for (const Edge& e : out_[v]) EraseEdge(&in_[e.other], v);
    in_[v].clear();
    in_[v].shrink_to_fit();
    out_[v].clear();
    out_[v].shrink_to_fit();
    contracted_[v] = true;
    for (const Needed& s : needed) {
      if (AddEdge(s.from, s.to, s.weight, v)) {
        shortcuts_[Key(s.from, s.to)] = {s.from, s.to, v, s.weight};
      }
    }
  }

  // Least first: the segment's level (one above its highest contracted neighbour), its
  // contracted neighbours and twice its edge difference (the shortcuts its contraction adds
  // minus the arcs it removes), so that the contraction spreads evenly and the hierarchy stays
  // shallow.
  double Priority(int v, Witness& w) const {
    NeededShortcuts(v, options_.simulation_settle_limit, options_.simulation_hop_limit, w);
    const double removed = static_cast<double>(in_[v].size() + out_[v].size());
    const double added = static_cast<double>(w.needed.size());
    return level_[v] + depth_[v] + 2.0 * (added - removed);
  }

  // Runs work(i, witness) for i in [0, count), on the threads of the options; the results
  // must depend on i alone.
  template <typename Work>
  void ForEach(size_t count, const Work& work) {
    const size_t threads = witnesses_.size();
    if (threads == 1 || count < 16) {
      for (size_t i = 0; i < count; ++i) work(i, witnesses_[0]);
      return;
    }
    std::vector<std::thread> workers;
    for (size_t t = 0; t < threads; ++t) {
      workers.emplace_back([&, t] {
        for (size_t i = t; i < count; i += threads) work(i, witnesses_[t]);
      });
    }
    for (std::thread& worker : workers) worker.join();
  }

  void UpdatePriorities(const std::vector<int>& segments, std::vector<double>* priority) {
    ForEach(segments.size(),
            [&](size_t i, Witness& w) { (*priority)[segments[i]] = Priority(segments[i], w); });
  }

  HierarchyOptions options_;
  std::vector<bool> exists_;
  std::vector<int64_t> cost_;
  std::vector<std::vector<Edge>> out_, in_;  // between uncontracted segments only
  std::vector<bool> contracted_;
  std::vector<int> depth_;
  std::vector<int> level_;
  std::vector<Witness> witnesses_;
  std::vector<uint32_t> batch_mark_;  // the round of the batch a segment was contracted in
  uint32_t batch_round_ = 0;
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
