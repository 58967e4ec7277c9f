#include "offline/routing/testing/road_hierarchy.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace zud {
namespace roadnet {
namespace {

// Arc weights and witness distances fit in 31 bits: a weight is at most kMaxWeight, and a
// witness search goes no farther than two weights.
constexpr int64_t kMaxWeight = (int64_t{1} << 30) - 1;

// An arc of the graph being contracted: its other end, its weight (from the exit of its source
// to the exit of its target: the arc's cost plus the target's cost) and the contracted segment
// it passes (-1 for a plain arc).
struct Edge {
  Edge(int other, int64_t weight, int middle)
      : other(other), weight(static_cast<int32_t>(weight)), middle(middle) {}
  int32_t other;
  int32_t weight;
  int32_t middle;
};

// A shortcut that contracting a segment needs.
struct Needed {
  int from;
  int to;
  int64_t weight;
};

// A shortcut of the hierarchy, as it stands when the first of its ends is contracted (or at the
// end, between core segments).
struct ShortcutRecord {
  int from;
  int to;
  int middle;
  int32_t weight;
};

// The state of one witness search; one per thread. A segment's fields share 16 bytes.
struct Witness {
  struct Label {
    int32_t distance = 0;
    uint32_t visited = 0;  // the round in which `distance` was set
    // While `target` is the current round: the segment is a target of the search, not
    // reached yet at `target_bound`.
    uint32_t target = 0;
    int32_t target_bound = 0;
  };
  // A queued label: its distance (high 32 bits) and segment, and its arcs from the source.
  struct Queued {
    uint64_t key;
    int32_t hops;
  };
  std::vector<Label> labels;
  std::vector<Queued> heap;
  // The targets of the search (bound, segment), the largest bound first.
  std::vector<std::pair<int32_t, int32_t>> goals;
  std::vector<Needed> needed;
  std::vector<ShortcutRecord> records;  // shortcuts this thread took out of the graph
  std::vector<int> found;               // segments this thread marked
  // The current search; 0 is never one, so that fresh labels belong to no search.
  uint32_t round;

  Witness(int n, uint32_t first_round) : labels(n), round(first_round) {}
  int64_t Reached(int x) const {
    return labels[x].visited == round ? labels[x].distance : std::numeric_limits<int64_t>::max();
  }
  // Starts the next search. When the counter wraps, every label is cleared: a label left by a
  // search 2^32 searches ago would otherwise read as set by this one.
  void NextRound() {
    if (++round != 0) return;
    for (Label& label : labels) label.visited = label.target = 0;
    round = 1;
  }
};

// Threads that wait between jobs. Run(count, step, work) calls work(i, t) for every i in
// [0, count), t being the thread that takes it (0 is the caller), the threads taking `step`
// items at a time; it returns when every item is done, not waiting for threads that woke too
// late to find one (on a busy machine a thread may wake long after the others).
class Workers {
 public:
  explicit Workers(int threads) : threads_(std::max(1, threads)) {
    for (int t = 1; t < threads_; ++t) pool_.emplace_back([this, t] { Loop(t); });
  }
  ~Workers() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
      ++generation_;
    }
    wake_.notify_all();
    for (std::thread& thread : pool_) thread.join();
  }
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  int threads() const { return threads_; }

