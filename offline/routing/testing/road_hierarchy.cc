#include "offline/routing/testing/road_hierarchy.h"

#include <algorithm>
#include <atomic>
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
  Edge(int other, int64_t weight, int middle) : other(other), middle(middle), weight(weight) {}
  int other;
  int middle;
  int64_t weight;
};

// A shortcut that contracting a segment needs.
struct Needed {
  int from;
  int to;
  int64_t weight;
};

// The state of one witness search; one per thread. A segment's fields share a cache line.
struct Witness {
  struct Label {
    int64_t distance = 0;
    // While `target` is the current round: the segment is a target of the search, not
    // reached yet at this bound.
    int64_t target_bound = 0;
    uint32_t visited = 0;  // the round in which `distance` and `hops` were set
    uint32_t target = 0;
    int32_t hops = 0;
  };
  std::vector<Label> labels;
  std::vector<std::pair<int64_t, int>> heap;
  std::vector<Needed> needed;
  uint32_t round = 0;

  explicit Witness(int n) : labels(n) {}
  int64_t Reached(int x) const {
    return labels[x].visited == round ? labels[x].distance : std::numeric_limits<int64_t>::max();
  }
};

// The nested-dissection order of the segments (HierarchyOrder::kNestedDissection): each
// segment's piece depth and its place in its separator, then its rank.
class Dissection {
 public:
  Dissection(const RoadNetwork& network, int n) : network_(network), depth_(n, 0), ruler_(n, 0) {
    std::vector<Item> items;
    for (const Segment& s : Segments(network)) items.push_back({s.id, s.from, s.to});
    Cut(&items, 0, items.size(), 0);
    // Deepest pieces first, each separator's segments farthest from its middle first.
    std::sort(items.begin(), items.end(), [this](const Item& a, const Item& b) {
      if (depth_[a.id] != depth_[b.id]) return depth_[a.id] > depth_[b.id];
      if (ruler_[a.id] != ruler_[b.id]) return ruler_[a.id] > ruler_[b.id];
      return a.id < b.id;
    });
    rank_.assign(n, 0);
    for (size_t i = 0; i < items.size(); ++i) rank_[items[i].id] = static_cast<int32_t>(i);
  }

  // The contraction order: lower ranks first.
  const std::vector<int32_t>& ranks() const { return rank_; }

 private:
  struct Item {
    int id;
    int from;  // intersections
    int to;
  };

  int32_t Coordinate(int intersection, int axis) const {
    const Intersection& at = network_.intersections[intersection];
    return axis == 0 ? at.lat5 : at.lng5;
  }

  // Cuts the segments [begin, end) of `items` at `depth`.
  void Cut(std::vector<Item>* items, size_t begin, size_t end, int depth) {
    if (end - begin <= 2) return Order(items, begin, end, depth, 0);
    int32_t low[2] = {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()};
    int32_t high[2] = {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min()};
    for (size_t i = begin; i < end; ++i) {
      for (int axis = 0; axis < 2; ++axis) {
        for (int end_point : {(*items)[i].from, (*items)[i].to}) {
          low[axis] = std::min(low[axis], Coordinate(end_point, axis));
          high[axis] = std::max(high[axis], Coordinate(end_point, axis));
        }
      }
    }
    // Across the longer side; the other when all ends lie on one line across it.
    int axis = int64_t{high[0]} - low[0] >= int64_t{high[1]} - low[1] ? 0 : 1;
    if (low[axis] == high[axis]) axis = 1 - axis;
    if (low[axis] == high[axis]) return Order(items, begin, end, depth, 1 - axis);
    // Intersections below the median coordinate of the segments' ends (above the lowest one)
    // form the first half.
    std::vector<int32_t> values;
    values.reserve(2 * (end - begin));
    for (size_t i = begin; i < end; ++i) {
      values.push_back(Coordinate((*items)[i].from, axis));
      values.push_back(Coordinate((*items)[i].to, axis));
    }
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    int32_t split = values[values.size() / 2];
    if (split == low[axis]) {
      split = high[axis];
      for (int32_t value : values) {
        if (value > low[axis]) split = std::min(split, value);
      }
    }
    const auto side = [&](const Item& item) {
      return (Coordinate(item.from, axis) < split ? 1 : 0) +
             (Coordinate(item.to, axis) < split ? 1 : 0);
    };
    // First half (both ends below), then the separator (one end below), then the second half.
    const auto first = items->begin() + static_cast<std::ptrdiff_t>(begin);
    const auto last = items->begin() + static_cast<std::ptrdiff_t>(end);
    const auto separator =
        std::partition(first, last, [&](const Item& item) { return side(item) == 2; });
    const auto second =
        std::partition(separator, last, [&](const Item& item) { return side(item) == 1; });
    const size_t separator_begin = static_cast<size_t>(separator - items->begin());
    const size_t second_begin = static_cast<size_t>(second - items->begin());
    Order(items, separator_begin, second_begin, depth, 1 - axis);
    Cut(items, begin, separator_begin, depth + 1);
    Cut(items, second_begin, end, depth + 1);
  }

  // Orders the separator (or last piece) [begin, end) at `depth` along `axis`: by the
  // segments' middles, then their middle segment last, then the middles of both halves, ...
  void Order(std::vector<Item>* items, size_t begin, size_t end, int depth, int axis) {
    const auto first = items->begin() + static_cast<std::ptrdiff_t>(begin);
    const auto last = items->begin() + static_cast<std::ptrdiff_t>(end);
    std::sort(first, last, [&](const Item& a, const Item& b) {
      const int64_t ma = int64_t{Coordinate(a.from, axis)} + Coordinate(a.to, axis);
      const int64_t mb = int64_t{Coordinate(b.from, axis)} + Coordinate(b.to, axis);
      return ma != mb ? ma < mb : a.id < b.id;
    });
    for (size_t i = begin; i < end; ++i) depth_[(*items)[i].id] = depth;
    Ruler(*items, begin, end, 0);
  }

  void Ruler(const std::vector<Item>& items, size_t begin, size_t end, int level) {
    if (begin >= end) return;
    const size_t middle = begin + (end - begin) / 2;
    ruler_[items[middle].id] = level;
    Ruler(items, begin, middle, level + 1);
    Ruler(items, middle + 1, end, level + 1);
  }

  const RoadNetwork& network_;
  std::vector<int> depth_;
  std::vector<int> ruler_;
  std::vector<int32_t> rank_;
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
    batch_place_.assign(n, 0);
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
    priority_.assign(n, 0);
    edge_term_.assign(n, 0);
    stale_.assign(n, false);
    std::vector<int> candidates;
    for (int v = 0; v < n; ++v) {
      if (exists_[v]) candidates.push_back(v);
    }
    const bool fixed = options_.order == HierarchyOrder::kNestedDissection;
    if (fixed) {
      const std::vector<int32_t> ranks = Dissection(*network, n).ranks();
      for (int v : candidates) priority_[v] = ranks[v];
    } else {
      UpdatePriorities(candidates);
    }
    std::vector<int32_t> rank(n, 0);
    int32_t next_rank = 0;
    const int core = std::max(0, std::min(options_.core_size, live_));
    // Rounds: every live segment that comes before each of its neighbours is contracted. A
    // segment becomes the least of its neighbours only when one of them is contracted or when
    // its or a neighbour's priority changes, so each round looks only at the segments next to
    // the last round's changes. Contracting a segment changes its neighbours' levels and
    // contracted neighbours; their edge differences are counted again (witness searches) at
    // once, or with lazy updates only once they are the least of their neighbours with the
    // old count.
    std::vector<int> batch, stale_least, touched;
    std::vector<uint32_t> mark(n, 0);
    uint32_t stamp = 0;
    uint32_t round = 0;
    const auto before = [this](int a, int b) {
      return priority_[a] < priority_[b] || (priority_[a] == priority_[b] && a < b);
    };
    const auto least = [&](int v) {
      for (const Edge& e : in_[v]) {
        if (!before(v, e.other)) return false;
      }
      for (const Edge& e : out_[v]) {
        if (!before(v, e.other)) return false;
      }
      return true;
    };
    // Adds the segments of `from` and their neighbours to `to`, once each.
    const auto add_with_neighbours = [&](const std::vector<int>& from, std::vector<int>* to) {
      for (int x : from) {
        if (mark[x] != stamp) {
          mark[x] = stamp;
          to->push_back(x);
        }
        for (const std::vector<Edge>* edges : {&in_[x], &out_[x]}) {
          for (const Edge& e : *edges) {
            if (mark[e.other] == stamp) continue;
            mark[e.other] = stamp;
            to->push_back(e.other);
          }
        }
      }
    };
    while (live_ > core) {
      batch.clear();
      stale_least.clear();
      for (int v : candidates) {
        if (static_cast<int>(in_[v].size() + out_[v].size()) > options_.max_degree) continue;
        if (least(v)) (stale_[v] ? stale_least : batch).push_back(v);
      }
      if (!stale_least.empty()) {
        UpdatePriorities(stale_least);
        batch.insert(batch.end(), stale_least.begin(), stale_least.end());
        batch.erase(std::remove_if(batch.begin(), batch.end(), [&](int v) { return !least(v); }),
                    batch.end());
      }
      if (batch.empty() && stale_least.empty()) break;
      // Keep the core its size: the least of the batch first.
      std::sort(batch.begin(), batch.end(), before);
      if (static_cast<int>(batch.size()) > live_ - core) batch.resize(live_ - core);
      ++round;
      batch_round_ = round;
      for (size_t b = 0; b < batch.size(); ++b) {
        batch_mark_[batch[b]] = round;
        batch_place_[batch[b]] = static_cast<int>(b);
      }
      // The batch's shortcuts, found on the graph before the batch, as if its segments were
      // contracted one by one in batch order: no two are adjacent, so each one's arcs are
      // those it has then, and its witnesses avoid the segments before it (those after it are
      // still there).
      std::vector<std::vector<Needed>> needed(batch.size());
      ForEach(batch.size(), [&](size_t i, Witness& w) {
        NeededShortcuts(batch[i], options_.witness_settle_limit, options_.witness_hop_limit, 0, w);
        needed[i].swap(w.needed);
      });
      touched.clear();
      ++stamp;
      for (size_t b = 0; b < batch.size(); ++b) {
        const int v = batch[b];
        for (const std::vector<Edge>* edges : {&in_[v], &out_[v]}) {
          for (const Edge& e : *edges) {
            const int x = e.other;
            level_[x] = std::max(level_[x], level_[v] + 1);
            if (mark[x] == stamp) continue;
            mark[x] = stamp;
            touched.push_back(x);
          }
        }
        Contract(v, needed[b]);
        rank[v] = next_rank++;
        --live_;
      }
      touched.erase(std::remove_if(touched.begin(), touched.end(),
                                   [&](int x) { return contracted_[x]; }),
                    touched.end());
      for (int x : touched) ++depth_[x];
      candidates.clear();
      ++stamp;
      if (fixed) {
        candidates.swap(touched);
        continue;
      }
      if (options_.lazy_updates) {
        for (int x : touched) {
          stale_[x] = true;
          priority_[x] = level_[x] + depth_[x] + edge_term_[x];
        }
        add_with_neighbours(stale_least, &candidates);
      } else {
        UpdatePriorities(touched);
      }
      add_with_neighbours(touched, &candidates);
      candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                      [&](int x) { return contracted_[x]; }),
                       candidates.end());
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
      // through its important segments reads only its low blocks. Each block holds twice the
      // segments of the one before (the last one half of them), so that far from its ends a
      // search reads small blocks.
      const int64_t above = contracted - rank[v];  // 1 for the most important one
      int block = options_.levels;
      while (block > 1 && above * (int64_t{1} << (options_.levels - block + 1)) <= contracted) {
        --block;
      }
      network->segment_block[v] = static_cast<int8_t>(block);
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
      e = Edge(w, weight, middle);
      for (Edge& f : in_[w]) {
        if (f.other == u) f = Edge(u, weight, middle);
      }
      return true;
    }
    out_[u].emplace_back(w, weight, middle);
    in_[w].emplace_back(u, weight, middle);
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
  // The search ends early once each of the `targets` segments marked as targets has been
  // reached at most at its bound.
  void WitnessSearch(int source, int avoid, int64_t bound, int limit, int hop_limit, int targets,
                     Witness& w) const {
    // Contracted segments have no arcs left; while a batch is being contracted the search
    // avoids its segments before `avoid`.
    const uint32_t batch_round = batch_round_;
    const int place = batch_mark_[avoid] == batch_round ? batch_place_[avoid] : -1;
    w.heap.clear();
    Witness::Label& start = w.labels[source];
    start.visited = w.round;
    start.distance = 0;
    start.hops = 0;
    w.heap.push_back({0, source});
    const auto later = [](const std::pair<int64_t, int>& a, const std::pair<int64_t, int>& b) {
      return a > b;
    };
    int settled = 0;
    while (!w.heap.empty() && settled < limit) {
      std::pop_heap(w.heap.begin(), w.heap.end(), later);
      const auto [d, x] = w.heap.back();
      w.heap.pop_back();
      const Witness::Label& at = w.labels[x];
      if (d > at.distance) continue;
      if (d > bound) break;
      ++settled;
      if (at.hops >= hop_limit) continue;
      const int32_t hops = at.hops + 1;
      for (const Edge& e : out_[x]) {
        if (e.other == avoid) continue;
        if (place > 0 && batch_mark_[e.other] == batch_round && batch_place_[e.other] < place) {
          continue;
        }
        const int64_t next = d + e.weight;
        if (next > bound) continue;
        Witness::Label& label = w.labels[e.other];
        if (label.visited != w.round || next < label.distance) {
          label.visited = w.round;
          label.distance = next;
          label.hops = hops;
          if (label.target == w.round && next <= label.target_bound) {
            label.target = 0;
            if (--targets == 0) return;
          }
          w.heap.push_back({next, e.other});
          std::push_heap(w.heap.begin(), w.heap.end(), later);
        }
      }
    }
  }

  // The shortcuts u -> w that contracting v needs: those of the pairs u -> v -> w that no
  // bounded witness search finds a path around v for, at most as costly.
  // With `sample` > 0, only every k-th in-arc's source is searched from, k = the number of
  // in-arcs / `sample` rounded up. Returns the number of sources searched from.
  int NeededShortcuts(int v, int limit, int hop_limit, int sample, Witness& w) const {
    std::vector<Needed>* needed = &w.needed;
    needed->clear();
    const std::vector<Edge>& ins = in_[v];
    const std::vector<Edge>& outs = out_[v];
    const size_t count = ins.size();
    const size_t step =
        sample > 0 ? std::max<size_t>(1, (count + sample - 1) / static_cast<size_t>(sample)) : 1;
    int searched = 0;
    for (size_t i = 0; i < count; i += step) {
      const Edge& in = ins[i];
      ++searched;
      int64_t bound = 0;
      for (const Edge& out : outs) {
        if (out.other != in.other) bound = std::max(bound, in.weight + out.weight);
      }
      if (bound == 0) continue;
      ++w.round;
      int targets = 0;
      for (const Edge& out : outs) {
        if (out.other == in.other) continue;
        w.labels[out.other].target = w.round;
        w.labels[out.other].target_bound = in.weight + out.weight;
        ++targets;
      }
      WitnessSearch(in.other, v, bound, limit, hop_limit, targets, w);
      for (const Edge& out : outs) {
        if (out.other == in.other) continue;
        const int64_t through = in.weight + out.weight;
        if (w.Reached(out.other) <= through) continue;
        needed->push_back({in.other, out.other, through});
      }
    }
    return searched;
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
  // shallow. Returns the last term.
  double EdgeTerm(int v, Witness& w) const {
    const int searched = NeededShortcuts(v, options_.simulation_settle_limit,
                                         options_.simulation_hop_limit,
                                         options_.simulation_sample, w);
    const double removed = static_cast<double>(in_[v].size() + out_[v].size());
    const double added = searched == 0 ? 0.0
                                       : static_cast<double>(w.needed.size()) *
                                             static_cast<double>(in_[v].size()) / searched;
    return 2.0 * (added - removed);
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
    // Segments differ much in work (their degrees): the threads take the next few in turn.
    std::atomic<size_t> next{0};
    constexpr size_t kStep = 8;
    std::vector<std::thread> workers;
    for (size_t t = 0; t < threads; ++t) {
      workers.emplace_back([&, t] {
        for (size_t begin = next.fetch_add(kStep); begin < count; begin = next.fetch_add(kStep)) {
          for (size_t i = begin; i < std::min(count, begin + kStep); ++i) work(i, witnesses_[t]);
        }
      });
    }
    for (std::thread& worker : workers) worker.join();
  }

  void UpdatePriorities(const std::vector<int>& segments) {
    ForEach(segments.size(), [&](size_t i, Witness& w) {
      const int v = segments[i];
      edge_term_[v] = EdgeTerm(v, w);
      priority_[v] = level_[v] + depth_[v] + edge_term_[v];
      stale_[v] = false;
    });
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
  std::vector<int> batch_place_;      // and its place in that batch
  uint32_t batch_round_ = 0;
  std::vector<double> priority_;
  std::vector<double> edge_term_;  // as last counted
  std::vector<char> stale_;        // the edge term was counted before the last change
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