  void Run(size_t count, size_t step, const std::function<void(size_t, int)>& work) {
    if (threads_ == 1 || count <= 1) {
      for (size_t i = 0; i < count; ++i) work(i, 0);
      return;
    }
    // Threads that take no item touch only the job, which they share.
    auto job = std::make_shared<Job>();
    job->work = &work;
    job->count = count;
    job->step = std::max<size_t>(1, step);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      job_ = job;
      ++generation_;
    }
    wake_.notify_all();
    Take(*job, 0);
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return job->done.load() == count; });
    job_.reset();
  }

 private:
  struct Job {
    const std::function<void(size_t, int)>* work = nullptr;  // valid until every item is done
    size_t count = 0;
    size_t step = 1;
    std::atomic<size_t> next{0};
    std::atomic<size_t> done{0};
  };

  void Take(Job& job, int t) {
    for (;;) {
      const size_t begin = job.next.fetch_add(job.step);
      if (begin >= job.count) return;
      const size_t end = std::min(job.count, begin + job.step);
      for (size_t i = begin; i < end; ++i) (*job.work)(i, t);
      if (job.done.fetch_add(end - begin) + (end - begin) == job.count) {
        std::lock_guard<std::mutex> lock(mutex_);
        done_.notify_all();
      }
    }
  }

  void Loop(int t) {
    uint64_t seen = 0;
    for (;;) {
      std::shared_ptr<Job> job;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return generation_ != seen; });
        seen = generation_;
        if (stop_) return;
        job = job_;
      }
      if (job != nullptr) Take(*job, t);
    }
  }

  const int threads_;
  std::vector<std::thread> pool_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::shared_ptr<Job> job_;
  uint64_t generation_ = 0;
  bool stop_ = false;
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
      : options_(options), workers_(options.threads) {
    const int n = static_cast<int>(2 * network.roads.size());
    exists_.assign(n, 0);
    cost_.assign(n, 0);
    out_.resize(n);
    in_.resize(n);
    contracted_.assign(n, 0);
    depth_.assign(n, 0);
    level_.assign(n, 0);
    for (int t = 0; t < workers_.threads(); ++t) {
      witnesses_.emplace_back(n, options.witness_first_round);
    }
    batch_place_.assign(n, std::numeric_limits<int32_t>::max());
    for (const Segment& s : Segments(network)) {
      exists_[s.id] = 1;
      cost_[s.id] = s.cost;
      ++live_;
    }
    for (const Arc& arc : Arcs(network)) {
      if (arc.from_segment == arc.to_segment) continue;
      const int64_t weight = int64_t{arc.cost} + cost_[arc.to_segment];
      CheckWeight(weight);
      AddEdge(arc.from_segment, arc.to_segment, weight, -1);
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
    std::vector<char> kind;
    std::vector<uint32_t> mark(n, 0);
    uint32_t stamp = 0;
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
    // Adds the segments of `from` and their neighbours to `to`, once each, in no particular
    // order (the candidates' order changes nothing: the batch is sorted).
    const auto add_with_neighbours = [&](const std::vector<int>& from, std::vector<int>* to) {
      const auto first_mark = [&](int x) {
        return std::atomic_ref<uint32_t>(mark[x]).exchange(stamp, std::memory_order_relaxed) !=
               stamp;
      };
      ForEach(from.size(), [&](size_t i, Witness& w) {
        const int x = from[i];
        if (first_mark(x)) w.found.push_back(x);
        for (const std::vector<Edge>* edges : {&in_[x], &out_[x]}) {
          for (const Edge& e : *edges) {
            if (first_mark(e.other)) w.found.push_back(e.other);
          }
        }
      });
      for (Witness& w : witnesses_) {
        to->insert(to->end(), w.found.begin(), w.found.end());
        w.found.clear();
      }
    };
    while (live_ > core) {
      batch.clear();
      stale_least.clear();
      // Which candidates are the least of their neighbours (1), with a stale count (2).
      kind.assign(candidates.size(), 0);
      ForEach(candidates.size(), [&](size_t i, Witness&) {
        const int v = candidates[i];
        if (static_cast<int>(in_[v].size() + out_[v].size()) > options_.max_degree) return;
        if (least(v)) kind[i] = stale_[v] ? 2 : 1;
      });
      for (size_t i = 0; i < candidates.size(); ++i) {
        if (kind[i] != 0) (kind[i] == 2 ? stale_least : batch).push_back(candidates[i]);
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
      for (size_t b = 0; b < batch.size(); ++b) batch_place_[batch[b]] = static_cast<int32_t>(b);
      // The batch's shortcuts, found on the graph before the batch, as if its segments were
      // contracted one by one in batch order: no two are adjacent, so each one's arcs are
      // those it has then, and its witnesses avoid the segments before it (those after it are
      // still there).
      const std::vector<Piece> pieces = Pieces(batch, 0);
      std::vector<std::vector<Needed>> needed(pieces.size());
      ForEach(pieces.size(), [&](size_t i, Witness& w) {
        const Piece& piece = pieces[i];
        w.needed.clear();
        Searches(batch[piece.segment], piece.first, piece.last, piece.step,
                 options_.witness_settle_limit, options_.witness_hop_limit, w);
        needed[i].swap(w.needed);
      });
      for (int v : batch) batch_place_[v] = std::numeric_limits<int32_t>::max();
      touched.clear();
      ++stamp;
      for (int v : batch) {
        for (const std::vector<Edge>* edges : {&in_[v], &out_[v]}) {
          for (const Edge& e : *edges) {
            const int x = e.other;
            level_[x] = std::max(level_[x], level_[v] + 1);
            if (mark[x] == stamp) continue;
            mark[x] = stamp;
            touched.push_back(x);
          }
        }
        rank[v] = next_rank++;
        --live_;
      }
      ContractBatch(batch, pieces, needed);
      touched.erase(std::remove_if(touched.begin(), touched.end(),
                                   [&](int x) { return contracted_[x] != 0; }),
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
                                      [&](int x) { return contracted_[x] != 0; }),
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
        // The core keeps its shortcuts.
        for (const Edge& e : out_[v]) {
          if (e.middle >= 0) witnesses_[0].records.push_back({v, e.other, e.middle, e.weight});
        }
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
    // The graph is no longer needed.
    std::vector<std::vector<Edge>>().swap(out_);
    std::vector<std::vector<Edge>>().swap(in_);
    WriteShortcuts(network);
    stats_.shortcuts = static_cast<int64_t>(network->shortcuts.size());
    return stats_;
  }

 private:
  // Some of the witness searches of one segment: from its in-arcs' sources first, first +
  // step, ... below last.
  struct Piece {
    int segment;  // an index of the segment list
    uint32_t first;
    uint32_t last;
    uint32_t step;
  };

  // Searches per piece: segments with many in-arcs are shared out among the threads.
  static constexpr uint32_t kPieceSearches = 4;

  static void CheckWeight(int64_t weight) {
    if (weight <= kMaxWeight) return;
    std::fprintf(stderr, "road hierarchy: an arc weight of %lld is too large\n",
                 static_cast<long long>(weight));
    std::abort();
  }

  // The step between the in-arcs searched from, with `sample` of them at most (0: all).
  static uint32_t SampleStep(size_t count, int sample) {
    if (sample <= 0) return 1;
    return static_cast<uint32_t>(
        std::max<size_t>(1, (count + sample - 1) / static_cast<size_t>(sample)));
  }

  // The pieces of the searches of `segments`, in segment order, each segment's in order.
  std::vector<Piece> Pieces(const std::vector<int>& segments, int sample) const {
    std::vector<Piece> pieces;
    pieces.reserve(segments.size());
    for (int k = 0; k < static_cast<int>(segments.size()); ++k) {
      const uint32_t count = static_cast<uint32_t>(in_[segments[k]].size());
      const uint32_t step = SampleStep(count, sample);
      const uint32_t stride = step * kPieceSearches;
      uint32_t first = 0;
      do {
        const uint32_t last = std::min<uint32_t>(count, first + stride);
        pieces.push_back({k, first, last, step});
        first += stride;
      } while (first < count);
    }
    return pieces;
  }

  // Adds u -> w or lowers an existing one; nothing when an existing arc is at least as cheap.
  void AddEdge(int u, int w, int64_t weight, int middle) {
    if (AddOut(u, w, weight, middle)) AddIn(u, w, weight, middle);
  }

  // The halves of AddEdge: the arc in u's out-arcs, and in w's in-arcs. Each decides alone, as
  // both lists hold the arc at the same weight. True when the arc was added or lowered.
  bool AddOut(int u, int w, int64_t weight, int middle) {
    for (Edge& e : out_[u]) {
      if (e.other != w) continue;
      if (e.weight <= weight) return false;
      e = Edge(w, weight, middle);
      return true;
    }
    out_[u].emplace_back(w, weight, middle);
    return true;
  }
  bool AddIn(int u, int w, int64_t weight, int middle) {
    for (Edge& e : in_[w]) {
      if (e.other != u) continue;
      if (e.weight <= weight) return false;
      e = Edge(u, weight, middle);
      return true;
    }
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
  // `hop_limit` arcs away; w.Reached(x) holds it. The search ends early once each of the
  // `targets` segments marked as targets (w.goals) has been reached at most at its bound.
  // Meanwhile the bound shrinks to the largest of the targets not reached yet: a path that
  // reaches one of them within its bound goes no farther, so the targets reached, and the
  // labels within the bound, are those of a search to the first bound.
  void WitnessSearch(int source, int avoid, int64_t bound, int limit, int hop_limit, int targets,
                     Witness& w) const {
    // Contracted segments have no arcs left; while a batch is being contracted the search
    // avoids its segments before `avoid`.
    const int32_t place = batch_place_[avoid];
    const bool in_batch = place != std::numeric_limits<int32_t>::max() && place > 0;
    const uint32_t round = w.round;
    Witness::Label* labels = w.labels.data();
    w.heap.clear();
    Witness::Label& start = labels[source];
    start.visited = round;
    start.distance = 0;
    w.heap.push_back({static_cast<uint64_t>(static_cast<uint32_t>(source)), 0});
    const auto later = [](const Witness::Queued& a, const Witness::Queued& b) {
      return a.key > b.key;
    };
    int settled = 0;
    size_t goal = 0;
    while (!w.heap.empty() && settled < limit) {
      std::pop_heap(w.heap.begin(), w.heap.end(), later);
      const Witness::Queued top = w.heap.back();
      w.heap.pop_back();
      const int64_t d = static_cast<int64_t>(top.key >> 32);
      const int x = static_cast<int>(static_cast<uint32_t>(top.key));
      if (d > labels[x].distance) continue;
      if (d > bound) break;
      ++settled;
      if (top.hops >= hop_limit) continue;
      const int32_t hops = top.hops + 1;
      for (const Edge& e : out_[x]) {
        if (e.other == avoid) continue;
        const int64_t next = d + e.weight;
        if (next > bound) continue;
        Witness::Label& label = labels[e.other];
        if (label.visited == round && next >= label.distance) continue;
        if (in_batch && batch_place_[e.other] < place) continue;
        label.visited = round;
        label.distance = static_cast<int32_t>(next);
        if (label.target == round && next <= label.target_bound) {
          label.target = 0;
          if (--targets == 0) return;
          while (labels[w.goals[goal].second].target != round) ++goal;
          bound = w.goals[goal].first;
        }
        w.heap.push_back({(static_cast<uint64_t>(next) << 32) | static_cast<uint32_t>(e.other),
                          hops});
        std::push_heap(w.heap.begin(), w.heap.end(), later);
      }
    }
  }

  // Appends to w.needed the shortcuts u -> w that contracting v needs, of the pairs
  // u -> v -> w of v's in-arcs first, first + step, ... below last: those that no bounded
  // witness search finds a path around v for, at most as costly. Returns the number of
  // in-arcs searched from.
  int Searches(int v, uint32_t first, uint32_t last, uint32_t step, int limit, int hop_limit,
               Witness& w) const {
    const std::vector<Edge>& ins = in_[v];
    const std::vector<Edge>& outs = out_[v];
    int searched = 0;
    for (uint32_t i = first; i < last; i += step) {
      const Edge& in = ins[i];
      ++searched;
      // A pair of cost 0 (segments and turns of cost 0) needs its search like any other.
      w.NextRound();
      w.goals.clear();
      for (const Edge& out : outs) {
        if (out.other == in.other) continue;
        w.labels[out.other].target = w.round;
        w.labels[out.other].target_bound = in.weight + out.weight;
        w.goals.push_back({in.weight + out.weight, out.other});
      }
      if (w.goals.empty()) continue;
      std::sort(w.goals.begin(), w.goals.end(), std::greater<>());
      const int64_t bound = w.goals.front().first;
      WitnessSearch(in.other, v, bound, limit, hop_limit, static_cast<int>(w.goals.size()), w);
      for (const Edge& out : outs) {
        if (out.other == in.other) continue;
        const int64_t through = int64_t{in.weight} + out.weight;
        if (w.Reached(out.other) <= through) continue;
        w.needed.push_back({in.other, out.other, through});
      }
    }
    return searched;
  }

  // Takes the batch's segments out of the graph and adds the shortcuts that keep their
  // neighbours' distances, as contracting them one by one in batch order would: the arcs
  // of the batch's segments are left alone meanwhile (no two are adjacent), and the arc lists
  // of each share of the segments are changed by one thread, in batch order.
  void ContractBatch(const std::vector<int>& batch, const std::vector<Piece>& pieces,
                     const std::vector<std::vector<Needed>>& needed) {
    // Each batch segment's pieces: [first_piece, end_piece).
    std::vector<size_t> first_piece(batch.size(), 0), end_piece(batch.size(), 0);
    for (size_t i = pieces.size(); i-- > 0;) first_piece[pieces[i].segment] = i;
    for (size_t i = 0; i < pieces.size(); ++i) end_piece[pieces[i].segment] = i + 1;
    // The shortcuts at the batch's segments are final.
    ForEach(batch.size(), [&](size_t b, Witness& w) {
      const int v = batch[b];
      for (const Edge& e : in_[v]) {
        if (e.middle >= 0) w.records.push_back({e.other, v, e.middle, e.weight});
      }
      for (const Edge& e : out_[v]) {
        if (e.middle >= 0) w.records.push_back({v, e.other, e.middle, e.weight});
      }
    });
    const int threads = workers_.threads();
    // Segments are shared out in runs of 64, so that each list has one owner.
    const auto mine = [threads](int segment, int t) { return (segment >> 6) % threads == t; };
    // One item per share of the segments.
    workers_.Run(static_cast<size_t>(threads), 1, [&](size_t share, int) {
      const int t = static_cast<int>(share);
      for (size_t b = 0; b < batch.size(); ++b) {
        const int v = batch[b];
        for (const Edge& e : in_[v]) {
          if (mine(e.other, t)) EraseEdge(&out_[e.other], v);
        }
        for (const Edge& e : out_[v]) {
          if (mine(e.other, t)) EraseEdge(&in_[e.other], v);
        }
        for (size_t p = first_piece[b]; p < end_piece[b]; ++p) {
          for (const Needed& s : needed[p]) {
            if (mine(s.from, t)) {
              CheckWeight(s.weight);
              AddOut(s.from, s.to, s.weight, v);
            }
            if (mine(s.to, t)) AddIn(s.from, s.to, s.weight, v);
          }
        }
      }
    });
    ForEach(batch.size(), [&](size_t b, Witness&) {
      const int v = batch[b];
      std::vector<Edge>().swap(in_[v]);
      std::vector<Edge>().swap(out_[v]);
      contracted_[v] = 1;
    });
  }

  // network->shortcuts from the records, by source, then target.
  void WriteShortcuts(RoadNetwork* network) {
    const int n = static_cast<int>(exists_.size());
    std::vector<size_t> begin(n + 1, 0);
    for (const Witness& w : witnesses_) {
      for (const ShortcutRecord& r : w.records) ++begin[r.from + 1];
    }
    for (int v = 0; v < n; ++v) begin[v + 1] += begin[v];
    std::vector<ShortcutRecord> sorted(begin[n]);
    {
      std::vector<size_t> next(begin.begin(), begin.end() - 1);
      for (Witness& w : witnesses_) {
        for (const ShortcutRecord& r : w.records) sorted[next[r.from]++] = r;
        std::vector<ShortcutRecord>().swap(w.records);
      }
    }
    network->shortcuts.clear();
    network->shortcuts.resize(sorted.size());
    ForEach(static_cast<size_t>(n), [&](size_t v, Witness&) {
      const auto first = sorted.begin() + static_cast<std::ptrdiff_t>(begin[v]);
      const auto last = sorted.begin() + static_cast<std::ptrdiff_t>(begin[v + 1]);
      std::sort(first, last,
                [](const ShortcutRecord& a, const ShortcutRecord& b) { return a.to < b.to; });
      for (size_t k = begin[v]; k < begin[v + 1]; ++k) {
        const ShortcutRecord& r = sorted[k];
        Shortcut& out = network->shortcuts[k];
        out.chain = {r.from, r.to};
        out.middle_segment = r.middle;
        out.cost = static_cast<int32_t>(r.weight - cost_[r.to]);
      }
    });
  }

  // Least first: the segment's level (one above its highest contracted neighbour), its
  // contracted neighbours and twice its edge difference (the shortcuts its contraction adds
  // minus the arcs it removes), so that the contraction spreads evenly and the hierarchy stays
  // shallow. The edge difference is counted with searches from at most simulation_sample
  // in-arcs' sources, scaled up.
  void UpdatePriorities(const std::vector<int>& segments) {
    const std::vector<Piece> pieces = Pieces(segments, options_.simulation_sample);
    std::vector<std::pair<int, int>> counts(pieces.size());  // searched, shortcuts
    ForEach(pieces.size(), [&](size_t i, Witness& w) {
      const Piece& piece = pieces[i];
      w.needed.clear();
      counts[i].first = Searches(segments[piece.segment], piece.first, piece.last, piece.step,
                                 options_.simulation_settle_limit,
                                 options_.simulation_hop_limit, w);
      counts[i].second = static_cast<int>(w.needed.size());
    });
    std::vector<std::pair<int64_t, int64_t>> totals(segments.size(), {0, 0});
    for (size_t i = 0; i < pieces.size(); ++i) {
      totals[pieces[i].segment].first += counts[i].first;
      totals[pieces[i].segment].second += counts[i].second;
    }
    for (size_t k = 0; k < segments.size(); ++k) {
      const int v = segments[k];
      const auto [searched, added_count] = totals[k];
      const double removed = static_cast<double>(in_[v].size() + out_[v].size());
      const double added = searched == 0 ? 0.0
                                         : static_cast<double>(added_count) *
                                               static_cast<double>(in_[v].size()) /
                                               static_cast<double>(searched);
      edge_term_[v] = 2.0 * (added - removed);
      priority_[v] = level_[v] + depth_[v] + edge_term_[v];
      stale_[v] = false;
    }
  }

  // Runs work(i, witness) for i in [0, count) on the threads of the options; the results
  // must depend on i alone.
  template <typename Work>
  void ForEach(size_t count, const Work& work) {
    const size_t threads = static_cast<size_t>(workers_.threads());
    if (threads == 1 || count < 16) {
      for (size_t i = 0; i < count; ++i) work(i, witnesses_[0]);
      return;
    }
    // Items differ much in work: the threads take the next few in turn.
    const size_t step = std::clamp<size_t>(count / (threads * 64), 1, 64);
    workers_.Run(count, step, [&](size_t i, int t) { work(i, witnesses_[t]); });
  }

  HierarchyOptions options_;
  Workers workers_;
  std::vector<char> exists_;
  std::vector<int64_t> cost_;
  std::vector<std::vector<Edge>> out_, in_;  // between uncontracted segments only
  std::vector<char> contracted_;
  std::vector<int> depth_;
  std::vector<int> level_;
  std::vector<Witness> witnesses_;  // one per thread
  // While a batch is searched: each batch segment's place in it (the largest int elsewhere).
  std::vector<int32_t> batch_place_;
  std::vector<double> priority_;
  std::vector<double> edge_term_;  // as last counted
  std::vector<char> stale_;        // the edge term was counted before the last change
  int live_ = 0;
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
